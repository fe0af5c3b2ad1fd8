#pragma once

#include "basictools/CSingleton.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace Quorvel::WrapperLib {

class IParamManager;

// The descriptions of every instrument of the process, keyed by instrument id, shared by all
// controller instances of an instrument. Descriptors are filled before any processing and then
// only read.
class InstrumentParamDescArray : public CSingleton<InstrumentParamDescArray>
{
public:
    InstrumentParamDescArray();
    ~InstrumentParamDescArray() override;

    static void AddInstrument(std::uint32_t instrumentId);
    // Throws std::out_of_range for an unregistered id.
    static ParameterDescriptors& GetInstrumentDescriptors(std::uint32_t instrumentId);
    // Null for id 0 and unregistered ids.
    static ParameterDescriptors* FindInstrumentDescriptors(std::uint32_t instrumentId);

    static std::size_t GetVstParamCount(std::uint32_t instrumentId);
    static std::size_t GetInternalParamCount(std::uint32_t instrumentId);

    static std::optional<std::uint32_t> FindParamIdByName(std::uint32_t instrumentId, const std::string& name);
    // "_Slot<n>_<name>" or "<name>" → controller-wide id.
    static std::optional<std::uint32_t> ResolveParamIdFromText(std::uint32_t instrumentId, const std::string& text);
    static std::optional<std::uint32_t> GetMidiControllerParamId(std::uint32_t instrumentId, std::uint32_t controller,
                                                                 std::uint32_t channel);
    static std::optional<std::uint32_t> GetParamIdFromPlugInsBinding(std::uint32_t instrumentId, std::uint32_t slot,
                                                                     std::int32_t engineId);
    // Writes the names file; false when it cannot be written. Throws std::out_of_range for an
    // unregistered instrument.
    static bool DumpParamNamesXml(const std::string& path, std::uint32_t instrumentId);

private:
    // Registration happens while controllers of different plug-in instances initialise.
    std::mutex mMutex;
    std::unordered_map<std::uint32_t, std::unique_ptr<ParameterDescriptors>> mInstruments;
};

// The controller's view of the registry: the slot dimension of parameter ids and a fallback
// descriptor.
class InstrumentParamDescProxy
{
public:
    InstrumentParamDescProxy(std::int32_t slotCount, std::uint32_t instrumentId);

    const ParamDescriptor& GetDescriptor(std::uint32_t instrumentId, std::uint32_t localId) const;
    const ParamDescriptor& GetDefaultDescriptor() const { return mDefaultDescriptor; }
    // True (and logged) when the index is outside the chosen list; throws std::out_of_range for
    // an unregistered instrument.
    bool IsParamIndexOutOfRange(std::uint32_t instrumentId, std::uint32_t index, bool vst) const;
    // Writes the slot of the id; false (and logged) when it is not below the slot count.
    bool GetSlotIdFromParamId(std::uint32_t id, std::uint32_t& outSlotId) const;
    std::int32_t GetSlotCount() const { return mSlotNb; }

private:
    std::int32_t mSlotNb;
    ParamDescriptor mDefaultDescriptor;
};

// "" for slot 0, otherwise "_Slot<slot>_", followed by the name.
std::string MakeSlotParamName(std::uint32_t slot, const std::string& name);

// The display text of a value through its descriptor: item text, or the mapped value with the
// mapping's precision, and " <unit>" when asked for and the unit is not empty.
std::string GetParamValueText(const IParamManager& manager, std::uint32_t id, const ParamValue& value, bool withUnit);
std::string GetParamValueText(const ParamDescriptor& descriptor, const ParamValue& value, bool withUnit);

} // namespace Quorvel::WrapperLib
