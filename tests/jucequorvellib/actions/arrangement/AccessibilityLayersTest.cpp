#include "ArrangementFixture.h"

#include "jucequorvellib/src/actions/AccessibilityLayersManager.h"
#include "basictools/ui/XMLUtils.h"
#include "support/X11TestWindow.h"

namespace juce {
// The Linux message loop's single step; the plug-in's host runs the loop, a test runs it by hand.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Quorvel::JuceQuorvelLib::test {
namespace {

// The keyboard order and shortcuts of real components in a window on the test display, driven
// through JUCE's focus: the focused component receives the key presses.
class AccessibilityLayersTest : public ArrangementTest
{
protected:
    void SetUp() override
    {
        if (!Quorvel::test::EnsureTestDisplay())
            GTEST_SKIP() << "no X11 display and no Xvfb";
        mRoot = Add("root", 400, 300);
        int y = 0;
        for (const char* name : {"x1", "m1", "m2", "m3", "k1", "k2", "lone"}) {
            SmartComponent* child = AddChild(*mRoot, name, {0, y, 100, 20});
            // The builder makes named children children of the kit's component too.
            mRoot->addChildComponent(child);
            child->setVisible(true);
            y += 30;
        }
        mRoot->addToDesktop(0);
        mRoot->setVisible(true);
        Pump();
    }

    void TearDown() override
    {
        mManager.DestroyLayers();
        if (mRoot != nullptr)
            mRoot->removeFromDesktop();
    }

    // Runs what the display and JUCE have queued (mapping, focus), for a bounded time.
    static void Pump()
    {
        const auto end = juce::Time::getMillisecondCounter() + 100;
        while (juce::Time::getMillisecondCounter() < end)
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                juce::Thread::sleep(5);
    }

    void Load(const std::string& xml)
    {
        XmlNode* node = Parse(xml).Root();
        mManager.LoadAttributes(node, std::string(XMLUtils::ValueOf(node->first_attribute("title"))), mContext, mContext, "",
                                0);
    }

    void LoadTree(const std::string& pAttributes = "")
    {
        Load(R"(<accessibilitylayer title="Main Layer">
                  <accessibilitylayer title="X"><smartcomponent title="x1"/></accessibilitylayer>
                  <accessibilitylayer title="P" )" + pAttributes + R"(>
                    <smartcomponent title="m1" name="First" description="the first" help="press" shortcut="Ctrl+A"/>
                    <accessibilitylayer title="C1"><smartcomponent title="k1"/></accessibilitylayer>
                    <smartcomponent title="m2" shortcut="Shift+Ctrl+b"/>
                    <smartcomponent title="m3" shortcut="Cmd+c"/>
                    <accessibilitylayer title="C2"><smartcomponent title="k2"/></accessibilitylayer>
                  </accessibilitylayer>
                </accessibilitylayer>)");
        mManager.BuildLayers(mContext, mRoot);
    }

    // Gives `name` the focus; false when the display would not focus the window.
    bool Focus(const std::string& name)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            mContext.widgets.at(name)->grabKeyboardFocus();
            if (mContext.widgets.at(name)->hasKeyboardFocus(false))
                return true;
            Pump();
        }
        return false;
    }

    static std::string Focused()
    {
        const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == nullptr ? "-" : focused->getName().toStdString();
    }

    // Presses a key on the focused component and says where the focus went.
    static std::string Press(const juce::KeyPress& key)
    {
        juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr)
            return "-";
        focused->keyPressed(key);
        return Focused();
    }

    static std::string Tabs(int count, bool backward = false)
    {
        std::string order;
        const juce::KeyPress tab(juce::KeyPress::tabKey, backward ? juce::ModifierKeys::shiftModifier : 0, 0);
        for (int i = 0; i < count; ++i)
            order += Press(tab) + " ";
        return order;
    }

    using XmlNode = rapidxml::xml_node<char>;

    SmartComponent* mRoot = nullptr;
    AccessibilityLayersManager mManager;
};

