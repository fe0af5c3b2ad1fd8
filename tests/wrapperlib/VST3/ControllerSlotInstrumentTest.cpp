// A part slot prepared for the instrument a preset names (instruments that hold parts only, so on
// a fixture here): its parameters, MIDI controller table and preferences, and the resource folder
// kept whatever the description held.
#include "ControllerTestSupport.h"

#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "support/ParamNames.h"

#include <thread>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

constexpr std::uint32_t kPart = 1;
constexpr std::uint32_t kPartBase = 1000000u;

// Parts look for their own folders under a program-data folder of the test's.
class PartsController : public BaseController
{
public:
    PartsController(std::uint32_t id, std::string dataFolder) : BaseController(id), mDataFolder(std::move(dataFolder)) {}
    std::string GetPartsDataFolder() const override { return mDataFolder; }

private:
    std::string mDataFolder;
};

std::string PartDescription(bool withModWheelHelper)
{
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode version=\"1.0.0\">\n  <vst>\n"
                       "    <param name=\"PartVolume\" defaultvalnorm=\"0.7\"/>\n") +
           (withModWheelHelper ? "    <param name=\"VST3_CtrlModWheel\" automatable=\"0\"/>\n" : "") +
           "  </vst>\n  <internal>\n"
           "    <param name=\"PartMode\" default_item=\"0\"><item text=\"A\"/><item text=\"B\"/></param>\n"
           "    <param name=\"PartColour\" default_item=\"0\"><item text=\"A\"/><item text=\"B\"/></param>\n"
           "  </internal>\n</rootnode>\n";
}

// A configuration assigning the modulation wheel (CC 1) on channel 0 to a parameter id.
std::string MidiPreferenceFile(const std::string& config, std::int32_t paramId, bool user)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode version=\"2\">\n";
    if (user)
        text += "  <defaultconfigcontrollers midicontrollername=\"Generic MIDI Controller\" config=\"" + config + "\"/>\n";
    text += "  <midiconfig name=\"" + config + "\">\n    <assignment controller=\"1\" paramid=\"" +
            std::to_string(paramId) + "\" channel=\"0\"/>\n  </midiconfig>\n</rootnode>\n";
    return text;
}

class ControllerSlotInstrument : public ControllerTest
{
protected:
    Steinberg::IPtr<PartsController> StartParts()
    {
        ProcessorDescriptors::Instance()->Clear();
        mFolder.WriteText("resources/Harlowe.xml", SmallDescription());
        mFolder.WriteText("resources/Harlowe_gui.xml", "<gui/>");
        mResources = (mFolder.Path() / "resources").string();
        Resources::Instance()->SetResourcesFolder(mResources);
        auto controller = Steinberg::owned(new PartsController(NewInstrumentId(), (mFolder.Path() / "data").string()));
        controller->LoadDescriptionXml("Harlowe.so");
        controller->SetAccessibilityStatePath((mFolder.Path() / "AccessibilityState.txt").string());
        EXPECT_EQ(controller->initialize(&mHostApp), Steinberg::kResultOk);
        mResources = Resources::Instance()->GetResourcesFolder();
        return controller;
    }
    // The part's description, in its own folder of the resource search list.
    std::string WritePart(std::uint32_t key, const std::string& text)
    {
        const std::string name = JuceQuorvelLib::GetInstrumentName(key, true);
        mFolder.WriteText("parts/" + name + "/" + name + ".xml", text);
        Resources::Instance()->AddNewResourcesPath((mFolder.Path() / "parts" / name).string());
        Resources::Instance()->AddNewResourcesPath(mResources);
        return name;
    }
    // As the preset loader does: on its own thread.
    static void Change(BaseController& controller, std::uint32_t slot, std::uint32_t key)
    {
        std::thread loader([&] { controller.ChangeSlotInstrument(slot, key); });
        loader.join();
    }
    static std::uint32_t PartLocalId(std::uint32_t key, const std::string& name)
    {
        return InstrumentParamDescArray::FindParamIdByName(key, name).value();
    }

    FakeHostApplication mHostApp;
    std::string mResources;
};

