// MIDI learn as a JUCE host delivers it: a control change in the block's MIDI buffer, which the
// host turns into the plug-in's helper parameter through IMidiMapping. The learn switch and the
// target are set through the plug-in's learn interface, as its editor would set them.
#include "tools/render/pluginhost/PluginHost.h"
#include "wrapperlib/src/VST3/IMidiLearnControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Quorvel::tools::PluginHost;
using Quorvel::tools::TimedMidiEvent;
using Quorvel::WrapperLib::IMidiLearnControl;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr const char* kTarget = "Master Volume";

// The plug-in's own interfaces behind JUCE's instance, as a host reaches them.
struct PluginInterfaces
{
    Steinberg::IPtr<IMidiLearnControl> mLearn;
    Steinberg::IPtr<Steinberg::Vst::IEditController> mController;
};

PluginInterfaces Reach(juce::AudioPluginInstance& instance)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override { mComponent = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* mComponent = nullptr;
    } visitor;
    instance.getExtensions(visitor);
    PluginInterfaces result;
    if (visitor.mComponent == nullptr)
        return result;
    IMidiLearnControl* learn = nullptr;
    if (visitor.mComponent->queryInterface(IMidiLearnControl::iid, reinterpret_cast<void**>(&learn)) ==
        Steinberg::kResultOk)
        result.mLearn = Steinberg::owned(learn);
    Steinberg::Vst::IEditController* controller = nullptr;
    if (visitor.mComponent->queryInterface(Steinberg::Vst::IEditController::iid,
                                           reinterpret_cast<void**>(&controller)) == Steinberg::kResultOk)
        result.mController = Steinberg::owned(controller);
    return result;
}

Steinberg::Vst::ParamID IdOf(juce::AudioPluginInstance& instance, const std::string& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName(1024).toStdString() == name)
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p))
                return static_cast<Steinberg::Vst::ParamID>(hosted->getParameterID().getLargeIntValue());
    return Steinberg::Vst::kNoParamId;
}

// The parameter CC `number` of MIDI channel 1 drives, or kNoParamId.
Steinberg::Vst::ParamID LearnedBy(IMidiLearnControl& learn, int number)
{
    Steinberg::Vst::ParamID id = Steinberg::Vst::kNoParamId;
    if (learn.getLearnedParameter(0, static_cast<Steinberg::int16>(number), id) != Steinberg::kResultOk)
        return Steinberg::Vst::kNoParamId;
    return id;
}

// One block holding a control change on MIDI channel 1, then time for the message thread.
void SendControlChange(PluginHost& host, int number, int value)
{
    host.Render({{0.0, 0xB0, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value)}}, kBlock, kBlock);
    PluginHost::PumpMessages(150);
    host.Render({}, kBlock, kBlock);
    PluginHost::PumpMessages(100);
}

// The level of one note, after the last note's tail died out.
double Level(PluginHost& host)
{
    host.Render({}, static_cast<std::size_t>(kRate * 2), kBlock);
    const auto out = host.Render({{0.01, 0x90, 60, 100}, {0.5, 0x80, 60, 0}}, static_cast<std::size_t>(kRate * 0.6),
                                 kBlock);
    double sum = 0.0;
    for (float v : out[0])
        sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(out[0].size()));
}

} // namespace

TEST(BundleMidiLearn, AControlChangeInTheMidiBufferIsLearnedMovesItsTargetAndSurvivesTheState)
{
    std::vector<std::uint8_t> state;
    Steinberg::Vst::ParamID target = Steinberg::Vst::kNoParamId;
    {
        PluginHost host(HARLOWE_BUNDLE_DIR, kRate, kBlock);
        // Samples stream in after creation: every note below hears the same set.
        host.Settle(std::chrono::milliseconds(1500));
        PluginInterfaces plugin = Reach(host.Instance());
        ASSERT_TRUE(plugin.mLearn) << "the plug-in offers no learn interface";
        ASSERT_TRUE(plugin.mController);
        target = IdOf(host.Instance(), kTarget);
        ASSERT_NE(target, Steinberg::Vst::kNoParamId);

        // Not learning: a target cannot be chosen, and CC 74 (which the factory configuration
        // gives another parameter) leaves it alone.
        EXPECT_EQ(plugin.mLearn->selectMidiLearnTarget(target), Steinberg::kResultFalse);
        EXPECT_NE(LearnedBy(*plugin.mLearn, 74), target);
        const double before = plugin.mController->getParamNormalized(target);
        SendControlChange(host, 74, 20);
        EXPECT_EQ(plugin.mController->getParamNormalized(target), before);

        ASSERT_EQ(plugin.mLearn->setMidiLearnMode(true), Steinberg::kResultOk);
        ASSERT_EQ(plugin.mLearn->selectMidiLearnTarget(target), Steinberg::kResultOk);
        SendControlChange(host, 74, 100);
        ASSERT_EQ(LearnedBy(*plugin.mLearn, 74), target) << "the host did not deliver CC 74 to the plug-in";
        // Learning assigns; it does not move the target.
        EXPECT_EQ(plugin.mController->getParamNormalized(target), before);
        ASSERT_EQ(plugin.mLearn->setMidiLearnMode(false), Steinberg::kResultOk);

        // The controller now drives the target, in the controller and in the sound.
        SendControlChange(host, 74, 127);
        EXPECT_NEAR(plugin.mController->getParamNormalized(target), 1.0, 1e-6);
        const double loud = Level(host);
        SendControlChange(host, 74, 40);
        EXPECT_NEAR(plugin.mController->getParamNormalized(target), 40.0 / 127.0, 1e-6);
        const double softer = Level(host);
        ASSERT_GT(loud, 0.0);
        EXPECT_LT(softer, loud * 0.7);
        // Other controllers keep their parameters.
        EXPECT_NE(LearnedBy(*plugin.mLearn, 75), target);
        state = host.GetState();
        ASSERT_FALSE(state.empty());
    }

    PluginHost host(HARLOWE_BUNDLE_DIR, kRate, kBlock);
    PluginInterfaces plugin = Reach(host.Instance());
    ASSERT_TRUE(plugin.mLearn);
    ASSERT_NE(LearnedBy(*plugin.mLearn, 74), target) << "a fresh instance already has the assignment";
    host.SetState(state);
    PluginHost::PumpMessages(300);
    ASSERT_EQ(LearnedBy(*plugin.mLearn, 74), target);
    SendControlChange(host, 74, 32);
    EXPECT_NEAR(plugin.mController->getParamNormalized(target), 32.0 / 127.0, 1e-6);
}
