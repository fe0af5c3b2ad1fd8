#include "platform/sfz/SfzSynth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quorvel::sfz {

namespace {

constexpr float kFastOffSeconds = 0.006f;
constexpr float kAllNotesOffSeconds = 0.05f;
constexpr float kSustainThreshold = 0.5f; // CC64 at 64 and above holds notes
// Below the threshold the pedal is continuous: a half-down pedal only partly damps the notes
// it held, lengthening their release by up to this much (square law, none below kPedalSlack).
constexpr float kHalfPedalSeconds = 3.0f;
constexpr float kPedalSlack = 0.08f;

float HalfPedalExtraSeconds(float pedal)
{
    if (pedal <= kPedalSlack)
        return 0.0f;
    const float depth = std::min(1.0f, (pedal - kPedalSlack) / (kSustainThreshold - kPedalSlack));
    return kHalfPedalSeconds * depth * depth;
}

bool InRange(int value, int lo, int hi)
{
    return value >= lo && value <= hi;
}

} // namespace

SfzSynth::SfzSynth(int voiceCount, int maxVoicesPerEvent)
    // The reserve holds a full polyphony's fades: a pedal-up over a whole keyboard may steal
    // every voice within one block.
    : mVoices(static_cast<std::size_t>(2 * std::max(voiceCount, 1) + std::max(maxVoicesPerEvent, 1)))
    , mPolyphony(std::max(voiceCount, 1))
    , mMaxVoicesPerEvent(std::max(maxVoicesPerEvent, 1))
{
    for (auto& c : mControllers)
        c.store(0.0f, std::memory_order_relaxed);
    mControllers[kCoarseControl].store(0.5f);
    mControllers[kFineControl].store(0.5f);
    mControllers[kBendControl].store(0.5f);
    mControllers[kVolumeControl].store(70.0f / 82.0f);
    mSounding.reserve(mVoices.size());
    mScratch = std::make_unique<SfzVoiceScratch>();
    mContext.scratch = mScratch.get();
    mContext.controllers = mControllerSnapshot.data();
    SnapshotControllers();
    mKeyChannel.fill(1);
}

SfzSynth::~SfzSynth()
{
    delete mOffered.exchange(nullptr);
    for (auto& slot : mRetired)
        delete slot.exchange(nullptr);
    delete mCurrent;
}

void SfzSynth::SetController(int id, float value)
{
    if (id < 0 || id >= kControllerCount || !std::isfinite(value))
        return;
    StoreController(id, std::clamp(value, 0.0f, 1.0f));
}

void SfzSynth::OfferInstrument(std::unique_ptr<SfzInstrument> instrument)
{
    for (auto& slot : mRetired)
        delete slot.exchange(nullptr, std::memory_order_acq_rel);
    // An offer that Process never picked up is simply replaced.
    delete mOffered.exchange(instrument.release(), std::memory_order_acq_rel);
}

void SfzSynth::AdoptOffered()
{
    SfzInstrument* offered = mOffered.exchange(nullptr, std::memory_order_acq_rel);
    if (!offered)
        return;
    for (auto& voice : mVoices)
        voice.Kill();
    mReleasePending.fill(false);
    if (mCurrent)
    {
        // Every offer empties the slots before it publishes, so a free slot is always there;
        // were none free, leaking the old instrument still beats freeing on the audio thread.
        for (auto& slot : mRetired)
        {
            SfzInstrument* expected = nullptr;
            if (slot.compare_exchange_strong(expected, mCurrent, std::memory_order_acq_rel))
                break;
        }
    }
    mCurrent = offered;
}

int SfzSynth::ActiveVoices() const
{
    return static_cast<int>(
        std::count_if(mVoices.begin(), mVoices.end(), [](const SfzVoice& v) { return v.IsActive() && !v.IsFadingOut(); }));
}

float SfzSynth::NextRandom()
{
    // xorshift32: deterministic, lock-free, no library state.
    mRandomState ^= mRandomState << 13;
    mRandomState ^= mRandomState >> 17;
    mRandomState ^= mRandomState << 5;
    return float(mRandomState >> 8) * (1.0f / 16777216.0f);
}

void SfzSynth::UpdateContext()
{
    mContext.sampleRate = static_cast<float>(std::clamp(mSampleRate.load(std::memory_order_relaxed), 8000.0, 768000.0));
}

