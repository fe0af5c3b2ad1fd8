// What a builder of another slot leaves out, and the order in which the factory asks the
// product's builder for widgets and actions it has no creator for.
#include "BuilderFixture.h"

#include "jucequorvellib/src/DeclarativeUI/ComponentFactory.h"
#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/IWindowResizer.h"
#include "jucequorvellib/src/DeclarativeUI/core/ComponentTagRules.h"
#include "jucequorvellib/src/Preset/InstrumentRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test;

// A product builder that records which hook made what: "slider" through the slider hook, "gadget"
// through the product hook, anything else through the variant hook; "product_action" is its action.
class ProductBuilder : public FakeBuilder
{
public:
    bool CreateSliderComponent(SmartComponent*& result, const rapidxml::xml_node<char>*, const std::string& tag,
                               const std::string& title) override
    {
        if (tag != "slider")
            return false;
        calls.push_back("slider " + title);
        result = new SmartComponent(title);
        return true;
    }
    SmartComponent* CreateProductComponent(const rapidxml::xml_node<char>* node, const std::string& title) override
    {
        calls.push_back("product " + title);
        return std::string(node->name()) == "gadget" || productFirst ? new SmartComponent(title) : nullptr;
    }
    SmartComponent* CreateProductVariantComponent(const rapidxml::xml_node<char>*, const std::string& title,
                                                  bool& buildChildren) override
    {
        calls.push_back("variant " + title);
        buildChildren = false;
        return new SmartComponent(title);
    }
    ISmartComponentListener* CreateProductAction(rapidxml::xml_node<char>* node, const std::string& title) override
    {
        return std::string(node->name()) == "product_action" ? new ISmartComponentListener(title) : nullptr;
    }

    std::vector<std::string> calls;
    bool productFirst = false;
};

// A builder of `slot` for `instrument`, with the product builder above.
struct SlotFixture : BuilderFixture
{
    void Use(int slot, const std::string& instrument = "")
    {
        build = std::make_unique<GuiBuild>(product, *root, slot);
        build->SetFolders(Res(), {});
        instrumentName = instrument;
    }
    bool BuildAs(const std::string& text)
    {
        Write("gui.xml", text);
        return build->BuildUI(Res() + "gui.xml", instrumentName, "", false, nullptr);
    }
    ProductBuilder product;
    std::string instrumentName;
};

std::string Components(const std::string& inner)
{
    return "<r><components>" + inner + "</components></r>";
}

TEST_F(SlotFixture, SliderHookWidgetsNeverTakeChildWidgets)
{
    Use(0);
    ASSERT_TRUE(BuildAs(Components("<slider title=\"Drive\" x=\"0\" y=\"0\" w=\"10\" h=\"10\">"
                                   "<label title=\"Inner\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></slider>"
                                   "<gadget title=\"G\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>")))
        << build->GetLastError();
    EXPECT_NE(Find("Drive"), nullptr);
    EXPECT_EQ(Find("Inner"), nullptr);
    EXPECT_EQ(product.calls, (std::vector<std::string>{"slider Drive", "product G"}));
}

TEST_F(SlotFixture, AProductVariantInstrumentAsksTheVariantHook)
{
    Use(1, GetInstrumentName(77, true));
    ASSERT_TRUE(BuildAs(Components("<gadget title=\"G\" x=\"0\" y=\"0\" w=\"1\" h=\"1\">"
                                   "<label title=\"Inner\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></gadget>")))
        << build->GetLastError();
    EXPECT_EQ(product.calls, (std::vector<std::string>{"variant G"}));
    EXPECT_EQ(Find("Inner"), nullptr);
}

TEST_F(SlotFixture, ProductActionsFillTheTagsOutsideTheTable)
{
    Use(0);
    ASSERT_TRUE(BuildAs("<r><components/><actions><product_action title=\"P\"/></actions></r>"))
        << build->GetLastError();
    EXPECT_NE(build->GetContext().FindAction("P"), nullptr);
}

// ---- Per-slot variants of the factory's tags --------------------------------------------------

struct SlotVariantCase
{
    const char* name;
    int slot;
    const char* instrument; // "first", "second" or another name
    const char* tag;
    bool creatorUsed;    // the registered creator made the widget
    bool childrenBuilt;  // the element's child widget exists
    bool productAsked;   // the product's builder was asked first
};

