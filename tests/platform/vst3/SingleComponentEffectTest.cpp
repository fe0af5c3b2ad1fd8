// The single-component effect: one object, one reference count, the defaults of a processor
// without buses, and the container swap of the host-visible parameters.
#include "platform/vst3/SingleComponentEffect.h"

#include "pluginterfaces/vst/ivstmessage.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace Steinberg::Vst {
namespace {

// What a processing owner does with the base: adds buses through the bus lists.
class StereoEffect : public SingleComponentEffect
{
public:
    void AddStereoOutput()
    {
        getBusList(kAudio, kOutput)->push_back(owned(new AudioBus(STR16("Out"), kMain, BusInfo::kDefaultActive,
                                                                   SpeakerArr::kStereo)));
    }
};

class ContextStub : public FUnknown
{
public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

TEST(SingleComponentEffect, AnswersEveryHalfAsOneObjectWithOneReferenceCount)
{
    auto* effect = new StereoEffect;
    void* component = nullptr;
    void* processor = nullptr;
    void* requirements = nullptr;
    void* controller = nullptr;
    ASSERT_EQ(effect->queryInterface(IComponent::iid, &component), kResultOk);
    ASSERT_EQ(effect->queryInterface(IAudioProcessor::iid, &processor), kResultOk);
    ASSERT_EQ(effect->queryInterface(IProcessContextRequirements::iid, &requirements), kResultOk);
    ASSERT_EQ(effect->queryInterface(IEditController::iid, &controller), kResultOk);
    EXPECT_EQ(static_cast<IComponent*>(component), static_cast<IComponent*>(effect));
    EXPECT_EQ(static_cast<IAudioProcessor*>(processor), static_cast<IAudioProcessor*>(effect));
    // Four references taken, plus the creation's: five releases end the object.
    EXPECT_EQ(effect->getRefCount(), 5u);
    for (int i = 0; i < 4; ++i)
        effect->release();
    EXPECT_EQ(effect->release(), 0u);
}

TEST(SingleComponentEffect, RefusesAConnectionPointAndASecondHostContext)
{
    IPtr<StereoEffect> effect = owned(new StereoEffect);
    void* connection = reinterpret_cast<void*>(1);
    EXPECT_EQ(effect->queryInterface(IConnectionPoint::iid, &connection), kNoInterface);
    EXPECT_EQ(connection, nullptr);

    ContextStub first;
    ContextStub second;
    EXPECT_EQ(effect->initialize(&first), kResultOk);
    EXPECT_EQ(effect->getHostContext(), &first);
    EXPECT_EQ(effect->initialize(&second), kResultFalse);
    EXPECT_EQ(effect->getHostContext(), &first);
    EXPECT_EQ(effect->terminate(), kResultOk);
    EXPECT_EQ(effect->initialize(&second), kResultOk);
    effect->terminate();
}

TEST(SingleComponentEffect, ProcessesThirtyTwoBitSamplesOnly)
{
    IPtr<StereoEffect> effect = owned(new StereoEffect);
    EXPECT_EQ(effect->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(effect->canProcessSampleSize(kSample64), kResultFalse);
    ProcessSetup setup{kRealtime, kSample64, 512, 48000.0};
    EXPECT_EQ(effect->setupProcessing(setup), kResultFalse);
    setup.symbolicSampleSize = kSample32;
    EXPECT_EQ(effect->setupProcessing(setup), kResultOk);
    EXPECT_EQ(effect->getProcessSetup().sampleRate, 48000.0);
}

TEST(SingleComponentEffect, WithoutBusesByDefaultAndWithTheBusesAnOwnerAdds)
{
    IPtr<StereoEffect> effect = owned(new StereoEffect);
    for (MediaType type : {kAudio, kEvent})
        for (BusDirection dir : {kInput, kOutput})
            EXPECT_EQ(effect->getBusCount(type, dir), 0);
    BusInfo info{};
    EXPECT_EQ(effect->getBusInfo(kAudio, kOutput, 0, info), kInvalidArgument);

    effect->AddStereoOutput();
    ASSERT_EQ(effect->getBusCount(kAudio, kOutput), 1);
    ASSERT_EQ(effect->getBusInfo(kAudio, kOutput, 0, info), kResultTrue);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.direction, kOutput);
    EXPECT_EQ(effect->getBusInfo(kAudio, kOutput, 1, info), kInvalidArgument);
    EXPECT_EQ(effect->getBusInfo(kAudio, kOutput, -1, info), kInvalidArgument);

    SpeakerArrangement mono = SpeakerArr::kMono;
    EXPECT_EQ(effect->setBusArrangements(nullptr, 0, &mono, 1), kResultTrue);
    SpeakerArrangement now = 0;
    EXPECT_EQ(effect->getBusArrangement(kOutput, 0, now), kResultTrue);
    EXPECT_EQ(now, SpeakerArr::kMono);
    // A count that differs from the buses is refused.
    EXPECT_EQ(effect->setBusArrangements(nullptr, 0, nullptr, 0), kResultFalse);
}

TEST(SingleComponentEffect, DefaultProcessingWritesSilenceAndMarksIt)
{
    IPtr<StereoEffect> effect = owned(new StereoEffect);
    std::array<std::vector<float>, 2> channels{std::vector<float>(64, 0.5f), std::vector<float>(64, -0.5f)};
    std::array<float*, 2> pointers{channels[0].data(), channels[1].data()};
    AudioBusBuffers out{};
    out.numChannels = 2;
    out.channelBuffers32 = pointers.data();
    ProcessData data{};
    data.numSamples = 64;
    data.numOutputs = 1;
    data.outputs = &out;
    data.symbolicSampleSize = kSample32;
    EXPECT_EQ(effect->process(data), kResultOk);
    for (const auto& channel : channels)
        for (float sample : channel)
            ASSERT_EQ(sample, 0.0f);
    EXPECT_EQ(out.silenceFlags, 3u);
    data.outputs = nullptr;
    EXPECT_EQ(effect->process(data), kResultOk);
}

TEST(SwappableParameterContainer, LooksUpByCheckedPositionInTheCurrentSetAndSwaps)
{
    SwappableParameterContainer sets;
    sets.GetCurrent().addParameter(STR16("A"), nullptr, 0, 0.0, ParameterInfo::kCanAutomate, 0);
    sets.GetAlternate().addParameter(STR16("B"), nullptr, 0, 0.0, ParameterInfo::kCanAutomate, 0);
    sets.GetAlternate().addParameter(STR16("C"), nullptr, 0, 0.0, ParameterInfo::kCanAutomate, 1);
    EXPECT_EQ(sets.GetCurrent().getParameterCount(), 1);
    EXPECT_NE(SwappableParameterContainer::GetAt(sets.GetCurrent(), 0), nullptr);
    EXPECT_EQ(SwappableParameterContainer::GetAt(sets.GetCurrent(), 1), nullptr);
    EXPECT_EQ(SwappableParameterContainer::GetAt(sets.GetCurrent(), -1), nullptr);

    Parameter* b = SwappableParameterContainer::GetAt(sets.GetAlternate(), 0);
    sets.Swap();
    EXPECT_EQ(sets.GetCurrent().getParameterCount(), 2);
    EXPECT_EQ(SwappableParameterContainer::GetAt(sets.GetCurrent(), 0), b);
    EXPECT_EQ(sets.Get(true).getParameterCount(), 1);
}

TEST(SingleComponentEffect, ShowsTheHostTheCurrentParameterSet)
{
    IPtr<StereoEffect> effect = owned(new StereoEffect);
    auto& sets = effect->getParameterSets();
    sets.GetAlternate().addParameter(STR16("Loaded"), nullptr, 0, 0.25, ParameterInfo::kCanAutomate, 7);
    EXPECT_EQ(effect->getParameterCount(), 0);
    ParameterInfo info{};
    EXPECT_EQ(effect->getParameterInfo(0, info), kResultFalse);
    sets.Swap();
    EXPECT_EQ(effect->getParameterCount(), 1);
    ASSERT_EQ(effect->getParameterInfo(0, info), kResultTrue);
    EXPECT_EQ(info.id, 7u);
    EXPECT_DOUBLE_EQ(effect->getParamNormalized(7), 0.25);
    EXPECT_EQ(effect->getParamNormalized(8), 0.0);
}

} // namespace
} // namespace Steinberg::Vst
