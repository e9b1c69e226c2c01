// The texts of the control layer as the system's wide (UTF-16) text. The
// application writes its texts in the Windows Western code page (1252: the
// degree sign is the byte 0xB0); a character that page lacks (the box
// drawing bars of the calibration table) is written in UTF-8. A text that is
// well-formed UTF-8 with at least one multi-byte character is read as UTF-8,
// any other text byte by byte in code page 1252, so both kinds show right.
#pragma once

#include <string>

namespace zaza {

std::u16string WideText(const std::string& text);

// True for well-formed UTF-8 that holds at least one multi-byte character.
bool IsMultiByteUtf8(const std::string& text);

} // namespace zaza
