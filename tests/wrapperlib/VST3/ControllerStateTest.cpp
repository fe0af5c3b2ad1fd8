// The host state: what getState writes, the forms setState accepts, and that a state which does
// not read completely never changes the sound.
#include "ControllerTestSupport.h"

#include "jucequorvellib/src/Preset/PresetArchive.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/PlugInPresets/PresetManager.h"

#include "public.sdk/source/common/memorystream.h"

#include <cstring>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;
using Bytes = std::string;
using JuceQuorvelLib::PresetData;

// Takes only half of what a write offers, as a full disk or a broken pipe would.
class ShortWriteStream : public Steinberg::MemoryStream
{
public:
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        return MemoryStream::write(buffer, numBytes / 2, numBytesWritten);
    }
};

std::string ReadAll(Steinberg::MemoryStream& stream)
{
    return std::string(stream.getData(), static_cast<std::size_t>(stream.getSize()));
}

void Put32(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// A VST 2 bank as the VST 2 wrapper persisted it: "VstW" header, then "CcnK" with either an
// opaque chunk ("FBCh") or plain programs ("FxBk", none here).
Bytes Vst2Bank(const char* kind, const Bytes& chunk, bool wrapped)
{
    Bytes out;
    if (wrapped)
    {
        out += "VstW";
        Put32(out, 8);
        Put32(out, 1);
        Put32(out, 0);
    }
    out += "CcnK";
    Put32(out, 0);
    out += kind;
    Put32(out, 1);
    out += "HRLW";
    Put32(out, 1);
    Put32(out, 0);
    out.append(128, '\0');
    if (std::string(kind) == "FBCh")
    {
        Put32(out, static_cast<std::uint32_t>(chunk.size()));
        out += chunk;
    }
    return out;
}

class ControllerState : public ControllerTest
{
protected:
    void SetUp() override { mController = Make(SmallDescription()); }
    void TearDown() override
    {
        if (mController)
            Finish(mController);
    }

    static std::uint32_t Id(BaseController& controller, const char* name)
    {
        return InstrumentParamDescArray::FindParamIdByName(controller.GetInstrumentId(), name).value();
    }
    static void Write(BaseController& controller, const char* name, float value)
    {
        RunOnMessageThread([&] {
            ParamValue v(value);
            controller.SetParamValue(BaseController::kSourceController, Id(controller, name), v);
        });
    }
    static float Value(BaseController& controller, const char* name)
    {
        return controller.GetParamFloatValue(Id(controller, name));
    }
    static std::string SaveState(BaseController& controller)
    {
        Steinberg::MemoryStream stream;
        EXPECT_EQ(controller.getState(&stream), Steinberg::kResultOk);
        return ReadAll(stream);
    }
    // setState's answer, after the message thread applied what it posted.
    Steinberg::tresult Restore(const Bytes& bytes)
    {
        Steinberg::MemoryStream stream(const_cast<char*>(bytes.data()), static_cast<Steinberg::TSize>(bytes.size()));
        const Steinberg::tresult result = mController->setState(&stream);
        Flush(*mController);
        return result;
    }

    Steinberg::IPtr<BaseController> mController;
};

TEST_F(ControllerState, ARoundTripIntoASecondInstanceRestoresEveryValueBitForBit)
{
    const std::vector<std::pair<const char*, float>> values = {
        {"Volume", 1.0f / 3.0f}, {"Mode", 0.5f}, {"Variations", 1.0f}};
    for (const auto& [name, value] : values)
        Write(*mController, name, value);
    const std::string state = SaveState(*mController);
    ASSERT_EQ(state.rfind("22 serialization::archive 10", 0), 0u);
    Finish(mController);

    TempFolder second{"harlowe_controller_"};
    mController = Make(SmallDescription(), "Fake Host", &second);
    for (const auto& [name, value] : values)
        ASSERT_NE(Value(*mController, name), value) << name << " already holds the saved value";
    EXPECT_EQ(Restore(state), Steinberg::kResultOk);
    for (const auto& [name, value] : values)
    {
        const float restored = Value(*mController, name);
        EXPECT_EQ(std::memcmp(&restored, &value, sizeof value), 0) << name << ": " << restored;
    }
    EXPECT_TRUE(mController->IsStateReceived());
    EXPECT_EQ(mController->GetStateData().mId.mName, "STATE");
    EXPECT_TRUE(mController->GetStateData().mId.mIsFromHostState);
}

TEST_F(ControllerState, TheStateIsThePresetFileOfItsRecord)
{
    Write(*mController, "Volume", 0.3f);
    const std::string state = SaveState(*mController);

    PresetData record;
    RunOnMessageThread([&] { record = mController->BuildStateRecord(); });
    std::ostringstream archive;
    JuceQuorvelLib::SavePresetArchive(archive, record);
    EXPECT_EQ(archive.str(), state);

    const auto path = mFolder.Path() / "Saved state";
    mFolder.WriteText("Saved state", state);
    PresetData read;
    ASSERT_TRUE(JuceQuorvelLib::ReadPresetFile(path, read, 0));
    EXPECT_EQ(read.mParameters, record.mParameters);
    // Volume changed after the opening preset: the state says the preset is modified.
    EXPECT_EQ(read.mData.at("__STATE__RESERVED__MODIFIED"), "1");
}

TEST_F(ControllerState, GetStateFailsOnAShortWriteAndBeforeInitialize)
{
    ShortWriteStream shortStream;
    EXPECT_EQ(mController->getState(&shortStream), Steinberg::kResultFalse);
    EXPECT_EQ(mController->getState(nullptr), Steinberg::kResultFalse);

    auto fresh = Steinberg::owned(new BaseController(NewInstrumentId()));
    Steinberg::MemoryStream stream;
    EXPECT_EQ(fresh->getState(&stream), Steinberg::kResultFalse);
    EXPECT_EQ(stream.getSize(), 0);
}

struct ReaderCase
{
    const char* mName;
    // Built from the archive of the saved setting and one of an older setting.
    std::function<Bytes(const Bytes& archive, const Bytes& older)> mBytes;
    Steinberg::tresult mResult;
    // The Volume the instance holds afterwards: saved, older, or the one it had (unchanged).
    enum { kSaved, kOlder, kUnchanged } mVolume;
};

class ControllerStateReader : public ControllerState, public ::testing::WithParamInterface<ReaderCase>
{
};

TEST_P(ControllerStateReader, ReadsTheAcceptedFormsAndAppliesNothingHalfRead)
{
    Write(*mController, "Volume", 0.5f);
    const std::string older = SaveState(*mController);
    Write(*mController, "Volume", 0.25f);
    const std::string archive = SaveState(*mController);
    Write(*mController, "Volume", 0.75f);

    const ReaderCase& c = GetParam();
    EXPECT_EQ(Restore(c.mBytes(archive, older)), c.mResult);
    const float expected = c.mVolume == ReaderCase::kSaved ? 0.25f : c.mVolume == ReaderCase::kOlder ? 0.5f : 0.75f;
    EXPECT_EQ(Value(*mController, "Volume"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ControllerStateReader,
    ::testing::Values(
        ReaderCase{"PlainArchive", [](const Bytes& a, const Bytes&) { return a; }, Steinberg::kResultOk,
                   ReaderCase::kSaved},
        ReaderCase{"JunkPrefix", [](const Bytes& a, const Bytes&) { return Bytes("host bytes\n\x01\x02", 13) + a; },
                   Steinberg::kResultOk, ReaderCase::kSaved},
        // An archive at the start reads as it stands; behind other bytes, the second of two is
        // the one taken.
        ReaderCase{"TwoArchivesAtTheStartReadTheFirst", [](const Bytes& a, const Bytes& o) { return o + a; },
                   Steinberg::kResultOk, ReaderCase::kOlder},
        ReaderCase{"TwoArchivesBehindJunkReadTheSecond", [](const Bytes& a, const Bytes& o) { return "junk" + o + a; },
                   Steinberg::kResultOk, ReaderCase::kSaved},
        ReaderCase{"VstWrapperBankWithChunk", [](const Bytes& a, const Bytes&) { return Vst2Bank("FBCh", a, true); },
                   Steinberg::kResultOk, ReaderCase::kSaved},
        ReaderCase{"Vst2BankOfPlainValues", [](const Bytes&, const Bytes&) { return Vst2Bank("FxBk", "", false); },
                   Steinberg::kResultFalse, ReaderCase::kUnchanged},
        ReaderCase{"SignatureOnly", [](const Bytes&, const Bytes&) { return Bytes("22 serialization::archive"); },
                   Steinberg::kResultFalse, ReaderCase::kUnchanged},
        ReaderCase{"TruncatedArchive", [](const Bytes& a, const Bytes&) { return a.substr(0, a.size() * 2 / 3); },
                   Steinberg::kResultFalse, ReaderCase::kUnchanged},
        ReaderCase{"TruncatedArchiveBehindJunk",
                   [](const Bytes& a, const Bytes&) { return "junk" + a.substr(0, a.size() - 10); },
                   Steinberg::kResultFalse, ReaderCase::kUnchanged},
        ReaderCase{"NoArchiveAtAll", [](const Bytes&, const Bytes&) { return Bytes("not a state at all"); },
                   Steinberg::kResultFalse, ReaderCase::kUnchanged},
        ReaderCase{"EmptyStream", [](const Bytes&, const Bytes&) { return Bytes(); }, Steinberg::kResultOk,
                   ReaderCase::kUnchanged}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.mName); });

TEST_F(ControllerState, TwoStatesBeforeTheMessageThreadRunsApplyInTheirOrder)
{
    Write(*mController, "Volume", 0.25f);
    const std::string first = SaveState(*mController);
    Write(*mController, "Volume", 0.5f);
    const std::string second = SaveState(*mController);
    Write(*mController, "Volume", 0.75f);

    // Each message applies its own copy: the newest state wins, and the first one still applied
    // completely before it.
    RecordingListener listener;
    mController->RegisterParamListener(Id(*mController, "Volume"), &listener);
    for (const std::string* bytes : {&first, &second})
    {
        Steinberg::MemoryStream stream(const_cast<char*>(bytes->data()), static_cast<Steinberg::TSize>(bytes->size()));
        EXPECT_EQ(mController->setState(&stream), Steinberg::kResultOk);
    }
    Flush(*mController);
    EXPECT_EQ(Value(*mController, "Volume"), 0.5f);
    std::vector<float> seen;
    for (const auto& change : listener.Changes())
        seen.push_back(change.mValue);
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f}));
    mController->UnregisterController(Id(*mController, "Volume"), &listener);
}


