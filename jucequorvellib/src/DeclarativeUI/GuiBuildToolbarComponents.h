#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace Quorvel::JuceQuorvelLib {
class SmartComponent;
} // namespace Quorvel::JuceQuorvelLib

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class SShared;

// The five components of the preset browser's toolbar that the owner and the browser reach
// after a build without a look-up by name. Each is taken from the build's registry when it is of
// the class its place expects; a reference once taken is kept, and forgotten when its component
// goes. Message thread only.
class ToolbarComponents
{
public:
    enum Place
    {
        kToolbarPreset,   // "ToolbarPreset", the browser's toolbar
        kSearchBar,       // "searchbar", the browser's search bar
        kAllSoundsButton, // "All Sounds Button", a button
        kPresetLibButton, // "Toolbar_Preset_Lib", a button
        kTagsList,        // "Tags List", the tag list
        kPlaceCount,
    };

    // Whether a registered component is of the class a place expects.
    using ClassCheck = std::function<bool(SmartComponent& component)>;

    static const char* NameOf(Place place);
    // The class test of a place. The two buttons' places test for the library's button; the
    // toolbar, search bar and tag list classes install theirs when they arrive: until then their
    // places stay empty.
    static ClassCheck& ClassCheckOf(Place place);

    // For every place still empty, the component registered under its name when it passes the
    // place's class test.
    void Cache(const SShared& context);
    SmartComponent* Get(Place place) const;

private:
    std::array<juce::Component::SafePointer<SmartComponent>, kPlaceCount> mCached;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
