#pragma once

// The host's side of a VST 3 process call, which the SDK copy does not ship: parameter change
// queues, an event list and a block of audio buses with its process context, for tests and
// benchmarks that play the host. Everything is sized at construction: filling and reading a
// block does not allocate while the reserved capacities hold.

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace Quorvel::test {

class HostParamValueQueue final : public Steinberg::Vst::IParamValueQueue
{
public:
    explicit HostParamValueQueue(Steinberg::Vst::ParamID id = 0, std::size_t capacity = 64);

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

    void Reset(Steinberg::Vst::ParamID id);

private:
    Steinberg::Vst::ParamID mId;
    std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> mPoints;
};

class HostParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    explicit HostParameterChanges(std::size_t capacity = 256);

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mUsed); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

    // One change point of a parameter (its queue is made on first use).
    void Add(Steinberg::Vst::ParamID id, Steinberg::int32 offset, double value);
    void Clear() { mUsed = 0; }

private:
    std::vector<HostParamValueQueue> mQueues;
    std::size_t mUsed = 0;
};

class HostEventList final : public Steinberg::Vst::IEventList
{
public:
    explicit HostEventList(std::size_t capacity = 2048);

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(mEvents.size()); }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

    void NoteOn(Steinberg::int32 offset, Steinberg::int16 pitch, float velocity, Steinberg::int16 channel = 0);
    void NoteOff(Steinberg::int32 offset, Steinberg::int16 pitch, Steinberg::int16 channel = 0);
    void PolyPressure(Steinberg::int32 offset, Steinberg::int16 pitch, float pressure, Steinberg::int16 channel = 0);
    void Clear() { mEvents.clear(); }

private:
    std::vector<Steinberg::Vst::Event> mEvents;
};

// One host block: a stereo output bus (and optionally input buses), the parameter changes, the
// events and a process context at a sample rate, all wired into `mData`.
class HostBlock
{
public:
    explicit HostBlock(double sampleRate = 44100.0, std::uint32_t maxFrames = 4096,
                       std::vector<std::int32_t> inputChannels = {});
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;

    // The next block: `frames` frames, outputs zeroed, the song position advanced.
    void Next(std::int32_t frames);
    float* Output(std::uint32_t channel) { return mOutputChannels[channel].data(); }
    float* Input(std::uint32_t bus, std::uint32_t channel) { return mInputChannels[bus][channel].data(); }
    // Leaves out the parameter changes, the events or the process context.
    void WithoutChanges() { mData.inputParameterChanges = nullptr; }
    void WithoutEvents() { mData.inputEvents = nullptr; }
    void Playing(bool playing);

    Steinberg::Vst::ProcessData mData{};
    Steinberg::Vst::ProcessContext mContext{};
    HostParameterChanges mChanges;
    HostEventList mEvents;

private:
    std::vector<std::vector<float>> mOutputChannels;
    std::vector<float*> mOutputPointers;
    std::vector<std::vector<std::vector<float>>> mInputChannels;
    std::vector<std::vector<float*>> mInputPointers;
    std::vector<Steinberg::Vst::AudioBusBuffers> mInputs;
    Steinberg::Vst::AudioBusBuffers mOutput{};
};

} // namespace Quorvel::test
