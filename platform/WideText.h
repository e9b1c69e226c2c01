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

// Runs an 8-bit text operation op(char* buffer, int size) into a scratch
// buffer of the given size and copies its text on in UTF-16 when that fits
// the caller's size. A size of 0 or less reaches the operation as it is (a
// size of 0 asks some operations only whether a text exists). The buffer
// is written only when the operation returns 1 and the text fits.
template <class Op> int WidenedWith(char16_t* buffer, int size, int scratch, Op op) {
    if (size <= 0) return op(nullptr, size);
    if (!buffer) return 0;
    std::vector<char> text(static_cast<size_t>(std::min(scratch, kScratchLimit)), '\0');
    const int r = op(text.data(), static_cast<int>(text.size()));
    if (r != 1) return r;
    text.back() = '\0';
    return WidenSystemText(text.data(), buffer, size) ? 1 : 0;
}

// The operation gets the caller's size, for operations whose text depends
// on it (a shorter text when the long one does not fit). No 8-bit text is
// longer in UTF-16 characters than in bytes, so whatever fit the 8-bit size
// fits the caller's buffer.
template <class Op> int Widened(char16_t* buffer, int size, Op op) {
    return WidenedWith(buffer, size, size, op);
}

// The operation gets room for its whole text, and whether it fits is
// judged in UTF-16 characters: a name of multibyte characters that fits
// the caller's buffer is not refused for its length in bytes.
template <class Op> int WidenedWhole(char16_t* buffer, int size, Op op) {
    return WidenedWith(buffer, size, kScratchLimit, op);
}

} // namespace widetext
