// The program's pictures, drawn by code: each has a resource name, a size and
// a drawing routine, so that every backend and the generated resource files
// show the same pixels. The fan animations are frames of a turning fan,
// written as animated GIF files into the program folder's "\Pics\".
#pragma once

#include "app/ui/Surface.h"

#include <string>
#include <vector>

namespace zaza {

// The grid behind the voltage graphs: larger than any graph box, which shows
// its top-left part.
constexpr int kGridWidth = 512;
constexpr int kGridHeight = 256;
constexpr int kGridStep = 8;
constexpr Pixel kGridBack = 0x000000;
constexpr Pixel kGridLine = 0x004000; // dark green, 0xBBGGRR

// Every picture resource of the program, in a fixed order.
const std::vector<std::string>& PictureNames();
// False for a name the program has no picture of.
bool PictureSize(const std::string& name, int& width, int& height);
// Draws the named picture onto a surface of its size.
void DrawPicture(const std::string& name, ISurface& surface);

// Fan animation files "AniFan01.GIF" (fastest) to "AniFan05.GIF" (slowest).
constexpr int kFanAnimations = 5;
constexpr int kFanFrames = 8;
constexpr int kFanSize = 48;
std::string FanAnimationFile(int n);
// Hundredths of a second per frame of animation n (1 to 5).
int FanAnimationDelay(int n);
// Frame f (0 to kFanFrames - 1) of the turning fan, kFanSize square.
void DrawFanFrame(int frame, ISurface& surface);

} // namespace zaza
