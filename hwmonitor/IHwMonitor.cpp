#include "hwmonitor/IHwMonitor.h"

IHwMonitor::IHwMonitor() = default;

IHwMonitor::~IHwMonitor() = default;
