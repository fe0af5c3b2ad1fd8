#pragma once

#include "tools/render/MidiFile.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace juce {
class AudioPluginInstance;
class PluginDescription;
} // namespace juce

namespace Quorvel::tools {

// What a scan of a VST 3 bundle reports of one class.
struct ScannedPlugin
{
    std::string name, vendor, category, version;
    bool isInstrument = false;
    int numOutputChannels = 0;
};

// A VST 3 host for tests and render tools, on JUCE's hosting code: loads a bundle, plays timed
// MIDI through it block by block and moves its state in and out. Everything runs on the thread
// that made the host, which becomes JUCE's message thread; one host per process at a time.
class PluginHost
{
public:
    // Loads the bundle's first class prepared for the rate and the largest block. Throws
    // CException with JUCE's error text when the bundle cannot be scanned or instantiated.
    PluginHost(const std::string& bundlePath, double sampleRate, int maxBlock);
    ~PluginHost();

    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Every class the bundle declares, as a host's scan lists them.
    static std::vector<ScannedPlugin> Scan(const std::string& bundlePath);

    juce::AudioPluginInstance& Instance();
    // Another instance of the same class, prepared like the first (the caller releases it
    // before the host goes).
    std::unique_ptr<juce::AudioPluginInstance> CreateInstance();
    double SampleRate() const { return mSampleRate; }
    int LatencySamples() const;

    // Host-visible parameters: names in the host's order, and setting one by name (normalized).
    std::vector<std::string> ParameterNames() const;
    // False when no parameter has that name.
    bool SetParameter(const std::string& name, float normalized);
    // The normalized value of a parameter, or -1 when there is none of that name.
    float GetParameter(const std::string& name) const;

    // The host's whole state record (JUCE's wrapping of the plug-in's states).
    std::vector<std::uint8_t> GetState();
    void SetState(const std::vector<std::uint8_t>& state);
    // The plug-in's own component state, unwrapped: what a preset file holds.
    std::vector<std::uint8_t> GetComponentState();
    void SetComponentState(const std::vector<std::uint8_t>& state);

    // Plays the events over `frames` samples in host blocks of `hostBlock` frames (at most the
    // prepared maximum), an event going into the block that holds its time at its offset. The
    // output channels, planar. `automation` calls run before each block with the block's first
    // frame, so a test can move parameters while it plays.
    std::vector<std::vector<float>> Render(const std::vector<TimedMidiEvent>& events, std::size_t frames, int hostBlock);

    // Gives a fresh or just-changed plug-in time for its background work (sample loads, which it
    // starts from its process calls; a state it applies on its own message thread) before anything
    // is played: blocks of silence paced in real time over `duration`, the message loop running
    // between them. A VST 3 plug-in tells its host nothing of its loading, so a host can only wait.
    void Settle(std::chrono::milliseconds duration);

    // Runs the message loop for a while, so the plug-in's posted work gets done.
    static void PumpMessages(int milliseconds);

    // The plug-in's editor in a desktop window of the host (needs a display); false when the
    // plug-in offers none. Closing deletes the host's editor window (the plug-in's view goes).
    bool OpenEditor();
    void CloseEditor();
    bool IsEditorOpen() const;
    // The open editor's size, and the X11 window that shows it (0 without an editor).
    int EditorWidth() const;
    int EditorHeight() const;
    unsigned long EditorWindowId() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    double mSampleRate = 0.0;
    int mMaxBlock = 0;
};

} // namespace Quorvel::tools