void SfzSynth::Process(float* left, float* right, int frames, const std::uint32_t* words, int wordCount)
{
    AdoptOffered();
    UpdateContext();
    mRenderedVoices = false;
    std::memset(left, 0, sizeof(float) * static_cast<std::size_t>(frames));
    std::memset(right, 0, sizeof(float) * static_cast<std::size_t>(frames));

    int cursor = 0;
    for (int w = 0; w < wordCount; ++w)
    {
        const int offset = std::min<int>(static_cast<int>(words[w] >> 24), frames);
        if (offset > cursor)
        {
            Render(left + cursor, right + cursor, offset - cursor);
            cursor = offset;
        }
        HandleWord(words[w]);
    }
    if (cursor < frames)
        Render(left + cursor, right + cursor, frames - cursor);

    // Master volume, ramped over the block so that moves don't click.
    const float db = Controller(kVolumeControl) * 82.0f - 70.0f;
    const float target = db <= -69.9f ? 0.0f : std::exp(db * 0.11512925f);
    const float start = mMasterGain;
    const float step = frames > 0 ? (target - start) / float(frames) : 0.0f;
    // A block no voice played into is silence whatever its gain (a layer that only finishes
    // its notes, or waits for its first, costs the clearing alone).
    for (int i = 0; i < (mRenderedVoices ? frames : 0); ++i)
    {
        const float g = start + step * float(i + 1);
        left[i] *= g;
        right[i] *= g;
    }
    mMasterGain = target;
}

void SfzSynth::SnapshotControllers()
{
    if (!mControllersMoved.exchange(false, std::memory_order_acquire))
        return;
    bool moved = false;
    for (std::size_t i = 0; i < mControllers.size(); ++i)
    {
        const float value = mControllers[i].load(std::memory_order_relaxed);
        moved |= value != mControllerSnapshot[i];
        mControllerSnapshot[i] = value;
    }
    // Bend and tuning come from the same copy: they move only with the version, so a voice
    // whose version is current has nothing else to compare.
    const auto& c = mControllerSnapshot;
    mContext.bend = c[kBendControl] * 2.0f - 1.0f;
    mContext.engineCents = (c[kCoarseControl] * 24.0f - 12.0f) * 100.0f + (c[kFineControl] * 2.0f - 1.0f) * 100.0f;
    mContext.controllerVersion += moved ? 1 : 0;
}

void SfzSynth::Render(float* left, float* right, int frames)
{
    SnapshotControllers();
    mRenderedVoices |= !mSounding.empty();
    for (const std::uint32_t index : mSounding)
        if (mVoices[index].IsActive())
            mVoices[index].Render(left, right, frames, mContext);
    mSounding.erase(std::remove_if(mSounding.begin(), mSounding.end(),
                                   [this](std::uint32_t index) { return !mVoices[index].IsActive(); }),
                    mSounding.end());
    mFrameCounter += static_cast<std::uint64_t>(frames);
}

void SfzSynth::HandleWord(std::uint32_t word)
{
    const int status = static_cast<int>(word & 0xFF);
    const int data1 = static_cast<int>((word >> 8) & 0x7F);
    const int data2 = static_cast<int>((word >> 16) & 0x7F);
    const int channel = (status & 0x0F) + 1;
    switch (status & 0xF0)
    {
    case 0x90:
        if (data2 > 0)
        {
            NoteOn(channel, data1, data2);
            break;
        }
        [[fallthrough]];
    case 0x80:
        NoteOff(channel, data1);
        break;
    case 0xB0:
        ControlChange(channel, data1, data2);
        break;
    case 0xE0:
        StoreController(kBendControl, float((data2 << 7) | data1) / 16383.0f);
        break;
    default:
        break; // aftertouch, program change and system messages are not used
    }
}

bool SfzSynth::Matches(const PreparedRegion& region, std::uint32_t index, int channel, int key, int velocity)
{
    const RegionDescription& d = *region.description;
    if (key >= 0 && (!InRange(key, d.lokey, d.hikey) || !InRange(velocity, d.lovel, d.hivel)))
        return false;
    if (!InRange(channel, d.lochan, d.hichan))
        return false;
    for (const auto& c : d.ccConditions)
    {
        const int value = c[0] < 128 ? mMidiControllers[c[0]] : int(std::lround(Controller(c[0]) * 127.0f));
        if (!InRange(value, c[1], c[2]))
            return false;
    }
    // One random number per event, so that lorand/hirand layers share it out.
    if (mEventRandom < d.lorand || mEventRandom >= d.hirand)
        return false;
    if (d.seqLength > 1)
    {
        int& counter = mCurrent->SequenceCounters()[index];
        const bool play = counter == d.seqPosition - 1;
        counter = (counter + 1) % d.seqLength;
        if (!play)
            return false;
    }
    return true;
}

