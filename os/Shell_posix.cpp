// Shell services of the native build. There is no shell: a special folder
// is what QUARN_SPECIAL_FOLDER_<number> names (a test's own folder), and
// Windows paths with backslashes are taken as paths of this system.
#include "os/Os.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

namespace os {

std::string COsServices::SpecialFolderPath(int folder) {
    std::string value;
    if (GetEnvironment("QUARN_SPECIAL_FOLDER_" + std::to_string(folder), value)) return value;
    return std::string();
}

std::string COsServices::WindowsDirectory() {
    return "C:\\WINDOWS";
}

namespace {

// The file a Windows path names here: backslashes as slashes, and the file
// name matched without regard to case when the exact name is not there.
bool FindFile(const std::string& path, struct stat& st) {
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    if (stat(p.c_str(), &st) == 0) return S_ISREG(st.st_mode);
    // Windows names do not care about case: look for the name in its folder.
    const size_t slash = p.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : p.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    bool found = false;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (strcasecmp(e->d_name, name.c_str()) == 0 &&
                stat((dir + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                found = true;
                break;
            }
        }
        closedir(d);
    }
    return found;
}

} // namespace

bool COsServices::FileExists(const std::string& path) {
    struct stat st;
    return FindFile(path, st);
}

bool COsServices::FileModifiedDate(const std::string& path, int& year, int& month, int& day) {
    struct stat st;
    if (!FindFile(path, st)) return false;
    struct tm t;
    if (!localtime_r(&st.st_mtime, &t)) return false;
    year = t.tm_year + 1900;
    month = t.tm_mon + 1;
    day = t.tm_mday;
    return true;
}

bool COsServices::SetEnvironment(const std::string& name, const std::string& value) {
    return setenv(name.c_str(), value.c_str(), 1) == 0;
}

} // namespace os
