#include "basictools/PerfLogger.h"

#include "basictools/CLog.h"
#include "basictools/ModulePaths.h"
#include "basictools/PathUtils.h"
#include "basictools/Resources.h"
#include "basictools/ThreadName.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace Quorvel {

void PerfMeasureStats::Reset(bool budgetMode)
{
    mBudgetMode.Set(budgetMode);
    mMinNs.Set(std::numeric_limits<std::int64_t>::max());
    mMaxNs.Set(0);
    mSumNs.Set(0);
    mMinRatio.Set(std::numeric_limits<double>::max());
    mMaxRatio.Set(0.0);
    mSumRatio.Set(0.0);
    mFirstCount.Set(0);
    mSecondCount.Set(0);
}

namespace {

std::map<std::string, std::string> ReadLogConf()
{
    std::ifstream in;
    std::string found;
    if (Resources::Instance()->FindFile("log.conf", found, false, false))
        in.open(found);
    if (!in.is_open()) {
        const std::string folder = GetParentFolder(GetDyLibFullPath());
        in.open(folder + "/log.conf");
        if (!in.is_open())
            in.open(GetParentFolder(GetParentFolder(folder)) + "/log.conf");
    }
    if (!in.is_open())
        return {};
    return PerfLoggerConf::ParseConfigFile(in);
}

const char* UnitText(std::int32_t unit)
{
    static const char* const kUnits[] = {"ns", "us", "ms"};
    return kUnits[std::clamp(unit, 0, 2)];
}

std::int64_t ToUnit(std::int64_t ns, std::int32_t unit)
{
    for (std::int32_t i = 0; i < unit; ++i)
        ns /= 1000;
    return ns;
}

std::string Duration(std::int64_t ns, std::int32_t unit)
{
    return std::to_string(ToUnit(ns, unit)) + UnitText(unit);
}

// Glyphs by level; level 0 is always a blank.
const std::vector<std::string>& Glyphs(std::int32_t charSet)
{
    static const std::vector<std::string> kFillBlock = {" ", "\u2581", "\u2582", "\u2583", "\u2584",
                                                        "\u2585", "\u2586", "\u2587", "\u2588"};
    static const std::vector<std::string> kShaded = {" ", "\u2591", "\u2592", "\u2593", "\u2588"};
    static const std::vector<std::string> kAscii = {" ", "_", ".", ":", "!", "|"};
    switch (charSet) {
    case PerfLoggerConf::kShaded: return kShaded;
    case PerfLoggerConf::kAscii: return kAscii;
    default: return kFillBlock;
    }
}

std::string Repeat(const std::string& glyph, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += glyph;
    return text;
}

std::string RightAligned(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Centred in `width` columns; the odd blank goes to the left.
std::string Centred(const std::string& text, std::size_t width)
{
    if (text.size() >= width)
        return text;
    const std::size_t free = width - text.size();
    return std::string((free + 1) / 2, ' ') + text + std::string(free / 2, ' ');
}

} // namespace

// ---------------------------------------------------------------------------------------------

PerfLogger::PerfLogger()
{
    Read(EnvironmentThenFile(ReadLogConf()), std::cout);
}

PerfLogger::~PerfLogger()
{
    {
        std::lock_guard<std::mutex> lock(mStopMutex);
        mStop.store(true);
    }
    // Wakes the thread at once instead of letting the closing plug-in wait out the period.
    mStopCondition.notify_all();
    if (mReportThread.joinable())
        mReportThread.join();
}

void PerfLogger::CreateClient(std::unique_ptr<PerfLoggerClient>& client, std::vector<std::string>& names,
                              std::int32_t unit)
{
    Ref logger;
    logger->AddClient(client, names, unit);
}

void PerfLogger::AddClient(std::unique_ptr<PerfLoggerClient>& client, std::vector<std::string>& names,
                           std::int32_t unit)
{
    std::int32_t histoIndex = -1;
    if (!mHistoMeasure.empty()) {
        const auto it = std::find(names.begin(), names.end(), mHistoMeasure);
        if (it != names.end())
            histoIndex = static_cast<std::int32_t>(it - names.begin());
    }

    std::unique_ptr<PerfLoggerClient> created(
        new PerfLoggerClient(std::clamp<std::int32_t>(unit, kNanoseconds, kMilliseconds), &mCurrentBuffer, mEnabled));
    created->mMicrosecondsPerTick = CalibratePerfTicks();
    created->mMeasures.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        created->mMeasures[i].mName = std::move(names[i]);
    for (auto& stats : created->mStats)
        stats.resize(names.size());

    PerfLoggerClient* raw = created.get();
    // Assigning may destroy the caller's previous client, which takes mMutex itself.
    client = std::move(created);

    std::lock_guard<std::mutex> lock(mMutex);
    mClients.push_back(raw);
    if (mClients.size() == 1) {
        if (mReportThread.joinable() && mStop.load())
            mReportThread.join();
        if (!mReportThread.joinable() && mEnabled && mReportPeriodMs.load() != 0) {
            mStop.store(false);
            mReportThread = std::thread([this] { RunReportThread(); });
        }
    }
    if (histoIndex >= 0) {
        auto& h = raw->mHisto;
        h.bars = std::clamp<std::int32_t>(mHistoBars, 1, kMaxHistoBars);
        h.height = std::max<std::int32_t>(mHistoHeight, 1);
        h.minNs = mHistoMinNs;
        h.maxNs = mHistoMaxNs;
        h.minRatio = std::isfinite(mHistoMinRatio) ? mHistoMinRatio : 0.0f;
        h.maxRatio = std::isfinite(mHistoMaxRatio) ? mHistoMaxRatio : 1.0f;
        h.charSet = std::clamp<std::int32_t>(mHistoCharSet, kFillBlock, kAscii);
        if (h.minRatio > h.maxRatio)
            std::swap(h.minRatio, h.maxRatio);
        if (h.minRatio == h.maxRatio)
            h.maxRatio = h.minRatio + 1.0f;
        if (h.minNs > h.maxNs)
            std::swap(h.minNs, h.maxNs);
        if (h.minNs == h.maxNs)
            h.maxNs = h.minNs == std::numeric_limits<std::int64_t>::max() ? h.maxNs : h.minNs + 1;
        if (h.minNs == h.maxNs)
            h.minNs = h.maxNs - 1;
        raw->mHistoIndex = histoIndex;
        raw->mHistoOn = true;
        for (auto& bin : raw->mHistoCounts[static_cast<std::size_t>(mCurrentBuffer.load())])
            bin.Set(0);
    }
}

void PerfLogger::SetReportPeriod(std::chrono::milliseconds period)
{
    mReportPeriodMs.store(period.count());
}

void PerfLogger::RemoveClient(PerfLoggerClient* client)
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::erase(mClients, client);
}

