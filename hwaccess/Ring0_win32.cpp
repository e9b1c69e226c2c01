// Windows 9x ring-0 access for the i686 build: a temporary call gate in a
// free slot of the global descriptor table leads to a small routine that
// runs one IN, OUT or RDMSR at privilege 0 and returns far. The gate lives
// only for the one call. Reached only on the 9x platform with no simulated
// board selected, where user code may write the descriptor table.
#include "hwaccess/DeviceChannel.h"

#include <cstring>
#include <mutex>

namespace {

// Block handed to the ring-0 routine in ECX.
struct Ring0Block {
    uint32_t op;    // 1/2/4: IN of that width, 0x11/0x12/0x14: OUT, 0x20: RDMSR
    uint32_t port;  // or the MSR index
    uint32_t value; // IN result, OUT value, or the MSR's low half
    uint32_t high;  // the MSR's high half
};

extern "C" void QuarnRing0Routine();

asm(".text\n"
    ".globl _QuarnRing0Routine\n"
    "_QuarnRing0Routine:\n"
    "    pushl %eax\n"
    "    pushl %edx\n"
    "    movl 4(%ecx), %edx\n"
    "    movl 0(%ecx), %eax\n"
    "    cmpl $0x01, %eax\n  je 1f\n"
    "    cmpl $0x02, %eax\n  je 2f\n"
    "    cmpl $0x04, %eax\n  je 3f\n"
    "    cmpl $0x11, %eax\n  je 4f\n"
    "    cmpl $0x12, %eax\n  je 5f\n"
    "    cmpl $0x14, %eax\n  je 6f\n"
    "    cmpl $0x20, %eax\n  je 7f\n"
    "    jmp 9f\n"
    "1:  xorl %eax, %eax\n  inb %dx, %al\n  movl %eax, 8(%ecx)\n  jmp 9f\n"
    "2:  xorl %eax, %eax\n  inw %dx, %ax\n  movl %eax, 8(%ecx)\n  jmp 9f\n"
    "3:  inl %dx, %eax\n  movl %eax, 8(%ecx)\n  jmp 9f\n"
    "4:  movl 8(%ecx), %eax\n  outb %al, %dx\n  jmp 9f\n"
    "5:  movl 8(%ecx), %eax\n  outw %ax, %dx\n  jmp 9f\n"
    "6:  movl 8(%ecx), %eax\n  outl %eax, %dx\n  jmp 9f\n"
    "7:  pushl %ecx\n  movl 4(%ecx), %ecx\n  rdmsr\n  popl %ecx\n"
    "    movl %eax, 8(%ecx)\n  movl %edx, 12(%ecx)\n"
    "9:  popl %edx\n"
    "    popl %eax\n"
    "    lret\n");

#pragma pack(push, 1)
struct DescriptorTableRegister {
    uint16_t limit;
    uint32_t base;
};
struct FarPointer {
    uint32_t offset; // ignored for a call gate
    uint16_t selector;
};
#pragma pack(pop)

// Two threads must never share or clear one gate while the other calls it.
std::mutex g_gateMutex;

int RunAtRing0(Ring0Block& block) {
    std::lock_guard<std::mutex> lock(g_gateMutex);
    DescriptorTableRegister gdtr{};
    asm volatile("sgdt %0" : "=m"(gdtr));
    auto* table = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(gdtr.base));
    const unsigned count = gdtr.limit / 8u;
    for (unsigned i = 1; i < count; ++i) {
        uint8_t* d = table + i * 8;
        if (d[5] != 0)
            continue;
        const uint32_t target = reinterpret_cast<uint32_t>(&QuarnRing0Routine);
        d[0] = static_cast<uint8_t>(target);
        d[1] = static_cast<uint8_t>(target >> 8);
        d[2] = 0x28; // ring-0 flat code selector
        d[3] = 0x00;
        d[4] = 0x00; // no parameters copied
        d[6] = static_cast<uint8_t>(target >> 16);
        d[7] = static_cast<uint8_t>(target >> 24);
        d[5] = 0xEC; // present, DPL 3, 32-bit call gate: written last
        FarPointer gate{0, static_cast<uint16_t>(i * 8 | 3)};
        asm volatile("lcall *%0" : : "m"(gate), "c"(&block) : "memory");
        std::memset(d, 0, 8);
        return 1;
    }
    return 0;
}

} // namespace

namespace hal {

int Ring0PortRead(uint16_t port, unsigned width, uint32_t* value) {
    Ring0Block b{width, port, 0, 0};
    if (!RunAtRing0(b))
        return 0;
    *value = b.value;
    return 1;
}

int Ring0PortWrite(uint16_t port, unsigned width, uint32_t value) {
    Ring0Block b{0x10u | width, port, value, 0};
    return RunAtRing0(b);
}

int Ring0ReadMsr(uint32_t index, uint32_t* low, uint32_t* high) {
    Ring0Block b{0x20, index, 0, 0};
    if (!RunAtRing0(b))
        return 0;
    *low = b.value;
    *high = b.high;
    return 1;
}

int DirectMemoryRead(uint32_t address, unsigned width, uint32_t* value) {
    const volatile void* p = reinterpret_cast<const volatile void*>(address);
    *value = width == 1   ? *static_cast<const volatile uint8_t*>(p)
             : width == 2 ? *static_cast<const volatile uint16_t*>(p)
                          : *static_cast<const volatile uint32_t*>(p);
    return 1;
}

int DirectMemoryWrite(uint32_t address, unsigned width, uint32_t value) {
    volatile void* p = reinterpret_cast<volatile void*>(address);
    if (width == 1)
        *static_cast<volatile uint8_t*>(p) = static_cast<uint8_t>(value);
    else if (width == 2)
        *static_cast<volatile uint16_t*>(p) = static_cast<uint16_t>(value);
    else
        *static_cast<volatile uint32_t*>(p) = value;
    return 1;
}

} // namespace hal
