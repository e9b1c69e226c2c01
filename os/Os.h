// Thin operating-system layer. Every library call into the operating system
// goes through COsServices so that the native build has a portable stand-in
// and tests can replace a single service (a Windows 98 version record, a
// message box that records instead of blocking) without touching the rest.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace os {

// Same layout as the Win32 OSVERSIONINFOA record (148 bytes).
struct OsVersionInfo {
    uint32_t dwOSVersionInfoSize;
    uint32_t dwMajorVersion;
    uint32_t dwMinorVersion;
    uint32_t dwBuildNumber;
    uint32_t dwPlatformId;
    char szCSDVersion[128];
};
static_assert(sizeof(OsVersionInfo) == 148, "OSVERSIONINFOA layout");

enum : uint32_t { kPlatformWin32s = 0, kPlatformWindows = 1, kPlatformNT = 2 };

// Registry value types, numbered as in the Win32 registry.
enum : uint32_t { kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4 };

// Result codes of the registry functions, numbered as Win32 error codes.
enum : long { kOk = 0, kErrFileNotFound = 2, kErrMoreData = 234 };

enum class RegHive { CurrentUser, LocalMachine };

class COsServices {
public:
    virtual ~COsServices() = default;

    // The version record as GetVersionExA fills it; false when the call fails.
    virtual bool GetVersion(OsVersionInfo& out);
    // Full path of the module (DLL or program) that holds the given address.
    virtual std::string ModulePath(const void* addressInModule);
    virtual std::string ExecutablePath();
    // Full path of a module the process has loaded ("QuarnA.dll"); empty
    // when it is not loaded.
    virtual std::string LoadedModulePath(const std::string& moduleName);
    // A modal message box on Windows, a "caption: text" line on standard
    // error natively and wherever the program chose standard error (see
    // SetMessageOutput). Otherwise never blocks when QUARN_MSGBOX_LOG names
    // a file: the box is then appended there as "caption: text" instead.
    virtual void ShowMessage(const std::string& text, const std::string& caption);
    virtual void Sleep(uint32_t milliseconds);
    virtual uint32_t TickCount();
    virtual uint64_t PerformanceCounter();
    virtual uint64_t PerformanceFrequency();
    virtual std::string UserName();
    virtual uint16_t DefaultLanguageId();
    // False when the variable is not set.
    virtual bool GetEnvironment(const std::string& name, std::string& value);

    // HKEY_PERFORMANCE_DATA query of one value ("Global", "238", ...): fills
    // up to *size bytes and sets *size; kErrMoreData when the buffer is short.
    virtual long QueryPerformanceData(const char* valueName, uint8_t* buffer, uint32_t* size);

    // Registry values below a hive. The native build keeps them in memory.
    virtual long RegistryGet(RegHive hive, const std::string& key, const std::string& name,
                             uint32_t* type, std::string& data);
    virtual long RegistrySet(RegHive hive, const std::string& key, const std::string& name,
                             uint32_t type, const std::string& data);
    // Deletes a key with everything below it.
    virtual long RegistryDeleteTree(RegHive hive, const std::string& key);
    // Deletes one value of a key; the key and its other values stay.
    // kErrFileNotFound when the key or the value is not there (nothing changes).
    virtual long RegistryDeleteValue(RegHive hive, const std::string& key,
                                     const std::string& name);

    // Shell services (Shell_*.cpp). A shell special folder by its number
    // (38: Program Files); empty when the system has none.
    virtual std::string SpecialFolderPath(int folder);
    virtual std::string WindowsDirectory();
    // True for an existing file; names are matched without regard to case.
    virtual bool FileExists(const std::string& path);
    virtual bool SetEnvironment(const std::string& name, const std::string& value);
    // The local date of a file's last modification; false when the file
    // cannot be read.
    virtual bool FileModifiedDate(const std::string& path, int& year, int& month, int& day);
};

// The services in force: the platform's own unless a test replaced them.
COsServices& Os();
// Replaces the services (nullptr restores the platform's own). The caller
// keeps ownership and must restore before the replacement dies.
void SetOs(COsServices* replacement);

// Replaces the services for one scope.
class ScopedOs {
public:
    explicit ScopedOs(COsServices& replacement);
    ~ScopedOs();
    ScopedOs(const ScopedOs&) = delete;
    ScopedOs& operator=(const ScopedOs&) = delete;

private:
    COsServices* previous_;
};

// Where the platform's messages go. A console program has nobody to click a
// modal box away, so it chooses standard error before it first calls into
// the libraries; window programs keep the boxes.
enum class MessageOutput { Box, StandardError };
void SetMessageOutput(MessageOutput output);
MessageOutput GetMessageOutput();

// Helpers shared by both platforms.
bool ParseVersionSetting(const std::string& text, OsVersionInfo& out);
void AppendMessageLog(const std::string& path, const std::string& caption,
                      const std::string& text);
// One "caption: text" line on standard error.
void WriteMessageLine(const std::string& caption, const std::string& text);
// The calendar parts of a time in the local time zone.
std::tm LocalTimeOf(std::time_t t);

} // namespace os
