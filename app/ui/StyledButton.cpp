#include "app/ui/StyledButton.h"

#include "app/ui/Controls.h"

namespace zaza {

namespace {

int Channel(Pixel p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

// a + (b - a) x num / den, per channel.
Pixel Blend(Pixel a, Pixel b, int num, int den) {
    if (den <= 0) return a;
    Pixel out = 0;
    for (int shift : {0, 8, 16}) {
        const int ca = Channel(a, shift), cb = Channel(b, shift);
        out |= static_cast<Pixel>(ca + (cb - ca) * num / den) << shift;
    }
    return out;
}

} // namespace

ButtonState StyledButtonStateOf(bool enabled, bool hot, bool held) {
    if (!enabled) return ButtonState::Disabled;
    if (held && hot) return ButtonState::Pressed;
    if (hot || held) return ButtonState::Hot;
    return ButtonState::Normal;
}

ButtonLook StyledButtonLook(ButtonState state) {
    switch (state) {
    case ButtonState::Hot:
        return {Rgb(255, 255, 255), Rgb(198, 220, 246), Rgb(40, 90, 160), Rgb(255, 255, 255),
                Rgb(0, 0, 128)};
    case ButtonState::Pressed:
        return {Rgb(170, 196, 230), Rgb(222, 234, 250), Rgb(30, 70, 130), Rgb(150, 176, 210),
                Rgb(0, 0, 128)};
    case ButtonState::Disabled:
        return {Rgb(236, 236, 236), Rgb(236, 236, 236), Rgb(176, 176, 176), Rgb(236, 236, 236),
                Rgb(160, 160, 160)};
    case ButtonState::Normal:
    default:
        return {Rgb(252, 252, 252), Rgb(214, 214, 210), Rgb(112, 112, 112), Rgb(255, 255, 255),
                Rgb(0, 0, 0)};
    }
}

void DrawStyledButton(ISurface& s, ButtonState state) {
    const int w = s.Width(), h = s.Height();
    if (w < 2 || h < 2) return;
    const ButtonLook look = StyledButtonLook(state);
    for (int y = 1; y < h - 1; ++y)
        s.Fill(1, y, w - 1, y + 1, Blend(look.top, look.bottom, y - 1, h - 3 > 0 ? h - 3 : 1));
    if (h > 3) s.Fill(2, 1, w - 2, 2, look.highlight);
    s.Fill(1, 0, w - 1, 1, look.rim);
    s.Fill(1, h - 1, w - 1, h, look.rim);
    s.Fill(0, 1, 1, h - 1, look.rim);
    s.Fill(w - 1, 1, w, h - 1, look.rim);
    // Cut corners: half the rim over the face's own colour.
    const Pixel corner = Blend(look.rim, look.top, 1, 2);
    s.Set(0, 0, corner);
    s.Set(w - 1, 0, corner);
    s.Set(0, h - 1, corner);
    s.Set(w - 1, h - 1, corner);
}

} // namespace zaza
