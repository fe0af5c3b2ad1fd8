// The host state: written as one preset archive, read back tolerantly, applied on the message
// thread.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "jucequorvellib/src/Preset/PresetArchive.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "platform/vst3/Vst2Persistence.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/MessageThreadCall.h"

#include <exception>
#include <functional>
#include <limits>
#include <sstream>
#include <string_view>

namespace Quorvel::WrapperLib {

using JuceQuorvelLib::PresetData;

namespace {

constexpr const char* kStateCategory = "state";
constexpr std::string_view kArchiveSignature = "22 serialization::archive";
constexpr const char* kModifiedKey = "__STATE__RESERVED__MODIFIED";

// The bytes from the stream's position to its end; nothing when the stream cannot say how many
// there are or delivers fewer than it announced (a short read never becomes a state).
std::optional<std::string> ReadRest(Steinberg::IBStream& stream)
{
    Steinberg::int64 position = 0;
    Steinberg::int64 end = 0;
    if (stream.tell(&position) != Steinberg::kResultOk ||
        stream.seek(0, Steinberg::IBStream::kIBSeekEnd, &end) != Steinberg::kResultOk ||
        stream.seek(position, Steinberg::IBStream::kIBSeekSet, nullptr) != Steinberg::kResultOk || end < position ||
        end - position > std::numeric_limits<Steinberg::int32>::max())
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(end - position), '\0');
    Steinberg::int32 read = 0;
    if (!bytes.empty() &&
        (stream.read(bytes.data(), static_cast<Steinberg::int32>(bytes.size()), &read) != Steinberg::kResultOk ||
         read != static_cast<Steinberg::int32>(bytes.size())))
    {
        CLog::Instance()->Log("preset", CLog::kError, "error while reading in IBstream");
        return std::nullopt;
    }
    return bytes;
}

// A fresh record from archive text; throws what the archive reader throws.
PresetData ParseArchive(std::string_view text)
{
    std::istringstream in{std::string(text)};
    PresetData record;
    JuceQuorvelLib::LoadPresetDataFromStream(record, in);
    return record;
}

// Where the archive starts in bytes that do not begin with one: the only signature, or the
// second of several (a host that prefixed its own copy of an older state).
std::optional<std::size_t> FindArchive(const std::string& bytes)
{
    std::vector<std::size_t> hits;
    for (std::size_t at = bytes.find(kArchiveSignature); at != std::string::npos;
         at = bytes.find(kArchiveSignature, at + 1))
        hits.push_back(at);
    if (hits.empty())
    {
        CLog::Instance()->Log("preset", CLog::kError, "No VST3 State found in IBstream");
        return std::nullopt;
    }
    return hits.size() == 1 ? hits[0] : hits[1];
}

void LogCaught(int line, const char* what)
{
    CLog::Instance()->Log(kStateCategory, CLog::kError, "Condition failed  => ", "false", "\n",
                          "in file : BaseControllerState:", line, " ", what);
}

// Every parameter of the slot's instrument whose description asks for it to be stored in a
// state, with its controller-wide id.
void ForEachStateParam(std::uint32_t slot, std::uint32_t instrumentId,
                       const std::function<void(std::uint32_t, const ParamDescriptor&)>& fn)
{
    const ParameterDescriptors* descriptors = InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId);
    if (descriptors == nullptr)
        return;
    std::uint32_t index = 0;
    for (const ParamDescriptor& d : descriptors->mInternalParamDescriptors)
    {
        if (d.HasFlag(ParamFlags::kSavedInState))
            fn(MakeSlotParamId(slot, index) | kInternalParamBit, d);
        ++index;
    }
    index = 0;
    for (const ParamDescriptor& d : descriptors->mVstParamDescriptors)
    {
        if (d.HasFlag(ParamFlags::kSavedInState))
            fn(MakeSlotParamId(slot, index), d);
        ++index;
    }
}

} // namespace