// The walk a Tab key makes, through the interface the components' key handling calls: the next
// candidate from the focused component, which then takes the focus (its layer is told).
std::string Walk(SmartComponent* from, int count, bool forward = true)
{
    std::string order;
    juce::Component* at = from;
    for (int i = 0; i < count && at != nullptr; ++i) {
        auto* smart = dynamic_cast<SmartComponent*>(at);
        auto* layer = smart != nullptr ? smart->GetAccessibilityLayer() : nullptr;
        if (layer == nullptr)
            return order + "no-layer";
        at = layer->GetNextComponent(at, forward);
        if (at == nullptr)
            return order + "-";
        if (auto* next = dynamic_cast<SmartComponent*>(at))
            if (auto* nextLayer = dynamic_cast<AccessibilityLayer*>(next->GetAccessibilityLayer()))
                nextLayer->onSmartComponentFocusGained(next);
        order += at->getName().toStdString() + " ";
    }
    return order;
}

TEST_F(AccessibilityLayersTest, TabWalksMembersAndChildLayersInOrder)
{
    LoadTree();
    SmartComponent* x1 = mContext.widgets.at("x1");
    dynamic_cast<AccessibilityLayer*>(x1->GetAccessibilityLayer())->onSmartComponentFocusGained(x1);
    EXPECT_EQ(Walk(x1, 6), "m1 k1 m2 m3 k2 x1 ");
}

TEST_F(AccessibilityLayersTest, ShiftTabWalksBackward)
{
    LoadTree();
    SmartComponent* m3 = mContext.widgets.at("m3");
    mManager.GetLayer("P")->onSmartComponentFocusGained(m3);
    EXPECT_EQ(Walk(m3, 2, false), "m2 m1 ");
}

TEST_F(AccessibilityLayersTest, AKeepFocusLayerWrapsToItsFirstMember)
{
    Load(R"(<accessibilitylayer title="Main Layer">
              <accessibilitylayer title="K" keep-focus="1"><smartcomponent title="m1"/><smartcomponent title="m2"/></accessibilitylayer>
              <accessibilitylayer title="X"><smartcomponent title="x1"/></accessibilitylayer>
            </accessibilitylayer>)");
    mManager.BuildLayers(mContext, mRoot);
    SmartComponent* m1 = mContext.widgets.at("m1");
    ASSERT_TRUE(mManager.GetLayer("K")->KeepsFocus());
    ASSERT_TRUE(m1->isShowing()) << "visible " << m1->isVisible() << ", in root "
                                 << (m1->getParentComponent() == mRoot) << ", root showing " << mRoot->isShowing()
                                 << ", root visible " << mRoot->isVisible();
    mManager.GetLayer("K")->onSmartComponentFocusGained(m1);
    EXPECT_EQ(Walk(m1, 3), "m2 m1 m2 ");
}

TEST_F(AccessibilityLayersTest, ShortcutsMatchOnlyInTheirOwnSpelling)
{
    LoadTree();
    IAccessibilityLayer* layer = mContext.widgets.at("x1")->GetAccessibilityLayer();
    // "Ctrl+A" matches Ctrl and the A key: the last character is lowered.
    EXPECT_EQ(layer->FindShortcut('A', juce::ModifierKeys::ctrlModifier), mContext.widgets.at("m1"));
    // Shift before Ctrl is never written by a key press; "Cmd" is never written at all.
    EXPECT_EQ(layer->FindShortcut('B', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier), nullptr);
    EXPECT_EQ(layer->FindShortcut('C', juce::ModifierKeys::commandModifier), nullptr);
    EXPECT_EQ(layer->FindShortcut('c', 0), nullptr);
}

// With a display that focuses windows, the keys reach the focused component through JUCE.
TEST_F(AccessibilityLayersTest, KeyPressesMoveTheKeyboardFocus)
{
    LoadTree();
    if (!Focus("x1"))
        GTEST_SKIP() << "the display gives no window the keyboard focus (window "
                     << (mRoot->getPeer() != nullptr ? "created" : "missing") << ", "
                     << (mRoot->isShowing() ? "showing" : "not showing") << ")";
    EXPECT_EQ(Tabs(2), "m1 k1 ");
    EXPECT_EQ(Press(juce::KeyPress('A', juce::ModifierKeys::ctrlModifier, 0)), "m1");
    ASSERT_TRUE(Focus("m2"));
    mRoot->DeleteChild(mContext.widgets.at("m2"));
    mContext.widgets.erase("m2");
    EXPECT_EQ(Focused(), "m3");
}

