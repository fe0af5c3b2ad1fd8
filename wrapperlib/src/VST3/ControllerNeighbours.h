#pragma once

#include "jucequorvellib/src/DeclarativeUI/core/ViewCompFrameStatistics.h"

#include <cstdint>
#include <string>

namespace Quorvel::WrapperLib {

// What the controller core asks of services that later parts of the plug-in provide. Each comes
// with a neutral form that the controller uses until the real service is attached, so that the
// core behaves as a plug-in without that service.

// The preset browser: list mode, stage view, playlists, the chosen MIDI controller.
class IPresetBrowserController
{
public:
    virtual ~IPresetBrowserController() = default;
    virtual std::int32_t GetListMode() const { return 0; }
    virtual void SetListMode(std::int32_t, bool) {}
    virtual bool IsStageView() const { return false; }
    virtual void SetStageView(bool) {}
    virtual bool HasPlaylists() const { return false; }
    virtual void SetMidiControllerName(const std::string&) {}
    // The selected controller keyboard's port: 0 closed, 1 and 2 open (2: the keyboard drives
    // the browser).
    virtual void SetMidiPortState(std::int32_t) {}
    virtual void OnPresetLoaded(std::uint32_t) {}
    // The notice that the shared MIDI output helper library is missing.
    virtual void DisplayMissingFilePopup() {}
    // Bank select and program change: a playlist, a song of the current playlist, an entry of
    // the loaded playlist's current song (an index out of range selects nothing).
    virtual void SelectPlaylist(int) {}
    virtual void SelectPlaylistSong(int) {}
    virtual void SelectPlaylistEntry(int) {}
};

// Macros and parameter mappings as the edit path asks for them.
class IParamMappingManager
{
public:
    virtual ~IParamMappingManager() = default;
    // The host-side parameter that stands for `id` in an edit gesture.
    virtual std::uint32_t ResolveEditTarget(std::uint32_t id) const { return id; }
    // True while the manager reloads its current slot: changes then do not modify the preset.
    virtual bool IsUpdatingCurrentSlot() const { return false; }
    // Reloads the mappings of the current slot (at the end of the start).
    virtual void UpdateCurrentSlot(bool) {}
};

// The controller keyboard and the MIDI output.
class IOutputHWManager
{
public:
    virtual ~IOutputHWManager() = default;
    virtual void ShowHardwareMessage(const std::string&) {}
    virtual void PrepareBrowsingScreen() {}
};

// The performance records of the debug tools. The editor's frames arrive on the render thread and
// are kept in a ring of 4096 records; the first frame that painted records "First onscreen paint"
// with the seconds since the plug-in's code started, from the render thread: RecordMeasure may be
// called from the message thread and the render thread.
class IPerformanceManager : public JuceQuorvelLib::DeclarativeUI::IFrameStatisticsReceiver
{
public:
    IPerformanceManager();
    ~IPerformanceManager() override;
    virtual void RecordMeasure(const std::string&, const std::string&, double) {}
    bool RecordFrameStatistics(const JuceQuorvelLib::DeclarativeUI::FrameStatistics& statistics) override;
    JuceQuorvelLib::DeclarativeUI::FrameStatisticsRing& GetFrameStatistics() { return mFrames; }

private:
    JuceQuorvelLib::DeclarativeUI::FrameStatisticsRing mFrames;
};

// The neutral forms.
class NeutralPresetBrowserController final : public IPresetBrowserController
{
};
class NeutralParamMappingManager final : public IParamMappingManager
{
};
class NeutralOutputHWManager final : public IOutputHWManager
{
};
class NeutralPerformanceManager final : public IPerformanceManager
{
};

} // namespace Quorvel::WrapperLib
