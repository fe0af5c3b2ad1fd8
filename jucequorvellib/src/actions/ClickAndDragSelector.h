#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;
class ISlider;
class Slider;

// Sets many controls with one gesture: a press on one child of a parent chooses a value (a
// button's new state, a slider's value), and dragging over the siblings gives it to the buttons
// under the pointer and presses the sliders there, each at the pointer, as if the user had.
class ClickAndDragSelector : public ISmartComponentListener
{
public:
    // Reads a `click_and_drag_selector` node; throws CException on a malformed one.
    static std::unique_ptr<ClickAndDragSelector> Create(const void* node, const std::string& title,
                                                        DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    ClickAndDragSelector(const std::string& title, SmartComponent* parent);

    // Watches `child`, which must click on press; sliders lose their unbounded drag.
    void AddChild(SmartComponent* child, const std::string& name);

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;

    SmartComponent* GetParent() const { return mParent; }
    const std::vector<SmartComponent*>& GetChildren() const { return mChildren; }
    float GetSelectionValue() const { return mSelectionValue; }

private:
    // The sliders of one kind a drag went over: the last one fed and those pressed since the
    // press, which the release lets go (with their tooltips back).
    template <class T>
    struct DragWalk
    {
        T* last = nullptr;
        std::vector<T*> visited;

        void Release(const juce::MouseEvent& event);
    };

    // Feeds the sibling of `source`'s kind the drag is over, pressing it at the pointer.
    template <class T>
    void Spread(T& source, SmartComponent* hit, const juce::MouseEvent& event);
    SmartComponent* ComponentAt(int x, int y) const;

    SmartComponent* mParent;
    std::vector<SmartComponent*> mChildren;
    bool mIsSpreading = false;
    float mSelectionValue = -1.0F;
    bool mIsReleasing = false;
    std::tuple<DragWalk<Slider>, DragWalk<ISlider>> mWalks;
};

} // namespace Quorvel::JuceQuorvelLib
