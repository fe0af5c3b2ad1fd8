#pragma once

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace Quorvel {
class Signals;
class Slots;
} // namespace Quorvel

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class BuildContext;

// What the connection nodes of the actions need of a build besides its constants (and its
// FindSignals/FindSlots, which throw for unknown names): the registries they broadcast to.
class ConnectionTargets
{
public:
    virtual ~ConnectionTargets();

    // A component's signals, else an action's when it sends any; null otherwise.
    virtual Signals* FindSourceSignals(const std::string& name) = 0;
    // Every registered component, by registry name (any order).
    virtual void ForEachComponentSlots(const std::function<void(const std::string& name, Slots& slots)>& visit) = 0;
    // Every registered action that receives signals, by title (any order).
    virtual void ForEachActionSlots(const std::function<void(const std::string& name, Slots& slots)>& visit) = 0;
    // 0 for the instrument's own view.
    virtual int GetSlotIndex() const = 0;
};

// The components that only the instrument's own view has: builders of other slots skip the
// connections that start from them.
bool IsMainWindowComponent(std::string_view name);

// A "connect" node: one signal to one slot, or to that slot on every receiver whose name is
// "dest" ("*") or contains it ("subname"). Failures throw CException.
void BuildConnectNode(const rapidxml::xml_node<char>* node, BuildContext& context, ConnectionTargets& targets);
// A "multi_connect" node: the signal of every "src" child to the slot of every "dest" child.
void BuildMultiConnectNode(const rapidxml::xml_node<char>* node, BuildContext& context, ConnectionTargets& targets);

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