// What a state carries besides the values: the preset's name, bank and modified mark, and the
// MIDI configuration.
TEST_F(ControllerState, TheStateCarriesThePresetsIdentityTheModifiedMarkAndTheMidiConfiguration)
{
    JuceQuorvelLib::PresetData preset;
    preset.mId.mName = "Warm Keys";
    preset.mId.mPackName = "Stage";
    preset.mId.mInstrumentId = mController->GetInstrumentId();
    preset.mParameters["Volume"] = 0.125f;
    RunOnMessageThread([&] { ASSERT_TRUE(mController->setStateFromPresetData(preset, false)); });
    EXPECT_EQ(Value(*mController, "Volume"), 0.125f);
    EXPECT_FALSE(mController->GetPlugInPresetManager()->IsCurrentPresetModified());
    Write(*mController, "Mode", 1.0f);
    EXPECT_TRUE(mController->GetPlugInPresetManager()->IsCurrentPresetModified());
    RunOnMessageThread([&] {
        mController->SetMidiAssignMode(true);
        mController->SetLastSelectedParameterId(Id(*mController, "Volume"), false, false);
        mController->setParamNormalized(
            ParameterDescriptors::GetFirstMIDICCHelperVstIndex(mController->GetInstrumentId()) + 2 * 130 + 21, 0.5);
        mController->SetMidiAssignMode(false);
    });
    const std::string state = SaveState(*mController);
    Finish(mController);

    TempFolder second{"harlowe_controller_"};
    mController = Make(SmallDescription(), "Fake Host", &second);
    EXPECT_EQ(Restore(state), Steinberg::kResultOk);
    const JuceQuorvelLib::PresetData& current = mController->GetPlugInPresetManager()->GetCurrentPreset();
    EXPECT_EQ(current.mId.mName, "Warm Keys");
    EXPECT_EQ(current.mId.mPackName, "Stage");
    EXPECT_TRUE(mController->GetPlugInPresetManager()->IsCurrentPresetModified());
    EXPECT_EQ(Value(*mController, "Volume"), 0.125f);
    EXPECT_EQ(Value(*mController, "Mode"), 1.0f);
    const MidiLearnAssignment learned = mController->FindAssignment(21, 2);
    EXPECT_TRUE(learned.mFound);
    EXPECT_EQ(learned.mParamId, static_cast<std::int32_t>(Id(*mController, "Volume")));
    // The listener still reads the configuration after the load; the modified key is consumed.
    EXPECT_EQ(mController->GetStateData().mData.count("__STATE__RESERVED__MIDICONFIG"), 1u);
    EXPECT_EQ(mController->GetStateData().mData.count("__STATE__RESERVED__MODIFIED"), 0u);
}

