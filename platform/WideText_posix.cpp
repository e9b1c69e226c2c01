// Native builds keep system texts in UTF-8.
#include "platform/WideText.h"

#include <cstdint>
#include <string>

namespace {

// One code point from UTF-8 at s; a malformed sequence gives U+FFFD for
// its first byte.
uint32_t Decode(const unsigned char*& s) {
    const unsigned char c = *s++;
    if (c < 0x80) return c;
    int extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    uint32_t cp = c & (0x3F >> extra);
    const unsigned char* p = s;
    for (int i = 0; i < extra; ++i, ++p) {
        if ((*p & 0xC0) != 0x80) return 0xFFFD;
        cp = cp << 6 | (*p & 0x3F);
    }
    const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0xFFFD;
    s = p;
    return cp;
}

} // namespace

extern "C" int WidenSystemText(const char* text, char16_t* buffer, int size) {
    if (!text || !buffer || size <= 0) return 0;
    std::u16string out;
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s;) {
        const uint32_t cp = Decode(s);
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    if (out.size() + 1 > static_cast<size_t>(size)) return 0;
    std::copy(out.begin(), out.end(), buffer);
    buffer[out.size()] = u'\0';
    return 1;
}
