// The look of the window's styled push buttons ("Bevelon"): a raised face
// with a soft vertical shade and a dark rim that lights up while the mouse is
// over it, sinks while it is held, and turns flat grey when disabled. The
// control itself is a CControl of kind StyledButton (Caption, Enabled, Click
// and the mouse-button events); the backend draws its face with this code
// and its caption on top.
#pragma once

#include "app/ui/Surface.h"

namespace zaza {

enum class ButtonState { Normal, Hot, Pressed, Disabled };

// Disabled wins; a held button is drawn pressed only while the mouse is over
// it (moving off a held button shows it raised again).
ButtonState StyledButtonStateOf(bool enabled, bool hot, bool held);

struct ButtonLook {
    Pixel top;       // shade at the top of the face
    Pixel bottom;    // shade at the bottom
    Pixel rim;       // one-pixel outline
    Pixel highlight; // the inner line just below the top rim
    Pixel text;      // caption colour
};
ButtonLook StyledButtonLook(ButtonState state);

// The face of a button filling the whole surface (at least 2 x 2 pixels):
// outline with cut corners, highlight line, shade from top to bottom.
void DrawStyledButton(ISurface& surface, ButtonState state);

} // namespace zaza
