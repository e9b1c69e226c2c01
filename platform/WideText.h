// UTF-16 forms of the hardware library's 8-bit texts, for the UTF-16 builds
// of the libraries. A text of the system (CPU tables, the CPUID brand text,
// user and version texts) is taken in the process's 8-bit code page on
// Windows and as UTF-8 natively.
#pragma once

#include "hwaccess/QuarnHwApi.h"

#include <algorithm>
#include <vector>

// Copies the UTF-16 form of text with its NUL when it fits in size
// characters; 1 when copied, else 0 with the buffer untouched.
extern "C" QUARN_HWA_API int WidenSystemText(const char* text, char16_t* buffer, int size);

namespace widetext {

// Largest 8-bit scratch buffer a wrapper asks for; every text of the
// libraries is far shorter, so a larger caller buffer behaves the same.
constexpr int kScratchLimit = 4096;

// Runs an 8-bit text operation op(char* buffer, int size) with the caller's
// size and hands its text on in UTF-16. No 8-bit text is longer in UTF-16
// characters than in bytes, so whatever fit the 8-bit size fits the caller's
// buffer. A size of 0 or less reaches the operation as it is (a size of 0
// asks some operations only whether a text exists). The buffer is written
// only when the operation returns 1.
template <class Op> int Widened(char16_t* buffer, int size, Op op) {
    if (size <= 0) return op(nullptr, size);
    if (!buffer) return 0;
    const int scratch = std::min(size, kScratchLimit);
    std::vector<char> text(static_cast<size_t>(scratch), '\0');
    const int r = op(text.data(), scratch);
    if (r != 1) return r;
    text.back() = '\0';
    return WidenSystemText(text.data(), buffer, size) ? 1 : 0;
}

} // namespace widetext
