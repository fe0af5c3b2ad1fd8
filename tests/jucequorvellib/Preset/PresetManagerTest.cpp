// The preset manager base: event delivery on the message thread, the current preset, the save
// checks, and import into a library through the manager (bank and name collisions).
#include "jucequorvellib/src/Preset/BasicPresetManager.h"
#include "jucequorvellib/src/Preset/IPresetManager.h"
#include "jucequorvellib/src/Preset/IPresetManagerMessageListener.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"

#include "PresetFixtures.h"
#include "PresetLogCapture.h"
#include "TreeBrowser.h"
#include "support/TempFolder.h"

#include "basictools/CException.h"
#include "basictools/Resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace juce {
// The Linux message loop's single step; the plug-in's host runs the loop, a test runs it by hand.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

namespace fs = std::filesystem;
using namespace Quorvel::JuceQuorvelLib;
using PresetTestSupport::PresetLogCapture;
using PresetTestSupport::SinglePreset;
using PresetTestSupport::TreeBrowser;
using Quorvel::test::TempFolder;

class TestManager : public IPresetManager
{
public:
    TestManager() : IPresetManager(nullptr)
    {
        mLoader = std::make_unique<PresetLoader>(*this);
        SetPresetParamWrapper(std::make_unique<BasicPresetParamWrapper>());
    }
    bool IsFactoryEditingEnabled() const override { return mFactoryEditing; }
    bool mFactoryEditing = false;
};

struct Recorder : IPresetManager::IListener
{
    using IListener::IListener;
    void OnPresetManagerChanged() override { mEvents.push_back("manager"); }
    void OnCurrentPresetChanged() override
    {
        mEvents.push_back("current");
        mThread = std::this_thread::get_id();
    }
    void OnEditedPartChanged(const PresetDataId& id, unsigned slot, int part) override
    {
        mEvents.push_back("edited " + id.mName + " " + std::to_string(slot) + " " + std::to_string(part));
    }
    std::vector<std::string> mEvents;
    std::thread::id mThread;
};

// ---- events ------------------------------------------------------------------------------------------

class PresetManagerMessages : public ::testing::Test
{
protected:
    void SetUp() override { juce::MessageManager::getInstance(); } // this thread is the message thread
    void TearDown() override { juce::MessageManager::deleteInstance(); }

    // Runs the message loop until it has nothing left (bounded: a lost message fails, never hangs).
    void RunPendingMessages()
    {
        for (int k = 0; k < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++k)
        {
        }
    }

    TestManager mManager;
};

TEST_F(PresetManagerMessages, OnTheMessageThreadListenersHearBeforeThePostReturns)
{
    IPresetManagerMessageListener poster(mManager);
    Recorder a(mManager), b(mManager);
    mManager.PostPresetMessage(IPresetManager::eCurrentPresetChanged);
    EXPECT_EQ(a.mEvents, std::vector<std::string>{"current"});
    EXPECT_EQ(b.mEvents, std::vector<std::string>{"current"});
}

TEST_F(PresetManagerMessages, APostFromAnotherThreadArrivesOnTheMessageThread)
{
    IPresetManagerMessageListener poster(mManager);
    Recorder listener(mManager);
    std::thread([&] {
        mManager.PostPresetMessage(IPresetManager::eCurrentPresetChanged);
        mManager.PostPresetMessage(3); // no such kind
        mManager.PostPresetMessage(IPresetManager::ePresetManagerChanged);
    }).join();
    EXPECT_TRUE(listener.mEvents.empty()) << "delivered on the posting thread";
    RunPendingMessages();
    EXPECT_EQ(listener.mEvents, (std::vector<std::string>{"current", "manager"}));
    EXPECT_EQ(listener.mThread, std::this_thread::get_id());
}

