#include "sim/SimSouthBridge.h"

#include "sim/SimMachine.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace sim {

// --- Register blocks -----------------------------------------------------------

CSimRegisterBlock::CSimRegisterBlock(uint16_t size) : bytes_(size, 0), clearMask_(size, 0) {}

uint32_t CSimRegisterBlock::In(uint16_t port, unsigned width) {
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) {
        const unsigned offset = static_cast<uint16_t>(port + i - base_);
        const uint8_t b = offset < bytes_.size() ? ReadByte(static_cast<uint16_t>(offset)) : 0xFF;
        v |= static_cast<uint32_t>(b) << (8 * i);
    }
    return v;
}

void CSimRegisterBlock::Out(uint16_t port, uint32_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) {
        const unsigned offset = static_cast<uint16_t>(port + i - base_);
        if (offset < bytes_.size())
            WriteByte(static_cast<uint16_t>(offset), static_cast<uint8_t>(value >> (8 * i)));
    }
}

uint8_t CSimRegisterBlock::ReadByte(uint16_t offset) {
    return bytes_[offset];
}

void CSimRegisterBlock::WriteByte(uint16_t offset, uint8_t value) {
    const uint8_t w1c = clearMask_[offset];
    const uint8_t kept = static_cast<uint8_t>(bytes_[offset] & w1c & ~value);
    bytes_[offset] = static_cast<uint8_t>(kept | (value & ~w1c));
}

uint16_t CSimRegisterBlock::Peek16(uint16_t offset) const {
    return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
}

uint32_t CSimRegisterBlock::Peek32(uint16_t offset) const {
    return Peek16(offset) | static_cast<uint32_t>(Peek16(static_cast<uint16_t>(offset + 2))) << 16;
}

void CSimRegisterBlock::Poke16(uint16_t offset, uint16_t value) {
    bytes_[offset] = static_cast<uint8_t>(value);
    bytes_[offset + 1] = static_cast<uint8_t>(value >> 8);
}

namespace {
constexpr uint16_t kGpe0Status = 0x28;
}

CSimIchPm::CSimIchPm() : CSimRegisterBlock(0x80) {
    for (uint16_t i = 0; i < 4; ++i)
        SetClearOnWrite(static_cast<uint16_t>(kGpe0Status + i), 0xFF);
}

void CSimIchPm::SetInput(int line, bool asserted) {
    if (line < 0 || line > 15) return;
    const uint16_t bit = static_cast<uint16_t>(1u << line);
    inputs_ =
        asserted ? static_cast<uint16_t>(inputs_ | bit) : static_cast<uint16_t>(inputs_ & ~bit);
    if (asserted) // the edge latches the status bit
        Poke16(kGpe0Status + 2, static_cast<uint16_t>(Peek16(kGpe0Status + 2) | bit));
}

uint8_t CSimIchPm::ReadByte(uint16_t offset) {
    if (offset == kGpe0Status + 2 || offset == kGpe0Status + 3) {
        const unsigned shift = 8 * (offset - kGpe0Status - 2);
        bytes_[offset] |= static_cast<uint8_t>(inputs_ >> shift);
    }
    return bytes_[offset];
}

CSimNvidiaGpio::CSimNvidiaGpio() : CSimRegisterBlock(kLines) {}

void CSimNvidiaGpio::SetPinLevel(int line, bool high) {
    if (line >= 0 && line < kLines) pins_[line] = high;
}

void CSimNvidiaGpio::WriteByte(uint16_t offset, uint8_t value) {
    bytes_[offset] = static_cast<uint8_t>(value & ~0x20); // the pin bit reads only
}

uint8_t CSimNvidiaGpio::ReadByte(uint16_t offset) {
    const uint8_t v = static_cast<uint8_t>(bytes_[offset] & ~0x20);
    const bool pin = (v & 0x04) ? (v & 0x01) != 0 : pins_[offset];
    return static_cast<uint8_t>(v | (pin ? 0x20 : 0));
}

// --- Models --------------------------------------------------------------------