std::string InstrumentOf(const char* which)
{
    if (std::string(which) == "first")
        return std::string(kFirstFamilyInstrument);
    if (std::string(which) == "second")
        return std::string(kSecondFamilyInstrument);
    return which;
}

class SlotVariants : public SlotFixture, public ::testing::WithParamInterface<SlotVariantCase>
{
};

TEST_P(SlotVariants, ChooseTheWidget)
{
    const SlotVariantCase& c = GetParam();
    Use(c.slot, InstrumentOf(c.instrument));
    // Stands in for the widget's subsystem; the legacy tag stands in for the legacy widget.
    int made = 0;
    for (const std::string& tag : {std::string(c.tag), LegacyTag(c.tag)})
        ComponentFactory::Instance().Register(tag, [&made, tag](ComponentRequest& request) {
            made += tag == request.tag ? 1 : 10;
            return std::make_unique<SmartComponent>(request.title);
        });
    const bool built = BuildAs(Components(std::string("<") + c.tag + " title=\"W\" x=\"0\" y=\"0\" w=\"5\" h=\"5\">"
                                          + "<label title=\"Inner\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></" + c.tag + ">"));
    ComponentFactory::Instance().Unregister(c.tag);
    ComponentFactory::Instance().Unregister(LegacyTag(c.tag));
    ASSERT_TRUE(built) << build->GetLastError();
    ASSERT_NE(Find("W"), nullptr);
    EXPECT_EQ(made == 1, c.creatorUsed) << made;
    EXPECT_EQ(Find("Inner") != nullptr, c.childrenBuilt);
    EXPECT_EQ(!product.calls.empty(), c.productAsked);
}