PresetData BaseController::BuildStateRecord()
{
    PresetData record;
    for (std::uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        const std::uint32_t instrumentId = mSlots[0][slot].mInstrumentId;
        if (instrumentId == 0)
            continue;
        ForEachStateParam(slot, instrumentId, [&](std::uint32_t id, const ParamDescriptor& d) {
            const BaseParameter* parameter = FindParameterQuietly(id, false);
            if (parameter == nullptr)
                return;
            const ParamValue& value = parameter->GetValue();
            const std::string key = MakeSlotParamName(slot, d.mName);
            if (value.IsFloat())
                record.mParameters[key] = value.GetFloat();
            else
                record.mData[key].assign(reinterpret_cast<const char*>(value.GetData()), value.GetSize());
        });
    }
    record.mId.mInstrumentId = mInstrumentId;
    record.mId.mName = "STATE";
    record.mId.mPackName = "STATE";
    record.mData[kModifiedKey] = "0";
    return record;
}

Steinberg::tresult PLUGIN_API BaseController::getState(Steinberg::IBStream* state)
{
    CLog::Instance()->Log(kStateCategory, CLog::kDebug, "In : BaseController:", __LINE__, " [getState] ");
    if (state == nullptr || !mInitialized)
        return Steinberg::kResultFalse;
    try
    {
        PresetData record;
        RunOnMessageThreadAndWait([&] { record = BuildStateRecord(); });
        CLog::Instance()->Log(kStateCategory, CLog::kInfo, "[getState] Bank:", record.mId.mPackName,
                              " Preset:", record.mId.mName);
        std::ostringstream out;
        JuceQuorvelLib::SavePresetArchive(out, record);
        const std::string text = out.str();
        Steinberg::int32 written = 0;
        if (state->write(const_cast<char*>(text.data()), static_cast<Steinberg::int32>(text.size()), &written) !=
                Steinberg::kResultOk ||
            written != static_cast<Steinberg::int32>(text.size()))
        {
            CLog::Instance()->Log("preset", CLog::kError, "error while writing in IBstream");
            return Steinberg::kResultFalse;
        }
        return Steinberg::kResultOk;
    }
    catch (const std::exception& e)
    {
        LogCaught(__LINE__, e.what());
        return Steinberg::kResultFalse;
    }
}

int BaseController::ReadState(Steinberg::IBStream* stream, PresetData& target)
{
    CLog::Instance()->Log(kStateCategory, CLog::kDebug, "In : BaseController:", __LINE__, " [readState] ");
    if (stream == nullptr)
    {
        CLog::Instance()->Log(kStateCategory, CLog::kNotice, "Empty component state");
        return 2;
    }
    Steinberg::int64 start = 0;
    char first = 0;
    Steinberg::int32 got = 0;
    if (stream->tell(&start) != Steinberg::kResultOk || stream->read(&first, 1, &got) != Steinberg::kResultOk ||
        got != 1)
    {
        CLog::Instance()->Log(kStateCategory, CLog::kNotice, "Size null");
        return 2;
    }
    try
    {
        stream->seek(start, Steinberg::IBStream::kIBSeekSet, nullptr);
        PresetData record;
        if (auto vst2 = Platform::TryVst2StateLoad(*stream))
        {
            // A VST 2 program or bank of plain values carries nothing of ours.
            if (vst2->chunk.empty())
                return 1;
            record = ParseArchive(
                std::string_view(reinterpret_cast<const char*>(vst2->chunk.data()), vst2->chunk.size()));
        }
        else
        {
            stream->seek(start, Steinberg::IBStream::kIBSeekSet, nullptr);
            const std::optional<std::string> bytes = ReadRest(*stream);
            if (!bytes)
                return 1;
            try
            {
                record = ParseArchive(*bytes);
            }
            catch (const std::exception&)
            {
                // Bytes in front of the archive: read it from its signature. An archive that
                // begins at the start but does not read completely stays refused.
                const bool beginsWithArchive =
                    bytes->size() > kArchiveSignature.size() && bytes->compare(0, kArchiveSignature.size(), kArchiveSignature) == 0;
                const std::optional<std::size_t> at = beginsWithArchive ? std::nullopt : FindArchive(*bytes);
                if (!at)
                    throw;
                record = ParseArchive(std::string_view(*bytes).substr(*at));
            }
        }
        record.mId.mIsFromHostState = true;
        record.mId.mHostVersion = record.mId.mVersion;
        PresetData::FixUpAfterLoad(record);
        target = std::move(record);
        return 0;
    }
    catch (const std::exception& e)
    {
        LogCaught(__LINE__, e.what());
        return 1;
    }
}

