#pragma once

#include "jucequorvellib/src/Midi/MidiAssignmentConfig.h"
#include "jucequorvellib/src/Midi/MidiAssignmentInfo.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

class MidiAssignmentSnapshot;

using MidiConfigList = std::vector<MidiAssignmentConfig>;

// Turns a parameter name of a controller file into a parameter id; 0xFFFFFFFF for a name it
// does not know. May be empty.
using ParamNameResolver = std::function<std::uint32_t(const std::string&)>;

// Where the configuration files live. The defaults come from Resources and the instrument
// registry; tests and tools may point them elsewhere.
struct MidiConfigLocations
{
    // The product's resources folder, ending with "/".
    std::function<std::string()> mResourcesFolder;
    // The shared folder; empty when there is none (then no shared controller file is read).
    std::function<std::string()> mSharedFolder;
    // The product's shared controller file name inside "<shared>/controllers/".
    std::string mSharedControllerFileName;

    static MidiConfigLocations Default();
};

// The MIDI configurations of one plug-in instance: factory and user configurations, the
// controller (fallback) configurations, a working copy of the current and of the current
// fallback configuration, and the takeover memory of every controller.
//
// Threads. Everything but FindAssignment, ComputeTakeoverValue and GetTakeoverState runs on
// the message thread. What FindAssignment reads is an immutable snapshot of the two working
// copies, rebuilt after every change and swapped in atomically; replaced snapshots are freed
// on the message thread once no reader is inside a look-up. The takeover memory belongs to
// the threads that compute takeovers (one thread per table at a time); the message thread only
// asks for resets through generation counters, which the computing thread applies lazily.
class MidiConfigManager
{
public:
    // Receives every change of the configurations; registered listeners are not owned.
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnMidiConfigChanged() = 0;
        virtual void OnParamSelectedForAssignment(int paramId, bool selected) = 0;
        virtual void OnMidiAssignmentChanged(int paramId, int number, int channel, bool fallback, float min,
                                             float max) = 0;
        virtual void OnMidiRangeChanged(int number, int channel, bool fallback, float min, float max) = 0;
        virtual void OnMidiRelativeChanged(int number, bool fallback) = 0;
        virtual void OnMidiConfigNotice() = 0;
        virtual void OnFallbackMidiConfigChanged() = 0;
    };

    static constexpr int kNbKnownControllers = 16;
    static constexpr int kNbTakeoverTables = 2; // 0 current configuration, 1 fallback

    MidiConfigManager();
    explicit MidiConfigManager(MidiConfigLocations locations);
    virtual ~MidiConfigManager();

    MidiConfigManager(const MidiConfigManager&) = delete;
    MidiConfigManager& operator=(const MidiConfigManager&) = delete;

    // ---- Configuration lists ---------------------------------------------------------------
    virtual void RemoveMidiConfig(const MidiConfigKey& key);
    virtual void AddMidiConfig(const MidiConfigKey& key, const MidiAssignmentConfig& config, bool toFallbackList);
    virtual void UpdateMidiConfig(const MidiConfigKey& key, const MidiAssignmentConfig& config, bool inFallbackList);
    virtual bool MidiConfigExists(const MidiConfigKey& key) const;
    virtual const MidiAssignmentConfig& GetMidiConfig(const MidiConfigKey& key) const;
    virtual std::vector<std::string> GetMidiConfigNames(bool factory) const;
    virtual int GetNbMidiConfigs() const;
    virtual const MidiAssignmentConfig& GetCurrentMidiConfig(bool fallback) const;
    virtual std::string GetCurrentMidiConfigName() const;
    virtual void SetCurrentMidiConfigName(const MidiConfigKey& key);

    // ---- Files -----------------------------------------------------------------------------
    virtual bool SaveMIDIConfigs(const std::string& path, bool fallback);
    virtual bool SaveAllMIDIConfigs();
    virtual bool AddMidiConfigAndSave(const MidiAssignmentConfig& config, const std::string& path, bool toFallbackList);
    virtual bool AddMidiConfigToFile(const MidiAssignmentConfig& config, bool factoryFile);
    virtual bool LoadMIDIConfigFiles(bool includeFactoryFile);
    virtual bool LoadMIDIConfigs(const std::string& path, bool factory);
    virtual std::string WriteMidiConfigFile() const;
    // A text that cannot be parsed throws CException; nothing has changed then.
    virtual bool ReadMidiConfigFile(const std::string& text);
    virtual bool ExportCurrentMIDIConfigOnFile(const std::string& path, const std::string& name) const;
    virtual bool ImportMIDIConfigFromFile(const std::string& path, std::string& name);

    // ---- Fallback configuration ------------------------------------------------------------
    virtual void SetCurrentFallbackMidiConfigName(const std::string& name);
    virtual std::string GetCurrentFallbackMidiConfigName() const;
    virtual bool LoadFallbackMIDIConfigs(const std::string& path, const ParamNameResolver& resolver, bool isUser);
    virtual bool FallbackMidiConfigExists(const std::string& name) const;

    // ---- Assignment edits ------------------------------------------------------------------
    virtual void SetCCRelative(bool relative, int number, int channel, bool fallback);
    virtual void SetCCMinMax(int number, int channel, bool fallback, float min, float max);
    virtual bool SetCCEditable(bool editable, int number, int channel, bool fallback);
    virtual bool SetRPNEditable(bool editable, int number, int channel, bool isNRPN, bool fallback);
    virtual bool SetCCNonExclusive(bool nonExclusive, int number, int channel, bool fallback);
    virtual bool SetRPNNonExclusive(bool nonExclusive, int number, int channel, bool isNRPN, bool fallback);
    // Assigns controller `number` (0..129) to the parameter, or with number -1 removes the
    // parameter's control changes. `fromUser` is for the plug-in controller.
    virtual bool SetMIDICCAssigned(int paramId, int number, int channel, bool fallback, bool fromUser);
    virtual void NotifyMidiConfigChanged();
    virtual void NotifyMidiAssignmentChanged(int paramId, int number, int channel, bool fallback, float min, float max);
    // The learn target changed (-1: none).
    void NotifyParamSelectedForAssignment(int paramId, bool selected);

    // ---- List helpers ----------------------------------------------------------------------
    virtual int FindMidiConfigIndex(const MidiConfigKey& key, const MidiConfigList& list) const;
    virtual bool MidiConfigExistsIn(const MidiConfigKey& key, const MidiConfigList& list) const;
    virtual void AddMidiConfigTo(const MidiConfigKey& key, const MidiAssignmentConfig& config, MidiConfigList& list);
    virtual void UpdateMidiConfigIn(const MidiConfigKey& key, const MidiAssignmentConfig& config, MidiConfigList& list);
    virtual const MidiAssignmentConfig& GetMidiConfigFrom(const MidiConfigKey& key, const MidiConfigList& list) const;
    // The file loader behind both short forms.
    virtual bool LoadMIDIConfigs(const std::string& path, bool isFallback, const ParamNameResolver& resolver,
                                 bool isUser);

    // ---- Audio-thread look-ups: no allocation, no lock, no log -----------------------------

    // Which configuration answers an incoming controller, and how.
    MidiAssignmentInfo FindAssignment(int number, int channel, bool useFallback) const noexcept;
    // Whether to apply `incoming` (0..1) to a parameter whose value is `value`; on true
    // `value` holds what to apply. table 0 = current configuration, 1 = fallback. Each table
    // is computed by one thread at a time.
    bool ComputeTakeoverValue(int table, int number, int channel, int mode, float& value, float incoming) noexcept;
    // The takeover memory of one slot as the next computation will see it. Call it from the
    // table's computing thread or while no computation runs.
    TakeoverState GetTakeoverState(int table, int index) const noexcept;
    // Out-of-range controllers met by the look-ups since the last report; the message thread
    // logs them (the audio thread never logs).
    void ReportAudioThreadFaults();

    // ---- Non-virtual operations ------------------------------------------------------------
    // channel x 130 + number, or -1 after logging the failed check.
    int GetControllerIndex(int number, int channel) const;
    int GetControllerNameIndex(const std::string& name) const;
    static int GetControllerKind(const std::string& name);
    static bool IsGenericControllerName(const std::string& name);
    static const std::array<const char*, kNbKnownControllers>& KnownControllerNames();
    void SelectControllerConfig(const std::string& name);
    static std::vector<std::pair<int, int>> GetCCsOfParam(const MidiAssignmentConfig& config, int paramId,
                                                          bool onlyNonExclusive);
    static MidiAssignmentInfo GetCCAssignmentInfo(const MidiAssignmentConfig& config, int number, int channel);
    static void SetCCRange(MidiAssignmentConfig& config, int number, int channel, float min, float max);
    static void ClearMidiAssignmentConfig(MidiAssignmentConfig& config);

    void SetMidiConfigModified(bool fallback);
    void StoreMidiConfigInList(bool fallback);

    // ---- XML form of configurations -------------------------------------------------------
    // Appends the configurations of `first` and its following "midiconfig" siblings. Refused
    // assignments are logged and skipped; malformed booleans throw.
    static void GetMidiConfigsFromXmlDocument(MidiConfigList& out, const rapidxml::xml_node<char>* first,
                                              const ParamNameResolver& resolver);
    // Main form: the assigned controllers. Fallback form: the editable controllers, NRPNs and
    // RPNs, for merging back into the factory controller configurations.
    static void WriteMidiConfigNode(rapidxml::xml_document<char>& document, rapidxml::xml_node<char>* parent,
                                    const MidiAssignmentConfig& config, bool fallbackForm);

    std::string GetFactoryMidiConfigsPath() const;
    std::string GetUserMidiConfigsPath() const;
    std::string GetUserFallbackMidiConfigsPath() const;

    void SetCurrentConfigHasPriority(bool priority);
    bool GetCurrentConfigHasPriority() const { return mCurrentConfigHasPriority; }
    // 0..2; never "global" itself.
    void SetGlobalTakeoverMode(int mode) noexcept;
    int GetGlobalTakeoverMode() const noexcept { return mGlobalTakeoverMode.load(std::memory_order_relaxed); }
    bool GetTakeoverOption() const { return mTakeoverOption; }
    void SetTakeoverOption(bool option) { mTakeoverOption = option; }

    const MidiConfigKey& GetDefaultConfig() const { return mDefaultConfig; }
    const std::string& GetControllerConfigName(int row) const;
    void SetControllerConfigName(int row, const std::string& name);
    const MidiConfigList& GetFallbackMidiConfigs() const { return mFallbackConfigs; }
    const MidiConfigList& GetMidiConfigs() const { return mConfigs; }

    void AddListener(IListener* listener);
    void RemoveListener(IListener* listener);

    // Rebuilds what the look-ups read from the working copies and publishes it. Every edit of
    // the manager calls it; a derived class that changes a working copy itself calls it too.
    void PublishAssignments();

    // The reader's building blocks (also used by import and the state text).
    static void AssignCC(MidiAssignmentConfig& config, int number, int channel, int paramId, bool ignore,
                         bool onlyIfChanged);
    static void UnassignCC(MidiAssignmentConfig& config, int number, int channel);
    static void UnassignRPN(MidiAssignmentConfig& config, int number, int channel, bool isNRPN);
    static void RemoveParamOtherAssignments(MidiAssignmentConfig& config, int paramId, std::pair<int, int> controller,
                                            int kind);

