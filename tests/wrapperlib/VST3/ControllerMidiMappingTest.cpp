// Host MIDI mapping and MIDI learn: which parameter the host is told for each controller, and
// what a controller that arrives through its helper parameter learns and moves.
#include "ControllerTestSupport.h"

#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/RpnAssembler.h"
#include "support/AllocationCounter.h"
#include "support/HostProcessData.h"

#include "public.sdk/source/common/memorystream.h"

#include <algorithm>
#include <cstring>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

std::string PitchBendWithChannels()
{
    std::string params = "    <param name=\"VST3_PitchBend\" mapping=\"linear\" mapping-min=\"-1\" mapping-max=\"1\" "
                         "defaultvalmapped=\"0\" savedinstate=\"0\" savedinpreset=\"0\"/>\n";
    for (int c = 1; c <= 16; ++c)
        params += "    <param name=\"Channel" + std::to_string(c) +
                  "_VST3_PitchBend\" mapping=\"linear\" mapping-min=\"-1\" mapping-max=\"1\" defaultvalmapped=\"0\" "
                  "savedinstate=\"0\" savedinpreset=\"0\"/>\n";
    return params;
}

const std::string kMpeParams = "    <param name=\"MPE_Enabled\" default_item=\"0\"><item text=\"Off\"/><item text=\"On\"/></param>\n"
                               "    <param name=\"MPE_NoteChannelsNb\" defaultvalnorm=\"1\"/>\n";

class ControllerMidi : public ControllerTest
{
protected:
    void SetUp() override { mController = Make(SmallDescription(PitchBendWithChannels(), kMpeParams)); }
    void TearDown() override
    {
        if (mController)
            Finish(mController);
    }

    std::uint32_t Id(const std::string& name) const
    {
        return InstrumentParamDescArray::FindParamIdByName(mController->GetInstrumentId(), name).value();
    }
    std::uint32_t FirstHelper() const
    {
        return ParameterDescriptors::GetFirstMIDICCHelperVstIndex(mController->GetInstrumentId());
    }
    void Set(const std::string& name, float value)
    {
        RunOnMessageThread([&] { mController->SetParamValue(BaseController::kSourceController, Id(name), ParamValue(value)); });
    }
    // The host's answer: the id, or nothing when it is "not assigned".
    std::optional<std::uint32_t> Ask(int channel, int number, int bus = 0)
    {
        Steinberg::Vst::ParamID id = 0;
        const auto result = mController->getMidiControllerAssignment(bus, static_cast<Steinberg::int16>(channel),
                                                                     static_cast<Steinberg::Vst::CtrlNumber>(number), id);
        if (result != Steinberg::kResultOk)
            return std::nullopt;
        return id;
    }
    // A controller movement as the host sends it: a change of the helper parameter.
    Steinberg::tresult Move(int channel, int number, int value)
    {
        Steinberg::tresult result = Steinberg::kResultFalse;
        RunOnMessageThread([&] {
            result = mController->setParamNormalized(FirstHelper() + channel * 130 + number, value / 127.0);
        });
        return result;
    }

    Steinberg::IPtr<BaseController> mController;
};

TEST_F(ControllerMidi, EveryControllerMapsToItsHelperOrToTheParameterThatTakesItDirectly)
{
    const std::uint32_t first = FirstHelper();
    EXPECT_EQ(Ask(0, 74), first + 74);
    EXPECT_EQ(Ask(5, 74), first + 5 * 130 + 74);
    EXPECT_EQ(Ask(15, 128), first + 15 * 130 + 128);
    // Pitch bend reaches the channel's variant; the modulation wheel, which the instrument does
    // not take, its helper.
    EXPECT_EQ(Ask(5, 129), Id("Channel6_VST3_PitchBend"));
    EXPECT_EQ(Ask(3, 1), first + 3 * 130 + 1);
    // All sounds off and all notes off end the sounding notes through their own parameters.
    EXPECT_EQ(Ask(0, 120), Id("VST3_CtrlAllSoundsOff"));
    EXPECT_EQ(Ask(9, 123), Id("VST3_CtrlAllNotesOff"));
    // A non-zero bus skips the direct table.
    EXPECT_EQ(Ask(5, 129, 1), first + 5 * 130 + 129);
    EXPECT_EQ(Ask(16, 74), std::nullopt);
    EXPECT_EQ(Ask(0, 130), std::nullopt);
}

TEST_F(ControllerMidi, TheChannelSettingAnswersOnlyItsChannel)
{
    Set("MIDI Channel", 3.0f / 16.0f);
    EXPECT_EQ(Ask(2, 74), FirstHelper() + 2 * 130 + 74);
    EXPECT_EQ(Ask(0, 74), std::nullopt);
    EXPECT_EQ(Ask(0, 120), std::nullopt);
}

