#pragma once

#include "basictools/CSingleton.h"
#include "basictools/PerfLoggerConf.h"
#include "basictools/PerfTicks.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Quorvel {

// A field written by the measured thread and read by the report thread. Relaxed atomics
// compile to plain loads and stores, but make the hand-over across a buffer flip defined.
template <typename T>
class RelaxedCell
{
public:
    RelaxedCell(T value = T{}) : mValue(value) {}
    RelaxedCell(const RelaxedCell& other) : mValue(other.Get()) {}
    RelaxedCell& operator=(const RelaxedCell& other)
    {
        Set(other.Get());
        return *this;
    }
    T Get() const { return mValue.load(std::memory_order_relaxed); }
    void Set(T value) { mValue.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> mValue;
};

// One measure of a client.
struct PerfMeasure
{
    std::string mName;                  // guarded by the client's mutex
    std::uint64_t mStartTicks = 0;      // 0 while the measure is not running
    std::int64_t mCarriedNs = 0;        // added to the next recording
    RelaxedCell<std::int64_t> mBudgetNs; // above 0: recordings are ratios of this budget
};

// One measure's statistics over one report period. In budget mode the ratio fields are used,
// the first count counts recordings above the budget and the second all recordings; in
// absolute mode the ns fields and the first count are used.
struct PerfMeasureStats
{
    RelaxedCell<bool> mBudgetMode{false};
    RelaxedCell<std::int64_t> mMinNs{std::numeric_limits<std::int64_t>::max()};
    RelaxedCell<std::int64_t> mMaxNs{0};
    RelaxedCell<std::int64_t> mSumNs{0};
    RelaxedCell<double> mMinRatio{std::numeric_limits<double>::max()};
    RelaxedCell<double> mMaxRatio{0.0};
    RelaxedCell<double> mSumRatio{0.0};
    RelaxedCell<std::uint32_t> mFirstCount{0};
    RelaxedCell<std::uint32_t> mSecondCount{0};

    void Reset(bool budgetMode);
};

class PerfLoggerClient;

// Opt-in profiler for real-time code. Clients record durations without locks; while the
// logger is enabled (PERF_LOGGER=1) a report thread prints averages, extremes, budget ratios
// and a histogram to the standard output every report period. The logger lives while a
// client (or any other reference, a PerfLogger::Ref) holds it.
class PerfLogger : public CRefCountedSingleton<PerfLogger>, public PerfLoggerConf
{
public:
    enum Unit : std::int32_t
    {
        kNanoseconds = 0,
        kMicroseconds = 1,
        kMilliseconds = 2,
    };

    // Histogram bins: kMaxHistoBars bars, then values at or above the range, then below it.
    static constexpr int kAboveBin = kMaxHistoBars;
    static constexpr int kBelowBin = kMaxHistoBars + 1;
    static constexpr int kBinCount = kMaxHistoBars + 2;

    // Reads the settings from the environment and "log.conf".
    PerfLogger();
    ~PerfLogger() override;

    // Registers a client measuring `names` (moved out of the list), displayed in `unit`.
    // Costs a 10 ms calibration: call it at set-up, not on the audio thread.
    static void CreateClient(std::unique_ptr<PerfLoggerClient>& client, std::vector<std::string>& names,
                             std::int32_t unit);
    void AddClient(std::unique_ptr<PerfLoggerClient>& client, std::vector<std::string>& names, std::int32_t unit);

    // Time between reports; 0 keeps the report thread from starting (reports are then made
    // only by calling ReportOnce).
    void SetReportPeriod(std::chrono::milliseconds period);

    // One report cycle: starts a new period for every client and returns the text of the
    // period that just ended (empty when nothing was recorded).
    std::string ReportOnce();

private:
    friend class PerfLoggerClient;

    void RemoveClient(PerfLoggerClient* client);
    void RunReportThread();