TEST_F(SlotFixture, TheLegacyWidgetReplacesTheEditorInTheFirstFamilySlot)
{
    Use(2, std::string(kFirstFamilyInstrument));
    std::string madeBy;
    ComponentFactory::Instance().Register(LegacyTag("param-eq"), [&](ComponentRequest& request) {
        madeBy = "legacy";
        return std::make_unique<SmartComponent>(request.title);
    });
    const bool built = BuildAs(Components("<param-eq title=\"EQ\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"/>"));
    ComponentFactory::Instance().Unregister(LegacyTag("param-eq"));
    ASSERT_TRUE(built) << build->GetLastError();
    EXPECT_EQ(madeBy, "legacy");
}

INSTANTIATE_TEST_SUITE_P(
    Tags, SlotVariants,
    ::testing::Values(
        SlotVariantCase{"PresetBrowserInSlot0", 0, "", "presetbrowser", true, true, false},
        SlotVariantCase{"PresetBrowserInSlot1IsEmpty", 1, "", "presetbrowser", false, false, false},
        SlotVariantCase{"MidiToolbarInSlot1IsEmpty", 1, "", "toolbar_midiconfig", false, false, false},
        SlotVariantCase{"SavePopupInAnotherInstrumentsSlot", 1, "Other", "preset-save-popup", true, true, false},
        SlotVariantCase{"SavePopupInTheFirstFamilySlotIsEmpty", 1, "first", "preset-save-popup", false, false, false},
        SlotVariantCase{"VelocityCurveInSlot0", 0, "first", "velocitycurveeditor", true, true, false},
        SlotVariantCase{"VelocityCurveInTheFirstFamilySlotIsLegacy", 1, "first", "velocitycurveeditor", false, true,
                        false},
        SlotVariantCase{"BrowserToolbarInSlot0AsksTheProduct", 0, "", "browser_toolbar_preset", true, true, true},
        SlotVariantCase{"BrowserToolbarInTheSecondFamilySlot", 1, "second", "browser_toolbar_preset", true, false,
                        false},
        SlotVariantCase{"KnobNeverTakesChildren", 0, "", "knob", true, false, false},
        SlotVariantCase{"TutorialListNeverTakesChildren", 1, "", "tuto-list", true, false, false}),
    [](const ::testing::TestParamInfo<SlotVariantCase>& info) { return std::string(info.param.name); });

TEST_F(SlotFixture, TheProductsBrowserToolbarWinsInSlot0)
{
    Use(0);
    product.productFirst = true;
    bool creatorUsed = false;
    ComponentFactory::Instance().Register("browser_toolbar_preset", [&](ComponentRequest& request) {
        creatorUsed = true;
        return std::make_unique<SmartComponent>(request.title);
    });
    const bool built = BuildAs(Components("<browser_toolbar_preset title=\"T\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"/>"));
    ComponentFactory::Instance().Unregister("browser_toolbar_preset");
    ASSERT_TRUE(built) << build->GetLastError();
    EXPECT_FALSE(creatorUsed);
    EXPECT_EQ(product.calls, (std::vector<std::string>{"product T"}));
}

// ---- Component files in another slot --------------------------------------------------------------

class CountingAction : public ISmartComponentListener
{
public:
    using ISmartComponentListener::ISmartComponentListener;
};

struct ComponentFileCase
{
    const char* name;
    int slot;
    const char* file;
    bool componentsBuilt;
    bool actionsBuilt;
};

class ComponentFiles : public SlotFixture, public ::testing::WithParamInterface<ComponentFileCase>
{
};

TEST_P(ComponentFiles, AreReadAsTheSlotNeeds)
{
    const ComponentFileCase& c = GetParam();
    Use(c.slot);
    ActionFactory().Register("test_counting_action", [](rapidxml::xml_node<char>*, const std::string& title, SShared&) {
        return std::make_unique<CountingAction>(title);
    });
    Write(c.file, "<r><templates><template id=\"Cell\"><label title=\"Cell\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>"
                  "</template></templates><components><label title=\"Inside\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>"
                  "</components><actions><test_counting_action title=\"Act\"/></actions></r>");
    ASSERT_TRUE(BuildAs(Components(std::string("<xmlfile_component title=\"Panel\" filename=\"") + c.file + "\"/>")))
        << build->GetLastError();
    EXPECT_EQ(Find("Inside") != nullptr, c.componentsBuilt);
    EXPECT_EQ(build->GetContext().FindAction("Act") != nullptr, c.actionsBuilt);
    // What is left out leaves an empty component under the title.
    EXPECT_EQ(root->FindChild("Panel") != nullptr, !c.actionsBuilt);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ComponentFiles,
    ::testing::Values(ComponentFileCase{"ToolbarInSlot0", 0, "gui_xml/gui-toolbar-generated.xml", true, true},
                      ComponentFileCase{"ToolbarInSlot1", 1, "gui_xml/gui-toolbar-generated.xml", true, false},
                      ComponentFileCase{"BrowserInSlot1", 1, "gui_xml/gui-preset-browser-generated.xml", true, false},
                      ComponentFileCase{"MacrosInSlot0", 0, "gui_xml/gui-macro-generated.xml", true, true},
                      ComponentFileCase{"MacrosInSlot1", 1, "gui_xml/gui-macro-generated.xml", false, false},
                      ComponentFileCase{"OtherFileInSlot1", 1, "gui_xml/gui-knobs.xml", true, true}),
    [](const ::testing::TestParamInfo<ComponentFileCase>& info) { return std::string(info.param.name); });

TEST_F(SlotFixture, ASkippedFileIsNotEvenRead)
{
    Use(1);
    // No such file: in slot 1 it is never looked for.
    ASSERT_TRUE(BuildAs(Components("<xmlfile_component title=\"Macros\" filename=\"gui_xml/gui-macro-generated.xml\"/>")))
        << build->GetLastError();
    EXPECT_NE(root->FindChild("Macros"), nullptr);
}

TEST_F(SlotFixture, TemplatesOfAFileWhoseActionsAreSkippedGoWithItsDocument)
{
    Use(1);
    ActionFactory().Register("test_counting_action", [](rapidxml::xml_node<char>*, const std::string& title, SShared&) {
        return std::make_unique<CountingAction>(title);
    });
    Write("gui_xml/gui-toolbar-generated.xml",
          "<r><templates><template id=\"Cell\"><label title=\"Cell\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></template>"
          "</templates><components/><actions><test_counting_action title=\"Act\"/></actions></r>");
    // The file's text is freed once it is read: a later use of its template is a build error,
    // never a read of freed memory.
    EXPECT_FALSE(BuildAs(Components("<xmlfile_component title=\"Bar\" filename=\"gui_xml/gui-toolbar-generated.xml\"/>"
                                    "<template:Cell/>")));
    EXPECT_EQ(Find("Cell"), nullptr);
    EXPECT_NE(root->FindChild("Bar"), nullptr);
}

} // namespace