TEST_F(ControllerMidi, TheHostMappingAndTheProgramChangesReadTheChannelSettingAlike)
{
    // 0.22 of the 17 items ("All", then channels 1 to 16) selects item 3, channel 3; rounding
    // 0.22 x 16 gave channel 4 to the host while program changes listened to channel 3.
    Set("MIDI Channel", 0.22f);
    EXPECT_EQ(mController->GetMirrors().mMidiChannelSetting, 3);
    EXPECT_EQ(Ask(2, 74), FirstHelper() + 2 * 130 + 74);
    EXPECT_EQ(Ask(3, 74), std::nullopt);
}

TEST_F(ControllerMidi, TheChannelSettingFiltersAlsoWhenStoredWithoutTellingListeners)
{
    // A locked parameter restored tells no listener at once: the host's question must still
    // follow the stored setting.
    RunOnMessageThread([&] {
        mController->SetParamValue(BaseController::kSourceLockRestore, Id("MIDI Channel"), ParamValue(3.0f / 16.0f));
    });
    EXPECT_EQ(Ask(2, 74), FirstHelper() + 2 * 130 + 74);
    EXPECT_EQ(Ask(0, 74), std::nullopt);
}

TEST_F(ControllerMidi, MpeAnswersTheNoteChannelsOfItsZoneAndMapsTheirPitchBend)
{
    Set("MPE_Enabled", 1.0f);
    Set("MPE_NoteChannelsNb", 3.0f / 15.0f); // 4 note channels above the global channel 0
    for (int channel = 0; channel <= 4; ++channel)
        EXPECT_TRUE(Ask(channel, 74).has_value()) << channel;
    EXPECT_EQ(Ask(5, 74), std::nullopt);
    EXPECT_EQ(Ask(2, 129), Id("MPE_PitchBend_2"));
    EXPECT_EQ(Ask(0, 129), Id("VST3_PitchBend"));
    // The slide controller (74 unless configured) reaches the channel's MPE slide parameter.
    EXPECT_EQ(Ask(3, 74), Id("MPE_Brightness_3"));
}

TEST_F(ControllerMidi, LearningAssignsTheNextControllerThenTheControllerMovesTheTarget)
{
    const std::uint32_t volume = Id("Volume");
    const float before = mController->GetParamFloatValue(volume);
    RunOnMessageThread([&] {
        mController->SetMidiAssignMode(true);
        mController->SetLastSelectedParameterId(volume, false, false);
    });
    EXPECT_EQ(mController->GetCurrentParamIdSelectedForMidiCCAssignment(), static_cast<int>(volume));

    EXPECT_EQ(Move(0, 74, 100), Steinberg::kResultOk);
    // Learning moves nothing.
    EXPECT_EQ(mController->GetParamFloatValue(volume), before);
    const auto assigned = JuceQuorvelLib::MidiConfigManager::GetCCsOfParam(mController->GetCurrentMidiConfig(false),
                                                                          static_cast<int>(volume), false);
    EXPECT_EQ(assigned, (std::vector<std::pair<int, int>>{{74, 0}}));
    const auto calls = mHandler.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "restart 32"), 1);

    // The record the widgets read: parameter, controller, channel, range, relative, fallback.
    BaseParameter* record = mController->FindParameter(Id("ParamIdMidiAssignmentChanged"));
    ASSERT_NE(record, nullptr);
    const ParamValue& value = static_cast<const BaseParameter*>(record)->GetValue();
    ASSERT_EQ(value.GetSize(), 24u);
    const auto* bytes = static_cast<const std::uint8_t*>(value.GetData());
    std::int32_t ints[3];
    float range[2];
    std::memcpy(ints, bytes, sizeof ints);
    std::memcpy(range, bytes + 12, sizeof range);
    EXPECT_EQ(ints[0], static_cast<std::int32_t>(volume));
    EXPECT_EQ(ints[1], 74);
    EXPECT_EQ(ints[2], 0);
    EXPECT_EQ(range[0], 0.0f);
    EXPECT_EQ(range[1], 1.0f);
    EXPECT_EQ(bytes[20], 0);
    EXPECT_EQ(bytes[21], 0);

    // Learning the same controller again changes nothing and tells the host nothing.
    Move(0, 74, 90);
    EXPECT_EQ(mHandler.Calls().size(), calls.size());

    RunOnMessageThread([&] { mController->SetMidiAssignMode(false); });
    RecordingListener listener;
    mController->RegisterParamListener(volume, &listener);
    EXPECT_EQ(Move(0, 74, 100), Steinberg::kResultOk);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(volume), 100.0f / 127.0f);
    ASSERT_FALSE(listener.Changes().empty());
    EXPECT_EQ(listener.Changes().back().mSource, BaseController::kSourceMidi);
    // Another controller is not assigned: nothing moves.
    Move(0, 75, 10);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(volume), 100.0f / 127.0f);
    mController->UnregisterController(volume, &listener);
}

