#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/actions/core/LayoutDistribution.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;
class SmartComponent;
class TabbedGroup;

// Arranges named children of one container in a column (or a row) the way a box layout does:
// items follow each other without gaps, hidden items take no room, and the container is sized to
// its items or shares a fixed length among them. Items are flexible (weights sharing the free
// room), fixed (their own declared size) or keep their aspect ratio across the layout. It
// follows its items' and container's resizes and, with a tabbed group, restacks when the group
// has switched pages.
class Layout : public ISmartComponentListener, public Slots
{
public:
    struct LayoutItem
    {
        SmartComponent* component = nullptr;
        // For a fixed item: its length is its current size when it reports a resize.
        bool forceUpdate = false;
    };

    struct LayoutAttribute
    {
        SmartComponent* container = nullptr;
        std::vector<LayoutItem> items;
        // The distribution's view of the items, one per item.
        std::vector<ActionLogic::LayoutSlot> slots;
        TabbedGroup* tabbedGroup = nullptr;
        bool horizontal = false;
        bool listen = true;
        bool fitToScreen = false;
        int fixedHeight = -1;
        int fixedWidth = -1;
    };

    // Reads a `layout` node; throws CException on a malformed one.
    static std::unique_ptr<Layout> Create(const void* node, const std::string& title,
                                          DeclarativeUI::BuildContext& context, IActionLookup& lookup);
    static LayoutAttribute GetLayoutAttribute(const void* node, const std::string& title,
                                              DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    Layout(const std::string& title, LayoutAttribute attribute);
    ~Layout() override;

    void onSmartComponentResized(SmartComponent* component) override;
    bool onSmartComponentVisibilityChanged(SmartComponent* component, bool visible) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;
    void onAllGUILoaded() override;

    virtual void LayoutItems(bool stretchAcross);
    virtual void ResizeLayout(SmartComponent* changed);
    virtual void SetItemBounds(SmartComponent* item, int x, int y, int w, int h);
    virtual void ResizeContainer(int w, int h);
    virtual int GetLayoutHeight();
    virtual int GetLayoutWidth();

    // Restacks after page `index` of the tabbed group was selected; an index that names no item
    // is logged and ignored.
    void ResizeEnd(int index);

    SmartComponent* GetContainer() const { return mContainer; }
    const std::vector<LayoutItem>& GetItems() const { return mItems; }
    const std::vector<ActionLogic::LayoutSlot>& GetSlots() const { return mSlots; }
    int GetFixedHeight() const { return mFixedHeight; }
    int GetFixedWidth() const { return mFixedWidth; }
    bool IsHorizontal() const { return mHorizontal; }

protected:
    int AxisSize(const SmartComponent& component) const;
    int CrossSize(const SmartComponent& component) const;
    // Reads what the distribution needs of the items' components now.
    void RefreshSlots();
    // Keeps the container's record of the child in step with the bounds the layout gives it, so
    // that a later resize of the container by other means keeps the layout's proportions.
    void RecordPlacement(SmartComponent* item, int x, int y, int w, int h) const;
    // The item of a component; -1 when it is none.
    int IndexOf(const SmartComponent* component) const;
    float VisibleLengths() const { return ActionLogic::VisibleLengthSum(mSlots); }
    void Detach();

    bool mInitialising = false;
    bool mHorizontal;
    int mFixedHeight;
    int mFixedWidth;
    bool mListen;
    bool mInLayoutPass = false;
    bool mInContainerResize = false;
    bool mFitToScreen;
    SmartComponent* mContainer;
    std::vector<LayoutItem> mItems;
    std::vector<ActionLogic::LayoutSlot> mSlots;
    TabbedGroup* mTabbedGroup;
};

} // namespace Quorvel::JuceQuorvelLib
