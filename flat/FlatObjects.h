// The flat library's three process-wide objects. They are created when the
// library is loaded (the Windows DLL does so at load; a program that links
// the library creates them at the first call) and live until it is unloaded.
#pragma once

class CVeltoMotherboard;
class CCpu;
class COSInformation;
class CSmBus;

namespace flat {

struct Objects {
    CVeltoMotherboard* motherboard;
    CCpu* cpu;
    COSInformation* os;
    CSmBus* smbus;
};

// Creates the objects on first use (motherboard, processor, OS information,
// in this order).
Objects& Get();
// Destroys them (the motherboard object first ends its smart fan workers);
// the next call creates them again, on the board attached by then. Tests
// and programs that choose a board after start-up use it.
void Reset();

// The two ends of the Windows library. At an unload (FreeLibrary, the
// loader lock held) the objects go without waiting for any thread: smart
// fan workers still running are told to stop and end by themselves, each
// fan at its top step. As the process ends (every other thread already
// ended by the system) nothing is freed and no in-process lock is taken:
// only each fan that had a worker is set to its top step.
void ReleaseAtUnload();
void AtProcessEnd();

// Copies text into a caller's buffer of length characters when it fits
// with its NUL; 1 when copied, else 0 and the buffer untouched.
int CopyText(const char* text, char* buffer, int length);

} // namespace flat
