#include "os/Os.h"

namespace os {

// The native build links the libraries into the program: no module of that
// name is ever loaded on its own.
std::string COsServices::LoadedModulePath(const std::string&) { return std::string(); }

} // namespace os
