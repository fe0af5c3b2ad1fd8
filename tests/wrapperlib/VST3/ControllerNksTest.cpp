// What NKS hosts and authors get from the controller: the metadata through the plug-in object's
// NKS interfaces, Harlowe's own performance page, and the text export with its menu.
#include "ControllerTestSupport.h"

#include "support/NksMetadataDecoder.h"
#include "wrapperlib/src/VST3/NksExportMenu.h"

#include "public.sdk/source/common/memorystream.h"

#include <cstdlib>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

// Takes `limit` bytes at most, and reports what it took.
class ShortStream : public Steinberg::MemoryStream
{
public:
    explicit ShortStream(Steinberg::int32 limit) : mLimit(limit) {}
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        return MemoryStream::write(buffer, std::min(numBytes, mLimit), numBytesWritten);
    }

private:
    Steinberg::int32 mLimit;
};

// Points the XDG desktop folder at a folder of the test for its lifetime.
class DesktopFolder
{
public:
    explicit DesktopFolder(TempFolder& folder) : mPath(folder.Path() / "Desktop")
    {
        std::filesystem::create_directories(mPath);
        folder.WriteText("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + mPath.string() + "\"\n");
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            mOld = old;
        setenv("XDG_CONFIG_HOME", (folder.Path() / "config").c_str(), 1);
    }
    ~DesktopFolder()
    {
        if (mOld)
            setenv("XDG_CONFIG_HOME", mOld->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
    std::optional<std::string> mOld;
};

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ControllerNks : public ControllerTest
{
protected:
    void TearDown() override
    {
        if (mController)
            Finish(mController);
    }
    // Writes the metadata through the interface a host gets from the plug-in object.
    DecodedNksMetadata ReadMetadata()
    {
        nks::INKSMetadataPlugin* metadata = nullptr;
        EXPECT_EQ(mController->queryInterface(nks::INKSMetadataPlugin::iid, reinterpret_cast<void**>(&metadata)),
                  Steinberg::kResultOk);
        Steinberg::MemoryStream stream;
        EXPECT_EQ(metadata->writeMetadata(&stream), Steinberg::kResultOk);
        metadata->release();
        return DecodeNksMetadata(stream.getData(), static_cast<std::size_t>(stream.getSize()));
    }

    Steinberg::IPtr<BaseController> mController;
};

TEST_F(ControllerNks, HarlowesPerformancePageHoldsTheEightControllersOfTheFactoryPellix3)
{
    // initialize loads the factory MIDI configurations beside the description.
    mFolder.WriteText("resources/plugin.prefmidi.xml",
                      ReadAll(std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/plugin.prefmidi.xml"));
    mController = Make(HarloweDescription());
    const DecodedNksMetadata decoded = ReadMetadata();

    EXPECT_EQ(decoded.mVersion, 1u);
    ASSERT_EQ(decoded.mPerformance.size(), 1u);
    EXPECT_EQ(decoded.mPerformance[0].name, "Main");
    // The factory configuration's assignments of CC 74, 71, 76, 77, 93, 18, 19 and 16.
    const std::vector<std::uint32_t> ids = {0, 1, 12, 13, 14, 16, 18, 20};
    ASSERT_EQ(decoded.mPerformance[0].parameters.size(), ids.size());
    for (std::size_t k = 0; k < ids.size(); ++k)
    {
        const auto& entry = decoded.mPerformance[0].parameters[k];
        const ParamDescriptor& descriptor = mController->GetParamDescriptor(ids[k]);
        EXPECT_EQ(entry.id, ids[k]);
        EXPECT_EQ(entry.name, descriptor.mShortDisplayName.empty() ? descriptor.mDisplayName : descriptor.mShortDisplayName);
        EXPECT_FALSE(entry.name.empty());
    }
    // Every host-visible parameter the host keeps is in one section, none twice.
    std::set<std::uint32_t> listed;
    for (const auto& group : decoded.mGroups)
        for (const auto& section : group.sections)
            for (const auto& parameter : section.parameters)
                EXPECT_TRUE(listed.insert(parameter.id).second) << parameter.id;
    EXPECT_GT(listed.size(), 100u);
    EXPECT_EQ(decoded.mGroups.at(0).name, "Master");
}

TEST_F(ControllerNks, TheNksInterfacesShareTheControllersReferenceCount)
{
    mController = Make(SmallDescription());
    nks::INKS1Plugin* vendor = nullptr;
    ASSERT_EQ(mController->queryInterface(nks::INKS1Plugin::iid, reinterpret_cast<void**>(&vendor)), Steinberg::kResultOk);
    EXPECT_EQ(vendor->query(1, 0, nullptr), 0);
    // A further query through the interface reaches the controller's other interfaces.
    Steinberg::Vst::IEditController* edit = nullptr;
    ASSERT_EQ(vendor->queryInterface(Steinberg::Vst::IEditController::iid, reinterpret_cast<void**>(&edit)),
              Steinberg::kResultOk);
    EXPECT_EQ(static_cast<void*>(edit), static_cast<void*>(static_cast<Steinberg::Vst::IEditController*>(mController.get())));
    edit->release();
    const Steinberg::uint32 withVendor = mController->addRef();
    mController->release();
    vendor->release();
    const Steinberg::uint32 without = mController->addRef();
    mController->release();
    EXPECT_EQ(without + 1, withVendor);
}

TEST_F(ControllerNks, AStreamThatTakesLessThanTheDocumentIsAFailure)
{
    mController = Make(SmallDescription());
    EXPECT_EQ(mController->WriteNKSPerformanceGroups(nullptr), Steinberg::kResultFalse);
    ShortStream cut(4);
    EXPECT_EQ(mController->WriteNKSPerformanceGroups(&cut), Steinberg::kResultFalse);
    Steinberg::MemoryStream whole;
    EXPECT_EQ(mController->WriteNKSPerformanceGroups(&whole), Steinberg::kResultOk);
    EXPECT_GT(whole.getSize(), 4);
}

TEST_F(ControllerNks, TheTextExportListsThePagesOnTheDesktop)
{
    DesktopFolder desktop(mFolder);
    mController = Make(SmallDescription());
    // A factory "Pellix 3" that assigns only CC 16 and CC 74.
    const auto config = mFolder.WriteText("two.prefmidi.xml",
                                          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                                          "<midiconfig name=\"Pellix 3\" factory=\"1\">\n"
                                          "<assignment controller=\"16\" paramid=\"1\" channel=\"0\"/>\n"
                                          "<assignment controller=\"74\" paramid=\"0\" channel=\"0\"/>\n"
                                          "</midiconfig>\n</rootnode>\n");
    ASSERT_TRUE(mController->LoadMIDIConfigs(config.string(), true));
    const std::filesystem::path file = desktop.Path() / "Engine_NKS2.txt";
    EXPECT_EQ(mController->GetNKSExportPath(), file.string());
    std::filesystem::create_directories(desktop.Path());
    mFolder.WriteText("Desktop/Engine_NKS2.txt", "an older export that is much longer than the new one\n");

    const NksExport result = mController->WriteNKSExportFile();
    const std::string text = ReadAll(file);
    EXPECT_EQ(text, result.mText);
    // CC 74 first; the older, longer file is replaced whole.
    EXPECT_EQ(text, "# PERFORMANCE\n"
                    "--- 0 Volume\n"
                    "--- 1 Mode\n"
                    "# GROUPS\n"
                    "# Master\n"
                    "=== Main\n"
                    "----- 0 Volume\n"
                    "----- 1 Mode\n");

    // The menu: ids from 1 across the whole menu; the single section's parameters sit directly
    // in their group's submenu.
    juce::PopupMenu menu = BuildNksPopupMenu(result.mMenu);
    std::vector<std::string> items;
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back(item.subMenu != nullptr ? "[" + item.text.toStdString() + "]"
                                                : std::to_string(item.itemID) + " " + item.text.toStdString() +
                                                      (item.isEnabled && !item.isTicked ? "" : " (state)"));
    }
    const std::vector<std::string> expected = {"[Performance]", "1 Volume", "2 Mode", "[Master]", "3 Volume", "4 Mode"};
    EXPECT_EQ(items, expected);
}

TEST_F(ControllerNks, AnExportThatCannotBeWrittenLeavesTheMenuEmpty)
{
    DesktopFolder desktop(mFolder);
    mController = Make(SmallDescription());
    // The desktop folder's place is taken by a file: nothing can be written below it.
    std::filesystem::remove_all(desktop.Path());
    mFolder.WriteText("Desktop", "not a folder");
    const NksExport result = mController->WriteNKSExportFile();
    EXPECT_TRUE(result.mMenu.mSubmenus.empty());
    EXPECT_EQ(ReadAll(desktop.Path()), "not a folder");
}

} // namespace
} // namespace Quorvel::test
