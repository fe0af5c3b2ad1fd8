#pragma once

#include "jucequorvellib/src/Midi/MidiConfigManager.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quorvel::WrapperLib {

// The least MIDI output manager the controller's start needs: the controller descriptions of the
// controllers' MIDI configuration file, the current controller (the one named like the current
// fallback configuration), the connected MIDI devices, and the running flag of its output ports.
// No output port is ever opened here, so it never runs and has no feedback tables to rebuild.
class OutputMidiManager
{
public:
    // One controller the file describes: its name and the parameters its controllers drive (each
    // once, in id order; an assignment the MIDI assignment manager refuses drives nothing).
    struct ControllerDescription
    {
        std::string mName;
        std::vector<std::uint32_t> mParamIds;
    };
    // The names of the connected MIDI input devices.
    using DeviceLister = std::function<std::vector<std::string>()>;

    // `mode` is kept and reported; an empty lister asks JUCE for the system's MIDI inputs.
    OutputMidiManager(void* owner, int mode, DeviceLister lister = {});

    void* GetOwner() const { return mOwner; }
    int GetMode() const { return mMode; }

    // The names of the controllers a controllers' configuration file describes, in file order;
    // none (logged when `logErrors`) when it cannot be read.
    static std::vector<std::string> ParseControllerNames(const std::string& path, bool logErrors);
    // Reads the descriptions with the MIDI assignment manager's reader of "midiconfig" nodes,
    // parameter names resolved; false (nothing kept) when unreadable.
    bool ReadControllerDescriptions(const std::string& path, const JuceQuorvelLib::ParamNameResolver& resolver);
    const std::vector<ControllerDescription>& GetControllers() const { return mControllers; }
    const ControllerDescription* FindController(const std::string& name) const;
    // Takes as current the described controller named like the manager's current fallback
    // configuration; false (current unchanged) when none is.
    bool SelectCurrentFromFallback(const JuceQuorvelLib::MidiConfigManager& manager);
    const std::string& GetCurrentControllerName() const { return mCurrentController; }
    // The feedback tables exist only while output ports are open.
    void RebuildLookupTables();
    // Lists the connected devices (each logged) and keeps the list.
    const std::vector<std::string>& ListConnectedDevices();
    const std::vector<std::string>& GetConnectedDevices() const { return mDevices; }
    bool IsRunning() const { return mRunning; }
    // Closes every output port and releases the device entries.
    void CloseOutputPorts();

private:
    void* mOwner;
    int mMode;
    DeviceLister mLister;
    std::vector<ControllerDescription> mControllers;
    std::string mCurrentController;
    std::vector<std::string> mDevices;
    bool mRunning = false;
};

} // namespace Quorvel::WrapperLib
