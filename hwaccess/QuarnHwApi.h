// Export control for the hardware access library. QUARN_BUILD_HWA is set
// while its code is compiled (for the DLL and for test programs that link
// its code directly); other Windows modules import from QuarnHwA.dll.
#pragma once

#if defined(_WIN32)
#if defined(QUARN_BUILD_HWA)
#define QUARN_HWA_API __declspec(dllexport)
#else
#define QUARN_HWA_API __declspec(dllimport)
#endif
#else
#define QUARN_HWA_API __attribute__((visibility("default")))
#endif