TEST_F(ControllerState, APresetWithoutNameOrBankIsSavedAsState)
{
    JuceQuorvelLib::PresetData preset;
    preset.mId.mName = "Only A Name";
    preset.mId.mInstrumentId = mController->GetInstrumentId();
    RunOnMessageThread([&] { mController->setStateFromPresetData(preset, false); });
    PresetData record;
    RunOnMessageThread([&] { record = mController->BuildStateRecord(); });
    EXPECT_EQ(record.mId.mName, "STATE");
    EXPECT_EQ(record.mId.mPackName, "STATE");
    EXPECT_EQ(record.mData.count("__STATE__RESERVED__MIDICONFIG"), 1u);
}

TEST_F(ControllerState, TheStandaloneApplicationKeepsAnUnchangedMidiConfigurationOutOfTheState)
{
    Finish(mController);
    TempFolder other{"harlowe_controller_"};
    mController = Make(SmallDescription(), "Standalone Quorvel", &other);
    PresetData record;
    RunOnMessageThread([&] { record = mController->BuildStateRecord(); });
    EXPECT_EQ(record.mData.count("__STATE__RESERVED__MIDICONFIG"), 0u);
}

TEST_F(ControllerState, BrowserKeysOfAStateNeverReachThePreset)
{
    JuceQuorvelLib::PresetData preset;
    preset.mId.mName = "P";
    preset.mId.mPackName = "B";
    preset.mId.mInstrumentId = mController->GetInstrumentId();
    preset.mData["__STATE__RESERVED__LIKED"] = "0";
    preset.mData["__STATE__RESERVED__PL"] = "Gone";
    preset.mData["__STATE__RESERVED__PL__UUID"] = "1234";
    preset.mData["__STATE__RESERVED__STAGE_VIEW"] = "1";
    RunOnMessageThread([&] { mController->setStateFromPresetData(preset, true); });
    for (const char* key : {"__STATE__RESERVED__LIKED", "__STATE__RESERVED__PL", "__STATE__RESERVED__PL__UUID",
                            "__STATE__RESERVED__STAGE_VIEW"})
    {
        EXPECT_EQ(preset.mData.count(key), 0u) << key;
        EXPECT_EQ(mController->GetPlugInPresetManager()->GetCurrentPreset().mData.count(key), 0u) << key;
    }
}
} // namespace
} // namespace Quorvel::test