TEST_F(PresetManagerMessages, AMessageQueuedForADestroyedManagerIsDropped)
{
    auto manager = std::make_unique<TestManager>();
    IPresetManagerMessageListener poster(*manager);
    std::thread([&] { manager->PostPresetMessage(IPresetManager::eCurrentPresetChanged); }).join();
    manager.reset(); // the poster outlives its manager
    RunPendingMessages();
    SUCCEED() << "no delivery to the destroyed manager";
}

TEST_F(PresetManagerMessages, EditedPartEventsShowTheSelectionAtDelivery)
{
    IPresetManagerMessageListener poster(mManager);
    Recorder listener(mManager);
    PresetData preset = SinglePreset(92, "Warm");
    mManager.SetCurrentPreset(preset, "x", 0);
    listener.mEvents.clear();
    mManager.SelectEditedPart(0, 5);
    EXPECT_EQ(listener.mEvents, std::vector<std::string>{"edited Warm 0 -1"});
    EXPECT_TRUE(mManager.IsCurrentPresetModified());
}

// ---- the current preset --------------------------------------------------------------------------------

TEST(PresetManager, SetCurrentPresetCases)
{
    PresetLogCapture log;
    PresetData multi = PresetTestSupport::HostMulti(92, 79);
    PresetData single = SinglePreset(92, "Single");

    {
        SCOPED_TRACE("an empty path is built from the preset and logged");
        TestManager manager;
        manager.SetPresetsRoot("/p");
        manager.SetCurrentPreset(single, "", 0);
        EXPECT_NE(manager.GetCurrentPresetPath().find("Harlowe/User/Keys/Single"), std::string::npos)
            << manager.GetCurrentPresetPath();
        bool logged = false;
        for (const auto& m : log.Messages("preset"))
            logged = logged || m.find("Got an empty path, set path to \"") != std::string::npos;
        EXPECT_TRUE(logged);
    }
    {
        SCOPED_TRACE("a single into slot 2 replaces the whole preset");
        TestManager manager;
        manager.SetCurrentPreset(multi, "m", 0);
        manager.SelectEditedPart(0, 0);
        manager.SetCurrentPreset(single, "s", 2);
        EXPECT_EQ(manager.GetCurrentPreset().mId.mName, "Single");
        EXPECT_FALSE(manager.IsCurrentPresetModified());
    }
    {
        SCOPED_TRACE("a multi into slot 2 keeps slot 1 and merges values");
        TestManager manager;
        manager.SetCurrentPreset(multi, "m", 0);
        PresetData part = multi;
        part.mParameters["_Slot2_New"] = 0.5f;
        manager.SetCurrentPreset(part, "p", 2);
        EXPECT_EQ(manager.GetCurrentPreset().mId.mName, multi.mId.mName);
        EXPECT_EQ(manager.GetCurrentPreset().mParameters.at("_Slot2_New"), 0.5f);
    }
    {
        SCOPED_TRACE("a multi that lacks the slot's record is not read past its end");
        TestManager manager;
        manager.SetCurrentPreset(multi, "m", 0);
        PresetData shortMulti = multi;
        shortMulti.mSlotIds.resize(1);
        shortMulti.mNestedSlotIds.resize(1);
        EXPECT_NO_THROW(manager.SetCurrentPreset(shortMulti, "p", 2));
        EXPECT_EQ(manager.GetCurrentPreset().mSlotIds.size(), multi.mSlotIds.size());
    }
}

TEST(PresetManager, CollaboratorsThatAreMissingSaySo)
{
    IPresetManager manager;
    try
    {
        manager.GetPresetBrowserController();
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
    }
    EXPECT_THROW(manager.GetPresetParamWrapper(), Quorvel::CException);
    EXPECT_EQ(manager.GetParameterNameById(3), "");
    EXPECT_EQ(manager.GetParameterValueText("Gain", 0.5f), (std::pair<std::string, std::string>{"Gain", "0.500000"}));
    EXPECT_FALSE(manager.RequestPresetLoad({"x", 0, 0})) << "no loader";
}

