// QuarnW.dll exports nothing. Loading it builds one UTF-16 motherboard
// object, one processor object and one OS-information object, in this
// order, from the UTF-16 libraries; unloading it destroys them, the last
// made first.
#include "environment/COSInformationW.h"
#include "environment/CVeltoMotherboardW.h"
#include "platform/CCpuW.h"

#include <new>

namespace {

struct LoadTime {
    LoadTime() {
        // Nothing may leave the loader's call: an object that cannot be
        // made stays null.
        try {
            board = new CVeltoMotherboardW();
            cpu = new CCpuW();
            os = new COSInformationW();
        } catch (...) {
        }
    }
    ~LoadTime() {
        delete os;
        delete cpu;
        delete board;
    }
    CVeltoMotherboardW* board = nullptr;
    CCpuW* cpu = nullptr;
    COSInformationW* os = nullptr;
} g_loadTime;

} // namespace
