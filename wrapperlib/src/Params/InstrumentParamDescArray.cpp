#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

#include "basictools/CLog.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace Quorvel::WrapperLib {

namespace {

constexpr std::uint32_t kBaseChannelValue = 17;

InstrumentParamDescArray& Registry()
{
    return *InstrumentParamDescArray::Instance();
}

} // namespace

InstrumentParamDescArray::InstrumentParamDescArray()
{
    mInstruments.max_load_factor(1.0f);
}

InstrumentParamDescArray::~InstrumentParamDescArray() = default;

void InstrumentParamDescArray::AddInstrument(std::uint32_t instrumentId)
{
    auto& self = Registry();
    std::lock_guard<std::mutex> lock(self.mMutex);
    if (!self.mInstruments.contains(instrumentId))
        self.mInstruments.emplace(instrumentId, std::make_unique<ParameterDescriptors>());
}

ParameterDescriptors& InstrumentParamDescArray::GetInstrumentDescriptors(std::uint32_t instrumentId)
{
    auto& self = Registry();
    std::lock_guard<std::mutex> lock(self.mMutex);
    return *self.mInstruments.at(instrumentId);
}

ParameterDescriptors* InstrumentParamDescArray::FindInstrumentDescriptors(std::uint32_t instrumentId)
{
    if (instrumentId == 0)
        return nullptr;
    auto& self = Registry();
    std::lock_guard<std::mutex> lock(self.mMutex);
    const auto it = self.mInstruments.find(instrumentId);
    return it != self.mInstruments.end() ? it->second.get() : nullptr;
}

std::size_t InstrumentParamDescArray::GetVstParamCount(std::uint32_t instrumentId)
{
    const ParameterDescriptors* d = FindInstrumentDescriptors(instrumentId);
    return d != nullptr ? d->GetVstParamCount() : 0;
}

std::size_t InstrumentParamDescArray::GetInternalParamCount(std::uint32_t instrumentId)
{
    const ParameterDescriptors* d = FindInstrumentDescriptors(instrumentId);
    return d != nullptr ? d->GetInternalParamCount() : 0;
}

std::optional<std::uint32_t> InstrumentParamDescArray::FindParamIdByName(std::uint32_t instrumentId,
                                                                         const std::string& name)
{
    const ParameterDescriptors* d = FindInstrumentDescriptors(instrumentId);
    if (d == nullptr)
        return std::nullopt;
    return d->FindParamIdByName(name);
}

std::optional<std::uint32_t> InstrumentParamDescArray::ResolveParamIdFromText(std::uint32_t instrumentId,
                                                                              const std::string& text)
{
    static constexpr std::string_view kPrefix = "_Slot";
    std::uint32_t slot = 0;
    std::string_view name = text;
    if (text.starts_with(kPrefix)) {
        const char* begin = text.data() + kPrefix.size();
        const char* end = text.data() + text.size();
        std::uint32_t parsed = 0;
        const auto [next, error] = std::from_chars(begin, end, parsed);
        if (error == std::errc() && next != end && *next == '_') {
            slot = parsed;
            name = std::string_view(next + 1, static_cast<std::size_t>(end - next - 1));
        }
    }
    const auto localId = FindParamIdByName(instrumentId, std::string(name));
    if (!localId)
        return std::nullopt;
    return *localId + slot * kSlotIdStride;
}

std::optional<std::uint32_t> InstrumentParamDescArray::GetMidiControllerParamId(std::uint32_t instrumentId,
                                                                               std::uint32_t controller,
                                                                               std::uint32_t channel)
{
    const ParameterDescriptors* d = FindInstrumentDescriptors(instrumentId);
    if (d == nullptr)
        return std::nullopt;
    const auto* ids = d->FindMidiController(controller);
    if (ids == nullptr || ids->empty())
        return std::nullopt;
    if (channel != kBaseChannelValue && std::uint64_t{channel} + 1 < ids->size())
        return (*ids)[channel + 1];
    return ids->front();
}

std::optional<std::uint32_t> InstrumentParamDescArray::GetParamIdFromPlugInsBinding(std::uint32_t instrumentId,
                                                                                   std::uint32_t slot,
                                                                                   std::int32_t engineId)
{
    const ParameterDescriptors* d = FindInstrumentDescriptors(instrumentId);
    if (d == nullptr)
        return std::nullopt;
    const auto local = d->FindPlugInsBinding(engineId);
    if (!local)
        return std::nullopt;
    const std::uint32_t g = *local;
    // The check only needs the registry; a throw-away proxy would re-register the instrument.
    const bool internal = IsInternalParamId(g);
    const std::uint32_t index = g & kParamIndexMask;
    const std::size_t count = internal ? d->GetInternalParamCount() : d->GetVstParamCount();
    if (index >= count) {
        QUORVEL_LOG("parameters", CLog::kError,
                    internal ? "InstrumentParamDescProxy: out of range internal param index "
                             : "InstrumentParamDescProxy: out of range vst param index ",
                    "\n[LOG] ## inSlotParamIdx = ", index,
                    "\n[LOG] ## inInstrumentId = ", JuceQuorvelLib::GetInstrumentName(instrumentId, false));
        return std::nullopt;
    }
    const std::uint32_t id = (g & kParamIndexMask) + slot * kSlotIdStride;
    return internal ? (id | kInternalParamBit) : id;
}

