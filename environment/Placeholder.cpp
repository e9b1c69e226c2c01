// The environment layer's classes live beside this file.