Steinberg::tresult PLUGIN_API BaseController::setState(Steinberg::IBStream* state)
{
    CLog::Instance()->Log(kStateCategory, CLog::kDebug, "In : BaseController:", __LINE__, " [setState] ");
    if (state == nullptr)
    {
        CLog::Instance()->Log(kStateCategory, CLog::kNotice, "[setState] Empty state");
        return Steinberg::kResultOk;
    }
    ++mSetStateCount;
    PresetData record;
    const int read = ReadState(state, record);
    if (read != 0)
    {
        CLog::Instance()->Log(kStateCategory, CLog::kWarning, "setState error", read);
        return read == 2 ? Steinberg::kResultOk : Steinberg::kResultFalse;
    }
    CLog::Instance()->Log(kStateCategory, CLog::kInfo, "[setState] Bank:", record.mId.mPackName,
                          " Preset:", record.mId.mName);
    try
    {
        {
            std::lock_guard<std::mutex> lock(mPendingStatesMutex);
            mPendingStates.push_back(std::move(record));
        }
        mStateReceived = true;
        PostControllerMessage(BaseControllerMessageListener::eLoadState, 2, 0.0f);
        return Steinberg::kResultOk;
    }
    catch (const std::exception& e)
    {
        LogCaught(__LINE__, e.what());
        return Steinberg::kResultFalse;
    }
}

void BaseController::ApplyHostStateOnMessageThread()
{
    PresetData record;
    {
        std::lock_guard<std::mutex> lock(mPendingStatesMutex);
        if (mPendingStates.empty())
            return;
        record = std::move(mPendingStates.front());
        mPendingStates.pop_front();
    }
    mStateData = std::move(record);
    setStateFromPresetData(mStateData, true);
}

bool BaseController::setStateFromPresetData(PresetData& data, bool honourModified)
{
    (void)honourModified;
    CLog::Instance()->Log(kStateCategory, CLog::kInfo, "In : BaseController:", __LINE__, " [setStateFromPresetData] ");
    if (!mInitialized)
        return false;
    mRestoringState = true;
    bool applied = false;
    for (std::uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        const std::uint32_t instrumentId = mSlots[0][slot].mInstrumentId;
        if (instrumentId == 0)
            continue;
        ForEachStateParam(slot, instrumentId, [&](std::uint32_t id, const ParamDescriptor& d) {
            if (d.HasFlag(ParamFlags::kIgnoreOnLoad) || FindParameterQuietly(id, false) == nullptr)
                return;
            const std::string key = MakeSlotParamName(slot, d.mName);
            ParamValue value = d.mDefaultValue;
            if (d.mDefaultValue.IsFloat())
            {
                const auto found = data.mParameters.find(key);
                if (found != data.mParameters.end())
                    value.SetFloat(found->second);
            }
            else
            {
                const auto found = data.mData.find(key);
                if (found != data.mData.end() &&
                    (found->second.size() == d.mDefaultValue.GetSize() || d.HasFlag(ParamFlags::kVariableSize)))
                    value.StoreBytes(found->second.data(), found->second.size());
            }
            SetParamValue(kSourceController, id, value);
            applied = true;
        });
    }
    mRestoringState = false;
    // The engine takes the whole state at once, whatever the host forwards of the edits.
    if (applied)
        BindSlotToEngine();
    if (applied && componentHandler != nullptr)
        componentHandler->restartComponent(Steinberg::Vst::kParamValuesChanged);
    return applied;
}

} // namespace Quorvel::WrapperLib