TEST_F(ControllerMidi, LearningAControllerAnotherParameterUsesMovesIt)
{
    const std::uint32_t volume = Id("Volume");
    const std::uint32_t mode = Id("Mode");
    RunOnMessageThread([&] {
        mController->SetMidiAssignMode(true);
        mController->SetLastSelectedParameterId(volume, false, false);
    });
    Move(1, 20, 5);
    RunOnMessageThread([&] { mController->SetLastSelectedParameterId(mode, false, false); });
    Move(1, 20, 5);
    const auto& config = mController->GetCurrentMidiConfig(false);
    EXPECT_TRUE(JuceQuorvelLib::MidiConfigManager::GetCCsOfParam(config, static_cast<int>(volume), false).empty());
    EXPECT_EQ(JuceQuorvelLib::MidiConfigManager::GetCCsOfParam(config, static_cast<int>(mode), false),
              (std::vector<std::pair<int, int>>{{20, 1}}));
    // Touching the learn switch itself while learning clears the target.
    RunOnMessageThread([&] { mController->SetLastSelectedParameterId(Id("MIDI Assign"), false, false); });
    EXPECT_EQ(mController->GetCurrentParamIdSelectedForMidiCCAssignment(), -1);
}

TEST_F(ControllerMidi, InternalParametersAreNeverLearnTargets)
{
    RunOnMessageThread([&] {
        mController->SetMidiAssignMode(true);
        mController->SetLastSelectedParameterId(Id("Variations"), false, false);
    });
    EXPECT_EQ(mController->GetCurrentParamIdSelectedForMidiCCAssignment(), -1);
}

TEST_F(ControllerMidi, ALearnedControllerSurvivesAStateRoundTrip)
{
    const std::uint32_t volume = Id("Volume");
    RunOnMessageThread([&] {
        mController->SetMidiAssignMode(true);
        mController->SetLastSelectedParameterId(volume, false, false);
    });
    Move(0, 74, 64);
    RunOnMessageThread([&] { mController->SetMidiAssignMode(false); });
    Steinberg::MemoryStream saved;
    ASSERT_EQ(mController->getState(&saved), Steinberg::kResultOk);
    const std::string state(saved.getData(), static_cast<std::size_t>(saved.getSize()));
    Finish(mController);

    TempFolder second{"harlowe_controller_"};
    mController = Make(SmallDescription(PitchBendWithChannels(), kMpeParams), "Fake Host", &second);
    EXPECT_FALSE(mController->FindAssignment(74, 0).mFound);
    Steinberg::MemoryStream stream(const_cast<char*>(state.data()), static_cast<Steinberg::TSize>(state.size()));
    ASSERT_EQ(mController->setState(&stream), Steinberg::kResultOk);
    Flush(*mController);
    const MidiLearnAssignment restored = mController->FindAssignment(74, 0);
    EXPECT_TRUE(restored.mFound);
    EXPECT_EQ(restored.mParamId, static_cast<std::int32_t>(Id("Volume")));
    Move(0, 74, 127);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(Id("Volume")), 1.0f);
}

// A host that turns MIDI controllers into helper changes of the audio block only: while learning,
// the block hands them to the message thread, without allocating.
TEST_F(ControllerMidi, AControllerInTheAudioBlockIsLearnedOnTheMessageThread)
{
    const std::uint32_t volume = Id("Volume");
    RunOnMessageThread([&] {
        mController->SetMidiAssignMode(true);
        mController->SetLastSelectedParameterId(volume, false, false);
    });
    HostParameterChanges changes;
    Steinberg::Vst::ProcessData data{};
    data.inputParameterChanges = &changes;
    changes.Add(FirstHelper() + 3 * 130 + 74, 0, 0.25);
    {
        AllocationCounter counter;
        mController->process(data);
        EXPECT_EQ(counter.Count(), 0u);
    }
    Flush(*mController);
    EXPECT_EQ(JuceQuorvelLib::MidiConfigManager::GetCCsOfParam(mController->GetCurrentMidiConfig(false),
                                                                static_cast<int>(volume), false),
              (std::vector<std::pair<int, int>>{{74, 3}}));

}

