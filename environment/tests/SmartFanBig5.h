// Big5 (code page 950) text to UTF-8, through the platform's own converter,
// so that tests can compare the workers' lines with their readable text.
#pragma once

#include <string>

// Empty when the text is not valid Big5 or no converter is available.
std::string SmartFanBig5ToUtf8(const std::string& big5);