SfzVoice* SfzSynth::FindVoice()
{
    SfzVoice* free = nullptr;
    SfzVoice* oldestReleased = nullptr;
    SfzVoice* oldest = nullptr;
    SfzVoice* quietestFading = nullptr;
    int sounding = 0;
    for (auto& voice : mVoices)
    {
        if (!voice.IsActive())
        {
            if (!free)
                free = &voice;
            continue;
        }
        if (voice.IsFadingOut())
        {
            if (!quietestFading || voice.FadeGain() < quietestFading->FadeGain())
                quietestFading = &voice;
            continue;
        }
        ++sounding;
        if (voice.IsReleased() && (!oldestReleased || voice.Age() < oldestReleased->Age()))
            oldestReleased = &voice;
        if (!oldest || voice.Age() < oldest->Age())
            oldest = &voice;
    }
    if (sounding >= mPolyphony)
    {
        // At the polyphony: the oldest released voice (else the oldest) makes room, fading out
        // in the reserve while the new one starts.
        SfzVoice* victim = oldestReleased ? oldestReleased : oldest;
        victim->FadeOut(static_cast<int>(kStealFadeSeconds * mContext.sampleRate));
    }
    if (free)
        return free;
    // The reserve is full of fades (a burst of steals within a few milliseconds): the one
    // closest to silence ends now.
    return quietestFading ? quietestFading : oldest;
}

bool SfzSynth::IsSilent(const PreparedRegion& region) const
{
    float amplitude = region.description->amplitude;
    for (const CCModulation& m : region.modsByTarget[static_cast<std::size_t>(ModTarget::Amplitude)])
        amplitude += m.depth * Controller(m.controller);
    return amplitude <= 0.0f;
}

void SfzSynth::StartVoice(const PreparedRegion& region, int key, int velocity, float heldSeconds)
{
    if (mVoicesThisEvent >= mMaxVoicesPerEvent)
        return;
    const RegionDescription& d = *region.description;
    if ((d.trigger == TriggerMode::Release || d.trigger == TriggerMode::ReleaseKey) && IsSilent(region))
        return; // a release sample turned all the way down would only take a voice from the notes
    ++mVoicesThisEvent;
    if (d.group != 0)
    {
        for (auto& voice : mVoices)
        {
            const PreparedRegion* other = voice.Region();
            if (other && voice.Event() != mEventCounter && other->description->offBy == d.group)
                voice.Release(other->description->offMode == OffMode::Fast ? kFastOffSeconds : -1.0f);
        }
    }
    SfzVoice* voice = FindVoice();
    NoteStart note;
    note.key = key;
    note.velocity = velocity;
    note.age = ++mVoiceCounter;
    note.event = mEventCounter;
    for (float& r : note.random)
        r = NextRandom() * 2.0f - 1.0f;
    note.heldSeconds = heldSeconds;
    SnapshotControllers();
    voice->Start(region, note, mContext);
    const auto index = static_cast<std::uint32_t>(voice - mVoices.data());
    const auto at = std::lower_bound(mSounding.begin(), mSounding.end(), index);
    if (at == mSounding.end() || *at != index)
        mSounding.insert(at, index);
}

void SfzSynth::NoteOn(int channel, int key, int velocity)
{
    ++mEventCounter;
    mVoicesThisEvent = 0;
    mEventRandom = NextRandom();
    const bool otherKeyDown = std::any_of(mKeyDown.begin(), mKeyDown.end(), [](bool down) { return down; }) && !mKeyDown[key];
    mKeyDown[key] = true;
    mKeyVelocity[key] = velocity;
    mKeyOnFrame[key] = mFrameCounter;
    mKeyChannel[key] = channel;
    mReleasePending[key] = false;
    if (!mCurrent)
        return;
    const auto& regions = mCurrent->Regions();
    for (std::uint32_t index : mCurrent->NoteRegions(key))
    {
        const PreparedRegion& region = regions[index];
        const TriggerMode trigger = region.description->trigger;
        if ((trigger == TriggerMode::First && otherKeyDown) || (trigger == TriggerMode::Legato && !otherKeyDown))
            continue;
        if (Matches(region, index, channel, key, velocity))
            StartVoice(region, key, velocity, 0.0f);
    }
}

