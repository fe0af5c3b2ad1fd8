#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/actions/core/LayoutGeometry.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;

// One condition of a relative positionner.
struct SRelativePositionnerInfo
{
    SmartComponent* mReferenceComponent = nullptr;
    int mDirection = 0; // 0 top, 1 bottom, 2 left, 3 right
    float mOffset = 0.0F;
    bool mAdaptSize = false;
    bool mAdaptVisibility = true;
    SmartComponent* mIfComponent = nullptr;
};

// Keeps a component beside a reference (above, below, left or right, with an offset in its own
// size), optionally with the reference's width or height and visibility. The first condition
// whose `if_comp` is visible wins. It repositions when a reference or condition component is
// resized, moved or changes its layout, after the GUI is loaded, and through the slot
// "reposition".
class RelativePositionner : public ISmartComponentListener, public Slots
{
public:
    // Reads a `relative-positionner` node; throws CException on a malformed one.
    static std::unique_ptr<RelativePositionner> Create(const void* node, const std::string& title,
                                                       DeclarativeUI::BuildContext& context, IActionLookup& lookup);
    static SRelativePositionnerInfo GetInfo(const rapidxml::xml_node<char>* node, const std::string& title,
                                            DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    RelativePositionner(const std::string& title, SmartComponent* component, std::vector<SRelativePositionnerInfo> infos);
    ~RelativePositionner() override;

    void Reposition();
    bool ApplyInfo(const SRelativePositionnerInfo& info);

    void onSmartComponentResized(SmartComponent* component) override;
    void onSmartComponentReserved(SmartComponent* component) override;
    void onSmartComponentMoved(SmartComponent* component) override;
    void onSmartComponentLayoutChanged(SmartComponent* component, bool showing) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;
    void onAllGUILoaded() override;

private:
    SmartComponent* mComponent;
    std::vector<SRelativePositionnerInfo> mInfos;
    bool mIsDestroyed = false;
};

} // namespace Quorvel::JuceQuorvelLib
