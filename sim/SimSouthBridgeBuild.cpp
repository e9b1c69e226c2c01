// South bridge and SMBus devices of the board, from the profile keys
// south_bridge, acpi_base, gpio_base, smbus_base, smbus_base2,
// smbus_eeproms, smbus_silent, smbus_fault and ondie_vga (see README).
#include "sim/SimMachine.h"
#include "sim/SimSmBus.h"
#include "sim/SimSouthBridge.h"

#include <sstream>

namespace sim {

namespace {

std::string BridgeNames() {
    std::string names;
    for (const SouthBridgeModel& m : SouthBridgeModels())
        names += std::string(m.key) + ", ";
    return names + "or none";
}

uint16_t Base(const CProfile& profile, const std::string& key, uint16_t fallback) {
    const uint64_t v = profile.Number(key, fallback, 0x10, 0xFFF0);
    if (v % 16 != 0) profile.Fail(key, "must be a multiple of 16");
    return static_cast<uint16_t>(v);
}

// A list of 8-bit SMBus addresses ("0xA0 0xA2" or "0xA0, 0xA2"), or "none".
std::vector<uint8_t> Addresses(const CProfile& profile, const std::string& key,
                               const std::string& fallback) {
    std::string text = profile.Text(key, fallback);
    for (char& c : text)
        if (c == ',') c = ' ';
    std::vector<uint8_t> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (word == "none") continue;
        uint64_t v = 0;
        if (!ParseNumber(word, v) || v > 0xFE || (v & 1))
            profile.Fail(key, "\"" + word + "\" is not an even 8-bit SMBus address (0xA0)");
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

} // namespace

void BuildSouthBridge(const CProfile& profile, CSimMachine& machine) {
    const std::string name = profile.Text("south_bridge", "ich5");
    if (name == "none") return;
    const SouthBridgeModel* model = FindSouthBridgeModel(name);
    if (!model)
        profile.Fail("south_bridge",
                     "unknown south bridge \"" + name + "\" (" + BridgeNames() + ")");

    SouthBridgeLayout layout = DefaultLayout(model->family);
    layout.acpiBase = Base(profile, "acpi_base", layout.acpiBase);
    const bool ownGpio = model->family == BridgeFamily::Ich ||
                         model->family == BridgeFamily::NvidiaMcp2 ||
                         model->family == BridgeFamily::NvidiaCk8;
    if (ownGpio)
        layout.gpioBase = Base(profile, "gpio_base", layout.gpioBase);
    else if (profile.Has("gpio_base"))
        profile.Fail("gpio_base", "this south bridge keeps its GPIO registers in the ACPI block");
    const bool ownSmbus =
        model->family == BridgeFamily::Ich || model->family == BridgeFamily::Via ||
        model->family == BridgeFamily::Sis962 || model->family == BridgeFamily::NvidiaMcp2 ||
        model->family == BridgeFamily::NvidiaCk8;
    if (ownSmbus)
        layout.smbusBase = Base(profile, "smbus_base", layout.smbusBase);
    else if (profile.Has("smbus_base"))
        profile.Fail("smbus_base", "this south bridge has no SMBus base register of its own");
    const bool nvidia =
        model->family == BridgeFamily::NvidiaMcp2 || model->family == BridgeFamily::NvidiaCk8;
    if (nvidia)
        layout.smbusBase2 = Base(profile, "smbus_base2", layout.smbusBase2);
    else if (profile.Has("smbus_base2"))
        profile.Fail("smbus_base2", "only the nVidia bridges have a second SMBus host");

    CSimSouthBridge& bridge =
        machine.Own(std::make_unique<CSimSouthBridge>(machine, *model, layout));

    if (nvidia) {
        const uint64_t vga = profile.Number("ondie_vga", 0, 0, 1);
        machine.Pci().Find(0, 30, 0)->Set8(0x4C, static_cast<uint8_t>(vga));
    } else if (profile.Has("ondie_vga")) {
        profile.Fail("ondie_vga", "only the nVidia bridges have on-die graphics");
    }

    CSimSmBusHost* host = bridge.SmBus();
    const std::vector<uint8_t> eeproms = Addresses(profile, "smbus_eeproms", "0xA0");
    const std::vector<uint8_t> silent = Addresses(profile, "smbus_silent", "none");
    const std::string fault = profile.Text("smbus_fault", "none");
    if (!host) {
        if (profile.Has("smbus_eeproms") || profile.Has("smbus_silent") ||
            profile.Has("smbus_fault"))
            profile.Fail("smbus_eeproms", "this south bridge has no simulated SMBus host");
        return;
    }
    for (uint8_t a : eeproms) {
        if (bridge.Bus().Find(a)) profile.Fail("smbus_eeproms", "two devices at one address");
        bridge.Bus().Attach(a, &machine.Own(std::make_unique<CSimEeprom>()));
    }
    for (uint8_t a : silent) {
        if (bridge.Bus().Find(a)) profile.Fail("smbus_silent", "two devices at one address");
        bridge.Bus().Attach(a, &machine.Own(std::make_unique<CSimSilentDevice>()));
    }
    if (fault == "busy")
        host->SetFault(SmBusFault::StuckBusy);
    else if (fault == "hang")
        host->SetFault(SmBusFault::NeverComplete);
    else if (fault != "none")
        profile.Fail("smbus_fault", "must be none, busy or hang");
}

} // namespace sim