TEST_F(ControllerSlotInstrument, APartTakesTheInstrumentsParametersHelpersAndPreferencesFolder)
{
    auto controller = StartParts();
    constexpr std::uint32_t kKey = 71;
    WritePart(kKey, PartDescription(true));
    Change(*controller, kPart, kKey);

    EXPECT_EQ(controller->GetSlotInstrument(kPart), static_cast<std::int32_t>(kKey));
    EXPECT_EQ(Resources::Instance()->GetResourcesFolder(), mResources);
    const std::uint32_t volume = kPartBase + PartLocalId(kKey, "PartVolume");
    ASSERT_NE(controller->FindParameter(volume), nullptr);
    EXPECT_FLOAT_EQ(controller->GetParamFloatValue(volume), 0.7f);
    EXPECT_EQ(controller->GetFunParamNameToId(kPart)("PartVolume"), volume);
    EXPECT_TRUE(controller->IsParamInReservedGroups(kPartBase + PartLocalId(kKey, "VST3_CtrlModWheel")));
    // A part's own parameters are never MIDI-learned themselves.
    EXPECT_EQ(controller->GetParamDescriptor(volume).mFlags & ParamFlags::kMidiAssignable, 0u);
    // Without a data folder of its own the part's preferences live beside its description.
    EXPECT_EQ(std::filesystem::path(controller->GetSlotRecord(kPart, false).mPreferences.GetFilePath()),
              mFolder.Path() / "parts" / "tmp" / "plugin.pref.xml");
    EXPECT_TRUE(std::filesystem::is_directory(mFolder.Path() / "parts" / "tmp"));

    // Emptying the part takes its parameters away.
    Change(*controller, kPart, 0);
    EXPECT_EQ(controller->GetSlotInstrument(kPart), 0);
    EXPECT_EQ(controller->FindParamFloat(volume), std::nullopt);
    controller->terminate();
}

TEST_F(ControllerSlotInstrument, ADescriptionThatDoesNotReadLeavesThePartEmptyAndTheResourceFolderAsItWas)
{
    auto controller = StartParts();
    constexpr std::uint32_t kBroken = 72;
    WritePart(kBroken, "<rootnode><vst><param name=\"x\"");
    for (const std::uint32_t key : {kBroken, 73u /* no description at all */})
    {
        Change(*controller, kPart, key);
        EXPECT_EQ(controller->GetSlotInstrument(kPart), 0) << key;
        EXPECT_EQ(Resources::Instance()->GetResourcesFolder(), mResources) << key;
        EXPECT_FALSE(controller->ReloadParamDescriptions(key).mOk) << key;
    }
    EXPECT_EQ(Resources::Instance()->GetResourcesFolder(), mResources);
    // Slot 0 keeps its instrument whatever is asked of it.
    const std::int32_t main = controller->GetSlotInstrument(0);
    Change(*controller, 0, kBroken);
    EXPECT_EQ(controller->GetSlotInstrument(0), main);
    controller->terminate();
}

struct MidiTableCase
{
    std::string mLabel;
    std::uint32_t mKey;
    std::string mFactoryTarget; // the parameter the factory file gives the wheel; empty: no file
    std::string mUserTarget;    // the same for the user's file
    std::optional<std::string> mExpected;
};

class ControllerPartMidiTable : public ControllerSlotInstrument, public ::testing::WithParamInterface<MidiTableCase>
{
};

TEST_P(ControllerPartMidiTable, ComesFromTheUsersFileThenTheFactoryFile)
{
    const MidiTableCase& c = GetParam();
    auto controller = StartParts();
    const std::string name = WritePart(c.mKey, PartDescription(false));
    // The description is read once per process: its ids are known before the part is made.
    ASSERT_TRUE(controller->ReloadParamDescriptions(c.mKey).mOk);
    const auto idOf = [&](const std::string& param) { return static_cast<std::int32_t>(PartLocalId(c.mKey, param)); };
    const std::filesystem::path own = mFolder.Path() / "data" / "Quorvel" / name;
    if (!c.mFactoryTarget.empty())
        mFolder.WriteText("data/Quorvel/" + name + "/resources/plugin.prefmidi.xml",
                          MidiPreferenceFile("Generic", idOf(c.mFactoryTarget), false));
    if (!c.mUserTarget.empty())
        mFolder.WriteText("data/Quorvel/" + name + "/tmp/plugin.prefmidi.xml",
                          MidiPreferenceFile("Mine", idOf(c.mUserTarget), true));
    Change(*controller, kPart, c.mKey);
    ASSERT_EQ(controller->GetSlotInstrument(kPart), static_cast<std::int32_t>(c.mKey));

    const auto& wheel = controller->GetReservedTables(false).mMidiHelperParamIds[kPart][6][0];
    if (c.mExpected)
        EXPECT_EQ(wheel, kPartBase + PartLocalId(c.mKey, *c.mExpected));
    else
        EXPECT_EQ(wheel, std::nullopt);
    // A part with a data folder of its own keeps its preferences there.
    if (std::filesystem::is_directory(own))
        EXPECT_EQ(std::filesystem::path(controller->GetSlotRecord(kPart, false).mPreferences.GetFilePath()),
                  own / "tmp" / "plugin.pref.xml");
    controller->terminate();
}

INSTANTIATE_TEST_SUITE_P(
    Files, ControllerPartMidiTable,
    ::testing::Values(MidiTableCase{"FactoryFileOnly", 74, "PartMode", "", "PartMode"},
                      MidiTableCase{"UsersFileFirst", 75, "PartMode", "PartColour", "PartColour"},
                      MidiTableCase{"NoFile", 76, "", "", std::nullopt},
                      MidiTableCase{"AHostParameterNeverStandsIn", 77, "PartVolume", "", std::nullopt}),
    [](const ::testing::TestParamInfo<MidiTableCase>& info) { return info.param.mLabel; });

} // namespace
} // namespace Quorvel::test