bool InstrumentParamDescArray::DumpParamNamesXml(const std::string& path, std::uint32_t instrumentId)
{
    const ParameterDescriptors& d = GetInstrumentDescriptors(instrumentId);
    std::string text = "<rootnode>\n<vst>\n";
    // Names may hold "&", "<" or quotes: escaped, or the file would not parse.
    const auto attribute = [&text](const std::string& value) {
        xml_tools::EscapeText(value.data(), value.data() + value.size(), 0, text);
    };
    const auto line = [&](const ParamDescriptor& descriptor) {
        text += "<param name=\"";
        attribute(descriptor.mName);
        text += "\" display_name=\"";
        attribute(descriptor.mDisplayName);
        text += "\"/>\n";
    };
    for (const ParamDescriptor& descriptor : d.mVstParamDescriptors)
        if (descriptor.mHostFlags != HostParamFlags::kMidiCC)
            line(descriptor);
    text += "</vst>\n<internal>\n";
    for (const ParamDescriptor& descriptor : d.mInternalParamDescriptors)
        line(descriptor);
    text += "</internal>\n</rootnode>\n\n";
    return xml_tools::WriteFileAtomically(path, text);
}

InstrumentParamDescProxy::InstrumentParamDescProxy(std::int32_t slotCount, std::uint32_t instrumentId)
    : mSlotNb(slotCount)
{
    InstrumentParamDescArray::AddInstrument(instrumentId);
}

const ParamDescriptor& InstrumentParamDescProxy::GetDescriptor(std::uint32_t instrumentId, std::uint32_t localId) const
{
    const ParameterDescriptors* d = InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId);
    if (d == nullptr)
        return mDefaultDescriptor;
    return d->GetDescriptor(localId);
}

bool InstrumentParamDescProxy::IsParamIndexOutOfRange(std::uint32_t instrumentId, std::uint32_t index, bool vst) const
{
    const ParameterDescriptors& d = InstrumentParamDescArray::GetInstrumentDescriptors(instrumentId);
    const std::size_t count = vst ? d.GetVstParamCount() : d.GetInternalParamCount();
    if (index < count)
        return false;
    QUORVEL_LOG("parameters", CLog::kError,
                vst ? "InstrumentParamDescProxy: out of range vst param index "
                    : "InstrumentParamDescProxy: out of range internal param index ",
                "\n[LOG] ## inSlotParamIdx = ", index,
                "\n[LOG] ## inInstrumentId = ", JuceQuorvelLib::GetInstrumentName(instrumentId, false));
    return true;
}

bool InstrumentParamDescProxy::GetSlotIdFromParamId(std::uint32_t id, std::uint32_t& outSlotId) const
{
    outSlotId = GetSlotFromParamId(id);
    if (mSlotNb > 0 && outSlotId < static_cast<std::uint32_t>(mSlotNb))
        return true;
    QUORVEL_LOG("internal", CLog::kError, "out of range slot id ", "\n[LOG] ## outSlotId = ", outSlotId,
                "\n[LOG] ## mSlotNb = ", mSlotNb);
    return false;
}

std::string MakeSlotParamName(std::uint32_t slot, const std::string& name)
{
    if (slot == 0)
        return name;
    return "_Slot" + std::to_string(slot) + "_" + name;
}

std::string GetParamValueText(const ParamDescriptor& descriptor, const ParamValue& value, bool withUnit)
{
    const bool showUnit = withUnit && !descriptor.mUnit.empty();
    std::string text;
    const std::size_t items = descriptor.GetItemCount();
    const float x = value.GetFloat();
    if (items == 0) {
        const auto& mapping = descriptor.mMapping;
        float normalized = mapping.IsReversed() ? 1.0f - x : x;
        // NaN falls to 0, like every other clamp of normalized values.
        normalized = normalized > 0.0f ? std::min(normalized, 1.0f) : 0.0f;
        float y = mapping.GetMapping().NormalizedToValue(normalized);
        if (!mapping.IsAbsolute())
            y = mapping.GetMinimum() + (mapping.GetMaximum() - mapping.GetMinimum()) * y;
        text = MappingTools::FormatFloat(mapping.GetPrecision(), y);
    } else {
        const float scaled = std::trunc(x * static_cast<float>(items));
        std::size_t index = 0;
        if (scaled > 0.0f)
            index = std::min(static_cast<std::size_t>(std::min(scaled, 1.0e9f)), items - 1);
        text = descriptor.mItemList->mItems[index];
    }
    if (showUnit)
        text += " " + descriptor.mUnit;
    return text;
}

std::string GetParamValueText(const IParamManager& manager, std::uint32_t id, const ParamValue& value, bool withUnit)
{
    return GetParamValueText(manager.GetParamDescriptor(id), value, withUnit);
}

} // namespace Quorvel::WrapperLib
