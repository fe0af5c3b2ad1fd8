#include "jucequorvellib/src/DeclarativeUI/ColorSelector.h"

#include "basictools/CLog.h"

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {
// Colour space and sliders, no alpha slider, no colour preview.
constexpr int kPickerOptions = juce::ColourSelector::showSliders | juce::ColourSelector::showColourAtTop
                               | juce::ColourSelector::showColourspace;
constexpr int kEdgeGap = 4;
constexpr int kGapAroundColourSpace = 7;
} // namespace

ColorSelector::ColorSelector(bool show)
    : juce::DocumentWindow("Color Selector", juce::Colour(0xffffffffu), juce::DocumentWindow::allButtons, false),
      mPicker(kPickerOptions, kEdgeGap, kGapAroundColourSpace)
{
    RegisterSignal<void(std::string)>("ColorChanged", e_void_string, &mColorChanged);
    mPicker.setCurrentColour(juce::Colour(mSwatches.front().colour), juce::dontSendNotification);
    mPicker.addChangeListener(this);
    setContentNonOwned(&mPicker, false);
    setResizable(true, false);
    setSize(400, 200);
    mPicker.setSize(getWidth(), getHeight() * 2);
    // A desktop window needs a display; without one (a headless host) the picker exists and
    // emits, but no window is shown.
    if (!show)
        return;
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        CLog::Instance()->Log("gui", CLog::kWarning, "Color Selector: no display, the window is not shown");
    else {
        addToDesktop();
        setVisible(true);
    }
}

ColorSelector::~ColorSelector()
{
    mPicker.removeChangeListener(this);
    clearContentComponent();
}

void ColorSelector::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    (void)source;
    mColorChanged("#" + mPicker.getCurrentColour().toDisplayString(true).toUpperCase().toStdString());
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
