// A thread that takes the Super I/O bus and dies holding it, as a worker
// that the system ends in the middle of a chip operation when its process
// ends: its in-process lock is never given back. On Windows the thread is
// really ended (its named mutex is then abandoned, as the system leaves
// it); natively it stays blocked forever, which the in-process lock cannot
// tell apart.
#pragma once

namespace smartfantest {
void DieHoldingTheBus();
} // namespace smartfantest
