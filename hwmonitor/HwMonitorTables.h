// Building blocks of the chips' register maps. Every chip states its map as
// constexpr tables of these records; the drivers' logic only reads them.
// Internal to the hardware monitor layer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hwm {

// A monitor register: bank << 8 | index. ITE parts have one bank (0).
using Reg = uint16_t;
constexpr Reg kNoReg = 0xFFFF;
constexpr Reg Banked(unsigned bank, unsigned index) {
    return static_cast<Reg>(bank << 8 | index);
}
constexpr uint32_t BankOf(Reg r) {
    return r >> 8;
}
constexpr uint8_t IndexOf(Reg r) {
    return static_cast<uint8_t>(r & 0xFF);
}

// Sensor identifiers: 0x10000 + chip number x 0x100 + item.
constexpr int SensorId(int chip, int item) {
    return 0x10000 + chip * 0x100 + item;
}

// A bit field of a register: (value >> shift) & ((1 << width) - 1).
struct Field {
    Reg reg;
    uint8_t shift;
    uint8_t width;
    constexpr uint8_t Mask() const { return static_cast<uint8_t>(((1u << width) - 1u) << shift); }
};

// One bit of a register.
struct Bit {
    Reg reg;
    uint8_t mask;
};

// volts = (raw x lsb - offset) x factor, in double precision.
struct Scale {
    double lsb;
    double offset;
    double factor;
    double Apply(uint8_t raw) const { return (raw * lsb - offset) * factor; }
};
constexpr Scale Lsb(double lsb) {
    return Scale{lsb, 0.0, 1.0};
}

// Whole degrees from one register; half a degree more when bit 7 of the
// second (kNoReg: none) is set. Unsigned: no sign handling.
struct TempSensor {
    int id;
    Reg whole;
    Reg half;
};

// How a voltage input produces its reading before any scale selector.
enum class FirstStep {
    None,   // only a scale selector gives a reading
    Scaled, // the input's own scale
    Core,   // Winbond core voltage: fine steps below the limit, else 16 mV steps
};

struct VoltSensor {
    int id;
    Reg reg;
    FirstStep step;
    Scale scale; // Scaled: the scale; Core: the fine-step scale
};

// A scale selector argument and the scale it names.
struct ScaleSelector {
    int id;
    Scale scale;
};

// A mode code and the mode field value it writes.
struct ModeWrite {
    int code;
    uint8_t field;
};

template <class T, size_t N> constexpr const T* FindId(const T (&table)[N], int id) {
    for (size_t i = 0; i < N; ++i)
        if (table[i].id == id) return &table[i];
    return nullptr;
}

// Compile-time checks of a table: identifiers unique and all of one chip.
template <class T, size_t N> constexpr bool UniqueIds(const T (&table)[N]) {
    for (size_t i = 0; i < N; ++i)
        for (size_t j = i + 1; j < N; ++j)
            if (table[i].id == table[j].id) return false;
    return true;
}
template <class T, size_t N> constexpr bool AllOfChip(const T (&table)[N], int chip) {
    for (size_t i = 0; i < N; ++i)
        if (table[i].id < SensorId(chip, 0) || table[i].id > SensorId(chip, 0xFF)) return false;
    return true;
}
template <class T, size_t N> constexpr bool ValidTable(const T (&table)[N], int chip) {
    return UniqueIds(table) && AllOfChip(table, chip);
}

} // namespace hwm
