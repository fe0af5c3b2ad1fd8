#include "jucequorvellib/src/DeclarativeUI/core/BuilderTexts.h"

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::BuilderTexts {

namespace {

std::string Text(std::string_view view)
{
    return std::string(view);
}

ScaleInfo Scale(std::uint32_t mask, std::array<std::uint8_t, 12> degrees)
{
    return ScaleInfo{mask, degrees};
}

// Reads every table once at load time, so that they are built before any editor exists and
// no first use races another thread.
struct BuildAtLoad
{
    BuildAtLoad()
    {
        (void)FreePianoRollRoles();
        (void)FreeVelocityRollRoles();
        (void)ComponentEffectAttributes();
        (void)FunctionEditorAttributes();
        (void)ParameterFunctionEditorAttributes();
        (void)Scales();
    }
} const kBuildAtLoad;

} // namespace

void ResetGeometryConstants(DoubleConstants& constants)
{
    for (std::string_view name : {kParentWidth, kParentHeight, kPreviousXBegin, kPreviousXEnd, kPreviousYBegin,
                                  kPreviousYEnd, kFill})
        constants.insert_or_assign(Text(name), 0.0);
}

void SetPreviousComponentConstants(DoubleConstants& constants, int x, int y, int width, int height)
{
    constants.insert_or_assign(Text(kPreviousXBegin), static_cast<double>(x));
    constants.insert_or_assign(Text(kPreviousXEnd), static_cast<double>(x + width));
    constants.insert_or_assign(Text(kPreviousYBegin), static_cast<double>(y));
    constants.insert_or_assign(Text(kPreviousYEnd), static_cast<double>(y + height));
    constants.insert_or_assign(Text(kPreviousXCentre), static_cast<double>(x + width / 2));
    constants.insert_or_assign(Text(kPreviousYCentre), static_cast<double>(y + height / 2));
}

void SetParentSizeConstants(DoubleConstants& constants, int width, int height)
{
    constants.insert_or_assign(Text(kParentWidth), static_cast<double>(width));
    constants.insert_or_assign(Text(kParentHeight), static_cast<double>(height));
}

const std::vector<std::string>& FreePianoRollRoles()
{
    static const std::vector<std::string> roles{"IsRunning", "CurentPosition", "Data", "TrackLength", "Scale", "ScaleMode"};
    return roles;
}

const std::vector<std::string>& FreeVelocityRollRoles()
{
    static const std::vector<std::string> roles{"IsRunning", "CurentPosition", "TrackLength"};
    return roles;
}

const std::vector<std::string>& ComponentEffectAttributes()
{
    static const std::vector<std::string> names = [] {
        const std::string shadow = Text(kShadow);
        const std::string drop = Text(kDropPrefix) + shadow;
        const std::string inner = Text(kInnerPrefix) + shadow;
        const std::string dual = "dual-" + inner;
        const std::string overChildren = "-over-children";
        const std::string approximation = "-allow-approximation";
        return std::vector<std::string>{shadow,
                                        shadow + "-color",
                                        shadow + "-radius",
                                        shadow + "-offset",
                                        drop,
                                        drop + approximation,
                                        inner,
                                        inner + overChildren,
                                        inner + approximation,
                                        dual,
                                        dual + overChildren,
                                        dual + approximation,
                                        Text(kUseCache),
                                        Text(kOn)};
    }();
    return names;
}

const std::vector<std::string>& FunctionEditorAttributes()
{
    static const std::vector<std::string> names{"horizontal-grid",
                                                "vertical-grid",
                                                "snap-to-grid",
                                                "sustain-point",
                                                "loopstart-point",
                                                "tension-mode",
                                                "feedback-phase",
                                                "feedback-next-segment-index",
                                                "feedback-phase-additional",
                                                "feedback-next-segment-index-additional",
                                                "bipolar",
                                                "draw-mode",
                                                "current-preset-path"};
    return names;
}

const std::vector<std::string>& ParameterFunctionEditorAttributes()
{
    static const std::vector<std::string> names{"function-data"};
    return names;
}

const std::array<std::string_view, 12>& NoteNames()
{
    static constexpr std::array<std::string_view, 12> names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names;
}

const std::unordered_map<std::string, ScaleInfo>& Scales()
{
    static const std::unordered_map<std::string, ScaleInfo> table{
        {"Chromatic", Scale(0xFFF, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6})},
        {"Major", Scale(0xAB5, {6, 1, 3, 1, 4, 2, 1, 4, 1, 2, 1, 3})},
        {"Natural Minor", Scale(0x5AD, {6, 1, 3, 4, 1, 2, 1, 4, 3, 1, 3, 1})},
        {"Harmonic Minor", Scale(0x9AD, {6, 1, 3, 4, 1, 2, 1, 4, 3, 1, 1, 3})},
        {"Melodic Minor", Scale(0xAAD, {6, 1, 2, 4, 1, 2, 1, 4, 1, 3, 1, 3})},
        {"Lydian", Scale(0xAD5, {6, 1, 2, 1, 4, 1, 4, 4, 1, 2, 1, 2})},
        {"Mixolydian", Scale(0x6B5, {6, 1, 2, 1, 4, 3, 1, 4, 1, 2, 4, 1})},
        {"Dorian", Scale(0x6AD, {6, 1, 2, 4, 1, 2, 1, 4, 1, 4, 3, 1})},
        {"Phrygian", Scale(0x5AB, {6, 4, 1, 4, 1, 2, 1, 4, 2, 1, 3, 1})},
        {"Locrian", Scale(0x56B, {6, 4, 1, 4, 1, 2, 4, 1, 2, 1, 3, 1})},
        {"Major Pentatonic", Scale(0x295, {6, 1, 4, 1, 5, 1, 1, 5, 1, 4, 1, 1})},
        {"Minor Pentatonic", Scale(0x4A9, {6, 1, 1, 5, 1, 4, 1, 5, 1, 1, 4, 1})},
        {"Blues", Scale(0x4E9, {6, 1, 1, 5, 1, 4, 3, 5, 1, 1, 4, 3})},
        {"Fifth", Scale(0x081, {6, 1, 1, 1, 1, 1, 1, 6, 1, 1, 1, 1})},
        {"Acid Trap Style", Scale(0x5AB, {6, 5, 1, 4, 1, 2, 1, 5, 2, 1, 4, 1})},
        {"Pentacidic", Scale(0x4A3, {6, 5, 1, 1, 1, 3, 1, 5, 1, 1, 5, 1})},
        {"All About The Bass", Scale(0x5AB, {6, 3, 1, 3, 1, 2, 1, 3, 2, 1, 3, 1})},
        {"Fifth Cruiser", Scale(0x5A9, {6, 1, 1, 2, 1, 4, 1, 5, 4, 1, 4, 1})},
        {"Acid Dreams", Scale(0x6CD, {6, 1, 2, 2, 1, 1, 2, 3, 1, 2, 5, 1})},
        {"Wonky Acid", Scale(0x209, {6, 1, 1, 5, 1, 1, 1, 1, 1, 5, 1, 1})},
        {"Diminished", Scale(0x249, {6, 1, 1, 4, 1, 1, 4, 1, 1, 4, 1, 1})},
        {"Desert", Scale(0x4B3, {6, 4, 1, 1, 5, 4, 1, 2, 1, 1, 4, 1})},
        {"Maj/Min", Scale(0x499, {6, 1, 1, 5, 4, 1, 1, 3, 1, 1, 4, 1})},
        {"BlueAcid", Scale(0x6BD, {6, 1, 2, 3, 3, 2, 1, 4, 1, 3, 4, 1})},
        {"Asian Penta", Scale(0x295, {6, 1, 6, 1, 5, 1, 1, 5, 1, 5, 1, 1})},
        {"Contrasting Minor", Scale(0x5AD, {6, 1, 2, 5, 1, 2, 1, 5, 2, 1, 3, 1})},
        {"Oriental", Scale(0x6CD, {6, 1, 4, 2, 1, 1, 2, 4, 1, 4, 2, 1})},
        {"Japanese Thriller", Scale(0x18D, {6, 1, 4, 3, 1, 1, 1, 4, 3, 1, 1, 1})},
        {"Swinggity", Scale(0x4E9, {6, 1, 1, 5, 1, 4, 5, 4, 1, 1, 2, 1})},
    };
    return table;
}

std::string MakePreviewDescription(std::string_view widgetText)
{
    std::string description(kPreviewOpening);
    if (widgetText.empty()) {
        description += kPreviewMessageOpen;
        description += kPreviewMessageText;
        description += kPreviewElementEnd;
    } else {
        description += widgetText;
    }
    description += kPreviewClosing;
    return description;
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::BuilderTexts
