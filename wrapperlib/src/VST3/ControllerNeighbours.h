#pragma once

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

// The performance records of the debug tools.
class IPerformanceManager
{
public:
    virtual ~IPerformanceManager() = default;
    virtual void RecordMeasure(const std::string&, const std::string&, double) {}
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