protected:
    MidiConfigList& FallbackList() { return mFallbackConfigs; }
    MidiConfigList& ConfigList() { return mConfigs; }
    MidiAssignmentConfig& WorkingCopy(bool fallback) { return fallback ? mFallbackConfig : mCurrentConfig; }

    void ResetAllTakeoverStates() noexcept;
    void ResetTakeoverStates(int number, int channel) noexcept;

private:
    struct TakeoverTable
    {
        std::array<TakeoverState, MidiAssignmentConfig::kNbAssignableControllers> mStates{};
        std::uint32_t mSeenResetAll = 0;
        std::array<std::uint32_t, MidiAssignmentConfig::kNbAssignableControllers> mSeenSlotReset{};
    };

    TakeoverState* TakeoverStateFor(int table, int index) noexcept;
    void FreeRetiredSnapshots();
    template <class Fn>
    void ForEachListener(Fn&& fn);

    MidiConfigLocations mLocations;

    MidiAssignmentConfig mEmptyConfig;
    std::string mCurrentConfigName;
    MidiConfigList mConfigs;
    MidiAssignmentConfig mCurrentConfig;
    MidiAssignmentConfig mFallbackConfig;
    std::string mFallbackConfigName;
    MidiConfigList mFallbackConfigs;
    bool mCurrentConfigHasPriority = false;
    std::array<std::string, kNbKnownControllers> mControllerConfigNames;
    MidiConfigKey mDefaultConfig;
    std::atomic<int> mGlobalTakeoverMode{0};
    bool mTakeoverOption = false;
    std::array<TakeoverTable, kNbTakeoverTables> mTakeoverTables;
    std::unordered_set<IListener*> mListeners;

    // Reset requests from the message thread to the computing threads.
    std::atomic<std::uint32_t> mResetAllGeneration{0};
    std::array<std::atomic<std::uint32_t>, MidiAssignmentConfig::kNbAssignableControllers> mSlotResetGeneration{};

    // The published look-up tables and the ones waiting until no reader can hold them.
    std::atomic<const MidiAssignmentSnapshot*> mSnapshot{nullptr};
    mutable std::atomic<int> mActiveReaders{0};
    std::mutex mPublishMutex;
    std::vector<std::unique_ptr<const MidiAssignmentSnapshot>> mRetiredSnapshots;
    std::unique_ptr<const MidiAssignmentSnapshot> mPublishedSnapshot;

    mutable std::atomic<std::uint32_t> mOutOfRangeLookups{0};
};

} // namespace Quorvel::JuceQuorvelLib