std::string PerfLogger::ReportOnce()
{
    int printedBuffer = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const int next = 1 - mCurrentBuffer.load();
        for (auto* client : mClients) {
            auto& stats = client->mStats[static_cast<std::size_t>(next)];
            for (std::size_t i = 0; i < stats.size(); ++i)
                stats[i].Reset(client->mMeasures[i].mBudgetNs.Get() > 0);
            for (auto& bin : client->mHistoCounts[static_cast<std::size_t>(next)])
                bin.Set(0);
        }
        printedBuffer = mCurrentBuffer.exchange(next);
    }
    // Lets recordings that read the old buffer index finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::string report;
    std::lock_guard<std::mutex> lock(mMutex);
    std::size_t nameWidth = 0;
    for (auto* client : mClients) {
        std::lock_guard<std::mutex> clientLock(client->mMutex);
        for (const auto& m : client->mMeasures)
            nameWidth = std::max(nameWidth, m.mName.size());
    }
    bool printed = false;
    for (auto* client : mClients) {
        std::lock_guard<std::mutex> clientLock(client->mMutex);
        printed |= client->Print(report, nameWidth, printedBuffer, mColor);
    }
    if (printed)
        report += '\n';
    return report;
}

void PerfLogger::RunReportThread()
{
    SetCurrentThreadName("PerfLogger");
    while (!mStop.load()) {
        const std::string report = ReportOnce();
        if (!report.empty())
            std::cout << report << std::flush;
        std::unique_lock<std::mutex> lock(mStopMutex);
        mStopCondition.wait_for(lock, std::chrono::milliseconds(mReportPeriodMs.load()), [this] { return mStop.load(); });
    }
}

// ---------------------------------------------------------------------------------------------

PerfLoggerClient::PerfLoggerClient(std::int32_t unit, const std::atomic<std::int32_t>* currentBuffer, bool enabled)
    : mUnit(unit)
    , mCurrentBuffer(currentBuffer)
    , mEnabled(enabled)
{
}

PerfLoggerClient::~PerfLoggerClient()
{
    mLoggerRef->RemoveClient(this);
}