TEST(PresetManager, FactoryPresetsAreWritableOnlyWhileFactoryEditing)
{
    TestManager manager;
    PresetDataId factory;
    factory.mIsFactory = true;
    EXPECT_TRUE(manager.IsPresetWritable(PresetDataId()));
    EXPECT_FALSE(manager.IsPresetWritable(factory));
    manager.mFactoryEditing = true;
    EXPECT_TRUE(manager.IsPresetWritable(factory));
}

struct SaveCheck
{
    const char* mLabel;
    std::string mName, mDesigner, mPack, mType;
    bool mFactoryEditing;
    SaveCheckResult mExpected;
};

void PrintTo(const SaveCheck& c, std::ostream* out) { *out << c.mLabel; }


class PresetManagerSaveCheck : public ::testing::TestWithParam<SaveCheck>
{
};

TEST_P(PresetManagerSaveCheck, Validates)
{
    const SaveCheck& c = GetParam();
    TestManager manager;
    manager.mFactoryEditing = c.mFactoryEditing;
    PresetDataId record(c.mPack, c.mName, c.mType, c.mDesigner, PresetDataId::eMode_Single);
    const SaveCheckResult result = ValidatePresetForSave(manager, record);
    EXPECT_EQ(result.mOk, c.mExpected.mOk);
    EXPECT_EQ(result.mTitle, c.mExpected.mTitle);
    EXPECT_EQ(result.mMessage, c.mExpected.mMessage);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresetManagerSaveCheck,
    ::testing::Values(
        SaveCheck{"Complete", "Warm", "Ann", "Keys", "Piano", false, {}},
        SaveCheck{"NoName", "", "Ann", "Keys", "Piano", false,
                  {false, "Missing information", "Preset's name is mandatory"}},
        SaveCheck{"NoAuthor", "Warm", "", "Keys", "Piano", false,
                  {false, "Missing information", "Author's name is mandatory"}},
        SaveCheck{"NoBank", "Warm", "Ann", "", "Piano", false,
                  {false, "Missing information", "Bank's name is mandatory"}},
        SaveCheck{"NoType", "Warm", "Ann", "Keys", "", false,
                  {false, "Missing information", "Type's name is mandatory"}},
        SaveCheck{"FactoryBank", "Warm", "Ann", "FACTORY", "Piano", false,
                  {false, "Reserved bank name", "FACTORY is a reserved bank name"}},
        SaveCheck{"FactoryBankWhileFactoryEditing", "Warm", "Ann", "Factory", "Piano", true, {}},
        SaveCheck{"BankEndsWithADot", "Warm", "Ann", "Keys.", "Piano", false,
                  {false, "Action canceled", "This bank name cannot start or end with a dot."}},
        SaveCheck{"BankReservedBySystem", "Warm", "Ann", "lpt1", "Piano", false,
                  {false, "Action canceled", "This bank name cannot be used because it's reserved by the system."}},
        SaveCheck{"BankHoldsASeparator", "Warm", "Ann", "Keys/Old", "Piano", false,
                  {false, "Action canceled", "This bank name is not allowed."}},
        SaveCheck{"BankRulesComeFirst", " Warm", "Ann", "Keys ", "Piano", false,
                  {false, "Action canceled", "This bank name cannot start or end with a space."}},
        SaveCheck{"PresetStartsWithABlank", " Warm", "Ann", "Keys", "Piano", false,
                  {false, "Action canceled", "This preset name cannot start or end with a space."}},
        SaveCheck{"PresetIsAParentFolder", "..", "Ann", "Keys", "Piano", false,
                  {false, "Action canceled", "This preset name cannot start or end with a dot."}},
        SaveCheck{"PresetHoldsABackslash", "Wa\\rm", "Ann", "Keys", "Piano", false,
                  {false, "Action canceled", "This preset name is not allowed."}}),
    [](const ::testing::TestParamInfo<SaveCheck>& info) { return std::string(info.param.mLabel); });

