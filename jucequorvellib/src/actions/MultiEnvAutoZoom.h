#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/widgets/DraggablePoint.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;

// The automatic zoom shared by envelope editors on one time axis: asked through
// "LastPtPositionAsked", it emits "SendLastPtPosition" with the furthest last-point position
// of its editors (a fraction of an editor's width).
class MultiEnvAutoZoom : public Signals, public Slots, public ISmartComponentListener
{
public:
    // Reads a `multienvautozoom` node; throws CException on a malformed one.
    static std::unique_ptr<MultiEnvAutoZoom> Create(const void* node, const std::string& title,
                                                    DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    explicit MultiEnvAutoZoom(const std::string& title);


    // `component` is the editor itself, which `owner` is a view of.
    void AddOwner(SmartComponent& component, DraggablePoint::Owner& owner);
    // The furthest last-point position, then the signal.
    void OnLastPtPositionAsked();

private:
    // The action does not listen to its editors: an editor taken down before the action is
    // skipped rather than asked.
    std::vector<std::pair<juce::Component::SafePointer<SmartComponent>, DraggablePoint::Owner*>> mOwners;
    boost::signals2::signal<void(double)> mSendLastPtPosition;
};

} // namespace Quorvel::JuceQuorvelLib
