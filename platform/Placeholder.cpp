// The platform layer's classes live beside this file.
