#include "wrapperlib/src/GUI/DovivUIBuilder.h"

#include "FakeParamManager.h"
#include "support/TempFolder.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/LogCapture.h"
#include "wrapperlib/src/GUI/DovivGuiParamController.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

using namespace Quorvel;
using namespace Quorvel::WrapperLib;
using Target = ParameterDescriptors::Target;

ParamDescriptor Named(const std::string& name, const std::string& displayName)
{
    ParamDescriptor descriptor;
    descriptor.mName = name;
    descriptor.mDisplayName = displayName;
    return descriptor;
}

class Host : public IUIBuilderHost
{
public:
    IParamManager& GetParamManager() override { return mManager; }
    const ParameterDescriptors* GetSlotDescriptors(int) const override { return &mDescriptors; }
    IParamMappingQueries* GetMappingManager() override { return nullptr; }

    guitest::FakeParamManager mManager;
    ParameterDescriptors mDescriptors;
};

class BuilderTest : public testing::Test
{
protected:
    BuilderTest()
    {
        for (int i = 0; i < 17; ++i)
            mHost.mDescriptors.AppendDescriptor(Target::kVst, Named("p" + std::to_string(i), "P" + std::to_string(i)));
        mHost.mDescriptors.AppendDescriptor(Target::kVst, Named("Drive", "Drive"));             // 17
        mHost.mDescriptors.AppendDescriptor(Target::kVst, Named("cc1", "MIDI CC helper 1"));    // 18
        mHost.mDescriptors.AppendDescriptor(Target::kVst, Named("tail", "Ends MIDI CC helper")); // 19
        mHost.mDescriptors.AppendDescriptor(Target::kInternal, Named("Hidden", "Hidden"));
        CLog::Instance()->SetCategoryLevel("gui", CLog::kDebug);
    }

    Quorvel::test::LogCapture mLog;
    Host mHost;
};

TEST_F(BuilderTest, NamesResolveToIdsOfTheBuildersSlot)
{
    DovivUIBuilder builder(mHost, 2);
    bool internal = false;
    EXPECT_EQ(builder.ResolveParamId("knob", "Drive", internal), 2000017u);
    EXPECT_EQ(builder.ResolveParamId("knob", "Nothing", internal), std::nullopt);
}

TEST_F(BuilderTest, StrictModeReportsTheKindAndRefusesUnknownNames)
{
    DovivUIBuilder builder(mHost, 0);
    builder.SetStrictParamNames(true);
    bool internal = false;
    EXPECT_EQ(builder.ResolveParamId("knob", "Hidden", internal), kInternalParamBit);
    EXPECT_TRUE(internal);
    for (const bool expectInternal : {false, true}) {
        internal = expectInternal;
        try {
            builder.ResolveParamId("Drive Knob", "Nothing", internal);
            ADD_FAILURE();
        } catch (const CException& e) {
            const std::string expected = std::string(expectInternal ? "Internal" : "Vst") +
                                         " Parameter (name:Nothing,idx:-1) not defined for component Drive Knob";
            EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find("wrapperlib/src/GUI/DovivUIBuilder"), std::string::npos);
        }
    }
}

TEST_F(BuilderTest, DumpLeavesOutMidiHelpersUnlessAll)
{
    DovivUIBuilder builder(mHost, 0);
    std::ostringstream some;
    builder.WriteParameterDump(some, false);
    EXPECT_EQ(some.str().find("MIDI CC helper 1"), std::string::npos);
    EXPECT_NE(some.str().find("Param: Ends MIDI CC helper  - Id:19     - Val: 0     \n"), std::string::npos) << some.str();
    EXPECT_NE(some.str().find("Param: Hidden"), std::string::npos);
    std::ostringstream all;
    builder.WriteParameterDump(all, true);
    EXPECT_NE(all.str().find("MIDI CC helper 1"), std::string::npos);
    EXPECT_EQ(mLog.Matching("Parameters Infos Done").size(), 2u);
}

// Points the user's Desktop folder somewhere else for the scope's length.
class DesktopFolder
{
public:
    explicit DesktopFolder(const std::filesystem::path& desktop)
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            mOld = old;
        std::ofstream(mConfig.Path() / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"" << desktop.string() << "\"\n";
        ::setenv("XDG_CONFIG_HOME", mConfig.Path().c_str(), 1);
    }
    ~DesktopFolder()
    {
        if (mOld)
            ::setenv("XDG_CONFIG_HOME", mOld->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

private:
    Quorvel::test::TempFolder mConfig;
    std::optional<std::string> mOld;
};

TEST_F(BuilderTest, DumpGoesToTheDesktopAndAMissingDesktopLosesOnlyTheLines)
{
    Quorvel::test::TempFolder desktop;
    DovivUIBuilder builder(mHost, 0);
    {
        DesktopFolder redirect(desktop.Path());
        builder.DumpParameters(false);
    }
    std::ifstream dump(desktop.Path() / "param.txt");
    std::stringstream text;
    text << dump.rdbuf();
    EXPECT_NE(text.str().find("Param: Drive"), std::string::npos);
    {
        DesktopFolder redirect(desktop.Path() / "missing");
        EXPECT_NO_THROW(builder.DumpParameters(true));
    }
    EXPECT_FALSE(std::filesystem::exists(desktop.Path() / "missing"));
}

TEST_F(BuilderTest, ControllersAreMadeAndRebound)
{
    DovivUIBuilder builder(mHost, 0);
    mHost.mManager.AddParameter(17, "Drive", 0.25f, Named("Drive", "Drive"));
    mHost.mManager.AddParameter(19, "Tail", 0.5f, Named("tail", "Tail"));
    auto controller = builder.CreateParameterController(17, nullptr, nullptr);
    EXPECT_EQ(controller->GetDisplayName(), "Drive");
    EXPECT_FLOAT_EQ(controller->GetNormalizedValue(), 0.25f);
    builder.UpdateParameterController(controller.get(), 19);
    EXPECT_EQ(controller->GetParameterId(), 19u);
    EXPECT_EQ(controller->GetDisplayName(), "Tail");
    builder.UpdateParameterController(nullptr, 17);
}

} // namespace
