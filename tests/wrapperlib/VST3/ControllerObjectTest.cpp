// The controller object: description files from the bundle's name, the process-wide counters,
// and slot 0's parameters from Harlowe's description.
#include "ControllerTestSupport.h"

#include "wrapperlib/src/VST3/BaseControllerInitFirst.h"
#include "wrapperlib/src/VST3/ControllerConstants.h"

#include <cstring>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

struct StemCase
{
    const char* mPath;
    const char* mStem;
};

class ProductFileStem : public ::testing::TestWithParam<StemCase>
{
};

TEST_P(ProductFileStem, ComesFromTheBundleExecutableName)
{
    EXPECT_EQ(BaseController::GetProductFileStem(GetParam().mPath), GetParam().mStem);
}

INSTANTIATE_TEST_SUITE_P(Controller, ProductFileStem,
                         ::testing::Values(StemCase{"/x/Harlowe.vst3/Contents/x86_64-linux/Harlowe.so", "Harlowe.so"},
                                           StemCase{"/opt/libHarlowe.so", "Harlowe.so"},
                                           StemCase{"Harlowe", "Harlowe"},
                                           StemCase{"/a/li/Harlowe.so", "Harlowe.so"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(ControllerTest, DescriptionFilesAreFoundFromTheStemAndTheirFolderBecomesTheResources)
{
    mFolder.WriteText("resources/Harlowe.xml", SmallDescription());
    mFolder.WriteText("resources/Harlowe_gui.xml", "<gui/>");
    mFolder.WriteText("resources/controllers/controllers-common.prefmidi.xml", "<midiconfigs/>");
    Resources::Instance()->SetResourcesFolder((mFolder.Path() / "resources").string());
    auto controller = Steinberg::owned(new BaseController(NewInstrumentId()));
    controller->LoadDescriptionXml("Harlowe.so");
    const std::string folder = (mFolder.Path() / "resources").string();
    EXPECT_EQ(controller->GetParamXmlPath(), folder + "/Harlowe.xml");
    EXPECT_EQ(controller->GetGuiXmlPath(), folder + "/Harlowe_gui.xml");
    EXPECT_TRUE(controller->GetActionsXmlPath().empty());
    EXPECT_EQ(controller->GetControllersMidiConfigPath(), folder + "/controllers/controllers-common.prefmidi.xml");
    EXPECT_EQ(Resources::Instance()->GetResourcesFolder(), folder + "/");

    mFolder.WriteText("resources/controllers/controllers.prefmidi.xml", "<midiconfigs/>");
    controller->LoadDescriptionXml("Harlowe.so");
    EXPECT_EQ(controller->GetControllersMidiConfigPath(), folder + "/controllers/controllers.prefmidi.xml");
}

TEST_F(ControllerTest, WithoutADescriptionInitializeRefusesAndNothingIsCreated)
{
    TempFolder empty{"harlowe_controller_empty_"};
    Resources::Instance()->SetResourcesFolder(empty.Path().string());
    auto controller = Steinberg::owned(new BaseController(NewInstrumentId()));
    controller->LoadDescriptionXml("Missing.so");
    EXPECT_TRUE(controller->GetParamXmlPath().empty());
    FakeHostApplication host;
    EXPECT_EQ(controller->initialize(&host), Steinberg::kResultFalse);
    EXPECT_FALSE(controller->IsInitialized());
    EXPECT_EQ(controller->getParameterCount(), 0);
}

TEST_F(ControllerTest, TheGuiRuntimeAndTheLogClientAreCountedOverInstances)
{
    const int users = BaseControllerInitFirst::GetUserCount();
    const int clients = CLog::ClientCount();
    {
        auto first = Steinberg::owned(new BaseController(NewInstrumentId()));
        EXPECT_NE(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
        {
            auto second = Steinberg::owned(new BaseController(NewInstrumentId()));
            EXPECT_EQ(BaseControllerInitFirst::GetUserCount(), users + 2);
            EXPECT_EQ(CLog::ClientCount(), clients + 2);
        }
        EXPECT_EQ(BaseControllerInitFirst::GetUserCount(), users + 1);
        EXPECT_EQ(CLog::ClientCount(), clients + 1);
        EXPECT_NE(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    }
    EXPECT_EQ(BaseControllerInitFirst::GetUserCount(), users);
    EXPECT_EQ(CLog::ClientCount(), clients);
    if (users == 0)
    {
        EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    }
    // A new instance starts the runtime again.
    auto again = Steinberg::owned(new BaseController(NewInstrumentId()));
    EXPECT_NE(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    EXPECT_TRUE(BaseControllerInitFirst::HasPrivateMessageThread());
}

TEST_F(ControllerTest, InitializeRegistersTheControllerAndASecondCallChangesNothing)
{
    const std::size_t running = RunningControllers::Count();
    auto controller = Make(SmallDescription(), "Some DAW");
    EXPECT_TRUE(controller->IsInitialized());
    EXPECT_EQ(controller->GetHostName(), "Some DAW");
    EXPECT_EQ(RunningControllers::Count(), running + 1);
    const auto* manager = controller->GetPlugInPresetManager();
    const Steinberg::int32 parameters = controller->getParameterCount();
    FakeHostApplication other("Other DAW");
    EXPECT_EQ(controller->initialize(&other), Steinberg::kResultOk);
    EXPECT_EQ(controller->GetHostName(), "Some DAW");
    EXPECT_EQ(controller->GetPlugInPresetManager(), manager);
    EXPECT_EQ(controller->getParameterCount(), parameters);
    EXPECT_EQ(RunningControllers::Count(), running + 1);
    Finish(controller);
    EXPECT_EQ(RunningControllers::Count(), running);
}

TEST_F(ControllerTest, UnderAWrapperASecondInitializeWithTheContextStillHeldIsRefused)
{
    auto controller = Make(SmallDescription(), "VST2 Wrapper");
    FakeHostApplication other("VST2 Wrapper");
    EXPECT_EQ(controller->initialize(&other), Steinberg::kResultFalse);
    Finish(controller);
}

TEST(RunningControllers, TheFirstAddAndTheLastRemoveAreReported)
{
    auto* a = reinterpret_cast<BaseController*>(0x10);
    auto* b = reinterpret_cast<BaseController*>(0x20);
    ASSERT_EQ(RunningControllers::Count(), 0u);
    EXPECT_TRUE(RunningControllers::Add(a));
    EXPECT_FALSE(RunningControllers::Add(b));
    EXPECT_FALSE(RunningControllers::Remove(a));
    EXPECT_FALSE(RunningControllers::Remove(a));
    EXPECT_TRUE(RunningControllers::Remove(b));
}

TEST(ControllerConstants, ProcessorClassIdIsTheProductsSixteenCharacters)
{
    char text[33] = {};
    ControllerConstants::GetProcessorClassId().toString(text);
    Steinberg::TUID bytes;
    ControllerConstants::GetProcessorClassId().toTUID(bytes);
    EXPECT_EQ(std::memcmp(bytes, "QuorPNDTHRLWProc", 16), 0);
    Steinberg::TUID nks;
    ControllerConstants::GetNksHostInterfaceId().toTUID(nks);
    const unsigned char expected[16] = {0x66, 0xCE, 0x02, 0x22, 0xEF, 0x12, 0x48, 0x67,
                                        0xA2, 0x9B, 0x88, 0xE1, 0xF6, 0x56, 0x5E, 0x61};
    EXPECT_EQ(std::memcmp(nks, expected, 16), 0);
    EXPECT_STREQ(ControllerConstants::kUnsupportedSampleRateTitle, "Unsupported Sample Rate");
}

TEST_F(ControllerTest, SlotZeroGetsEveryHostParameterOfHarlowesDescriptionInIdOrder)
{
    auto controller = Make(HarloweDescription());
    const ParameterDescriptors& d = InstrumentParamDescArray::GetInstrumentDescriptors(controller->GetInstrumentId());
    const auto count = static_cast<std::uint32_t>(controller->getParameterCount());
    EXPECT_EQ(count, d.GetVstParamCount());
    // The reserved host parameters and the MIDI controller helpers close the list.
    const std::uint32_t firstHelper = d.GetFirstMIDIHelper();
    EXPECT_EQ(firstHelper + kMidiHelperCount, count);
    for (std::uint32_t id = 0; id < count; ++id)
    {
        Steinberg::Vst::ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(static_cast<Steinberg::int32>(id), info), Steinberg::kResultTrue);
        ASSERT_EQ(info.id, id);
    }
    // Internal parameters: 0x80000000 + index.
    BaseParameter* firstInternal = controller->FindParameter(kInternalParamBit);
    ASSERT_NE(firstInternal, nullptr);
    EXPECT_EQ(firstInternal->GetId(), kInternalParamBit);
    EXPECT_EQ(controller->FindParameter(kInternalParamBit + static_cast<std::uint32_t>(d.GetInternalParamCount())), nullptr);
    EXPECT_EQ(controller->FindParameter(count), nullptr);
    EXPECT_EQ(controller->FindParameter(kNoParamId), nullptr);
    EXPECT_EQ(controller->GetParamFloatValue(kNoParamId), -1.0f);
    // Slots 1 and 2 are empty.
    EXPECT_EQ(controller->FindParameter(1000000), nullptr);
    EXPECT_EQ(controller->FindParameter(kInternalParamBit + 1000000), nullptr);
    EXPECT_EQ(controller->FindParameter(3000000), nullptr);
    EXPECT_THROW(controller->GetParamInterfaceChecked(count, nullptr), std::out_of_range);
    Finish(controller);
}

TEST_F(ControllerTest, ReservedTablesHoldTheIdsOfTheNamesTheDescriptionHas)
{
    auto controller = Make(HarloweDescription());
    const std::uint32_t instrument = controller->GetInstrumentId();
    const auto expectId = [&](const char* name) -> std::optional<std::uint32_t> {
        return InstrumentParamDescArray::FindParamIdByName(instrument, name);
    };
    for (std::size_t k = 0; k < kReservedKeyCount; ++k)
        EXPECT_EQ(controller->GetReservedParamId(static_cast<int>(k), 0u), expectId(kReservedParamNames[k]))
            << kReservedParamNames[k];
    for (std::size_t k = 0; k < kReservedVstKeyCount; ++k)
        EXPECT_EQ(controller->GetReservedVstParamId(static_cast<int>(k), 0u), expectId(kReservedVstParamNames[k]))
            << kReservedVstParamNames[k];
    for (std::size_t k = 0; k < kReservedInternalKeyCount; ++k)
        EXPECT_EQ(controller->GetReservedInternalParamId(static_cast<int>(k), 0u),
                  expectId(kReservedInternalParamNames[k]))
            << kReservedInternalParamNames[k];
    // Present in every description: the host tree closes with them.
    ASSERT_TRUE(controller->GetReservedVstParamId(3, 0u));
    EXPECT_TRUE(controller->GetMidiHelperParamId(MidiHelperKey::kAllSoundsOff, 0));
    // Outside the tables, and the empty slots, give nothing.
    EXPECT_FALSE(controller->GetReservedParamId(69, 0u));
    EXPECT_FALSE(controller->GetReservedParamId(-1, 0u));
    EXPECT_FALSE(controller->GetReservedParamId(4, 3u));
    EXPECT_FALSE(controller->GetReservedVstParamId(3, 1u));
    EXPECT_FALSE(controller->GetMidiHelperParamId(14, 0));
    Finish(controller);
}

TEST_F(ControllerTest, AMissingReservedNameGivesNothingAndTheThrowingLookUpNamesIt)
{
    auto controller = Make(SmallDescription());
    EXPECT_FALSE(controller->GetReservedParamId(18, 0u)); // "MultiCore"
    EXPECT_FALSE(controller->GetReservedParamId(ReservedKey::kLatencyUpdated, 0u));
    RecordingListener listener;
    if (!controller->GetReservedInternalParamId(ReservedInternalKey::kMidiChannel, 0u))
    {
        EXPECT_EQ(controller->ListenReservedInternalParam(ReservedInternalKey::kMidiChannel, 0, &listener), nullptr);
        try
        {
            controller->GetReservedInternalParamInterface(ReservedInternalKey::kMidiChannel, 0);
            ADD_FAILURE();
        }
        catch (const std::out_of_range& e)
        {
            EXPECT_STREQ(e.what(), "ParamInterface for reserved internal MIDI Channel not found");
        }
    }
    else
        EXPECT_NE(controller->ListenReservedInternalParam(ReservedInternalKey::kMidiChannel, 0, &listener), nullptr);
    Finish(controller);
}

TEST_F(ControllerTest, AddParamsWithTheSameInstrumentKeepsValuesAndWithNoneEmptiesTheSlot)
{
    auto controller = Make(SmallDescription());
    const auto volume = InstrumentParamDescArray::FindParamIdByName(controller->GetInstrumentId(), "Volume").value();
    RunOnMessageThread([&] {
        ParamValue value(0.75f);
        controller->SetParamValue(BaseController::kSourceController, volume, value);
    });
    SlotData slot0 = controller->GetSlotContext(0);
    EXPECT_TRUE(controller->AddParams(slot0, controller->GetReservedTables(false), controller->GetInstrumentId()));
    EXPECT_FLOAT_EQ(controller->GetParamFloatValue(volume), 0.75f);
    EXPECT_TRUE(controller->AddParams(slot0, controller->GetReservedTables(false), 0));
    EXPECT_EQ(controller->getParameterCount(), 0);
    EXPECT_EQ(controller->GetSlotInstrument(0), 0);
    EXPECT_FALSE(controller->GetReservedVstParamId(3, 0u));
    EXPECT_FALSE(controller->GetMidiHelperParamId(MidiHelperKey::kAllSoundsOff, 0));
    Finish(controller);
}

// A preset manager whose loader thread loads into the alternate set.
class FakeLoaderPresetManager : public IControllerPresetManager
{
public:
    bool IsPresetLoading() const override { return false; }
    std::int32_t GetLoaderModeOfCallingThread() const override { return tIsLoader ? mMode : 0; }
    void ParamChanged(std::uint32_t id, std::uint32_t slot, std::int32_t) override { mChanged.push_back({id, slot}); }

    static thread_local bool tIsLoader;
    std::int32_t mMode = 1;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mChanged;
};
thread_local bool FakeLoaderPresetManager::tIsLoader = false;

TEST_F(ControllerTest, TheLoaderThreadWithModeOneAddressesTheAlternateSet)
{
    auto controller = Make(SmallDescription());
    FakeLoaderPresetManager manager;
    controller->SetPresetManager(&manager);
    const std::uint32_t instrument = controller->GetInstrumentId();
    const auto volume = InstrumentParamDescArray::FindParamIdByName(instrument, "Volume").value();
    BaseParameter* current = controller->FindParameter(volume);
    ASSERT_NE(current, nullptr);

    BaseParameter* alternate = nullptr;
    std::optional<std::uint32_t> alternateReserved;
    for (std::int32_t mode : {0, 1})
    {
        manager.mMode = mode;
        std::thread loader([&] {
            FakeLoaderPresetManager::tIsLoader = true;
            EXPECT_EQ(controller->GetLoaderMode(), mode);
            SlotData data = controller->GetSlotContext(0);
            EXPECT_EQ(data.mIsAlternate, mode == 1);
            if (mode == 1)
            {
                EXPECT_EQ(controller->FindParameter(volume), nullptr);
                controller->AddParams(data, controller->GetReservedTables(true), instrument);
                alternate = controller->FindParameter(volume);
                alternateReserved = controller->GetReservedVstParamId(3, 0u);
            }
            else
                EXPECT_EQ(controller->FindParameter(volume), current);
        });
        loader.join();
    }
    ASSERT_NE(alternate, nullptr);
    EXPECT_NE(alternate, current);
    EXPECT_TRUE(alternateReserved);
    // Any other thread still sees the current set.
    EXPECT_EQ(controller->FindParameter(volume), current);
    EXPECT_EQ(controller->GetLoaderMode(), 0);
    controller->SetPresetManager(nullptr);
    Finish(controller);
}

TEST_F(ControllerTest, NamesFileEscapesNamesAndIsWrittenWhole)
{
    auto controller = Make(SmallDescription("    <param name=\"Bass &amp; Treble\" display_name=\"B &lt; T\"/>\n"));
    const std::string path = (mFolder.Path() / "names.xml").string();
    ASSERT_TRUE(controller->WriteParamNamesXml(path, 0));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<param name=\"Bass &amp; Treble\" display_name=\"B &lt; T\"/>"), std::string::npos);
    EXPECT_EQ(text.str().find("B < T"), std::string::npos);
    EXPECT_FALSE(controller->WriteParamNamesXml(path, 3));
    // The written file parses back.
    EXPECT_NO_THROW(XmlDocument::FromFile(path, false));
    Finish(controller);
}

} // namespace
} // namespace Quorvel::test