const std::vector<SouthBridgeModel>& SouthBridgeModels() {
    static const std::vector<SouthBridgeModel> models = {
        {"ich6m", BridgeFamily::Ich, 0x8086, 0x2641, 0x266A, 31},
        {"ich6", BridgeFamily::Ich, 0x8086, 0x2640, 0x266A, 31},
        {"ich5m", BridgeFamily::Ich, 0x8086, 0x24DC, 0x24D3, 31},
        {"ich5", BridgeFamily::Ich, 0x8086, 0x24D0, 0x24D3, 31},
        {"ich4", BridgeFamily::Ich, 0x8086, 0x24C0, 0x24C3, 31},
        {"ich4m", BridgeFamily::Ich, 0x8086, 0x24CC, 0x24C3, 31},
        {"ich3m", BridgeFamily::Ich, 0x8086, 0x248C, 0x2483, 31},
        {"ich2", BridgeFamily::Ich, 0x8086, 0x2440, 0x2443, 31},
        {"vt8237", BridgeFamily::Via, 0x1106, 0x3227, 0, 17},
        {"vt8235", BridgeFamily::Via, 0x1106, 0x3177, 0, 17},
        {"vt8233", BridgeFamily::Via, 0x1106, 0x3147, 0, 17},
        {"vt686b", BridgeFamily::Vt686b, 0x1106, 0x0686, 0, 17},
        {"sis962", BridgeFamily::Sis962, 0x1039, 0x0008, 0x0016, 2},
        {"sis964", BridgeFamily::Sis964, 0x1039, 0x0964, 0, 2},
        {"mcp2", BridgeFamily::NvidiaMcp2, 0x10DE, 0x0060, 0x0064, 1},
        {"ck8", BridgeFamily::NvidiaCk8, 0x10DE, 0x00D0, 0x00D4, 1},
    };
    return models;
}

const SouthBridgeModel* FindSouthBridgeModel(const std::string& key) {
    std::string k = key;
    std::transform(k.begin(), k.end(), k.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const SouthBridgeModel& m : SouthBridgeModels())
        if (k == m.key) return &m;
    return nullptr;
}

SouthBridgeLayout DefaultLayout(BridgeFamily family) {
    switch (family) {
    case BridgeFamily::Ich:
        return {0x0400, 0x0480, 0x0500, 0};
    case BridgeFamily::Via:
    case BridgeFamily::Vt686b:
    case BridgeFamily::Sis962:
    case BridgeFamily::Sis964:
        return {0x0800, 0x0800, 0x0C00, 0};
    case BridgeFamily::NvidiaMcp2:
    case BridgeFamily::NvidiaCk8:
        return {0x5000, 0x5200, 0x5500, 0x5540};
    }
    return {};
}

// --- The bridge ----------------------------------------------------------------

namespace {

// Which bridge belongs to which machine, so that tests and tools reach the
// bridge a profile built.
// Never destroyed: a machine held in a static may outlive any other static.
std::mutex& RegistryMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::map<const CSimMachine*, CSimSouthBridge*>& Registry() {
    static auto* r = new std::map<const CSimMachine*, CSimSouthBridge*>;
    return *r;
}

uint16_t IoBar(uint16_t base) {
    return static_cast<uint16_t>(base | 1);
}

} // namespace

CSimSouthBridge* FindSouthBridge(const CSimMachine& machine) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().find(&machine);
    return it == Registry().end() ? nullptr : it->second;
}

bool HasSmBusHost(BridgeFamily family) {
    // Only the VT82C686B's host controller is not modelled (see below).
    return family != BridgeFamily::Vt686b;
}

