#include "jucequorvellib/src/DeclarativeUI/core/ConnectionNodes.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include <array>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

using XmlNode = rapidxml::xml_node<char>;
using XMLUtils::NameOf;
using XMLUtils::ValueOf;

std::string RequiredString(BuildContext& context, std::string_view name, const XmlNode* node)
{
    RequireAttribute(XMLUtils::FindAttribute(name, node, nullptr), __FILE__, __LINE__, name);
    return XMLUtils::GetStringAttribute(context, name, node, nullptr);
}

bool OptionalBool(BuildContext& context, std::string_view name, const XmlNode* node, bool defaultValue)
{
    const auto* attribute = node->first_attribute(std::string(name).c_str());
    if (attribute == nullptr)
        return defaultValue;
    return ResolveBoolAttribute(ValueOf(attribute), NameOf(node), name, context.mDoubleConstants);
}

bool Matches(const std::string& name, const std::string& dest)
{
    return dest == "*" || name.find(dest) != std::string::npos;
}

std::string CannotConnect(const std::string& signal, const std::string& source, const std::string& slot,
                          const std::string& dest)
{
    return "Cannot connect signal " + signal + " from component  (" + source + ") to slot " + slot + " for component ("
           + dest + ")";
}

} // namespace

ConnectionTargets::~ConnectionTargets() = default;

bool IsMainWindowComponent(std::string_view name)
{
    static constexpr std::array<std::string_view, 5> kNames{"Tutorial", "ProjectSavePopup", "Toolbar_Preset_Lib",
                                                            "Smart_preset_browser", "Toolbar_MidiConfig_AssignOn"};
    for (const std::string_view known : kNames)
        if (known == name)
            return true;
    return false;
}

void BuildConnectNode(const XmlNode* node, BuildContext& context, ConnectionTargets& targets)
{
    if (targets.GetSlotIndex() != 0) {
        const auto* rawSource = node->first_attribute("src");
        if (rawSource != nullptr && IsMainWindowComponent(ValueOf(rawSource)))
            return;
    }
    std::string signal;
    std::string source;
    Signals* signals = XMLUtils::GetSignalConnector(context, node, signal, source);
    // Without a source the node would connect nothing and hide a typo in the description.
    if (signals == nullptr)
        QUORVEL_THROW(std::string(NameOf(node)) + ": needs the attributes signal and src.");
    const std::string slot = RequiredString(context, "slot", node);
    const std::string dest = RequiredString(context, "dest", node);
    const bool subName = OptionalBool(context, "subname", node, false);

    if (dest != "*" && !subName) {
        Slots* slots = context.FindSlots(dest);
        if (slots == nullptr || !SignalConnector(*signals, *slots).CheckConnection(signal, slot))
            QUORVEL_THROW(CannotConnect(signal, source, slot, dest));
        return;
    }
    targets.ForEachComponentSlots([&](const std::string& name, Slots& slots) {
        if (Matches(name, dest) && !SignalConnector(*signals, slots).CheckConnection(signal, slot))
            QUORVEL_THROW(CannotConnect(signal, source, slot, name));
    });
    // Actions only take the broadcast when they already have that exact slot; a refusal is theirs.
    targets.ForEachActionSlots([&](const std::string& name, Slots& slots) {
        if (Matches(name, dest) && slots.HasSlot(slot))
            (void)SignalConnector(*signals, slots).CheckConnection(signal, slot);
    });
}

void BuildMultiConnectNode(const XmlNode* node, BuildContext& context, ConnectionTargets& targets)
{
    const std::string signal = RequiredString(context, "signal", node);
    const std::string slot = RequiredString(context, "slot", node);
    const bool selfConnection = OptionalBool(context, "self_connection", node, true);

    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = NameOf(child);
        const auto* name = child->first_attribute("name");
        if ((tag != "src" && tag != "dest") || name == nullptr)
            QUORVEL_THROW("[multi_connect] Unknown node " + std::string(tag) + ", or missing name attribute");
        (tag == "src" ? sources : destinations)
            .push_back(XMLUtils::GetStringAttribute(context, "name", child, nullptr));
    }
    if (sources.empty() || destinations.empty())
        QUORVEL_THROW("[multi_connect] Missing sources or destinations");

    for (const std::string& source : sources) {
        for (const std::string& destination : destinations) {
            if (!selfConnection && source == destination)
                continue;
            Signals* signals = targets.FindSourceSignals(source);
            if (targets.GetSlotIndex() != 0 && IsMainWindowComponent(source))
                return;
            if (signals == nullptr)
                QUORVEL_THROW("[multi_connect] Connector src (" + source + ") not found on component or listener");
            Slots* slots = context.FindSlots(destination);
            if (slots == nullptr || !SignalConnector(*signals, *slots).CheckConnection(signal, slot))
                QUORVEL_THROW("[multi_connect] " + CannotConnect(signal, source, slot, destination));
        }
    }
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
