// Smart mode entry and exit of the board object: the checks, the parameter
// block, the worker's start and its orderly end at the fan's top step.
#include "environment/CSmartFanWorker.h"
#include "environment/CSmartFanWorkerTexts.h"
#include "environment/CVeltoMotherboard.h"
#include "hwaccess/BusLock.h"
#include "hwmonitor/IHwMonitor.h"

#include <atomic>
#include <new>

#include <memory>

namespace {

constexpr int kSmartFans = 3;
// Frees the smart fan workers when their owner is gone, in case of a
// failure of their start.
struct WorkerRelease {
    void operator()(CSmartFanWorker* w) const { CSmartFanWorker::Release(w); }
};
using WorkerHold = std::unique_ptr<CSmartFanWorker, WorkerRelease>;

// The workers given up at an unload: the last to end deletes the board.
struct Orphans {
    std::atomic<int> left;
    CVeltoMotherboard* board;
};

void OrphanEnded(void* context) {
    Orphans* o = static_cast<Orphans*>(context);
    if (o->left.fetch_sub(1) != 1) return;
    delete o->board;
    delete o;
}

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
        WorkerHold worker(new CSmartFanWorker(block, services));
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
    WorkerHold worker(m_smartFan[fan - 1]);
    m_smartFan[fan - 1] = nullptr;
    worker->Services().Log(kSmartFanKilled);
    // The worker has ended before the fan is set, so no round of it can
    // overwrite the top step.
    worker->Stop();
    // The worker is gone either way; 0 says the fan may not be at its top.
    return worker->WriteTopStep();
}

void CVeltoMotherboard::ReleaseWithoutWaiting(CVeltoMotherboard* board) {
    if (!board) return;
    int running = 0;
    for (CSmartFanWorker* w : board->m_smartFan)
        if (w) ++running;
    if (running == 0) {
        delete board;
        return;
    }
    // Without the count the workers still stop at their top step; the
    // object is then left behind rather than freed under them.
    Orphans* orphans = new (std::nothrow) Orphans{{running}, board};
    // Taken out of the object first: the last worker may delete it as soon
    // as it has been given up.
    CSmartFanWorker* workers[kSmartFans];
    for (int i = 0; i < kSmartFans; ++i) {
        workers[i] = board->m_smartFan[i];
        board->m_smartFan[i] = nullptr;
    }
    for (CSmartFanWorker* w : workers)
        if (w) CSmartFanWorker::Abandon(w, orphans ? &OrphanEnded : nullptr, orphans);
}

int CVeltoMotherboard::TopStepsAtProcessEnd() {
    buslock::EnterProcessEnd();
    int failed = 0;
    for (CSmartFanWorker* w : m_smartFan)
        if (w && w->WriteTopStep() != 1) ++failed;
    return failed;
}

int CVeltoMotherboard::IsFanSmartModeRunning(int fan) const {
    return fan >= 1 && fan <= kSmartFans && m_smartFan[fan - 1] ? 1 : 0;
}
