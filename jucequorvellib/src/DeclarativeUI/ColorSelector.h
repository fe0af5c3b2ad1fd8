#pragma once

#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// The colour picker window a GUI description can declare for its designers: picking a colour
// emits "ColorChanged" with the colour as "#AARRGGBB". Message thread only.
class ColorSelector : public juce::DocumentWindow, public Signals, private juce::ChangeListener
{
public:
    struct Swatch
    {
        std::uint32_t colour = 0;
        std::string name;
    };

    // `show`: put the window on the desktop (a build that renders off screen asks for none).
    explicit ColorSelector(bool show = true);
    ~ColorSelector() override;

    juce::ColourSelector& GetPicker() { return mPicker; }
    const std::vector<Swatch>& GetSwatches() const { return mSwatches; }
    int GetSelectedSwatch() const { return mSelectedSwatch; }

    void closeButtonPressed() override { setVisible(false); }

private:
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    juce::ColourSelector mPicker;
    std::vector<Swatch> mSwatches{{0xffff0000u, "MyColor"}};
    int mSelectedSwatch = 0;
    boost::signals2::signal<void(std::string)> mColorChanged;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
