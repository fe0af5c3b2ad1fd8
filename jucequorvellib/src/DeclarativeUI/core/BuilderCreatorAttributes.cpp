#include "jucequorvellib/src/DeclarativeUI/core/BuilderCreatorAttributes.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/FreePianoRollNotes.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"

#include <climits>
#include <cmath>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

using XmlNode = rapidxml::xml_node<char>;
constexpr const char* kSource = "jucequorvellib/src/widgets/FreePianoRoll";

// The element and its style, and the readers over both.
struct Reader
{
    Reader(const XmlNode* node, BuildContext& buildContext)
        : element(node), style(UIBuilderUtils::GetStyleOf(buildContext, node)), context(buildContext)
    {}

    int Int(std::string_view name, int defaultValue) const
    {
        return XMLUtils::GetIntAttribute(name, element, style, defaultValue, context.mDoubleConstants, INT_MAX);
    }
    float Float(std::string_view name, float defaultValue) const
    {
        return XMLUtils::GetFloatAttribute(name, element, style, defaultValue, context.mDoubleConstants);
    }
    bool Bool(std::string_view name, bool defaultValue) const
    {
        const auto* attribute = XMLUtils::FindAttribute(name, element, style);
        return attribute == nullptr ? defaultValue
                                    : ResolveBoolAttribute(XMLUtils::ValueOf(attribute), XMLUtils::NameOf(element),
                                                           name, context.mDoubleConstants);
    }
    std::string Text(std::string_view name) const
    {
        return XMLUtils::GetStringAttribute(context, name, element, style);
    }
    void Colour(std::string_view name, Argb& colour) const
    {
        if (const auto* attribute = XMLUtils::FindAttribute(name, element, style))
            colour = AColour::GetColourFromAttribute(attribute, context);
    }

    const XmlNode* element;
    const XmlNode* style;
    BuildContext& context;
};

void ReadRollColours(const Reader& read, RollColours& colours)
{
    read.Colour("bg-dark", colours.bgDark);
    read.Colour("bg-light", colours.bgLight);
    read.Colour("col-inactive-color", colours.inactive);
    read.Colour("lines-color", colours.lines);
    read.Colour("notes-color", colours.notes);
    read.Colour("edited-note-color", colours.editedNote);
    read.Colour("track-length-color", colours.trackLength);
    read.Colour("playback-line-color", colours.playbackLine);
}

} // namespace

FreePianoRollSettings ReadFreePianoRollAttributes(const XmlNode* element, BuildContext& context)
{
    const Reader read(element, context);
    FreePianoRollSettings settings;
    settings.rowsCount = read.Int("rows-count", 128);
    if (settings.rowsCount < 1 || settings.rowsCount > 128)
        throw CException("Number of rows should be between 1 and 128 to be a valid piano roll", kSource, 1837);
    settings.minMidiNote = read.Int("min-midi-note", 0);
    if (static_cast<long long>(settings.rowsCount) + settings.minMidiNote > 128)
        throw CException("Minimum midi note should be smaller than 128 - " + std::to_string(settings.rowsCount),
                         kSource, 1841);
    if (settings.minMidiNote < 0)
        throw CException("Minimum midi note should positive or null", kSource, 1845);
    settings.trackMaxLength = read.Int("track-max-length", 32);
    if (settings.trackMaxLength < 0)
        throw CException("Track length note should positive or null", kSource, 1851);
    ReadRollColours(read, settings);
    read.Colour("cursor-color", settings.cursor);
    return settings;
}

FreeVelocityRollSettings ReadFreeVelocityRollAttributes(const XmlNode* element, BuildContext& context)
{
    const Reader read(element, context);
    FreeVelocityRollSettings settings;
    settings.trackMaxLength = read.Int("track-max-length", 32);
    settings.freePianoRoll = read.Text("free-piano-roll");
    ReadRollColours(read, settings);
    read.Colour("hovered-note-color", settings.hoveredNote);
    settings.notesDrawCircle = read.Bool("notes-draw-circle", true);
    settings.prettyAlpha = read.Bool("pretty-alpha", false);
    read.Colour("pretty-alpha-color", settings.prettyAlphaColour);
    read.Colour("selected-note-pretty-alpha-color", settings.selectedNotePrettyAlphaColour);
    settings.prettyAlphaAmount = read.Float("pretty-alpha-amount", 0.1F);
    settings.notesHeight = read.Float("notes-height", 20.0F);
    return settings;
}

FreePianoRollRangeSettings ReadFreePianoRollRangeAttributes(const XmlNode* element, BuildContext& context)
{
    const Reader read(element, context);
    FreePianoRollRangeSettings settings;
    settings.trackMaxLength = read.Int("track-max-length", 32);
    settings.freePianoRoll = read.Text("free-piano-roll");
    return settings;
}

void ReadFreePianoRollRangeLook(const XmlNode* element, BuildContext& context, FreePianoRollRangeLook& look)
{
    const Reader read(element, context);
    read.Colour("range-color", look.range);
    look.rangeHeight = read.Float("range-height", look.rangeHeight);
    read.Colour("selected-notes-color", look.selectedNotes);
    look.selectedNotesHeight = read.Float("selected-notes-height", look.selectedNotesHeight);
    read.Colour("cursor-color", look.cursor);
    look.cursorHeight = read.Float("cursor-height", look.cursorHeight);
    look.cursorWidth = read.Float("cursor-width", look.cursorWidth);
}

void CheckFreePianoRollDataSize(std::size_t reportedSize)
{
    if (reportedSize != FreePianoRollNotes::kDataSize)
        throw CException("data param must be size of " + std::to_string(FreePianoRollNotes::kDataSize)
                             + " because you have specified " + std::to_string(kMaxPianoRollNotes)
                             + " notes, you can change it with the attribute 'nb-notes'.",
                         kSource, 56);
}

int ReadNotifierInterval(const XmlNode* element, BuildContext& context)
{
    const double interval =
        XMLUtils::GetDoubleAttribute("timer-interval", element, nullptr, context.mDoubleConstants, 1500.0);
    return static_cast<int>(std::trunc(interval));
}

void ReadMsegRegenCursorColour(const XmlNode* element, BuildContext& context, Argb& cursor)
{
    Reader(element, context).Colour("cursor-color", cursor);
}

const std::array<std::string_view, 4>& BankTileIconGlyphs()
{
    // U+EA0A, U+E9FE, U+EA1A, U+EA1B
    static constexpr std::array<std::string_view, 4> kGlyphs{"\xEE\xA8\x8A", "\xEE\xA7\xBE", "\xEE\xA8\x9A",
                                                             "\xEE\xA8\x9B"};
    return kGlyphs;
}

bool ConfirmBankDeletion(const std::function<bool(const std::string& bank)>& deletePack,
                         const std::string& pendingBank)
{
    if (!deletePack)
        return false;
    // The controller refuses the factory bank and names it does not list; the popup closes all the
    // same, as the browser already shows what is left.
    static_cast<void>(deletePack(pendingBank));
    return true;
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
