// The board record that the board database parser fills: which chip carries
// the board's fans, temperatures and voltages, the sensor identifier of each
// input, its label and the fans' start-up modes. Zero everywhere means "not
// present". The motherboard object and the smart fan workers read it; nothing
// writes it after the parser is done.
#pragma once

#include <cstdint>

enum : int {
    kEnvFanCount = 5,
    kEnvTempCount = 5,
    kEnvVinCount = 9,
    // Room of a label, its NUL included.
    kEnvLabelSize = 16,
    kEnvCpuItemMax = 32,
    kEnvCpuNameCount = 32,
    kEnvCpuNameSize = 32,
};

// The 8-bit record.
struct _ENVIRONMENTDATA_ {
    uint32_t FanChip; // chip id of the Super I/O that carries the fans, 0 unknown
    uint32_t TempChip;
    uint32_t VinChip;
    uint32_t FanD4Active; // ITE output polarity code, 0, or 0xFFFFFFFF
    char FanLabel[kEnvFanCount][kEnvLabelSize];
    uint32_t FanPin[kEnvFanCount];
    uint32_t FanControllable[kEnvFanCount];
    uint32_t FanD4Mode[kEnvFanCount];
    uint32_t FanD4Tolerance[kEnvFanCount];
    char TempLabel[kEnvTempCount][kEnvLabelSize];
    uint32_t TempPin[kEnvTempCount];
    int32_t TempOffset[kEnvTempCount]; // whole degrees, kept but applied nowhere
    char VinLabel[kEnvVinCount][kEnvLabelSize];
    uint32_t VinPin[kEnvVinCount];
};

// The record of the UTF-16 library: UTF-16 labels and no controllable flags.
struct _ENVIRONMENTDATAW_ {
    uint32_t FanChip;
    uint32_t TempChip;
    uint32_t VinChip;
    uint32_t FanD4Active;
    char16_t FanLabel[kEnvFanCount][kEnvLabelSize];
    uint32_t FanPin[kEnvFanCount];
    uint32_t FanD4Mode[kEnvFanCount];
    uint32_t FanD4Tolerance[kEnvFanCount];
    char16_t TempLabel[kEnvTempCount][kEnvLabelSize];
    uint32_t TempPin[kEnvTempCount];
    int32_t TempOffset[kEnvTempCount];
    char16_t VinLabel[kEnvVinCount][kEnvLabelSize];
    uint32_t VinPin[kEnvVinCount];
};

// One line of the CPU core voltage list: the voltage the board gives a CPU
// with this signature whose brand text contains one of the names.
struct _CPUVOLTAGEITEM_ {
    double Voltage;     // 0.0 when the line's voltage is not an accepted value
    uint16_t Signature; // low 16 bits of CPUID leaf 1 EAX
    char Names[kEnvCpuNameCount][kEnvCpuNameSize];
};
