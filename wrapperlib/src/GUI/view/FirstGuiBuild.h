#pragma once

#include <string>

namespace Quorvel::WrapperLib {

class DovivViewComp;

// The editor's content until the declarative builder builds it from the whole description: the
// root takes the size of the description's reference resolution (its last "resolutions" child,
// "w" and "h") and shows a title panel painted with the shared look and feel (product name and
// version). The declarative builder later replaces this step without touching the view.
struct GuiDescriptionSize
{
    int mWidth = 0;
    int mHeight = 0;
};

class FirstGuiBuild
{
public:
    // Reads the root's size; false with `error` set when the file is missing, does not parse, has
    // no "components" section or no usable resolution. Never throws.
    static bool ReadSize(const std::string& path, GuiDescriptionSize& size, std::string& error);
    // Sizes `root` and gives it its title panel (replacing an earlier one); false with `error` set
    // as ReadSize. The root keeps its children from an earlier build when this fails.
    static bool Build(const std::string& path, DovivViewComp& root, const std::string& productName,
                      const std::string& version, std::string& error);
};

} // namespace Quorvel::WrapperLib
