#include "support/HostProcessData.h"

#include <algorithm>

namespace Quorvel::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

HostParamValueQueue::HostParamValueQueue(ParamID id, std::size_t capacity) : mId(id)
{
    mPoints.reserve(capacity);
}

tresult PLUGIN_API HostParamValueQueue::queryInterface(const TUID, void** obj)
{
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API HostParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mPoints.size())
        return kInvalidArgument;
    sampleOffset = mPoints[static_cast<std::size_t>(index)].first;
    value = mPoints[static_cast<std::size_t>(index)].second;
    return kResultOk;
}

tresult PLUGIN_API HostParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    index = static_cast<int32>(mPoints.size());
    mPoints.emplace_back(sampleOffset, value);
    return kResultOk;
}

void HostParamValueQueue::Reset(ParamID id)
{
    mId = id;
    mPoints.clear();
}

HostParameterChanges::HostParameterChanges(std::size_t capacity) : mQueues(capacity) {}

tresult PLUGIN_API HostParameterChanges::queryInterface(const TUID, void** obj)
{
    *obj = nullptr;
    return kNoInterface;
}

IParamValueQueue* PLUGIN_API HostParameterChanges::getParameterData(int32 index)
{
    return index >= 0 && static_cast<std::size_t>(index) < mUsed ? &mQueues[static_cast<std::size_t>(index)] : nullptr;
}

IParamValueQueue* PLUGIN_API HostParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    for (std::size_t i = 0; i < mUsed; ++i)
        if (mQueues[i].getParameterId() == id)
        {
            index = static_cast<int32>(i);
            return &mQueues[i];
        }
    if (mUsed == mQueues.size())
        mQueues.emplace_back();
    mQueues[mUsed].Reset(id);
    index = static_cast<int32>(mUsed);
    return &mQueues[mUsed++];
}

void HostParameterChanges::Add(ParamID id, int32 offset, double value)
{
    int32 index = 0;
    addParameterData(id, index)->addPoint(offset, value, index);
}

HostEventList::HostEventList(std::size_t capacity)
{
    mEvents.reserve(capacity);
}

tresult PLUGIN_API HostEventList::queryInterface(const TUID, void** obj)
{
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API HostEventList::getEvent(int32 index, Event& e)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mEvents.size())
        return kInvalidArgument;
    e = mEvents[static_cast<std::size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API HostEventList::addEvent(Event& e)
{
    mEvents.push_back(e);
    return kResultOk;
}

void HostEventList::NoteOn(int32 offset, int16 pitch, float velocity, int16 channel)
{
    Event e{};
    e.type = Event::kNoteOnEvent;
    e.sampleOffset = offset;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    e.noteOn.noteId = -1;
    addEvent(e);
}

void HostEventList::NoteOff(int32 offset, int16 pitch, int16 channel)
{
    Event e{};
    e.type = Event::kNoteOffEvent;
    e.sampleOffset = offset;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.noteId = -1;
    addEvent(e);
}

void HostEventList::PolyPressure(int32 offset, int16 pitch, float pressure, int16 channel)
{
    Event e{};
    e.type = Event::kPolyPressureEvent;
    e.sampleOffset = offset;
    e.polyPressure.channel = channel;
    e.polyPressure.pitch = pitch;
    e.polyPressure.pressure = pressure;
    addEvent(e);
}

HostBlock::HostBlock(double sampleRate, std::uint32_t maxFrames, std::vector<std::int32_t> inputChannels)
    : mOutputChannels(2, std::vector<float>(maxFrames, 0.0f))
{
    for (auto& channel : mOutputChannels)
        mOutputPointers.push_back(channel.data());
    mOutput.numChannels = 2;
    mOutput.channelBuffers32 = mOutputPointers.data();
    for (std::int32_t count : inputChannels)
    {
        mInputChannels.emplace_back(static_cast<std::size_t>(count), std::vector<float>(maxFrames, 0.0f));
        auto& pointers = mInputPointers.emplace_back();
        for (auto& channel : mInputChannels.back())
            pointers.push_back(channel.data());
    }
    for (std::size_t b = 0; b < mInputChannels.size(); ++b)
    {
        AudioBusBuffers bus{};
        bus.numChannels = static_cast<int32>(mInputChannels[b].size());
        bus.channelBuffers32 = mInputPointers[b].data();
        mInputs.push_back(bus);
    }
    mContext.sampleRate = sampleRate;
    mContext.tempo = 120.0;
    mContext.state = ProcessContext::kTempoValid;
    mData.processMode = kRealtime;
    mData.symbolicSampleSize = kSample32;
    mData.numOutputs = 1;
    mData.outputs = &mOutput;
    mData.numInputs = static_cast<int32>(mInputs.size());
    mData.inputs = mInputs.empty() ? nullptr : mInputs.data();
    mData.inputParameterChanges = &mChanges;
    mData.inputEvents = &mEvents;
    mData.processContext = &mContext;
}

void HostBlock::Next(int32 frames)
{
    mContext.projectTimeSamples += mData.numSamples;
    mData.numSamples = frames;
    for (auto& channel : mOutputChannels)
        std::fill(channel.begin(), channel.end(), 0.0f);
}

void HostBlock::Playing(bool playing)
{
    if (playing)
        mContext.state |= ProcessContext::kPlaying;
    else
        mContext.state &= ~static_cast<uint32>(ProcessContext::kPlaying);
}

} // namespace Quorvel::test