int PerfLoggerClient::HistoBin(std::int64_t durationNs) const
{
    if (durationNs < mHisto.minNs)
        return PerfLogger::kBelowBin;
    if (durationNs >= mHisto.maxNs)
        return PerfLogger::kAboveBin;
    // 128-bit: a range of years in ns times 20 bars overflows 64 bits.
    const auto bin = static_cast<__int128>(durationNs - mHisto.minNs) * mHisto.bars
                     / (static_cast<__int128>(mHisto.maxNs) - mHisto.minNs);
    return static_cast<int>(std::min<__int128>(bin, mHisto.bars - 1));
}

int PerfLoggerClient::HistoBinForRatio(double ratio) const
{
    if (ratio < mHisto.minRatio)
        return PerfLogger::kBelowBin;
    if (ratio >= mHisto.maxRatio)
        return PerfLogger::kAboveBin;
    const double bin = (ratio - mHisto.minRatio) * mHisto.bars / (mHisto.maxRatio - mHisto.minRatio);
    return std::clamp(static_cast<int>(bin), 0, mHisto.bars - 1);
}

void PerfLoggerClient::Record(std::uint32_t measure, std::int64_t durationNs)
{
    if (measure >= mMeasures.size())
        return;
    PerfMeasure& m = mMeasures[measure];
    m.mStartTicks = 0;
    m.mCarriedNs = 0;
    if (!mEnabled)
        return;

    const auto buffer = static_cast<std::size_t>(mCurrentBuffer->load(std::memory_order_acquire));
    PerfMeasureStats& s = mStats[buffer][measure];
    const std::int64_t budget = m.mBudgetNs.Get();
    const bool histogram = mHistoOn && static_cast<std::int32_t>(measure) == mHistoIndex;
    int bin = -1;
    if (budget > 0) {
        if (durationNs > budget)
            s.mFirstCount.Set(s.mFirstCount.Get() + 1);
        const double ratio = static_cast<double>(durationNs) / static_cast<double>(budget);
        s.mSumRatio.Set(s.mSumRatio.Get() + ratio);
        if (ratio < s.mMinRatio.Get())
            s.mMinRatio.Set(ratio);
        if (ratio > s.mMaxRatio.Get())
            s.mMaxRatio.Set(ratio);
        s.mSecondCount.Set(s.mSecondCount.Get() + 1);
        if (histogram)
            bin = HistoBinForRatio(ratio);
    } else {
        if (durationNs < s.mMinNs.Get())
            s.mMinNs.Set(durationNs);
        if (durationNs > s.mMaxNs.Get())
            s.mMaxNs.Set(durationNs);
        s.mSumNs.Set(s.mSumNs.Get() + durationNs);
        s.mFirstCount.Set(s.mFirstCount.Get() + 1);
        if (histogram)
            bin = HistoBin(durationNs);
    }
    if (bin >= 0) {
        auto& count = mHistoCounts[buffer][static_cast<std::size_t>(bin)];
        count.Set(count.Get() + 1);
    }
}

void PerfLoggerClient::SetBudget(std::uint32_t measure, std::int64_t budgetNs)
{
    if (measure >= mMeasures.size())
        return;
    const std::int64_t old = mMeasures[measure].mBudgetNs.Get();
    const auto buffer = static_cast<std::size_t>(mCurrentBuffer->load());
    if (old <= 0 && budgetNs > 0)
        mStats[buffer][measure].Reset(true);
    else if (old > 0 && budgetNs <= 0)
        mStats[buffer][measure].Reset(false);
    mMeasures[measure].mBudgetNs.Set(budgetNs);
}

void PerfLoggerClient::Rename(std::uint32_t measure, std::string name)
{
    if (measure >= mMeasures.size())
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mMeasures[measure].mName = std::move(name);
}

