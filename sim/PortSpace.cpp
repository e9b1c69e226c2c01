#include "sim/PortSpace.h"

#include <algorithm>

namespace sim {

void CPortSpace::Map(uint16_t first, uint16_t count, IPortDevice* device) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ranges_.push_back(Range{first, static_cast<uint32_t>(first) + count, device});
}

void CPortSpace::Unmap(IPortDevice* device) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ranges_.erase(std::remove_if(ranges_.begin(), ranges_.end(),
                                 [device](const Range& r) { return r.device == device; }),
                  ranges_.end());
}

IPortDevice* CPortSpace::Find(uint16_t port) const {
    // Later mappings win, so a device can be moved by mapping it again.
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it)
        if (port >= it->first && port < it->end) return it->device;
    return nullptr;
}

bool CPortSpace::Faulted(uint16_t port) {
    ++accesses_;
    bool fail = (failAt_ != 0 && accesses_ == failAt_) ||
                std::find(failPorts_.begin(), failPorts_.end(), port) != failPorts_.end();
    if (accesses_ == failAt_) failAt_ = 0;
    if (fail) ++faults_;
    return fail;
}

void CPortSpace::Record(uint16_t port, uint32_t value, unsigned width, bool write) {
    if (tracing_)
        trace_.push_back(PortAccess{port, value, static_cast<uint8_t>(width), write,
                                    std::this_thread::get_id()});
}

bool CPortSpace::Read(uint16_t port, unsigned width, uint32_t& value) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    value = 0;
    if (Faulted(port)) return false;
    IPortDevice* d = Find(port);
    value = (d ? d->In(port, width) : 0xFFFFFFFFu) & WidthMask(width);
    Record(port, value, width, false);
    return true;
}

bool CPortSpace::Write(uint16_t port, uint32_t value, unsigned width) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (Faulted(port)) return false;
    value &= WidthMask(width);
    if (IPortDevice* d = Find(port)) d->Out(port, value, width);
    Record(port, value, width, true);
    return true;
}

void CPortSpace::StartTrace() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    tracing_ = true;
}

void CPortSpace::StopTrace() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    tracing_ = false;
}

std::vector<PortAccess> CPortSpace::Trace() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return trace_;
}

void CPortSpace::ClearTrace() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    trace_.clear();
}

void CPortSpace::FailNth(uint64_t n) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    failAt_ = n ? accesses_ + n : 0;
}

void CPortSpace::FailPort(uint16_t port) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    failPorts_.push_back(port);
}

void CPortSpace::ClearFaults() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    failAt_ = 0;
    failPorts_.clear();
}

uint64_t CPortSpace::AccessCount() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return accesses_;
}

uint64_t CPortSpace::FaultsInjected() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return faults_;
}

} // namespace sim