TEST(PresetManager, StripNumericSuffix)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Piano_12", "Piano"}, {"Piano_", "Piano_"}, {"Piano_1a", "Piano_1a"}, {"_3", ""}, {"Piano", "Piano"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(StripNumericSuffix(in), out) << in;
}

TEST(PresetManager, LoaderReadsTheFileAndMakesItCurrent)
{
    TempFolder folder;
    PresetData preset = SinglePreset(92, "Warm");
    const fs::path file = folder.Path() / "Harlowe/User/Keys/Warm";
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(WritePresetFile(file, preset));
    TestManager manager;
    ASSERT_TRUE(manager.RequestPresetLoad({file.string(), 0, 0}));
    EXPECT_EQ(manager.GetCurrentPreset().mId.mName, "Warm");
    EXPECT_EQ(manager.GetCurrentPresetPath(), file.string());
    EXPECT_FALSE(manager.RequestPresetLoad({(folder.Path() / "missing").string(), 0, 0}));
    EXPECT_EQ(manager.GetCurrentPreset().mId.mName, "Warm");
}

TEST(PresetManager, PresetsFolderLiesBesideTheResources)
{
    PresetLogCapture log;
    TempFolder root;
    Quorvel::Resources& resources = *Quorvel::Resources::Instance();
    const std::string previous = resources.GetResourcesFolder();
    resources.SetResourcesFolder((root.Path() / "data/resources/").string());
    const std::string folder = GetPresetsFolder(); // made at first start
    resources.SetResourcesFolder(previous);
    EXPECT_EQ(folder, (root.Path() / "data/preset").string());
    EXPECT_TRUE(fs::is_directory(folder));
}

// ---- import through the manager ---------------------------------------------------------------------

TEST(PresetManager, ImportFilesBundlesIntoUniqueBanks)
{
    PresetLogCapture log;
    TempFolder root;
    TestManager from;
    from.SetBundleFolders({root.Path() / "from/packs", root.Path() / "from/presets"});
    fs::create_directories(root.Path() / "from/packs");
    std::ofstream(root.Path() / "from/packs/Keys.png") << "image";
    PresetData a = SinglePreset(92, "A"), b = SinglePreset(92, "B");
    const fs::path bundle = root.Path() / "Keys.bundle";
    ASSERT_TRUE(from.Export(bundle, {a, b}).mSuccess);

    TestManager to;
    const fs::path presets = root.Path() / "to/presets";
    const fs::path user = presets / "Harlowe/User";
    to.SetPresetsRoot(presets.string());
    to.SetBundleFolders({root.Path() / "to/packs", presets});
    fs::create_directories(root.Path() / "to/packs");
    to.SetPresetBrowserController(std::make_unique<TreeBrowser>(user));

    for (const std::string bank : {"Keys", "Keys_1", "Keys_2"})
    {
        std::vector<PresetData> imported;
        std::vector<PresetDataId> failed;
        ASSERT_TRUE(to.Import(bundle, imported, failed));
        ASSERT_EQ(imported.size(), 2u);
        for (const char* name : {"A", "B"})
        {
            PresetData read;
            ASSERT_TRUE(ReadPresetFile(user / bank / name, read, 0)) << bank << "/" << name;
            EXPECT_EQ(read.mParameters, a.mParameters);
        }
        EXPECT_TRUE(fs::exists(root.Path() / "to/packs" / (bank + ".png"))) << bank;
    }

    // A colliding bank of 24 bytes keeps its first 22 and takes "_1".
    PresetData longBank = SinglePreset(92, "A");
    longBank.mId.mPackName = std::string(24, 'b');
    ASSERT_TRUE(from.Export(bundle, {longBank}).mSuccess);
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    ASSERT_TRUE(to.Import(bundle, imported, failed));
    ASSERT_TRUE(to.Import(bundle, imported, failed));
    EXPECT_TRUE(fs::exists(user / (std::string(22, 'b') + "_1") / "A"));
}

} // namespace
