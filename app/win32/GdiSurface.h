// Drawing surfaces over memory device contexts (Windows only): a 32-bit
// device-independent bitmap selected into a memory DC, drawn with GDI pens,
// brushes and BitBlt. Every GDI object a surface creates is deleted again;
// GdiObjectsAlive counts them so that tests can prove it.
#pragma once

#include "app/ui/Surface.h"

#include <memory>

namespace zaza {

std::unique_ptr<ISurface> CreateGdiSurface(int width, int height);
// The surface's memory DC (an HDC) for drawing it onto a window; nullptr for
// a surface of another kind.
void* GdiSurfaceDC(ISurface& surface);
// GDI objects (DCs, bitmaps, pens, brushes) created by the surfaces and not
// yet deleted.
long GdiObjectsAlive();

} // namespace zaza
