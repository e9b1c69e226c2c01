#include "SmartFanBig5.h"

#include <iconv.h>

#include <vector>

std::string SmartFanBig5ToUtf8(const std::string& big5) {
    iconv_t cd = iconv_open("UTF-8", "BIG5");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::vector<char> in(big5.begin(), big5.end());
    std::vector<char> out(big5.size() * 4 + 4);
    char* inp = in.data();
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || inLeft != 0) return std::string();
    return std::string(out.data(), out.size() - outLeft);
}
