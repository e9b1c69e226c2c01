// Smart mode entry and exit of the board object: the checks, the parameter
// block, the worker's start and its orderly end at the fan's top step.
#include "environment/CSmartFanWorker.h"
#include "environment/CSmartFanWorkerTexts.h"
#include "environment/CVeltoMotherboard.h"
#include "hwmonitor/IHwMonitor.h"

#include <memory>

namespace {

constexpr int kSmartFans = 3;
// A top-step write that meets a busy bus is tried again this many times in
// all before smart mode reports that the fan may not be at its top step.
constexpr int kTopStepAttempts = 3;

// The comparisons are written so that a NaN fails them.
bool Accepted(int fan, int temperature, double minimum, double maximum, int level,
              const _FANSTEPTABLE_* table, int initialStep, int interval) {
    if (fan < 1 || fan > kSmartFans || temperature < 1 || temperature > kSmartFans) return false;
    if (!(minimum >= 0.0 && minimum <= 100.0) || !(maximum >= 50.0 && maximum <= 150.0))
        return false;
    if (level < 1 || level > 3 || interval < 1 || interval > 10) return false;
    // The step indexes the table: a start outside it would read past it.
    if (initialStep < 0 || initialStep > kSmartFanTopStep) return false;
    if (!table) return false;
    for (int i = 0; i < kSmartFanSteps; ++i) {
        if (table->LimitFlag && table->Steps[i] > 15) return false;
        if (i > 0 && table->Steps[i] <= table->Steps[i - 1]) return false;
    }
    return true;
}

} // namespace

int CVeltoMotherboard::FanSmartModeEnter(int fan, int temperature, double minimum, double maximum,
                                         int level, const _FANSTEPTABLE_* table, int initialStep,
                                         int interval) {
    if (!Accepted(fan, temperature, minimum, maximum, level, table, initialStep, interval))
        return 0;
    // A running worker keeps the parameters it was started with.
    if (m_smartFan[fan - 1]) return 1;

    const _ENVIRONMENTDATA_* r = Record();
    if (!r || !m_fanChip || !m_tempChip) return 0;
    const uint32_t fanPin = r->FanPin[fan - 1];
    const uint32_t tempPin = r->TempPin[temperature - 1];
    // A fan or a temperature the board does not have has nothing to drive.
    if (!fanPin || !tempPin) return 0;
    double first = 0.0;
    if (m_tempChip->GetTemperatureC(static_cast<int>(tempPin), &first) != 1) return 0;

    const _SMARTFANPARAM_ block = {m_fanChip, m_parser, temperature, fan,      minimum, maximum,
                                   level,     *table,   initialStep, interval, first};
    CSmartFanServices& services = SmartFanServices();
    try {
        auto worker = std::make_unique<CSmartFanWorker>(block, services);
        // The parameters go to the log before the worker's first round, so
        // that its lines follow them.
        services.Log(kSmartFanInvoked);
        services.Log(SmartFanFormat(kSmartFanSourceLabel, temperature).c_str());
        services.Log(SmartFanFormat(kSmartFanTargetLabel, fan).c_str());
        services.Log(SmartFanFormat(kSmartFanTempMin, minimum).c_str());
        services.Log(SmartFanFormat(kSmartFanTempMax, maximum).c_str());
        services.Log(SmartFanFormat(kSmartFanSilentLevel, level).c_str());
        services.Log(SmartFanFormat(kSmartFanInitialStep, initialStep).c_str());
        services.Log(SmartFanFormat(kSmartFanInterval, interval).c_str());
        services.Log(SmartFanFormat(kSmartFanFirstTemp, first).c_str());
        if (!worker->Start()) return 0;
        m_smartFan[fan - 1] = worker.release();
    } catch (...) {
        return 0;
    }
    return 1;
}

int CVeltoMotherboard::FanSmartModeExit(int fan) {
    if (fan < 1 || fan > kSmartFans || !m_smartFan[fan - 1]) return 0;
    std::unique_ptr<CSmartFanWorker> worker(m_smartFan[fan - 1]);
    m_smartFan[fan - 1] = nullptr;
    worker->Services().Log(kSmartFanKilled);
    // The worker has ended before the fan is set, so no round of it can
    // overwrite the top step.
    worker->Stop();

    const _SMARTFANPARAM_& b = worker->Block();
    const _ENVIRONMENTDATA_* r = b.Parser ? b.Parser->ReadEnvData() : nullptr;
    int written = 0;
    if (r && b.FanChip) {
        const int pin = static_cast<int>(r->FanPin[fan - 1]);
        for (int attempt = 0; attempt < kTopStepAttempts && written != 1; ++attempt)
            written = b.FanChip->SetFanSpeed(pin, b.StepTable.Steps[kSmartFanTopStep], 0);
    }
    // The worker is gone either way; 0 says the fan may not be at its top.
    return written == 1 ? 1 : 0;
}

int CVeltoMotherboard::IsFanSmartModeRunning(int fan) const {
    return fan >= 1 && fan <= kSmartFans && m_smartFan[fan - 1] ? 1 : 0;
}
