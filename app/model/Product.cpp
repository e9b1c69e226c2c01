#include "app/model/Product.h"

namespace zaza {

std::string AutoRunCommand(const std::string& executablePath) {
    const size_t slash = executablePath.find_last_of("\\/");
    const std::string folder =
        slash == std::string::npos ? std::string() : executablePath.substr(0, slash);
    std::string name =
        slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return folder + "\\" + name + ".EXE";
}

} // namespace zaza
