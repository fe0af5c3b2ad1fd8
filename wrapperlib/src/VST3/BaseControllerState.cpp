// The host state: written as one preset archive, read back tolerantly, applied on the message
// thread.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "jucequorvellib/src/Preset/PresetArchive.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "platform/vst3/Vst2Persistence.h"
#include "wrapperlib/src/PlugInPresets/IPresetController.h"
#include "wrapperlib/src/PlugInPresets/PresetManager.h"
#include "wrapperlib/src/PlugInPresets/PresetParamWrapper.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/MessageThreadCall.h"

#include <exception>
#include <functional>
#include <limits>
#include <stdexcept>
#include <sstream>
#include <string_view>

namespace Quorvel::WrapperLib {

using JuceQuorvelLib::PresetData;

namespace {

constexpr const char* kStateCategory = "state";
constexpr std::string_view kArchiveSignature = "22 serialization::archive";
constexpr const char* kModifiedKey = "__STATE__RESERVED__MODIFIED";
constexpr const char* kLikedKey = "__STATE__RESERVED__LIKED";
constexpr const char* kPlaylistKey = "__STATE__RESERVED__PL";
constexpr const char* kPlaylistEntryKey = "__STATE__RESERVED__PL__UUID";
constexpr const char* kStageViewKey = "__STATE__RESERVED__STAGE_VIEW";
constexpr const char* kMidiConfigKey = "__STATE__RESERVED__MIDICONFIG";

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

} // namespace

PresetData BaseController::BuildStateRecord()
{
    PresetManager* manager = GetPlugInPresetManager();
    if (manager == nullptr)
        throw std::runtime_error("The preset manager hasn't been created yet");
    // Mask 1: the parameters whose description stores them in a host state, of every slot.
    PresetParamWrapper& wrapper = manager->GetParamWrapper();
    wrapper.SetFilterMask(0x1);
    PresetData record = manager->BuildPresetFromParameters(wrapper, 0, kCurrentParamSet);

    const PresetData& current = manager->GetCurrentPreset();
    record.mId = current.mId;
    if (record.mId.mName.empty() || record.mId.mPackName.empty())
    {
        record.mId.mName = "STATE";
        record.mId.mPackName = "STATE";
    }
    record.mSlotIds = current.mSlotIds;
    record.mNestedSlotIds = current.mNestedSlotIds;
    record.mData[kModifiedKey] = manager->IsCurrentPresetModified() ? "1" : "0";

    // The browser context (the neutral browser until the real one is attached).
    if (mBrowser->GetListMode() == 1 && record.mId.mIsFavorite)
        record.mData[kLikedKey] = "1";
    if (mBrowser->IsStageView())
        record.mData[kStageViewKey] = "1";

    // The stand-alone application keeps its own MIDI configuration unless the user changed it.
    const bool standalone = mHostName == "Standalone Quorvel";
    if (!standalone || GetCurrentMidiConfig(false).mModified)
        record.mData[kMidiConfigKey] = WriteMidiConfigFile();
    else
        record.mData.erase(kMidiConfigKey);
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
    RestoreMidiConfigFromState(mStateData);
}

bool BaseController::setStateFromPresetData(PresetData& data, bool honourModified)
{
    CLog::Instance()->Log(kStateCategory, CLog::kInfo, "In : BaseController:", __LINE__, " [setStateFromPresetData] ");
    PresetManager* manager = GetPlugInPresetManager();
    if (!mInitialized || manager == nullptr)
        return false;
    struct Restoring
    {
        bool& mFlag;
        explicit Restoring(bool& flag) : mFlag(flag) { mFlag = true; }
        ~Restoring() { mFlag = false; }
    } restoring(mRestoringState);

    // The browser context the state carries; the keys never reach the preset.
    bool contextRestored = false;
    if (data.mData.erase(kLikedKey) > 0)
    {
        mBrowser->SetListMode(1, true);
        contextRestored = true;
    }
    // No playlist controller in this product: a playlist the state names does not exist here.
    data.mData.erase(kPlaylistEntryKey);
    data.mData.erase(kPlaylistKey);
    if (const auto stage = data.mData.find(kStageViewKey); stage != data.mData.end())
    {
        mBrowser->SetStageView(stage->second == "1");
        data.mData.erase(stage);
        contextRestored = true;
    }
    (void)contextRestored;

    bool markModified = false;
    if (const auto modified = data.mData.find(kModifiedKey);
        honourModified && modified != data.mData.end() && modified->second == "1")
    {
        data.mData.erase(modified);
        markModified = true;
    }

    // Whatever an earlier load left pending is over: the state replaces it.
    manager->ClearLoadFlags();
    PresetLoadRequest request;
    request.mSlot = 0;
    request.mOption = 1;
    request.mAsynchronous = false;
    const bool loaded = manager->Load(data, request);
    if (markModified)
    {
        manager->SetCurrentPresetModified(true);
        manager->PostPresetMessage(JuceQuorvelLib::IPresetManager::eCurrentPresetChanged);
    }
    // The host reads every value again (it may not have forwarded what changed).
    if (loaded && componentHandler != nullptr)
        componentHandler->restartComponent(Steinberg::Vst::kParamValuesChanged);
    CLog::Instance()->Log(kStateCategory, CLog::kInfo, "Out : BaseController:", __LINE__, " [setStateFromPresetData] ");
    return loaded;
}

void BaseController::RestoreMidiConfigFromState(const PresetData& data)
{
    const auto text = data.mData.find(kMidiConfigKey);
    if (text == data.mData.end() || text->second.empty())
        return;
    try
    {
        if (!ReadMidiConfigFile(text->second))
            CLog::Instance()->Log("midi", CLog::kError, "The MIDI configuration of the state could not be read");
        NotifyMidiConfigChanged();
    }
    catch (const std::exception& e)
    {
        // The configuration in use stays as it was.
        CLog::Instance()->Log("midi", CLog::kError, "The MIDI configuration of the state could not be read: ", e.what());
    }
}

} // namespace Quorvel::WrapperLib
