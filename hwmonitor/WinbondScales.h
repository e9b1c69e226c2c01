// Voltage scales of the Winbond parts: the 16 mV converter step times the
// divider of each kind of input. Internal to the hardware monitor layer.
#pragma once

#include "hwmonitor/HwMonitorTables.h"

namespace hwm {

constexpr Scale kWinbond16mV = Lsb(0.016);
constexpr Scale kWinbond5V = Lsb(0.02689075630252101);
constexpr Scale kWinbond12V = Lsb(0.060836501901140684);
constexpr Scale kWinbond5Vsb = Lsb(0.024242424242424242);
constexpr Scale kWinbondThf5Vsb = Lsb(0.02666666666666667);
// Negative rails: the offset and the factor undo the input's divider.
constexpr Scale kWinbondMinus12V = {0.016, 2.9000000000000004, 5.142857142857143};
constexpr Scale kWinbondMinus5V = {0.016, 2.4545454545454546, 3.1428571428571423};
// Core input in fine steps: 4.88 mV above an offset (W83627THF 0.69 V,
// W83687THF 0.7 V).
constexpr Scale CoreFineSteps(double offset) {
    return Scale{0.00488, -offset, 1.0};
}

} // namespace hwm
