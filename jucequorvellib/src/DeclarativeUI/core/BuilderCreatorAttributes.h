#pragma once

#include "jucequorvellib/src/Utils/AColour.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class BuildContext;

// What the creators that come with the builder read of their elements and check before a widget
// exists. Every attribute is looked up on the element, then on its predefined style; a colour
// that is absent keeps its default.

// The colours both note rolls read under the same names.
struct RollColours
{
    Argb bgDark = 0xff4c4c4c;
    Argb bgLight = 0xff545454;
    Argb inactive = 0xff404040;
    Argb lines = 0xff404040;
    Argb notes = 0xff202020;
    Argb editedNote = 0xffffffff;
    Argb trackLength = 0xffffffff;
    Argb playbackLine = 0xffff4040;
};

struct FreePianoRollSettings : RollColours
{
    int rowsCount = 128;
    int minMidiNote = 0;
    int trackMaxLength = 32;
    Argb cursor = 0xffffffff;
};

struct FreeVelocityRollSettings : RollColours
{
    int trackMaxLength = 32; // no sign check: the velocity roll only draws up to it
    std::string freePianoRoll;
    Argb hoveredNote = 0xffffffff;
    bool notesDrawCircle = true;
    bool prettyAlpha = false;
    Argb prettyAlphaColour = 0xffffffff;
    Argb selectedNotePrettyAlphaColour = 0xffffffff;
    float prettyAlphaAmount = 0.1F;
    float notesHeight = 20.0F;
};

struct FreePianoRollRangeSettings
{
    int trackMaxLength = 32;
    std::string freePianoRoll;
};

// What the range display draws, read with the common attributes; absent attributes keep these.
struct FreePianoRollRangeLook
{
    Argb range = 0x33ffffff;
    float rangeHeight = 20.0F;
    Argb selectedNotes = 0xffffffff;
    float selectedNotesHeight = 4.0F;
    Argb cursor = 0xffffffff;
    float cursorHeight = 20.0F;
    float cursorWidth = 10.0F;
};

// Throws the piano roll's messages for rows outside 1..128, a lowest note that does not leave the
// rows inside the MIDI range or is negative, a negative track length.
FreePianoRollSettings ReadFreePianoRollAttributes(const rapidxml::xml_node<char>* element, BuildContext& context);
FreeVelocityRollSettings ReadFreeVelocityRollAttributes(const rapidxml::xml_node<char>* element, BuildContext& context);
FreePianoRollRangeSettings ReadFreePianoRollRangeAttributes(const rapidxml::xml_node<char>* element,
                                                            BuildContext& context);
// Reads over `look`, leaving what the element does not give.
void ReadFreePianoRollRangeLook(const rapidxml::xml_node<char>* element, BuildContext& context,
                                FreePianoRollRangeLook& look);
// The note data parameter must hold the serialised notes of 1024 notes.
void CheckFreePianoRollDataSize(std::size_t reportedSize);

// The parameter-change notifier's timer interval in milliseconds ("timer-interval", an expression,
// default 1500, truncated toward zero).
int ReadNotifierInterval(const rapidxml::xml_node<char>* element, BuildContext& context);

// The MSEG editors' regeneration drawing reads its cursor colour after the editor's own attributes:
// over `cursor`, which an absent attribute leaves as the editor set it.
void ReadMsegRegenCursorColour(const rapidxml::xml_node<char>* element, BuildContext& context, Argb& cursor);

// The bank tiles of the preset browser: their four icon glyphs in the look and feel's icon font
// (UTF-8, in the order the tiles add them).
const std::array<std::string_view, 4>& BankTileIconGlyphs();

// The confirming button of a bank tile's delete popup: with a preset browser controller behind the
// tile (`deletePack`, empty when none), the pending bank goes, whatever the controller answers,
// and the popup may close (true); without one nothing is deleted and the popup stays (false).
bool ConfirmBankDeletion(const std::function<bool(const std::string& bank)>& deletePack,
                         const std::string& pendingBank);

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