void SfzSynth::TriggerRelease(int channel, int key)
{
    if (!mCurrent)
        return;
    ++mEventCounter;
    mVoicesThisEvent = 0;
    mEventRandom = NextRandom();
    const float held = float(mFrameCounter - mKeyOnFrame[key]) / mContext.sampleRate;
    const auto& regions = mCurrent->Regions();
    for (std::uint32_t index : mCurrent->ReleaseRegions(key))
    {
        const PreparedRegion& region = regions[index];
        if (region.description->trigger == TriggerMode::Release && Matches(region, index, channel, key, mKeyVelocity[key]))
            StartVoice(region, key, mKeyVelocity[key], held);
    }
}

void SfzSynth::NoteOff(int channel, int key)
{
    if (!mKeyDown[key])
        return; // a note-off without its note-on
    mKeyDown[key] = false;
    for (auto& voice : mVoices)
    {
        const PreparedRegion* region = voice.Region();
        if (!region || voice.Key() != key || voice.IsReleased())
            continue;
        const TriggerMode trigger = region->description->trigger;
        if (trigger == TriggerMode::Release || trigger == TriggerMode::ReleaseKey || !region->description->ccTriggers.empty())
            continue;
        const float pedal = Controller(kSustainController);
        if (mSustainDown)
            voice.sustained = true;
        else
        {
            voice.sustained = pedal > kPedalSlack;
            voice.NoteOff(HalfPedalExtraSeconds(pedal));
        }
    }
    if (mCurrent)
    {
        // release_key regions answer the key itself; release regions wait for the pedal.
        ++mEventCounter;
        mVoicesThisEvent = 0;
        mEventRandom = NextRandom();
        const float held = float(mFrameCounter - mKeyOnFrame[key]) / mContext.sampleRate;
        const auto& regions = mCurrent->Regions();
        for (std::uint32_t index : mCurrent->ReleaseRegions(key))
        {
            const PreparedRegion& region = regions[index];
            if (region.description->trigger == TriggerMode::ReleaseKey && Matches(region, index, channel, key, mKeyVelocity[key]))
                StartVoice(region, key, mKeyVelocity[key], held);
        }
    }
    if (mSustainDown)
        mReleasePending[key] = true;
    else
        TriggerRelease(channel, key);
}

void SfzSynth::SustainReleased()
{
    const float extra = HalfPedalExtraSeconds(Controller(kSustainController));
    for (auto& voice : mVoices)
    {
        if (voice.IsActive() && voice.sustained && !mKeyDown[voice.Key()])
        {
            voice.sustained = extra > 0.0f;
            voice.NoteOff(extra);
        }
    }
    for (int key = 0; key < 128; ++key)
    {
        if (mReleasePending[key] && !mKeyDown[key])
        {
            mReleasePending[key] = false;
            TriggerRelease(mKeyChannel[key], key);
        }
    }
}

void SfzSynth::ControlChange(int channel, int controller, int value)
{
    const int previous = mMidiControllers[controller];
    mMidiControllers[controller] = static_cast<std::uint8_t>(value);
    StoreController(controller, float(value) / 127.0f);

    if (controller == kSustainController)
    {
        const bool down = float(value) / 127.0f >= kSustainThreshold;
        if (!down)
            SustainReleased(); // also each further move of a half-down pedal
        mSustainDown = down;
    }
    else if (controller == 120) // all sound off
    {
        for (auto& voice : mVoices)
            voice.Kill();
        mReleasePending.fill(false);
        return;
    }
    else if (controller == 123) // all notes off: no release samples
    {
        mKeyDown.fill(false);
        mReleasePending.fill(false);
        for (auto& voice : mVoices)
        {
            voice.sustained = false;
            voice.Release(kAllNotesOffSeconds);
        }
        return;
    }

    // Regions triggered by this controller entering their range (pedal noises).
    if (!mCurrent || mCurrent->ControllerRegions().empty())
        return;
    ++mEventCounter;
    mVoicesThisEvent = 0;
    mEventRandom = NextRandom();
    const auto& regions = mCurrent->Regions();
    for (std::uint32_t index : mCurrent->ControllerRegions())
    {
        const PreparedRegion& region = regions[index];
        const RegionDescription& d = *region.description;
        for (const auto& t : d.ccTriggers)
        {
            if (t[0] != controller || !InRange(value, t[1], t[2]) || InRange(previous, t[1], t[2]))
                continue;
            // Key -1: no key or velocity condition; the region plays at its own pitch.
            if (Matches(region, index, channel, -1, 127))
                StartVoice(region, d.pitchKeycenter, 127, 0.0f);
        }
    }
}

} // namespace Quorvel::sfz
