#pragma once

#include "platform/vst3/SwappableParameterContainer.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "public.sdk/source/vst/vstbus.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

namespace Steinberg::Vst {

// Edit controller, component, audio processor and process-context requirements in one object
// with one reference count, for plug-ins whose controller and processor share their state.
//
// The defaults describe a processor without buses that produces silence: a subclass (or the
// object that owns its processing) adds buses through getBusList and replaces the processing
// calls. Only 32-bit samples are processed. The object refuses a second host context and offers
// no IConnectionPoint: there is no separate half to connect. The host-visible parameters live in
// a swappable container rather than in the edit controller's own.
class SingleComponentEffect : public EditControllerEx1,
                              public IComponent,
                              public IAudioProcessor,
                              public IProcessContextRequirements
{
public:
    SingleComponentEffect();
    ~SingleComponentEffect() override;

    // ---- IPluginBase (one for both halves) --------------------------------------------------
    tresult PLUGIN_API initialize(FUnknown* context) override;
    tresult PLUGIN_API terminate() override;

    // ---- IComponent -------------------------------------------------------------------------
    tresult PLUGIN_API getControllerClassId(TUID classId) override;
    tresult PLUGIN_API setIoMode(IoMode mode) override;
    int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override;
    tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override;
    tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) override;
    tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult PLUGIN_API setActive(TBool state) override;
    // One state for the component and the controller.
    tresult PLUGIN_API setState(IBStream* state) override;
    tresult PLUGIN_API getState(IBStream* state) override;

    // ---- IAudioProcessor --------------------------------------------------------------------
    tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                          int32 numOuts) override;
    tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
    tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 PLUGIN_API getLatencySamples() override { return 0; }
    tresult PLUGIN_API setupProcessing(ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(TBool state) override;
    tresult PLUGIN_API process(ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override { return kNoTail; }

    // ---- IProcessContextRequirements --------------------------------------------------------
    uint32 PLUGIN_API getProcessContextRequirements() override { return 0; }

    // ---- IEditController parameters, from the swappable container's current set -------------
    int32 PLUGIN_API getParameterCount() override;
    tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) override;
    Parameter* getParameterObject(ParamID tag) override;
    tresult getParameterInfoByTag(ParamID tag, ParameterInfo& info) override;

    // The bus list of a media type and direction; null for another type.
    BusList* getBusList(MediaType type, BusDirection dir);
    SwappableParameterContainer& getParameterSets() { return mParameterSets; }
    FUnknown* getHostContext() const { return hostContext; }
    const ProcessSetup& getProcessSetup() const { return mProcessSetup; }

    OBJ_METHODS(SingleComponentEffect, EditControllerEx1)
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    REFCOUNT_METHODS(EditControllerEx1)

protected:
    BusList mAudioInputs{kAudio, kInput};
    BusList mAudioOutputs{kAudio, kOutput};
    BusList mEventInputs{kEvent, kInput};
    BusList mEventOutputs{kEvent, kOutput};
    ProcessSetup mProcessSetup{};
    SwappableParameterContainer mParameterSets;
};

} // namespace Steinberg::Vst
