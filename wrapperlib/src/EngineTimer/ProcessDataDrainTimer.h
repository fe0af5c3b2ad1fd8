#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorvel::WrapperLib {

class PlugInsMixer;
class ProcessDataManager;

// Drains what the engines produced, every 20 ms on the message thread: the process data
// manager's rings (values and messages to the controller, memory back to its owners) and the
// faults the audio thread and the worker only counted. Runs from construction to destruction;
// tests call timerCallback directly.
class ProcessDataDrainTimer final : public juce::Timer
{
public:
    static constexpr int kIntervalMs = 20;

    explicit ProcessDataDrainTimer(ProcessDataManager& manager, PlugInsMixer* mixer = nullptr);
    ~ProcessDataDrainTimer() override;
    ProcessDataDrainTimer(const ProcessDataDrainTimer&) = delete;
    ProcessDataDrainTimer& operator=(const ProcessDataDrainTimer&) = delete;

    void SetMixer(PlugInsMixer* mixer) { mMixer = mixer; }
    void timerCallback() override;

private:
    // The first timer of the process starts JUCE's message runtime, the last one stops it.
    juce::ScopedJuceInitialiser_GUI mRuntime;
    ProcessDataManager& mManager;
    PlugInsMixer* mMixer;
};

} // namespace Quorvel::WrapperLib