// The router the audio path is given at initialize is the controller: its look-ups and take-over
// of learned and unassigned controllers run in the audio block, so they allocate nothing.
TEST_F(ControllerMidi, TheAudioPathLooksUpLearnedControllersWithoutAllocating)
{
    const std::uint32_t volume = Id("Volume");
    RunOnMessageThread([&] {
        mController->SetMidiAssignMode(true);
        mController->SetLastSelectedParameterId(volume, false, false);
    });
    Move(5, 74, 64);
    RunOnMessageThread([&] { mController->SetMidiAssignMode(false); });
    IMidiLearnRouter& router = *mController;
    MidiLearnAssignment learned, unassigned;
    {
        AllocationCounter counter;
        learned = router.FindAssignment(74, 5);
        unassigned = router.FindAssignment(75, 5);
        float value = 0.5f;
        router.ComputeTakeoverValue(74, 5, learned.mTakeoverMode, value, 0.6f);
        EXPECT_EQ(counter.Count(), 0u);
    }
    EXPECT_TRUE(learned.mFound);
    EXPECT_EQ(learned.mParamId, static_cast<std::int32_t>(volume));
    EXPECT_FALSE(unassigned.mFound);
}

TEST(RpnAssembler, FourControlChangesMakeOneMessageAndEachMessageNeedsAllFourAgain)
{
    RpnAssembler assembler;
    EXPECT_FALSE(assembler.Feed(99, 0, 2));
    EXPECT_FALSE(assembler.Feed(98, 5, 2));
    EXPECT_FALSE(assembler.Feed(6, 64, 2));
    const auto message = assembler.Feed(38, 0, 2);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->mNumber, 5);
    EXPECT_EQ(message->mValue, 8192);
    EXPECT_TRUE(message->mIsNrpn);
    EXPECT_EQ(message->mChannel, 2);
    EXPECT_FALSE(assembler.Feed(6, 64, 2));
    EXPECT_FALSE(assembler.Feed(38, 1, 2));
}

TEST(RpnAssembler, AnotherChannelOrANewParameterByteForgetsTheData)
{
    RpnAssembler assembler;
    assembler.Feed(101, 0, 0);
    assembler.Feed(100, 7, 0);
    assembler.Feed(6, 1, 0);
    // The data byte came on channel 0: channel 1 needs both data bytes of its own.
    EXPECT_FALSE(assembler.Feed(38, 2, 1));
    const auto message = assembler.Feed(6, 1, 1);
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->mIsNrpn);
    EXPECT_EQ(message->mNumber, 7);
    EXPECT_EQ(message->mValue, 130);

    RpnAssembler other;
    other.Feed(99, 0, 0);
    other.Feed(98, 1, 0);
    other.Feed(6, 3, 0);
    other.Feed(98, 2, 0); // a parameter byte forgets the data received so far
    EXPECT_FALSE(other.Feed(38, 4, 0));
}

// The learn interface a host without the editor drives: what it refuses, and one learn.
TEST_F(ControllerMidi, TheLearnInterfaceRefusesWhatTheEditorCouldNotLearnAndLearnsLikeIt)
{
    IMidiLearnControl* learn = nullptr;
    ASSERT_EQ(mController->queryInterface(IMidiLearnControl::iid, reinterpret_cast<void**>(&learn)), Steinberg::kResultOk);
    const Steinberg::IPtr<IMidiLearnControl> control = Steinberg::owned(learn);
    const std::uint32_t volume = Id("Volume");
    // Not learning: no target.
    EXPECT_EQ(control->selectMidiLearnTarget(volume), Steinberg::kResultFalse);
    ASSERT_EQ(control->setMidiLearnMode(true), Steinberg::kResultOk);
    EXPECT_TRUE(mController->IsMidiAssignModeOn());
    // Internal and unknown parameters are never targets.
    EXPECT_EQ(control->selectMidiLearnTarget(Id("Variations")), Steinberg::kResultFalse);
    EXPECT_EQ(control->selectMidiLearnTarget(999999u), Steinberg::kResultFalse);
    ASSERT_EQ(control->selectMidiLearnTarget(volume), Steinberg::kResultOk);
    Move(2, 21, 50);
    Steinberg::Vst::ParamID learned = 0;
    ASSERT_EQ(control->getLearnedParameter(2, 21, learned), Steinberg::kResultOk);
    EXPECT_EQ(learned, volume);
    EXPECT_EQ(control->getLearnedParameter(2, 22, learned), Steinberg::kResultFalse);
    EXPECT_EQ(control->getLearnedParameter(16, 21, learned), Steinberg::kResultFalse);
    // Leaving the mode forgets the target.
    ASSERT_EQ(control->setMidiLearnMode(false), Steinberg::kResultOk);
    EXPECT_EQ(mController->GetCurrentParamIdSelectedForMidiCCAssignment(), -1);

    // Before initialize nothing is answered.
    const auto fresh = Steinberg::owned(new BaseController(NewInstrumentId()));
    EXPECT_EQ(static_cast<IMidiLearnControl*>(fresh.get())->setMidiLearnMode(true), Steinberg::kResultFalse);
}

} // namespace
} // namespace Quorvel::test
