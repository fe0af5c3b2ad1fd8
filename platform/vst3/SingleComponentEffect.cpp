#include "platform/vst3/SingleComponentEffect.h"

#include "pluginterfaces/vst/ivstmessage.h"

#include <cstring>

namespace Steinberg::Vst {

SingleComponentEffect::SingleComponentEffect() = default;

SingleComponentEffect::~SingleComponentEffect() = default;

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context)
{
    // ComponentBase refuses a second context while one is held.
    return EditControllerEx1::initialize(context);
}

tresult PLUGIN_API SingleComponentEffect::terminate()
{
    mAudioInputs.clear();
    mAudioOutputs.clear();
    mEventInputs.clear();
    mEventOutputs.clear();
    return EditControllerEx1::terminate();
}

tresult PLUGIN_API SingleComponentEffect::getControllerClassId(TUID)
{
    // The controller is this object: there is no separate class to create.
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setIoMode(IoMode) { return kNotImplemented; }

BusList* SingleComponentEffect::getBusList(MediaType type, BusDirection dir)
{
    if (type == kAudio)
        return dir == kInput ? &mAudioInputs : &mAudioOutputs;
    if (type == kEvent)
        return dir == kInput ? &mEventInputs : &mEventOutputs;
    return nullptr;
}

int32 PLUGIN_API SingleComponentEffect::getBusCount(MediaType type, BusDirection dir)
{
    const BusList* list = getBusList(type, dir);
    return list != nullptr ? static_cast<int32>(list->size()) : 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
    BusList* list = getBusList(type, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    info.mediaType = type;
    info.direction = dir;
    return list->at(static_cast<std::size_t>(index))->getInfo(info) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult PLUGIN_API SingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    BusList* list = getBusList(type, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    list->at(static_cast<std::size_t>(index))->setActive(state);
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::setActive(TBool) { return kResultOk; }

tresult PLUGIN_API SingleComponentEffect::setState(IBStream*) { return kResultOk; }

tresult PLUGIN_API SingleComponentEffect::getState(IBStream*) { return kResultOk; }

tresult PLUGIN_API SingleComponentEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                            SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns != static_cast<int32>(mAudioInputs.size()) || numOuts != static_cast<int32>(mAudioOutputs.size()))
        return kResultFalse;
    if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;
    for (int32 i = 0; i < numIns; ++i)
        static_cast<AudioBus*>(mAudioInputs[static_cast<std::size_t>(i)].get())->setArrangement(inputs[i]);
    for (int32 i = 0; i < numOuts; ++i)
        static_cast<AudioBus*>(mAudioOutputs[static_cast<std::size_t>(i)].get())->setArrangement(outputs[i]);
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    BusList* list = getBusList(kAudio, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    arr = static_cast<AudioBus*>(list->at(static_cast<std::size_t>(index)).get())->getArrangement();
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::setupProcessing(ProcessSetup& setup)
{
    if (setup.symbolicSampleSize != kSample32)
        return kResultFalse;
    mProcessSetup = setup;
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setProcessing(TBool) { return kResultOk; }

tresult PLUGIN_API SingleComponentEffect::process(ProcessData& data)
{
    // Silence on every output channel the host gave.
    if (data.outputs == nullptr || data.numSamples <= 0)
        return kResultOk;
    for (int32 bus = 0; bus < data.numOutputs; ++bus)
    {
        AudioBusBuffers& buffers = data.outputs[bus];
        if (buffers.channelBuffers32 == nullptr)
            continue;
        for (int32 channel = 0; channel < buffers.numChannels; ++channel)
            if (buffers.channelBuffers32[channel] != nullptr)
                std::memset(buffers.channelBuffers32[channel], 0,
                            static_cast<std::size_t>(data.numSamples) * sizeof(Sample32));
        buffers.silenceFlags = buffers.numChannels >= 64 ? ~uint64(0) : ((uint64(1) << buffers.numChannels) - 1);
    }
    return kResultOk;
}

int32 PLUGIN_API SingleComponentEffect::getParameterCount()
{
    return mParameterSets.GetCurrent().getParameterCount();
}

tresult PLUGIN_API SingleComponentEffect::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    if (Parameter* parameter = SwappableParameterContainer::GetAt(mParameterSets.GetCurrent(), paramIndex))
    {
        info = parameter->getInfo();
        return kResultTrue;
    }
    return kResultFalse;
}

Parameter* SingleComponentEffect::getParameterObject(ParamID tag)
{
    return mParameterSets.GetCurrent().getParameter(tag);
}

tresult SingleComponentEffect::getParameterInfoByTag(ParamID tag, ParameterInfo& info)
{
    if (Parameter* parameter = getParameterObject(tag))
    {
        info = parameter->getInfo();
        return kResultTrue;
    }
    return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::queryInterface(const TUID iid, void** obj)
{
    // Both halves live in one object: a host must not connect them as two.
    if (FUnknownPrivate::iidEqual(iid, IConnectionPoint::iid))
    {
        *obj = nullptr;
        return kNoInterface;
    }
    QUERY_INTERFACE(iid, obj, IComponent::iid, IComponent)
    QUERY_INTERFACE(iid, obj, IAudioProcessor::iid, IAudioProcessor)
    QUERY_INTERFACE(iid, obj, IProcessContextRequirements::iid, IProcessContextRequirements)
    return EditControllerEx1::queryInterface(iid, obj);
}

} // namespace Steinberg::Vst
