#pragma once

#include "basictools/math/mapping/TablePotardMapping.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <tsl/robin_map.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quorvel::WrapperLib {

// The descriptions of every parameter of one instrument: the host-visible and internal lists,
// the name index, and lists that sort the parameters by how they are saved, loaded and sent to
// the engine. Filled once by the contents loader, then read without locking.
class ParameterDescriptors
{
public:
    enum class Target
    {
        kVst,
        kInternal,
    };

    using IdDescriptor = std::pair<std::uint32_t, const ParamDescriptor*>;

    // Engine lists of one group: what must be sent after a state load and after a preset load.
    struct EngineLists
    {
        std::vector<IdDescriptor> mState;
        std::vector<IdDescriptor> mPreset;
    };

    // The parameter names and controller numbers of the VST 3 MIDI mapping.
    struct MidiControllerName
    {
        const char* mName;
        std::uint32_t mController;
    };
    static const std::array<MidiControllerName, 14> kVst3MidiControllers;
    // Base channel sentinel of the MPE table.
    static constexpr std::int32_t kAnyChannel = -1;

    ParameterDescriptors() = default;
    ParameterDescriptors(const ParameterDescriptors&) = delete;
    ParameterDescriptors& operator=(const ParameterDescriptors&) = delete;

    // Top bit set: internal list, else host-visible; out of range logs and gives the invalid
    // descriptor.
    const ParamDescriptor& GetDescriptor(std::uint32_t localId) const;
    // As GetDescriptor, but out of range throws CException.
    const ParamDescriptor& GetDescriptorForQuorvelMandatoryParameter(std::uint32_t localId) const;
    const ParamDescriptor& GetInvalidDescriptor() const { return mInvalidDescriptor; }

    void Reserve(std::uint32_t vstCount, std::uint32_t internalCount);
    void AddParamName(const std::string& name, std::uint32_t localId);
    void AddDescriptor(Target target, const ParamDescriptor& descriptor, std::uint32_t localId);
    void AddDescriptor(Target target, ParamDescriptor&& descriptor, std::uint32_t localId);
    // Appends a descriptor at the next index of the target list (the loader's usual call).
    std::uint32_t AppendDescriptor(Target target, ParamDescriptor descriptor);
    ParamItemList& AddItemList();
    // Registers a table mapping under a name. Throws std::invalid_argument for a table that is
    // empty or not strictly increasing, CException for a name registered before.
    void AddCustomMapping(const std::string& name, std::vector<float> values);
    const std::vector<float>* FindCustomMapping(const std::string& name) const;
    // The table mapping of a name, which mapping holders may refer to for the descriptors' life.
    const MappingTools::TablePotardMapping* FindTableMapping(const std::string& name) const;

    // Replaces the saving and loading flags of a descriptor after it was added, moving its id
    // between the lists that sort parameters by those flags; false for an unknown id.
    bool SetDescriptorFlags(std::uint32_t localId, std::uint64_t flags);

    void RegisterMidiControllerParam(const std::string& name, std::uint32_t controller);
    // RegisterMidiControllerParam for the fourteen VST 3 controllers, then the MPE table
    // ("MPE_PitchBend_<c>", "MPE_Aftertouch_<c>", "MPE_Brightness_<c>", the global names).
    void RegisterStandardMidiMappings();
    void AddMpeMapping(const std::string& name, std::int32_t channel, std::uint32_t controller);
    std::optional<std::uint32_t> FindMpeMapping(std::int32_t channel, std::uint32_t controller) const;

    bool IsReservedParam(std::uint32_t localId) const;

    bool SetDescriptorPlugInsBinding(std::uint32_t localId, std::optional<std::int32_t> secondaryEngineId,
                                     std::int32_t engineId);
    bool SetShouldBeSentToEngine(std::uint32_t localId, bool send);

    // mFirstMIDIHelper of the instrument's descriptors; ~0 when not registered or unset.
    static std::uint32_t GetFirstMIDICCHelperVstIndex(std::uint32_t instrumentId);
    std::uint32_t GetFirstMIDIHelper() const { return mFirstMIDIHelper; }
    void SetFirstMIDIHelper(std::uint32_t index) { mFirstMIDIHelper = index; }

    std::optional<std::uint32_t> FindParamIdByName(const std::string& name) const;
    std::optional<std::uint32_t> FindPlugInsBinding(std::int32_t engineId) const;
    // Ids registered for a controller number: entry 0 the base parameter, then channels 1-16.
    const std::vector<std::optional<std::uint32_t>>* FindMidiController(std::uint32_t controller) const;

    std::size_t GetVstParamCount() const { return mVstParamDescriptors.size(); }
    std::size_t GetInternalParamCount() const { return mInternalParamDescriptors.size(); }

    void SetDescriptionVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t bugfix)
    {
        mDescriptionVersion = {major, minor, bugfix};
    }
    std::array<std::uint8_t, 3> GetDescriptionVersion() const { return mDescriptionVersion; }

    // The member lists, read directly by the controller. Descriptors are held in deques so that
    // the pointers of the member lists stay valid whatever the reservation.
    std::deque<ParamDescriptor> mVstParamDescriptors;
    std::deque<ParamDescriptor> mInternalParamDescriptors;
    std::map<std::uint32_t, std::vector<std::optional<std::uint32_t>>> mMidiControllers;
    std::map<std::pair<std::int32_t, std::uint32_t>, std::uint32_t> mMpeMappings;
    std::vector<IdDescriptor> mMappingRoleParams;
    std::vector<IdDescriptor> mPrefFileParams;
    std::vector<const ParamDescriptor*> mVersionedParams;
    std::vector<std::uint32_t> mStateOnlyIds;
    std::vector<std::uint32_t> mUnsavedIds;
    std::vector<std::uint32_t> mOptimizeLoadIds;
    std::vector<IdDescriptor> mEngineListeners;
    EngineLists mInternalFloatEngineLists;
    EngineLists mInternalDataEngineLists;
    EngineLists mVstEngineLists;
    std::set<std::uint32_t> mStreamIds;
    std::vector<std::unique_ptr<ParamItemList>> mItemLists;
    std::unordered_map<std::string, std::vector<float>> mCustomMappings;
    std::unordered_map<std::string, std::unique_ptr<MappingTools::TablePotardMapping>> mTableMappings;
    std::string mGeneratedInstrumentVersion;

private:
    template <class Descriptor>
    void AddDescriptorImpl(Target target, Descriptor&& descriptor, std::uint32_t localId);
    // Files a descriptor's id in the lists its flags choose, and takes it out of them again.
    void FileByFlags(std::uint32_t localId, const ParamDescriptor* d);
    void UnfileByFlags(std::uint32_t localId);
    const ParamDescriptor* FindDescriptor(std::uint32_t localId) const;
    ParamDescriptor* FindMutableDescriptor(std::uint32_t localId);
    bool CheckSetterIndex(std::uint32_t localId, const char* function) const;
    void MarkMidiControllerParam(std::uint32_t localId);

    ParamDescriptor mInvalidDescriptor;
    std::uint32_t mFirstMIDIHelper = kNoParamId;
    std::array<std::uint8_t, 3> mDescriptionVersion{0, 0, 0};
    tsl::robin_map<std::string, std::uint32_t> mNames;
    std::map<std::int32_t, std::uint32_t> mPlugInsBindings;
};

} // namespace Quorvel::WrapperLib