CSimSouthBridge::CSimSouthBridge(CSimMachine& machine, const SouthBridgeModel& model,
                                 const SouthBridgeLayout& layout)
    : machine_(machine), model_(model) {
    CPciBus& pci = machine.Pci();
    lpc_ = &pci.Add(0, model.pciDevice, 0, model.vendor, model.device);
    auto setPm = [this](uint16_t b) { pm_->SetBaseAddress(b); };
    auto setGpio = [this](uint16_t b) { gpio_->SetBaseAddress(b); };
    auto hostBase = [](CSimSmBusHost* h) { return [h](uint16_t b) { h->SetBaseAddress(b); }; };

    switch (model.family) {
    case BridgeFamily::Ich: {
        pci.Add(0, 0, 0, 0x8086, 0x2570); // memory controller hub
        pci.Add(0, 1, 0, 0x8086, 0x2571); // its AGP bridge: probed first, not a south bridge
        pm_ = std::make_unique<CSimIchPm>();
        gpio_ = std::make_unique<CSimRegisterBlock>(0x40);
        AddBar(lpc_, 0x40, 0, pm_.get(), pm_->Size(), setPm, IoBar(layout.acpiBase));
        AddBar(lpc_, 0x58, 0, gpio_.get(), gpio_->Size(), setGpio, IoBar(layout.gpioBase));
        lpc_->Set8(0x44, 0x10); // ACPI decode on
        lpc_->Set8(0x5C, 0x10); // GPIO decode on
        smbusFn_ = &pci.Add(0, 31, 3, model.vendor, model.smbusDevice);
        auto host = std::make_unique<CSimPiixSmBus>(bus_, CSimPiixSmBus::Style::Ich);
        // Off until the driver enables I/O decode and the host.
        CPciBus* bus = &pci;
        host->SetDecodeTest([bus] {
            CPciFunction* fn = bus->Find(0, 31, 3);
            return fn && (fn->Read8(0x04) & 1) && (fn->Read8(0x40) & 1);
        });
        smbus_ = std::move(host);
        AddBar(smbusFn_, 0x20, 0, smbus_.get(), smbus_->Size(), hostBase(smbus_.get()),
               IoBar(layout.smbusBase));
        break;
    }
    case BridgeFamily::Via: {
        pci.Add(0, 0, 0, 0x1106, 0x3189);
        pm_ = std::make_unique<CSimRegisterBlock>(0x80);
        AddBar(lpc_, 0x88, 0, pm_.get(), pm_->Size(), setPm, IoBar(layout.acpiBase));
        auto host = std::make_unique<CSimPiixSmBus>(bus_, CSimPiixSmBus::Style::Via);
        CPciBus* bus = &pci;
        const uint8_t device = model.pciDevice;
        host->SetDecodeTest([bus, device] {
            CPciFunction* fn = bus->Find(0, device, 0);
            return fn && (fn->Read8(0xD2) & 1) != 0;
        });
        smbus_ = std::move(host);
        AddBar(lpc_, 0xD0, 0, smbus_.get(), smbus_->Size(), hostBase(smbus_.get()),
               IoBar(layout.smbusBase));
        break;
    }
    case BridgeFamily::Vt686b:
        // Power management only: the part's host controller is not modelled.
        pci.Add(0, 0, 0, 0x1106, 0x0691);
        pm_ = std::make_unique<CSimRegisterBlock>(0x80);
        AddBar(lpc_, 0x48, 0, pm_.get(), pm_->Size(), setPm, IoBar(layout.acpiBase));
        break;
    case BridgeFamily::Sis962:
        pci.Add(0, 0, 0, 0x1039, 0x0648);
        pm_ = std::make_unique<CSimRegisterBlock>(0x100);
        AddBar(lpc_, 0x74, 0, pm_.get(), pm_->Size(), setPm, IoBar(layout.acpiBase));
        smbusFn_ = &pci.Add(0, 2, 1, model.vendor, model.smbusDevice);
        smbus_ = std::make_unique<CSimSisSmBus>(bus_);
        AddBar(smbusFn_, 0x20, 0, smbus_.get(), smbus_->Size(), hostBase(smbus_.get()),
               IoBar(layout.smbusBase));
        break;
    case BridgeFamily::Sis964:
        // The host sits at ACPI base + 0xE0 and moves with it.
        pci.Add(0, 0, 0, 0x1039, 0x0655);
        pm_ = std::make_unique<CSimRegisterBlock>(0xE0);
        smbus_ = std::make_unique<CSimSisSmBus>(bus_);
        AddBar(lpc_, 0x74, 0, pm_.get(), pm_->Size(), setPm, IoBar(layout.acpiBase));
        AddBar(lpc_, 0x74, 0xE0, smbus_.get(), smbus_->Size(), hostBase(smbus_.get()),
               IoBar(layout.acpiBase));
        break;
    case BridgeFamily::NvidiaMcp2:
    case BridgeFamily::NvidiaCk8: {
        const bool mcp2 = model.family == BridgeFamily::NvidiaMcp2;
        const uint8_t acpiReg = mcp2 ? 0x60 : 0xD0;
        const uint8_t gpioReg = mcp2 ? 0x64 : 0xD4;
        pci.Add(0, 0, 0, 0x10DE, mcp2 ? 0x01E0 : 0x00E1);
        pci.Add(0, 30, 0, 0x10DE, 0x01E8); // AGP bridge; 0x4C bit 0: on-die graphics in use
        pm_ = std::make_unique<CSimRegisterBlock>(0x100);
        auto gpio = std::make_unique<CSimNvidiaGpio>();
        AddBar(lpc_, acpiReg, 0, pm_.get(), pm_->Size(), setPm, IoBar(layout.acpiBase));
        gpio_ = std::move(gpio);
        AddBar(lpc_, gpioReg, -CSimNvidiaGpio::kFirstLineBelowBase, gpio_.get(), gpio_->Size(),
               setGpio, IoBar(layout.gpioBase));
        smbusFn_ = &pci.Add(0, 1, 1, model.vendor, model.smbusDevice);
        smbus_ = std::make_unique<CSimNvidiaSmBus>(bus_);
        smbus2_ = std::make_unique<CSimNvidiaSmBus>(bus2_);
        AddBar(smbusFn_, 0x50, 0, smbus_.get(), smbus_->Size(), hostBase(smbus_.get()),
               IoBar(layout.smbusBase));
        AddBar(smbusFn_, 0x54, 0, smbus2_.get(), smbus2_->Size(), hostBase(smbus2_.get()),
               IoBar(layout.smbusBase2));
        break;
    }
    }
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry()[&machine_] = this;
}

