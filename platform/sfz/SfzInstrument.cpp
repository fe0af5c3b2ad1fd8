#include "platform/sfz/SfzInstrument.h"

#include "platform/sfz/SfzParser.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <stdexcept>
#include <thread>

namespace Quorvel::sfz {

namespace {

constexpr unsigned kMaxReaderThreads = 4;

std::array<float, 128> VelocityCurve(const RegionDescription& region)
{
    std::array<float, 128> curve{};
    if (region.ampVelcurve.empty())
    {
        for (int v = 0; v < 128; ++v)
            curve[v] = float(v * v) / (127.0f * 127.0f);
        return curve;
    }
    // Linear between the given points; 0 → 0 and 127 → 1 unless the file sets them.
    std::vector<std::pair<int, float>> points = region.ampVelcurve;
    if (points.front().first > 0)
        points.insert(points.begin(), {0, 0.0f});
    if (points.back().first < 127)
        points.emplace_back(127, 1.0f);
    for (int v = 0; v < 128; ++v)
    {
        auto upper = std::lower_bound(points.begin(), points.end(), v, [](const auto& p, int x) { return p.first < x; });
        if (upper->first == v || upper == points.begin())
        {
            curve[v] = upper->second;
            continue;
        }
        auto lower = upper - 1;
        const float t = float(v - lower->first) / float(upper->first - lower->first);
        curve[v] = lower->second + t * (upper->second - lower->second);
    }
    return curve;
}

} // namespace

std::unique_ptr<SfzInstrument> SfzInstrument::Load(const std::string& path, const ThreadNotifier& notifier)
{
    std::unique_ptr<SfzInstrument> instrument(new SfzInstrument());
    instrument->mDescription = SfzParser::ParseFile(path);
    auto& regions = instrument->mDescription.regions;
    if (regions.empty() && instrument->mDescription.generatorRegions > 0)
        throw SfzError(path + ": the instrument has no playable region: its " +
                       std::to_string(instrument->mDescription.generatorRegions) +
                       " regions play generated sounds ('*sine', '*noise', ...), which this player does not synthesise");
    if (regions.empty())
        throw SfzError(path + ": the instrument has no playable region");

    // One read per distinct file; files that another instance holds come from the cache.
    std::map<std::string, std::size_t> slotOfKey;
    std::vector<std::string> keys, paths;
    std::vector<std::size_t> slotOfRegion(regions.size());
    for (std::size_t i = 0; i < regions.size(); ++i)
    {
        const std::string key = SampleCache::KeyOf(regions[i].samplePath);
        auto [it, added] = slotOfKey.emplace(key, keys.size());
        if (added)
            keys.push_back(key), paths.push_back(regions[i].samplePath);
        slotOfRegion[i] = it->second;
    }
    auto& cache = SampleCache::Instance();
    auto& samples = instrument->mSamples;
    samples.resize(keys.size());
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!(samples[i] = cache.Find(keys[i])))
            missing.push_back(i);

    if (!missing.empty())
    {
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::string failure;
        std::mutex failureMutex;
        // The notifier is for the engine's own threads only; the caller's thread reads too.
        auto work = [&](bool ownThread) {
            if (notifier && ownThread)
                notifier(0);
            for (std::size_t n; !failed && (n = next++) < missing.size();)
            {
                const std::size_t slot = missing[n];
                try
                {
                    samples[slot] = cache.Insert(keys[slot], SampleCache::ReadFile(paths[slot]));
                }
                catch (const std::exception& e)
                {
                    std::lock_guard lock(failureMutex);
                    if (!failed.exchange(true))
                        failure = e.what();
                }
            }
            if (notifier && ownThread)
                notifier(1);
        };
        const unsigned threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMaxReaderThreads);
        std::vector<std::thread> workers;
        for (unsigned t = 1; t < std::min<std::size_t>(threads, missing.size()); ++t)
        {
            try
            {
                workers.emplace_back(work, true);
            }
            catch (const std::system_error&)
            {
                break; // fewer readers; this thread still reads everything that is left
            }
        }
        work(false);
        for (auto& worker : workers)
            worker.join();
        if (failed)
            throw std::runtime_error(failure);
    }

    instrument->mRegions.resize(regions.size());
    for (std::size_t i = 0; i < regions.size(); ++i)
    {
        instrument->mRegions[i].description = &regions[i];
        instrument->mRegions[i].sample = samples[slotOfRegion[i]].get();
        if (regions[i].pitchKeycenter == RegionDescription::kKeycenterFromSample)
            regions[i].pitchKeycenter = samples[slotOfRegion[i]]->rootKey;
    }
    instrument->Prepare();
    return instrument;
}

