// The program's pictures, drawn by code: each has a resource name, a size and
// a drawing routine, so that every backend shows the same pixels.
#pragma once

#include "app/Surface.h"

#include <string>

namespace zaza {

// The grid behind the voltage graphs: larger than any graph box, which shows
// its top-left part.
constexpr int kGridWidth = 512;
constexpr int kGridHeight = 256;
constexpr int kGridStep = 8;
constexpr Pixel kGridBack = 0x000000;
constexpr Pixel kGridLine = 0x004000; // dark green, 0xBBGGRR

// False for a name the program has no picture of.
bool PictureSize(const std::string& name, int& width, int& height);
// Draws the named picture onto a surface of its size.
void DrawPicture(const std::string& name, ISurface& surface);

} // namespace zaza