TEST_F(AccessibilityLayersTest, MembersGetTheirTexts)
{
    LoadTree();
    const SmartComponent& m1 = *mContext.widgets.at("m1");
    EXPECT_EQ(m1.getTitle().toStdString(), "First");
    EXPECT_EQ(m1.getDescription().toStdString(), "the first");
    EXPECT_EQ(m1.getHelpText().toStdString(), "Shortcut: Ctrl+A . press");
    if (auto* handler = mContext.widgets.at("m1")->getAccessibilityHandler())
        EXPECT_EQ(handler->getTitle().toStdString(), "First");
}

TEST_F(AccessibilityLayersTest, ADestroyedMemberLeavesItsLayer)
{
    LoadTree();
    SmartComponent* m1 = mContext.widgets.at("m1");
    mManager.GetLayer("P")->onSmartComponentFocusGained(m1);
    mRoot->DeleteChild(mContext.widgets.at("m2"));
    mContext.widgets.erase("m2");
    EXPECT_EQ(mManager.GetLayer("P")->GetMembers().size(), 2U);
    EXPECT_EQ(Walk(m1, 3), "m3 k2 x1 ");
}

TEST_F(AccessibilityLayersTest, DestroyedLayersLeaveNoReferenceInTheirMembers)
{
    LoadTree();
    SmartComponent* member = mContext.widgets.at("m1");
    EXPECT_NE(member->GetAccessibilityLayer(), nullptr);
    EXPECT_TRUE(member->getWantsKeyboardFocus());
    mManager.DestroyLayers();
    EXPECT_EQ(member->GetAccessibilityLayer(), nullptr);
    EXPECT_FALSE(member->getWantsKeyboardFocus());
}

TEST_F(AccessibilityLayersTest, AddMemberTakesPositionsUpToTheMemberCount)
{
    LoadTree();
    AccessibilityLayer* layer = mManager.GetLayer("C1");
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->AddMember(mContext.widgets.at("lone"), 2));
    EXPECT_TRUE(layer->AddMember(mContext.widgets.at("lone"), 1));
    EXPECT_EQ(layer->GetMembers().back()->getName(), "lone");
    EXPECT_EQ(ThrownMessage([&] { layer->AddMember(mContext.widgets.at("lone"), 0); }),
              "[AccessibilityLayer] The component lone is already a child of C1");
}

TEST_F(AccessibilityLayersTest, AnUnreferencedTopLayerIsNotBuiltButItsTextsApply)
{
    Load(R"(<accessibilitylayer title="Loose"><smartcomponent title="lone" name="Alone"/></accessibilitylayer>)");
    LoadTree();
    EXPECT_EQ(mManager.GetLayer("Loose"), nullptr);
    EXPECT_EQ(mContext.widgets.at("lone")->getTitle().toStdString(), "Alone");
}

TEST_F(AccessibilityLayersTest, ShortcutTextsOfKeyPresses)
{
    EXPECT_EQ(AccessibilityLayersManager::MakeShortcutString(1 | 2 | 4 | 8, 'Q'), "Ctrl+Shift+Alt+q");
    EXPECT_EQ(AccessibilityLayersManager::MakeShortcutString(0, 0), "");
    EXPECT_EQ(mLog.Count("common", "0 : Invalid key code, cannot create a shortcut string"), 1U);
}

class AccessibilityCreationTest : public AccessibilityLayersTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(AccessibilityCreationTest, RefusesTheDescription)
{
    EXPECT_EQ(ThrownMessage([&] {
                  Load(GetParam().xml);
                  mManager.BuildLayers(mContext, mRoot);
              }),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, AccessibilityCreationTest,
    testing::Values(
        DescriptionError{"UnknownNode", R"(<accessibilitylayer title="Main Layer"><item/></accessibilitylayer>)",
                         "[AccessibilityLayersManager] Unknown node item "},
        DescriptionError{"MemberWithoutTitle",
                         R"(<accessibilitylayer title="Main Layer"><smartcomponent/></accessibilitylayer>)",
                         "Attribute (title) required not defined"},
        DescriptionError{"DuplicateShortcut",
                         R"(<accessibilitylayer title="Main Layer"><smartcomponent title="m1" shortcut="Ctrl+a"/>
                              <smartcomponent title="m2" shortcut="Ctrl+A"/></accessibilitylayer>)",
                         "[AccessibilityLayersManager] The shortcut Ctrl+A is already used "},
        DescriptionError{"UnknownMember",
                         R"(<accessibilitylayer title="Main Layer"><smartcomponent title="ghost"/></accessibilitylayer>)",
                         "[AccessibilityLayer] The component ghost, child of the accessibility layer Main Layer has not "
                         "been found."}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
