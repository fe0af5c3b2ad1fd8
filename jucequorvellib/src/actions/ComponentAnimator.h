#pragma once

#include "jucequorvellib/src/actions/MovingLayout.h"

#include <array>
#include <map>
#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib {

// The `component-animator` action: on each `animate`, children with declared places glide
// between their initial and final place (as fractions of the container's size) and the others
// to their place in a stack; `animate` during a move sends the moving children back.
class ComponentAnimator : public MovingLayout
{
public:
    // Initial x, initial y, final x, final y.
    using Positions = std::array<float, 4>;

    static std::unique_ptr<ComponentAnimator> Create(const void* node, const std::string& title,
                                                     DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    ComponentAnimator(const std::string& title, LayoutAttribute attribute);

    bool onSmartComponentVisibilityChanged(SmartComponent* component, bool visible) override;
    void LayoutItems(bool) override {}
    void ResizeLayout(SmartComponent*) override {}
    int GetLayoutHeight() override;
    int GetLayoutWidth() override;

    void AnimateLayout();
    void AnimateItem(SmartComponent* item, int x, int y, int w, int h);

    const std::map<std::string, Positions>& GetPositions() const { return mPositions; }

private:
    std::map<std::string, Positions> mPositions;
};

} // namespace Quorvel::JuceQuorvelLib
