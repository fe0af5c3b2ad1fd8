#include "jucequorvellib/src/DeclarativeUI/core/ComponentTagRules.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

using Rule = ComponentTagRule;
using Slots = ComponentTagRule::Slots;
using Keeps = ComponentTagRule::Keeps;

const std::unordered_map<std::string_view, Rule>& Rules()
{
    static const std::unordered_map<std::string_view, Rule> rules = [] {
        std::unordered_map<std::string_view, Rule> table;
        // Sliders and the editors that lay out their own children.
        for (const std::string_view tag :
             {"knob", "fader", "double_knob", "double_fader", "hoverable_knob", "opengl_knob", "envelopeeditor",
              "doda_file_browser", "modulation-curve", "multibandeq", "softvumeter", "tuto-list", "tuto_text_display"})
            table[tag].noChildWidgets = true;
        table["tuto_zone_selection"] = Rule{true, false, Slots::Same, Keeps::TutorialZone};
        table["windowresizerbutton"].keeps = Keeps::ResolutionListener;
        table["windowresizerbuttoncontrolled"].keeps = Keeps::ResolutionListener;
        table["sample-missing-popup"].keeps = Keeps::SampleMissingPopup;
        table["logger_output"].keeps = Keeps::LogOutput;
        table["sampleviewer"].takesSampleMemory = true;
        table["discretesampleviewer"].takesSampleMemory = true;
        for (const std::string_view tag : {"presetbrowser", "preset-viewer", "toolbar_midiconfig"})
            table[tag].slots = Slots::PlainOutsideSlot0;
        table["preset-save-popup"].slots = Slots::PlainForFirstFamily;
        table["velocitycurveeditor"].slots = Slots::LegacyForFirstFamily;
        table["param-eq"].slots = Slots::LegacyForFirstFamily;
        table["browser_toolbar_preset"].slots = Slots::ProductFirst;
        return table;
    }();
    return rules;
}

} // namespace

const ComponentTagRule& ComponentTagRuleOf(std::string_view tag)
{
    static const Rule kDefault;
    const auto found = Rules().find(tag);
    return found == Rules().end() ? kDefault : found->second;
}

std::string LegacyTag(std::string_view tag)
{
    return std::string(tag) + "-legacy";
}

bool IsProductVariantInstrument(int instrumentId)
{
    static constexpr std::array<int, 9> kIds{47, 71, 77, 78, 82, 84, 86, 96, 101};
    return std::find(kIds.begin(), kIds.end(), instrumentId) != kIds.end();
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