CSimSouthBridge::~CSimSouthBridge() {
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        auto it = Registry().find(&machine_);
        if (it != Registry().end() && it->second == this) Registry().erase(it);
    }
    for (Bar& bar : bars_) {
        if (CPciFunction* fn = Live(bar.pciDevice, bar.pciFunction, bar.fn)) fn->onWrite = nullptr;
        if (bar.mapped != kUnmapped) machine_.Ports().Unmap(bar.device);
    }
}

CSimIchPm* CSimSouthBridge::IchPm() {
    return dynamic_cast<CSimIchPm*>(pm_.get());
}
CSimNvidiaGpio* CSimSouthBridge::NvidiaGpio() {
    return dynamic_cast<CSimNvidiaGpio*>(gpio_.get());
}

void CSimSouthBridge::AddBar(CPciFunction* fn, uint8_t reg, int add, IPortDevice* device,
                             uint16_t size, std::function<void(uint16_t)> setBase,
                             uint16_t initial) {
    fn->Set16(reg, initial);
    uint8_t dev = 0, func = 0;
    machine_.Pci().Locate(fn, dev, func);
    bars_.push_back(Bar{dev, func, fn, reg, add, device, size, std::move(setBase), kUnmapped});
    Remap(bars_.back());
    Hook(fn);
}

void CSimSouthBridge::Remap(Bar& bar) {
    const int raw = bar.fn->Read16(bar.reg) & 0xFFF0;
    const uint32_t base = raw == 0 ? kUnmapped : static_cast<uint32_t>((raw + bar.add) & 0xFFFF);
    if (base == bar.mapped) return;
    if (bar.mapped != kUnmapped) machine_.Ports().Unmap(bar.device);
    bar.mapped = base;
    if (base == kUnmapped) return;
    bar.setBase(static_cast<uint16_t>(base));
    machine_.Ports().Map(static_cast<uint16_t>(base), bar.size, bar.device);
}

CPciFunction* CSimSouthBridge::Live(uint8_t device, uint8_t function, CPciFunction* fn) const {
    return machine_.Pci().Find(0, device, function) == fn ? fn : nullptr;
}

void CSimSouthBridge::Hook(CPciFunction* fn) {
    fn->onWrite = [this, fn](uint8_t reg) {
        for (Bar& bar : bars_)
            if (bar.fn == fn && (reg == bar.reg || reg == bar.reg + 1)) Remap(bar);
    };
}

} // namespace sim
