// What a build leaves for its owner beside the tree: the toolbar components it found by name and
// class, and the image manager's shared folder looked up again for the build's resources.
#include "BuilderFixture.h"

#include "basictools/Resources.h"
#include "jucequorvellib/src/DeclarativeUI/ComponentFactory.h"
#include "jucequorvellib/src/LookAndFeel/QuorvelImageManager.h"
#include "jucequorvellib/src/widgets/Button.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test;

// A button creator under a tag of the test's own, and a class test for the toolbar's place
// (its class has not arrived yet): both are taken back afterwards.
class ToolbarComponentsTest : public BuilderFixture
{
protected:
    ToolbarComponentsTest()
    {
        ComponentFactory::Instance().Register("test-button", [](ComponentRequest& request) {
            return std::make_unique<Button>(request.title);
        });
        ToolbarComponents::ClassCheckOf(ToolbarComponents::kToolbarPreset) = [](SmartComponent& component) {
            return component.getComponentID() == "toolbar-class";
        };
    }
    ~ToolbarComponentsTest() override
    {
        ComponentFactory::Instance().Unregister("test-button");
        ToolbarComponents::ClassCheckOf(ToolbarComponents::kToolbarPreset) = nullptr;
    }

    static std::string Widget(const std::string& tag, const std::string& title)
    {
        return "<" + tag + " title=\"" + title + "\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>";
    }
};

TEST_F(ToolbarComponentsTest, OnlyComponentsOfTheExpectedClassAreCached)
{
    ASSERT_TRUE(Build("<r><components>" + Widget("test-button", "All Sounds Button")
                      + Widget("smartcomponent", "Toolbar_Preset_Lib") + Widget("smartcomponent", "ToolbarPreset")
                      + Widget("smartcomponent", "Tags List") + "</components></r>"))
        << build->GetLastError();
    const ToolbarComponents& cached = build->GetToolbarComponents();
    EXPECT_EQ(cached.Get(ToolbarComponents::kAllSoundsButton), Find("All Sounds Button"));
    // A plain component under a button's name, a toolbar that fails its class test, a tag list
    // whose class has no test yet and a search bar that is not there: none is cached.
    EXPECT_EQ(cached.Get(ToolbarComponents::kPresetLibButton), nullptr);
    EXPECT_EQ(cached.Get(ToolbarComponents::kToolbarPreset), nullptr);
    EXPECT_EQ(cached.Get(ToolbarComponents::kTagsList), nullptr);
    EXPECT_EQ(cached.Get(ToolbarComponents::kSearchBar), nullptr);

    // A later pass fills only the empty places.
    Find("ToolbarPreset")->setComponentID("toolbar-class");
    build->CacheToolbarComponents();
    EXPECT_EQ(cached.Get(ToolbarComponents::kToolbarPreset), Find("ToolbarPreset"));
    EXPECT_EQ(cached.Get(ToolbarComponents::kAllSoundsButton), Find("All Sounds Button"));
}

// A builder looks the image manager's shared folder up again when it is made: the resources
// folder may have changed since the last build.
TEST(BuilderSharedFolder, EachBuilderLooksUpTheSharedFolderBesideItsResources)
{
    Resources* resources = Resources::Instance();
    const std::string previous = resources->GetResourcesFolder();
    Quorvel::test::TempFolder tree;
    std::filesystem::create_directories(tree.Path() / "resources");
    std::filesystem::create_directories(tree.Path() / "Shared");
    resources->SetResourcesFolder((tree.Path() / "resources").string());

    FakeBuilder hooks;
    SmartComponent root("View Component");
    {
        GuiBuild build(hooks, root, 0);
        EXPECT_EQ(QuorvelImageManager::Instance()->GetSharedFolder(), (tree.Path() / "resources").string() + "/../Shared");
    }
    resources->SetResourcesFolder(previous);
    QuorvelImageManager::Instance()->UpdateSharedFolder();
}

} // namespace
