// The five duty steps a smart-mode fan moves through, given by the caller.
#pragma once

#include <cstdint>

struct _FANSTEPTABLE_ {
    uint32_t LimitFlag; // non-zero: every step must be 15 or less
    uint8_t Steps[5];   // duties of steps 0 to 4, strictly rising
};
