// Skin drawing shared by the application's windows: the pinstripe background
// and the grey rim, drawn onto a window's persistent picture.
#pragma once

#include "app/ui/Surface.h"

namespace zaza {
namespace modGUI {

// Every pixel row y, from 0 to the height, as a full-width line in the grey
// level 255, 239, 232 or 239 chosen by y modulo 4.
void DrawMacStyle(ISurface& s);
// A filled band of the given width in pixels along all four edges.
void DrawRim(ISurface& s, int width = 6, Pixel colour = 0x808080);

} // namespace modGUI
} // namespace zaza
