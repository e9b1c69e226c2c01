// South bridge and SMBus devices of the board, from the profile keys
// south_bridge, acpi_base, gpio_base, smbus_base, smbus_base2,
// smbus_eeproms, smbus_silent, smbus_fault and ondie_vga (see README).
#include "sim/BoardPlan.h"
#include "sim/SimMachine.h"
#include "sim/SimSmBus.h"
#include "sim/SimSouthBridge.h"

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
    const std::string text = profile.Text(key, fallback);
    // Words between blanks and commas (no stream: every board reads two
    // such lists).
    const char* const separators = " \t\n\v\f\r,";
    std::vector<uint8_t> out;
    for (size_t pos = text.find_first_not_of(separators); pos != std::string::npos;
         pos = text.find_first_not_of(separators, pos)) {
        const size_t end = text.find_first_of(separators, pos);
        const std::string word = text.substr(pos, end - pos);
        pos = end;
        if (word == "none") continue;
        uint64_t v = 0;
        if (!ParseNumber(word, v) || v > 0xFE || (v & 1))
            profile.Fail(key, "\"" + word + "\" is not an even 8-bit SMBus address (0xA0)");
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

} // namespace

void ReadSouthBridge(const CProfile& profile, BoardPlan& plan) {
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

    if (nvidia) {
        plan.ondieVga = profile.Number("ondie_vga", 0, 0, 1) != 0;
    } else if (profile.Has("ondie_vga")) {
        profile.Fail("ondie_vga", "only the nVidia bridges have on-die graphics");
    }

    std::vector<uint8_t> eeproms = Addresses(profile, "smbus_eeproms", "0xA0");
    std::vector<uint8_t> silent = Addresses(profile, "smbus_silent", "none");
    const std::string fault = profile.Text("smbus_fault", "none");
    plan.bridge = model;
    plan.layout = layout;
    if (!HasSmBusHost(model->family)) {
        if (profile.Has("smbus_eeproms") || profile.Has("smbus_silent") ||
            profile.Has("smbus_fault"))
            profile.Fail("smbus_eeproms", "this south bridge has no simulated SMBus host");
        return;
    }
    // One device an address: the memories first, then the silent devices.
    bool taken[256] = {};
    for (uint8_t a : eeproms) {
        if (taken[a]) profile.Fail("smbus_eeproms", "two devices at one address");
        taken[a] = true;
    }
    for (uint8_t a : silent) {
        if (taken[a]) profile.Fail("smbus_silent", "two devices at one address");
        taken[a] = true;
    }
    if (fault == "busy")
        plan.fault = SmBusFault::StuckBusy;
    else if (fault == "hang")
        plan.fault = SmBusFault::NeverComplete;
    else if (fault != "none")
        profile.Fail("smbus_fault", "must be none, busy or hang");
    plan.eeproms = std::move(eeproms);
    plan.silent = std::move(silent);
}

void BuildSouthBridge(const BoardPlan& plan, CSimMachine& machine) {
    if (!plan.bridge) return;
    CSimSouthBridge& bridge =
        machine.Own(std::make_unique<CSimSouthBridge>(machine, *plan.bridge, plan.layout));
    const BridgeFamily family = plan.bridge->family;
    if (family == BridgeFamily::NvidiaMcp2 || family == BridgeFamily::NvidiaCk8)
        machine.Pci().Find(0, 30, 0)->Set8(0x4C, plan.ondieVga ? 1 : 0);
    CSimSmBusHost* host = bridge.SmBus();
    if (!host) return;
    for (uint8_t a : plan.eeproms)
        bridge.Bus().Attach(a, &machine.Own(std::make_unique<CSimEeprom>()));
    for (uint8_t a : plan.silent)
        bridge.Bus().Attach(a, &machine.Own(std::make_unique<CSimSilentDevice>()));
    host->SetFault(plan.fault);
}

} // namespace sim