void SfzInstrument::Prepare()
{
    mSequenceCounters.assign(mRegions.size(), 0);
    for (std::uint32_t index = 0; index < mRegions.size(); ++index)
    {
        PreparedRegion& p = mRegions[index];
        const RegionDescription& d = *p.description;
        const SampleData& s = *p.sample;

        p.startFrame = std::min<std::int64_t>(d.offset, s.frames - 1);
        p.endFrame = d.end >= 0 ? std::min<std::int64_t>(d.end + 1, s.frames) : s.frames;
        p.endFrame = std::max(p.endFrame, p.startFrame + 1);

        LoopMode mode = d.loopMode;
        if (mode == LoopMode::Unset)
            mode = s.fileLoopStart >= 0 ? LoopMode::Continuous : LoopMode::NoLoop;
        p.oneShot = mode == LoopMode::OneShot;
        const std::int64_t loopStart = d.loopStart >= 0 ? d.loopStart : std::max<std::int64_t>(s.fileLoopStart, 0);
        const std::int64_t loopLast = d.loopEnd >= 0 ? d.loopEnd : (s.fileLoopEnd >= 0 ? s.fileLoopEnd : p.endFrame - 1);
        p.loopStart = std::clamp<std::int64_t>(loopStart, 0, p.endFrame - 1);
        p.loopEnd = std::clamp<std::int64_t>(loopLast + 1, p.loopStart + 1, p.endFrame);
        // Loops shorter than the interpolator's reach would read mostly wrapped frames.
        p.looping = (mode == LoopMode::Continuous || mode == LoopMode::Sustain) && p.loopEnd - p.loopStart >= 4;
        p.loopOnlyWhileHeld = mode == LoopMode::Sustain;

        p.velocityCurve = VelocityCurve(d);
        for (const CCModulation& m : d.modulations)
            p.modsByTarget[static_cast<std::size_t>(m.target)].push_back(m);
        auto modulated = [&](ModTarget t) { return !p.modsByTarget[static_cast<std::size_t>(t)].empty(); };
        for (int f = 0; f < 2; ++f)
        {
            const bool cutoffGiven = d.filters[f].cutoff >= 0.0f;
            p.hasFilter[f] = cutoffGiven;
        }
        p.hasEq = false;
        for (int b = 0; b < 3; ++b)
            p.hasEq |= d.eqs[b].gain != 0.0f || d.eqs[b].vel2gain != 0.0f ||
                       modulated(static_cast<ModTarget>(int(ModTarget::Eq1Gain) + b));
        p.hasAmpLfo = d.amplfo.frequency > 0.0f || modulated(ModTarget::AmplfoFreq);
        p.hasPitchLfo = d.pitchlfo.frequency > 0.0f || modulated(ModTarget::PitchlfoFreq);
        p.hasFilLfo = d.fillfo.frequency > 0.0f || modulated(ModTarget::FillfoFreq);

        if (!d.ccTriggers.empty())
        {
            mControllerRegions.push_back(index);
            continue; // controller-triggered regions don't answer notes
        }
        const bool release = d.trigger == TriggerMode::Release || d.trigger == TriggerMode::ReleaseKey;
        for (int key = std::max(d.lokey, 0); key <= d.hikey && d.lokey >= 0; ++key)
            (release ? mReleaseRegions : mNoteRegions)[key].push_back(index);
    }
}

} // namespace Quorvel::sfz
