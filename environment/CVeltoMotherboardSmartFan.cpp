// Smart mode entry and exit of the board object.
#include "environment/CVeltoMotherboard.h"

int CVeltoMotherboard::FanSmartModeEnter(int, int, double, double, int, const _FANSTEPTABLE_*,
                                         int, int) {
    return 0;
}

int CVeltoMotherboard::FanSmartModeExit(int) { return 0; }

int CVeltoMotherboard::IsFanSmartModeRunning(int) const { return 0; }
