#pragma once

// What the tests of the arranging actions share: real smart components owned by the test and
// registered by name, and a recorder of signals.
#include "../ActionTestSupport.h"
#include "jucequorvellib/src/actions/TabbedGroup.h"
#include "jucequorvellib/src/widgets/ButtonBase.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {

class ArrangementTest : public testing::Test
{
protected:
    // A smart component of that kind, owned by the test, findable by name.
    template <class Widget = SmartComponent>
    Widget* Add(const std::string& name, int width = 100, int height = 20)
    {
        auto widget = std::make_unique<Widget>(name);
        widget->setSize(width, height);
        Widget* raw = widget.get();
        mContext.widgets[name] = raw;
        mOwned.push_back(std::move(widget));
        return raw;
    }

    // A named child of `parent`, owned by it, findable by name.
    SmartComponent* AddChild(SmartComponent& parent, const std::string& name, juce::Rectangle<int> bounds)
    {
        auto child = std::make_unique<SmartComponent>(name);
        child->setBounds(bounds);
        child->mXmlBounds = bounds;
        SmartComponent* raw = child.get();
        parent.AddNamedChild(std::move(child));
        mContext.widgets[name] = raw;
        return raw;
    }

    XmlDocument& Parse(const std::string& xml)
    {
        mDocuments.push_back(ParseFixture(xml));
        return *mDocuments.back();
    }

    // A tabbed group as the builder makes it: created, then given its tabs by the builder's pass.
    template <class Group>
    auto MakeTabbedGroup(const std::string& xml, const std::string& title)
    {
        auto* node = Parse(xml).Root();
        auto group = Group::Create(node, title, mContext, mContext);
        BuildTabbedGroupActions(*group, node, mContext, mContext);
        return group;
    }

    static juce::MouseEvent ClickOn(SmartComponent* component)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0F, 0.0F, 0.0F, 0.0F,
                                0.0F, component, component, juce::Time(), {}, juce::Time(), 1, false);
    }

    // Calls a registered slot of a registry by name.
    template <class Sig, class... Args>
    static void CallSlot(Slots& slots, const std::string& name, Args... args)
    {
        const auto* slot = slots.FindSlot<Sig>(name);
        ASSERT_NE(slot, nullptr) << name;
        (*slot)(args...);
    }

    ActionTestContext mContext;
    LogCapture mLog;
    std::vector<std::string> mSignals;
    std::vector<std::unique_ptr<XmlDocument>> mDocuments;
    // Declared last: the components go before the actions that tests keep in locals... no, the
    // tests keep their actions in locals, which go first; the components go with the fixture.
    std::vector<std::unique_ptr<SmartComponent>> mOwned;
};

} // namespace Quorvel::JuceQuorvelLib::test
