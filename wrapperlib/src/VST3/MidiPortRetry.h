#pragma once

#include <functional>
#include <string>

namespace juce {
class Component;
}

namespace Quorvel::JuceQuorvelLib {
class MessagePopup;
}

namespace Quorvel::WrapperLib {

// What the controller needs of the output MIDI manager to open the selected controller
// keyboard's port and to tell the user when it cannot.
class IMidiPortOpener
{
public:
    virtual ~IMidiPortOpener() = default;
    // True when the port is open afterwards.
    virtual bool OpenPort(const std::string& portName) = 0;
    virtual std::string GetCurrentPortName() const = 0;
    // The port factory's text for a port that could not be opened.
    virtual std::string DescribeOpenFailure(const std::string& portName) const = 0;
};

// Until the output MIDI manager is attached: no port to open, so nothing fails.
class NeutralMidiPortOpener final : public IMidiPortOpener
{
public:
    bool OpenPort(const std::string&) override { return true; }
    std::string GetCurrentPortName() const override { return {}; }
    std::string DescribeOpenFailure(const std::string& portName) const override
    {
        return "The MIDI port " + portName + " could not be opened.";
    }
};

// The editor's shared message popup ("MessagePopup") anywhere below `root`; null when none.
JuceQuorvelLib::MessagePopup* FindEditorMessagePopup(juce::Component& root);

// The retry offer: an error popup titled "Information" with the text, "Cancel" closing it and
// "Retry" closing it and running `retry`; then opens it.
void ShowMidiPortRetryPopup(JuceQuorvelLib::MessagePopup& popup, const std::string& text,
                            std::function<void()> retry);

} // namespace Quorvel::WrapperLib