    std::atomic<std::int64_t> mReportPeriodMs{2000};
    std::thread mReportThread;
    std::atomic<bool> mStop{false};
    std::atomic<std::int32_t> mCurrentBuffer{0};
    std::mutex mMutex;
    std::vector<PerfLoggerClient*> mClients;

    std::mutex mStopMutex;
    std::condition_variable mStopCondition;
};

// One registered set of measures, owned by whoever registered it. Start, Stop and Record run
// on the measured thread: no lock, no allocation, no system call.
class PerfLoggerClient
{
public:
    ~PerfLoggerClient();

    PerfLoggerClient(const PerfLoggerClient&) = delete;
    PerfLoggerClient& operator=(const PerfLoggerClient&) = delete;

    void Start(std::uint32_t measure)
    {
        if (measure < mMeasures.size())
            mMeasures[measure].mStartTicks = ReadPerfTicks();
    }

    void Stop(std::uint32_t measure)
    {
        if (measure >= mMeasures.size())
            return;
        PerfMeasure& m = mMeasures[measure];
        if (m.mStartTicks != 0) {
            const std::uint64_t now = ReadPerfTicks();
            // A thread moved to a core whose counter lags must not record a huge duration.
            const std::uint64_t ticks = now > m.mStartTicks ? now - m.mStartTicks : 0;
            const auto elapsed = static_cast<std::int64_t>(static_cast<double>(ticks) * 1000.0 * mMicrosecondsPerTick);
            Record(measure, elapsed + m.mCarriedNs);
        } else if (m.mCarriedNs != 0) {
            Record(measure, m.mCarriedNs);
        }
    }

    // Adds `durationNs` to the next recording of the measure (time spent in an earlier,
    // interrupted part of the same work).
    void Carry(std::uint32_t measure, std::int64_t durationNs)
    {
        if (measure < mMeasures.size())
            mMeasures[measure].mCarriedNs += durationNs;
    }

    void Record(std::uint32_t measure, std::int64_t durationNs);

    // A budget above 0 reports the measure as a percentage of it.
    void SetBudget(std::uint32_t measure, std::int64_t budgetNs);

    // Renames a measure (for instance to show the sample rate); safe while reports run.
    void Rename(std::uint32_t measure, std::string name);

    std::size_t GetMeasureCount() const { return mMeasures.size(); }
    std::int32_t GetUnit() const { return mUnit; }
    double GetMicrosecondsPerTick() const { return mMicrosecondsPerTick; }

private:
    friend class PerfLogger;

    struct HistoSettings
    {
        std::int32_t bars = 10;
        std::int32_t height = 4;
        std::int64_t minNs = 0;
        std::int64_t maxNs = 1'000'000;
        float minRatio = 0.0f;
        float maxRatio = 1.0f;
        std::int32_t charSet = PerfLoggerConf::kFillBlock;
    };

    PerfLoggerClient(std::int32_t unit, const std::atomic<std::int32_t>* currentBuffer, bool enabled);

    int HistoBin(std::int64_t durationNs) const;
    int HistoBinForRatio(double ratio) const;
    bool Print(std::string& out, std::size_t nameWidth, int buffer, bool color);
    bool PrintHistogram(std::string& out, int buffer);

    // Declared first so that it is released last, after the client is gone from the list.
    CRefCountedSingleton<PerfLogger>::Ref mLoggerRef;
    std::int32_t mUnit;
    const std::atomic<std::int32_t>* mCurrentBuffer;
    std::array<std::vector<PerfMeasureStats>, 2> mStats;
    std::vector<PerfMeasure> mMeasures;
    std::mutex mMutex;
    double mMicrosecondsPerTick = 0.001;
    bool mEnabled;
    std::array<std::array<RelaxedCell<std::int32_t>, PerfLogger::kBinCount>, 2> mHistoCounts{};
    std::int32_t mHistoIndex = -1;
    bool mHistoOn = false;
    HistoSettings mHisto;
};

} // namespace Quorvel
