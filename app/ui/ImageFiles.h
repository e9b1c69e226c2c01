// Picture file writers for the asset generator: 24-bit BMP files (bitmap
// resources) and animated GIF files (the fan animations), from surfaces.
#pragma once

#include "app/ui/Surface.h"

#include <cstdint>
#include <vector>

namespace zaza {

// A bottom-up 24-bit BMP file of the surface.
std::vector<uint8_t> BmpFile(const ISurface& picture);

// An animated GIF89a of equally sized frames with at most 256 colours in all,
// looping for ever, each frame shown for delay hundredths of a second. Empty
// when the frames do not fit those rules.
std::vector<uint8_t> GifFile(const std::vector<const ISurface*>& frames, int delay);

} // namespace zaza
