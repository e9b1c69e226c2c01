// The product's name, as the window's captions and messages give it, and
// its auto-start entry.
#pragma once

#include <string>

namespace zaza {

constexpr const char* kProductName = "Tranqo V5";

// The auto-start entry.
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunValue = "Tranqo";
// The auto-start entry's value: program folder, "\", name, ".EXE".
std::string AutoRunCommand(const std::string& executablePath);

} // namespace zaza