bool PerfLoggerClient::Print(std::string& out, std::size_t nameWidth, int buffer, bool color)
{
    static const std::string kEscape = "\x1b";
    std::ostringstream line;
    line << std::fixed << std::setprecision(1) << std::setfill(' ');
    bool printed = false;
    const auto& stats = mStats[static_cast<std::size_t>(buffer)];
    for (std::size_t i = 0; i < mMeasures.size(); ++i) {
        const PerfMeasureStats& s = stats[i];
        const std::string& name = mMeasures[i].mName;
        if (s.mBudgetMode.Get()) {
            const std::uint32_t count = s.mSecondCount.Get();
            if (count == 0)
                continue;
            const double maxPercent = s.mMaxRatio.Get() * 100.0;
            std::string colour;
            std::string reset;
            if (color) {
                if (maxPercent >= 100.0)
                    colour = kEscape + "[1;31m";
                else if (maxPercent >= 40.0)
                    colour = kEscape + "[1;33m";
                else if (maxPercent >= 10.0)
                    colour = kEscape + "[1;32m";
                reset = kEscape + "[0m";
            }
            line << colour << std::left << std::setw(static_cast<int>(nameWidth)) << name << reset << "| Avg: "
                 << std::right << std::setw(4) << s.mSumRatio.Get() * 100.0 / count << "%, Min: " << std::setw(4)
                 << s.mMinRatio.Get() * 100.0 << "%, Max: " << colour << std::setw(4) << maxPercent << reset
                 << "%. >100%: " << s.mFirstCount.Get() << ", N: " << count << ".\n";
        } else {
            const std::uint32_t count = s.mFirstCount.Get();
            if (count == 0)
                continue;
            line << std::left << std::setw(static_cast<int>(nameWidth)) << name << "| Avg: "
                 << Duration(s.mSumNs.Get() / count, mUnit) << ", Min: " << Duration(s.mMinNs.Get(), mUnit)
                 << ", Max: " << Duration(s.mMaxNs.Get(), mUnit) << ", N: " << count << ".\n";
        }
        printed = true;
    }
    out += line.str();
    if (mHistoOn)
        return PrintHistogram(out, buffer);
    return printed;
}

bool PerfLoggerClient::PrintHistogram(std::string& out, int buffer)
{
    const auto& bins = mHistoCounts[static_cast<std::size_t>(buffer)];
    std::int64_t maxCount = 0;
    for (const auto& bin : bins)
        maxCount = std::max<std::int64_t>(maxCount, bin.Get());
    if (maxCount == 0)
        return false;

    const std::int64_t rows = std::min<std::int64_t>(mHisto.height, maxCount);
    const std::int64_t step = maxCount / rows;
    const int bars = mHisto.bars;

    const bool budgetMode = mStats[static_cast<std::size_t>(buffer)][static_cast<std::size_t>(mHistoIndex)].mBudgetMode.Get();
    std::string unitText;
    std::vector<std::string> labels;
    if (budgetMode) {
        unitText = "%";
        const float lower = mHisto.minRatio;
        const float upper = mHisto.maxRatio;
        for (int k = 0; k < bars; ++k)
            labels.push_back(std::to_string(std::lround(100.0f * (lower + (upper - lower) * static_cast<float>(k) / static_cast<float>(bars)))));
        labels.push_back(std::to_string(std::lround(100.0f * upper)));
    } else {
        unitText = UnitText(mUnit);
        const __int128 lower = mHisto.minNs;
        const __int128 range = static_cast<__int128>(mHisto.maxNs) - mHisto.minNs;
        for (int k = 0; k < bars; ++k)
            labels.push_back(std::to_string(ToUnit(static_cast<std::int64_t>(lower + range * k / bars), mUnit)));
        labels.push_back(std::to_string(ToUnit(mHisto.maxNs, mUnit)));
    }

    const std::size_t cellWidth = std::max(labels.front().size(), labels.back().size());
    const std::size_t axisWidth = std::max(std::to_string(maxCount).size() + 1, unitText.size() + 2);
    const auto& glyphs = Glyphs(mHisto.charSet);
    const auto glyphCount = static_cast<std::int64_t>(glyphs.size());

    auto cell = [&](std::int64_t count, std::int64_t row) {
        const std::int64_t v = count - row * step;
        std::int64_t level = 0;
        if (v >= step)
            level = glyphCount - 1;
        else if (v > 0) {
            level = v * glyphCount / step;
            if (level == 0 && row == 0)
                level = 1;
        }
        return Repeat(glyphs[static_cast<std::size_t>(level)], cellWidth);
    };

    const std::string& name = mMeasures[static_cast<std::size_t>(mHistoIndex)].mName;
    if (!name.empty())
        out += name + ":\n";
    for (std::int64_t row = rows - 1; row >= 0; --row) {
        out += RightAligned(row == rows - 1 ? std::to_string(maxCount) + "|" : std::string("|"), axisWidth);
        out += cell(bins[PerfLogger::kBelowBin].Get(), row);
        for (int k = 0; k < bars; ++k)
            out += " " + cell(bins[static_cast<std::size_t>(k)].Get(), row);
        out += " " + cell(bins[PerfLogger::kAboveBin].Get(), row);
        out += "|\n";
    }
    out += RightAligned(unitText + " |", axisWidth);
    out += std::string(cellWidth / 2 + 1, ' ');
    for (int k = 0; k < bars; ++k)
        out += Centred(labels[static_cast<std::size_t>(k)], cellWidth) + " ";
    out += Centred(labels.back(), cellWidth);
    out += std::string((cellWidth + 1) / 2, ' ');
    out += "|\n";
    return true;
}

} // namespace Quorvel
