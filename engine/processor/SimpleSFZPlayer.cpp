#include "engine/processor/SimpleSFZPlayer.h"

#include "basictools/CLog.h"
#include "basictools/ThreadName.h"
#include "engine/processor/EventList.h"
#include "platform/sfz/SFZPlayerV31.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

namespace Quorvel::engine {

namespace {

constexpr const char* kProcessCategory = "process";
constexpr unsigned kLinear = 1;
constexpr unsigned kPolynomial = 2;
constexpr unsigned kExponential = 4;
constexpr int kEngineMaxBlock = 4096;
constexpr int kMaxVoicesPerEvent = 32;

// Engine ids of the parameters, -1 for those the player does not send.
constexpr int kEngineIds[SimpleSFZPlayer::kParameterCount] = {
    -1,  -1,  281, 282, 258, 259, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 260,
    261, 272, 273, 274, 275, 276, 277, 278, 279, 280, 284, 287, 285, 286, 290, 291, 292,
};

// Order in which UpdateParameters sends changed parameters.
constexpr unsigned kSendOrder[] = {2,  3,  4,  31, 27, 30, 28, 5,  32, 6,  16, 17, 7,  8,  9,  10,
                                   11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 24, 25, 33, 26, 29};

std::vector<dsp::ModuleParam> MakeParameters()
{
    using dsp::ModuleParam;
    auto plain = [](const char* name) { return ModuleParam(name); };
    auto poly = [](const char* name) { return ModuleParam::WithMapping(name, kPolynomial, false, 0.0f, 1.0f, 4.0f, 0.5f); };
    auto expo = [](const char* name, float low, float high, float coefficient) {
        return ModuleParam::WithMapping(name, kExponential, false, low, high, coefficient, 0.5f);
    };
    std::vector<ModuleParam> p;
    p.reserve(SimpleSFZPlayer::kParameterCount);
    p.push_back(ModuleParam::WithMapping("Freq", kLinear, false, 0.01f, 40000.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam::Stepped("MidiNote", 128, 0.0f, 1.0f));
    p.push_back(ModuleParam::WithMapping("Coarse", kLinear, false, -12.0f, 12.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam::WithMapping("Fine", kLinear, false, -1.0f, 1.0f, 1.0f, 0.5f));
    p.push_back(expo("FilterCutoff", 20.0f, 20000.0f, 7.1f));
    p.push_back(plain("FilterRes"));
    p.push_back(plain("Dynamics"));
    p.push_back(poly("AmpAttack"));
    p.push_back(poly("AmpDecay"));
    p.push_back(plain("AmpSustain"));
    p.push_back(poly("AmpRelease"));
    p.push_back(poly("FilterAttack"));
    p.push_back(poly("FilterDecay"));
    p.push_back(plain("FilterSustain"));
    p.push_back(poly("FilterRelease"));
    p.push_back(plain("EnvFilterAmount"));
    p.push_back(plain("Tremolo Amount"));
    p.push_back(expo("Tremolo Rate", 0.0f, 10.0f, 3.0f));
    p.push_back(expo("EQ1_Freq", 0.0f, 1.0f, 6.0f));
    p.push_back(expo("EQ2_Freq", 0.0f, 1.0f, 6.0f));
    p.push_back(expo("EQ3_Freq", 0.0f, 1.0f, 6.0f));
    p.push_back(plain("EQ1_Gain"));
    p.push_back(plain("EQ2_Gain"));
    p.push_back(plain("EQ3_Gain"));
    p.push_back(plain("PitchRandom"));
    p.push_back(plain("FilterVelTrack"));
    p.push_back(plain("ReleaseSamplesOnOff"));
    p.push_back(expo("Volume", -70.0f, 12.0f, -2.0f));
    p.push_back(plain("Timbre Shift"));
    p.push_back(plain("LFO_Amp"));
    p.push_back(expo("LFO_RateUnSynced", 0.0f, 10.0f, 3.0f));
    p.push_back(expo("Filter2Cutoff", 20.0f, 20000.0f, 7.1f));
    p.push_back(plain("Filter2Res"));
    p.push_back(plain("Filter2VelTrack"));
    return p;
}

// The engine's filter range in semitones above 20 Hz (0 .. 120) as 0 .. 1. The fast log2 keeps
// the values the engine has always been sent.
float CutoffValue(float hertz)
{
    const float x = hertz * 0.05f;
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F000000u;
    float m;
    std::memcpy(&m, &mantissaBits, sizeof m);
    const float log2x = static_cast<float>(bits) * 1.1920928955078125e-7f - 124.22552f - 1.4980303f * m -
                        1.72588f / (0.35208872f + m);
    const float semitones = std::clamp(12.0f * log2x, 0.0f, 120.0f);
    return semitones * 0.00833333377f;
}

uint32_t PackEntry(const dsp::EventEntry& entry)
{
    return uint32_t(entry.mPayload[0]) | uint32_t(entry.mPayload[1]) << 8 | uint32_t(entry.mPayload[2]) << 16 |
           (entry.mValue & 0xFFu) << 24;
}

bool IsSoundingNoteOn(const dsp::EventEntry& entry)
{
    return entry.mKind == dsp::EventList::kMidiKind && (entry.mPayload[0] & 0xF0) == 0x90 && entry.mPayload[2] != 0;
}

// Marks the audio thread as inside engine calls for the scope. Sequentially consistent on
// both sides (with the loader's state change), so either the audio thread sees the layer
// leave the loaded state or the loader sees the mark and waits.
class EngineCallScope
{
public:
    explicit EngineCallScope(std::atomic<bool>& flag) : mFlag(flag) { mFlag.store(true); }
    ~EngineCallScope() { mFlag.store(false); }
    EngineCallScope(const EngineCallScope&) = delete;
    EngineCallScope& operator=(const EngineCallScope&) = delete;

private:
    std::atomic<bool>& mFlag;
};

} // namespace

SimpleSFZPlayer::SimpleSFZPlayer(std::string name, int creationValue)
    : UnitModule(std::move(name), 0, 2, MakeParameters())
{
    for (LayerRecord* layer : {&mLayers[kFullLayer], &mLayers[kLightLayer]}) {
        layer->mEngine = SFZPlayerV31::Create(creationValue, kEngineMaxBlock, kMaxVoicesPerEvent);
        SFZPlayerV31::SetDSPSettings(layer->mEngine, kEngineMaxBlock, 0, 44100.0);
    }
    SFZPlayerV31::SetThreadCallback(&SimpleSFZPlayer::OnEngineThreadStarted, this);
    InitialiseParameters();
    mCurrentPath.reserve(256);
    try {
        mLoader = std::thread([this] { LoaderThreadMain(); });
    } catch (const std::system_error&) {
        SFZPlayerV31::Destroy(mLayers[kLightLayer].mEngine);
        SFZPlayerV31::Destroy(mLayers[kFullLayer].mEngine);
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread constructor failed");
    }
}

SimpleSFZPlayer::~SimpleSFZPlayer()
{
    Terminate();
    SFZPlayerV31::Destroy(mLayers[kLightLayer].mEngine);
    SFZPlayerV31::Destroy(mLayers[kFullLayer].mEngine);
}

void SimpleSFZPlayer::InitialiseParameters()
{
    SetParameterValue(2, 0.0f);
    SetParameterValue(3, 0.0f);
    SetParameterNormalized(4, 1.0f);
    // 0 dB, without marking the parameter changed.
    GetParam(27).SetPlainValue(0.0f);
}

void SimpleSFZPlayer::OnEngineThreadStarted(int event, void* /*user*/)
{
    if (event == 0)
        SetCurrentThreadName("Vozidaz Streamer");
}

void SimpleSFZPlayer::Terminate()
{
    mStop.exchange(true);
    if (mLoader.joinable())
        mLoader.join();
}

void SimpleSFZPlayer::SetSampleRate(unsigned maxBlockFrames, float sampleRate)
{
    const unsigned frames = maxBlockFrames == 0 ? 0u : ((maxBlockFrames - 1u) & ~3u) + 4u;
    const std::size_t size = std::size_t(frames) * 4u;
    const bool shrink = size < mScratch.size();
    mScratch.assign(size, 0.0f);
    if (shrink)
        mScratch.shrink_to_fit();
    mScratchFrames = frames;
    float* base = mScratch.data();
    mFullLeft = base;
    mFullRight = base ? base + frames : nullptr;
    mLightLeft = base ? base + 2u * frames : nullptr;
    mLightRight = base ? base + 3u * frames : nullptr;

    mDspBlockFrames.store(static_cast<int>(maxBlockFrames));
    mDspSampleRate.store(static_cast<double>(sampleRate));
    ApplyDspSettings(mLayers[kFullLayer].mEngine);
    ApplyDspSettings(mLayers[kLightLayer].mEngine);
}

void SimpleSFZPlayer::ApplyDspSettings(SFZPlayerV31* engine)
{
    std::lock_guard lock(mSettingsMutex);
    SFZPlayerV31::SetDSPSettings(engine, mDspBlockFrames.load(), 0, mDspSampleRate.load());
}

void SimpleSFZPlayer::SilenceQueues()
{
    for (LayerRecord& layer : mLayers) {
        layer.mQueue.clear();
        layer.mQueue.push_back(kAllSoundOffWord);
        layer.mQueue.push_back(kAllNotesOffWord);
    }
}

void SimpleSFZPlayer::Reset(bool /*hard*/)
{
    SilenceQueues();
}

bool SimpleSFZPlayer::SetInstrumentPath(const char* path, std::size_t length)
{
    if (path == nullptr)
        length = 0;
    if (length >= PATH_MAX) {
        CLog::Instance()->Log(kProcessCategory, CLog::kError, "SimpleSFZPlayer: Path too long:'",
                              std::string_view(path, length), "'");
        return false;
    }
    char normalised[PATH_MAX];
    if (length > 0)
        std::memcpy(normalised, path, length);
    std::replace(normalised, normalised + length, '\\', '/');
    {
        std::lock_guard lock(mPathMutex);
        mCurrentPath.assign(normalised, length);
        if (length == mPendingLength && std::memcmp(normalised, mPendingPath, length) == 0)
            return true;
        std::memcpy(mPendingPath, normalised, length);
        mPendingPath[length] = '\0';
        mPendingLength = length;
        mPendingRequest = true;
        SubmitLocked(false);
    }
    return true;
}

std::string SimpleSFZPlayer::GetInstrumentPath() const
{
    std::lock_guard lock(mPathMutex);
    return mCurrentPath;
}

void SimpleSFZPlayer::SubmitPendingLoad()
{
    std::lock_guard lock(mPathMutex);
    SubmitLocked(false);
}

void SimpleSFZPlayer::SubmitLocked(bool onAudioThread)
{
    if (!mPendingRequest || mLayers[kFullLayer].mState.load() == kLoading)
        return;
    if (mLayers[kFullLayer].mState.load() == kLoaded || mLayers[kLightLayer].mState.load() == kLoaded) {
        // The queues belong to the audio thread; another thread only asks for the silence.
        if (onAudioThread)
            SilenceQueues();
        else
            mSilenceRequested.store(true);
    }
    std::memcpy(mLoadPath, mPendingPath, mPendingLength);
    mLoadPath[mPendingLength] = '\0';
    mLayers[kLightLayer].mState.exchange(kRequested);
    mLayers[kFullLayer].mState.exchange(kRequested);
    mPendingRequest = false;
}

bool SimpleSFZPlayer::IsBusy(Layer which) const
{
    const int32_t state = mLayers[which].mState.load();
    return state == kRequested || state == kLoading;
}

bool SimpleSFZPlayer::IsLoading() const
{
    return mLayers[kLightLayer].mState.load() != kLoaded && IsBusy(kFullLayer);
}

void SimpleSFZPlayer::LoaderThreadMain()
{
    SetCurrentThreadName("SFZ WT");
    while (!mStop.load()) {
        LoadLayer(kLightLayer, true);
        LoadLayer(kFullLayer, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SimpleSFZPlayer::WaitForAudioOutsideEngine() const
{
    while (mAudioInEngine.load())
        std::this_thread::yield();
}

void SimpleSFZPlayer::WaitForLoadsInProgress() const
{
    // Rendering faster than real time, a block may wait: had it gone on, the notes of the blocks
    // rendered meanwhile would sound on whichever layer the loading speed left them, and two
    // renders of the same input would differ. Outside engine calls, so the loader can finish.
    while (!mStop.load() && (IsBusy(kLightLayer) || IsBusy(kFullLayer)))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SimpleSFZPlayer::LoadLayer(Layer which, bool light)
{
    LayerRecord& layer = mLayers[which];
    int32_t expected = kRequested;
    if (!layer.mState.compare_exchange_strong(expected, kLoading))
        return;
    // A render of this layer that began before the state change ends before the load starts.
    WaitForAudioOutsideEngine();

    std::string path;
    {
        std::lock_guard lock(mPathMutex);
        path = mLoadPath;
    }

    if (light) {
        const boost::filesystem::path full(path);
        const std::string name = full.stem().string() + " Light.sfz";
        const std::string lightPath = full.has_parent_path() ? (full.parent_path() / name).string() : name;
        boost::system::error_code error;
        const auto status = boost::filesystem::status(lightPath, error);
        if (error || status.type() == boost::filesystem::file_not_found ||
            status.type() == boost::filesystem::status_error) {
            expected = kLoading;
            layer.mState.compare_exchange_strong(expected, kEmpty);
            return;
        }
        path = lightPath;
    }

    const bool loaded = LoadInstrument(which, path.c_str());
    // Settings changed during the load reach the new instrument whatever the engine does with
    // settings given while loading.
    ApplyDspSettings(layer.mEngine);

    if (!loaded) {
        CLog::Instance()->Log(kProcessCategory, CLog::kError, "SimpleSFZPlayer: Failed to load:'", path, "'");
        expected = kLoading;
        layer.mState.compare_exchange_strong(expected, kEmpty);
        return;
    }

    layer.mLoadCount.fetch_add(1);
    expected = kLoading;
    if (layer.mState.compare_exchange_strong(expected, kLoaded))
        return;
    if (expected == kRequested) {
        std::string current;
        {
            std::lock_guard lock(mPathMutex);
            current = mLoadPath;
        }
        CLog::Instance()->Log(kProcessCategory, CLog::kError, "SimpleSFZPlayer: A datarace happened while you were loading:'",
                              path, "' which has been updated to:'", current, "'");
        return;
    }
    layer.mState.compare_exchange_strong(expected, kEmpty);
}

bool SimpleSFZPlayer::LoadInstrument(Layer which, const char* path)
{
    return SFZPlayerV31::Load(mLayers[which].mEngine, path);
}

bool SimpleSFZPlayer::IsReady(Layer which) const
{
    const LayerRecord& layer = mLayers[which];
    return layer.mState.load() == kLoaded && layer.mLoadCount.load() == layer.mPrimedCount;
}

int SimpleSFZPlayer::GetEngineId(unsigned index) const
{
    return index < kParameterCount ? kEngineIds[index] : -1;
}

float SimpleSFZPlayer::ComputeValueSent(unsigned index)
{
    switch (index) {
    case 2:
        return GetParameterValue(2) * 0.0416666679f + 0.5f;
    case 3:
        return GetParameterValue(3) * 0.5f + 0.5f;
    case 4:
    case 31:
        return CutoffValue(GetParameterValue(index));
    case 27:
        return GetParameterValue(27) * 0.0121951215f + 0.853658497f;
    case 28:
        return GetParameterNormalized(28);
    case 30:
        return GetParameterValue(30) * 0.101010107f - 0.010101011f;
    default:
        return GetParameterValue(index);
    }
}

void SimpleSFZPlayer::SendToLayer(Layer which, int id, float value)
{
    SFZPlayerV31::SetParameter(mLayers[which].mEngine, -1, id, static_cast<double>(value));
}

void SimpleSFZPlayer::PrimeLayer(Layer which)
{
    LayerRecord& layer = mLayers[which];
    for (unsigned index : kSendOrder)
        SendToLayer(which, kEngineIds[index], ComputeValueSent(index));
    for (unsigned i = 0; i < mEngineIdsSetCount; ++i) {
        const int id = mEngineIdsSet[i];
        SendToLayer(which, id, mEngineValues[std::size_t(id)]);
    }
    // Controllers (the sustain pedal first, it decides how the next notes end), then the bend.
    if (mControlWords[64] != 0)
        AppendEvent(which, mControlWords[64]);
    for (std::size_t controller = 0; controller < mControlWords.size(); ++controller)
        if (controller != 64 && mControlWords[controller] != 0)
            AppendEvent(which, mControlWords[controller]);
    if (mPitchBendWord != 0)
        AppendEvent(which, mPitchBendWord);
    layer.mPrimedCount = layer.mLoadCount.load();
}

bool SimpleSFZPlayer::UpdateParameters(const dsp::ModuleProcessContext& context)
{
    if (mPathMutex.try_lock()) {
        SubmitLocked(true);
        mPathMutex.unlock();
    }
    if (mSilenceRequested.exchange(false))
        SilenceQueues();
    if (context.mOffline != 0)
        WaitForLoadsInProgress();

    EngineCallScope scope(mAudioInEngine);
    bool ready[2];
    for (Layer which : {kFullLayer, kLightLayer}) {
        LayerRecord& layer = mLayers[which];
        const uint32_t count = layer.mLoadCount.load();
        if (layer.mState.load() == kLoaded && count != layer.mPrimedCount && layer.mLoadCount.load() == count)
            PrimeLayer(which);
        ready[which] = IsReady(which);
    }
    if (!ready[kFullLayer] && !ready[kLightLayer])
        return true;
    for (unsigned index : kSendOrder) {
        if (!IsParamChanged(index))
            continue;
        const float value = ComputeValueSent(index);
        for (Layer which : {kFullLayer, kLightLayer})
            if (ready[which])
                SendToLayer(which, kEngineIds[index], value);
    }
    return true;
}

void SimpleSFZPlayer::SetEngineParameter(int id, float value)
{
    if (id >= 0 && id < kEngineIdCount) {
        if (!mEngineIdKnown[std::size_t(id)]) {
            mEngineIdKnown[std::size_t(id)] = true;
            mEngineIdsSet[mEngineIdsSetCount++] = static_cast<uint16_t>(id);
        }
        mEngineValues[std::size_t(id)] = value;
    }
    EngineCallScope scope(mAudioInEngine);
    for (Layer which : {kFullLayer, kLightLayer})
        if (IsReady(which))
            SendToLayer(which, id, value);
}

void SimpleSFZPlayer::RememberControl(uint32_t word)
{
    const uint32_t status = word & 0xF0u;
    if (status == 0xB0u) {
        const uint32_t controller = (word >> 8) & 0x7Fu;
        if (controller < mControlWords.size())
            mControlWords[controller] = word & 0x00FFFFFFu; // at the start of the block
    } else if (status == 0xE0u) {
        mPitchBendWord = word & 0x00FFFFFFu;
    }
}

void SimpleSFZPlayer::AppendEvent(Layer which, uint32_t word)
{
    Queue& queue = mLayers[which].mQueue;
    if (queue.size() < kQueueCapacity)
        queue.push_back(word);
    else
        mDroppedEvents.fetch_add(1, std::memory_order_relaxed);
}

bool SimpleSFZPlayer::PushEvent(Layer which, uint32_t word)
{
    Queue& queue = mLayers[which].mQueue;
    if (queue.size() >= kQueueCapacity)
        return false;
    queue.push_back(word);
    RememberControl(word);
    return true;
}

bool SimpleSFZPlayer::Process(const dsp::ModuleProcessContext& context)
{
    const uint32_t frames = context.mFrameCount;
    float* left = context.mOutputCount > 0 && context.mOutputs ? context.mOutputs[0] : nullptr;
    float* right = context.mOutputCount > 1 && context.mOutputs ? context.mOutputs[1] : nullptr;

    const dsp::EventList* events = context.mEventsIn;
    const uint32_t eventCount = events ? std::min(events->mCount, dsp::EventList::kCapacity) : 0u;
    for (uint32_t i = 0; i < eventCount; ++i)
        if (events->mEntries[i].mKind == dsp::EventList::kMidiKind)
            RememberControl(PackEntry(events->mEntries[i]));
    // Only MIDI entries reach the engine: an entry of kind 0 is an empty slot.

    // A block longer than the prepared one (or before preparation) renders nothing.
    const bool fits = frames <= mScratchFrames && left && right;

    EngineCallScope scope(mAudioInEngine);
    const bool full = IsReady(kFullLayer);
    const bool light = IsReady(kLightLayer);
    bool result = true;
    // Each layer's engine writes (clears) its own scratch pair: only a pair that was not written
    // is cleared for the mix.
    bool written[2] = {false, false};

    if (light) {
        for (uint32_t i = 0; i < eventCount; ++i) {
            const dsp::EventEntry& entry = events->mEntries[i];
            if (entry.mKind != dsp::EventList::kMidiKind)
                continue;
            if (full && IsSoundingNoteOn(entry))
                continue; // new notes belong to the full layer
            AppendEvent(kLightLayer, PackEntry(entry));
        }
        if (fits && IsReady(kLightLayer)) {
            const Queue& queue = mLayers[kLightLayer].mQueue;
            result = SFZPlayerV31::Process(mLayers[kLightLayer].mEngine, mLightLeft, mLightRight, int(frames),
                                           queue.data(), int(queue.size()));
            written[kLightLayer] = result;
        }
    }
    mLayers[kLightLayer].mQueue.clear();

    if (full) {
        for (uint32_t i = 0; i < eventCount; ++i)
            if (events->mEntries[i].mKind == dsp::EventList::kMidiKind)
                AppendEvent(kFullLayer, PackEntry(events->mEntries[i]));
        if (fits && IsReady(kFullLayer)) {
            const Queue& queue = mLayers[kFullLayer].mQueue;
            const bool ok = SFZPlayerV31::Process(mLayers[kFullLayer].mEngine, mFullLeft, mFullRight, int(frames),
                                                  queue.data(), int(queue.size()));
            written[kFullLayer] = ok;
            result = ok && result;
        }
    }
    mLayers[kFullLayer].mQueue.clear();

    // Whole groups of four frames are mixed; the rest of the block, or all of it when no layer
    // rendered, is silence.
    uint32_t mixed = 0;
    if ((written[kFullLayer] || written[kLightLayer]) && frames >= 4) {
        mixed = frames & ~3u;
        if (!written[kFullLayer]) {
            std::fill(mFullLeft, mFullLeft + mixed, 0.0f);
            std::fill(mFullRight, mFullRight + mixed, 0.0f);
        }
        if (!written[kLightLayer]) {
            std::fill(mLightLeft, mLightLeft + mixed, 0.0f);
            std::fill(mLightRight, mLightRight + mixed, 0.0f);
        }
        for (uint32_t i = 0; i < mixed; ++i) {
            left[i] = mFullLeft[i] + mLightLeft[i];
            right[i] = mFullRight[i] + mLightRight[i];
        }
    }
    if (left)
        std::fill(left + mixed, left + frames, 0.0f);
    if (right)
        std::fill(right + mixed, right + frames, 0.0f);
    return result;
}

} // namespace Quorvel::engine
