#pragma once

#include <string>
#include <string_view>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// What the component factory does around a tag's creator, whoever registers it: the tags whose
// widgets never take child widgets from their element, the widgets the builder keeps a reference
// to, the sample memory a viewer is given, and the per-slot variants of a hosted instrument's view
// (a slot of a host container shows a reduced editor: no preset browser of its own, legacy editors
// for one instrument of the family).
struct ComponentTagRule
{
    enum class Slots
    {
        Same,                 // built alike in every slot
        PlainOutsideSlot0,    // another slot gets an empty component instead, its children unbuilt
        PlainForFirstFamily,  // so in a slot whose instrument is the first family instrument
        LegacyForFirstFamily, // that slot gets the legacy widget (the creator of LegacyTag)
        ProductFirst,         // slot 0 asks the product's builder first; the second family
                              // instrument's slot builds no children
    };
    enum class Keeps
    {
        Nothing,
        ResolutionListener,  // told after every resolution change
        SampleMissingPopup,  // the builder's popup for missing samples
        TutorialZone,        // the builder's tutorial zone selection
        LogOutput,           // becomes the output of the process-wide log
    };

    bool noChildWidgets = false;
    bool takesSampleMemory = false;
    Slots slots = Slots::Same;
    Keeps keeps = Keeps::Nothing;
};

// The rule of a tag (the default rule for tags without one). Tags are case-sensitive.
const ComponentTagRule& ComponentTagRuleOf(std::string_view tag);

// The tag under which the legacy widget of a LegacyForFirstFamily tag registers.
std::string LegacyTag(std::string_view tag);

// The two instruments of the family whose hosted views take the slot variants above.
inline constexpr std::string_view kFirstFamilyInstrument = "Stromelic";
inline constexpr std::string_view kSecondFamilyInstrument = "Tellumi";

// The registry ids whose instruments build their widgets through the product-variant hook.
bool IsProductVariantInstrument(int instrumentId);

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
