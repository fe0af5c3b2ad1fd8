#pragma once

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basictools/math/ConstantTables.h"

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// ---- Skins
// ---------------------------------------------------------------------------------------

// One skin file of the skins folder.
struct SkinRecord
{
    std::string name;        // the file's name without folder and extension
    std::string displayName; // `display-name` of its `skin` element, else the name
    std::string subSkin;     // the file name of its last `subskin`, empty when none
};

// The skin files of `folder` (regular .xml files, links followed) whose
// syntax_version is `mainVersion`, sub-skins removed, sorted by name. Throws
// when a subskin lacks its filename.
std::vector<SkinRecord> ReadSkins(const std::string& folder, int mainVersion);

// The current skin for a stored "__SKIN__" value: the first record whose name
// or sub-skin equals it. A value naming no skin must not stop the instrument's
// own editor from opening: the first skin is taken instead (empty without
// skins) and the fault is logged. Other slots keep the only skin when there is
// exactly one, else none.
std::string ChooseSkin(const std::vector<SkinRecord>& skins, const std::string& storedValue, int slotIndex);

// ---- Resolutions
// ---------------------------------------------------------------------------------

// One GUI size: "90%", its image set ("200%"), the root's size at it.
struct ResolutionRecord
{
    std::string name;
    std::string path;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Reads a `resolutions` element's children in order; an `xmlfile` child goes to
// `includeFile` and ends the reading. Widths and heights are expressions over
// `constants`.
std::vector<ResolutionRecord> ReadResolutions(const rapidxml::xml_node<char>* element, const DoubleConstants& constants,
                                              const std::function<void(rapidxml::xml_node<char>*)>& includeFile);

// Throws when the size parameter's items are not the resolution names, in
// order.
void CheckSizeParameterItems(const std::vector<ResolutionRecord>& resolutions, const std::vector<std::string>& items);

// The integer of "90%" (the name without its last character); none when it is
// not one.
std::optional<int> ParsePercent(std::string_view name);

// The record of that name; null when none.
const ResolutionRecord* FindResolution(const std::vector<ResolutionRecord>& resolutions, std::string_view name);

// The GUI scale of a resolution: its percentage over the last (reference)
// one's. None when either name is not of the "90%" form.
std::optional<float> GuiScale(const std::vector<ResolutionRecord>& resolutions, std::string_view name);

// The size parameter's normalized value for the resolution at `index` of a
// parameter of `steps` steps.
float SizeParameterValue(int index, int steps);

// The image set for the current resolution on a display of that scale: the
// first record whose image-set percentage g has current <= g / displayScale,
// else the last record's. Empty when the current resolution is unknown or the
// list is empty.
std::string ChooseImageSet(const std::vector<ResolutionRecord>& resolutions, std::string_view current,
                           double displayScale);

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
