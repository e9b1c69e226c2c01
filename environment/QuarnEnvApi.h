// Export control for the motherboard environment library. QUARN_BUILD_ENV is
// set while its code is compiled (for the DLL and for test programs that link
// its code directly); other Windows modules import from the library's DLL.
#pragma once

#if defined(_WIN32)
#if defined(QUARN_BUILD_ENV)
#define QUARN_ENV_API __declspec(dllexport)
#else
#define QUARN_ENV_API __declspec(dllimport)
#endif
#else
#define QUARN_ENV_API __attribute__((visibility("default")))
#endif
