#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;

// One positioned component of a layout: its left and top edges as fractions of the parent's size
// (none when the parent had no size: the component keeps that coordinate) and its visibility.
struct SPositionnerItem
{
    std::string mName;
    SmartComponent* mComponent = nullptr;
    std::optional<float> mRelativeX;
    std::optional<float> mRelativeY;
    bool mVisible = true;
};

struct SPositionnerLayout
{
    std::string mName;
    std::vector<SPositionnerItem> mItems;
};

// Moves, shows and hides a fixed set of components by named layouts; a list of layout names
// turns an index into a layout. The index comes through the slot "UseLayout".
class Positionner : public ISmartComponentListener, public Slots
{
public:
    // Reads a `positionner` node (a PositionnerControlled when it has `param`); throws
    // CException on a malformed one.
    static std::unique_ptr<Positionner> Create(const void* node, const std::string& title,
                                               DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    Positionner(const std::string& title, std::vector<SPositionnerLayout> layouts, std::vector<std::string> layoutNames,
                SmartComponent* parent);
    ~Positionner() override;

    void ApplyLayout(std::uint64_t index);

    void onSmartComponentDestroyed(SmartComponent* component) override;

protected:
    bool RegisterSlotImpl(std::string_view name) override;

    std::vector<SPositionnerLayout> mLayouts;
    std::vector<std::string> mLayoutNames;
    SmartComponent* mParent;
};

// A positionner that follows a discrete parameter: its item index chooses the layout, applied
// again after every resize of the parent and once the GUI is loaded.
class PositionnerControlled : public Positionner, public DeclarativeUI::IViewControlled
{
public:
    PositionnerControlled(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                          std::uint32_t paramId, std::vector<SPositionnerLayout> layouts,
                          std::vector<std::string> layoutNames, SmartComponent* parent);

    void OnParamChanged(std::uint32_t id) override;
    void onSmartComponentResized(SmartComponent* component) override;
    void onAllGUILoaded() override;

protected:
    bool RegisterSlotImpl(std::string_view) override { return false; }

private:
    std::uint32_t mParamId;
};

} // namespace Quorvel::JuceQuorvelLib
