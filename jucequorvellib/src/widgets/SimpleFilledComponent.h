#pragma once

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace Quorvel::JuceQuorvelLib {

// What the accessibility layers hand to a list that fills itself with items: whether the arrow
// keys move through its items (otherwise each shown item joins the list's own layer, right after
// the list) and the ending of its items' accessibility titles.
class SimpleFilledComponent : public SmartComponent
{
public:
    explicit SimpleFilledComponent(const std::string& name) : SmartComponent(name) {}

    void SetArrowKeysNavigation(bool on) { mArrowKeysNavigation = on; }
    bool GetArrowKeysNavigation() const { return mArrowKeysNavigation; }
    void SetAccessibilityTitleEnd(const std::string& text) { mAccessibilityTitleEnd = text; }
    const std::string& GetAccessibilityTitleEnd() const { return mAccessibilityTitleEnd; }

private:
    bool mArrowKeysNavigation = false;
    std::string mAccessibilityTitleEnd;
};

} // namespace Quorvel::JuceQuorvelLib
