// A part slot prepared for the instrument a preset names, before the preset's values are applied:
// its parameter description read once per process, its parameters, MIDI controller table,
// preferences, and its view reset. Runs on the preset loader's thread; only instruments that hold
// parts ask for it.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "basictools/PathUtils.h"
#include "basictools/Resources.h"
#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "wrapperlib/src/GUI/DovivUIBuilder.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/PlugInPresets/LoadStepTimer.h"
#include "wrapperlib/src/PlugInPresets/PresetManager.h"
#include "wrapperlib/src/QuorvelProcessor/ContentLoader.h"
#include "wrapperlib/src/VST3/MessageThreadCall.h"
#include "wrapperlib/src/VST3/OutputMidiManager.h"

#include <exception>
#include <functional>
#include <filesystem>
#include <fstream>

namespace Quorvel::WrapperLib {

namespace {

// Whatever path an operation leaves by (a parse failure or an exception included), the resource
// search starts again from the folder it started from.
class ResourcesFolderScope
{
public:
    ResourcesFolderScope()
        : mFolder(Resources::Instance()->GetResourcesFolder())
    {
    }
    ~ResourcesFolderScope() { Resources::Instance()->AddNewResourcesPath(mFolder); }
    ResourcesFolderScope(const ResourcesFolderScope&) = delete;
    ResourcesFolderScope& operator=(const ResourcesFolderScope&) = delete;

private:
    std::string mFolder;
};

bool IsReadableFile(const std::string& path)
{
    std::ifstream in(path);
    return in.good();
}

} // namespace

BaseController::ParamDescriptionReload BaseController::ReloadParamDescriptions(std::uint32_t instrumentKey)
{
    const std::string name = JuceQuorvelLib::GetInstrumentName(instrumentKey, true);
    ParamDescriptionReload result;
    if (name.empty() || !Resources::Instance()->FindFile(name + ".xml", result.mPath, false, true))
        return result;
    if (MultiThreadLoader::GetStatus(result.mPath) == 1)
    {
        result.mOk = true;
        return result;
    }
    ResourcesFolderScope keepResources;
    Resources::Instance()->AddNewResourcesPath(GetParentFolder(result.mPath));
    const std::unique_ptr<ContentLoader> loader = CreateContentLoader(instrumentKey, 0, {});
    int status = MultiThreadLoader::kFailed;
    try
    {
        status = loader->Load(result.mPath, mHostName);
    }
    catch (const std::exception& e)
    {
        CLog::Instance()->Log("description", CLog::kError, "[XML] Error on parse file ", result.mPath, " : ", e.what());
    }
    catch (...)
    {
        CLog::Instance()->Log("description", CLog::kError, "[XML] Error on parse file ", result.mPath);
    }
    if (status == MultiThreadLoader::kFailed)
    {
        CLog::Instance()->Log("param", CLog::kError, "The parameter file '", result.mPath,
                              "' has not been parsed correctly");
        return result;
    }
    // A part's parameters are never learned by MIDI themselves.
    if (ParameterDescriptors* descriptors = InstrumentParamDescArray::FindInstrumentDescriptors(instrumentKey))
    {
        for (ParamDescriptor& d : descriptors->mVstParamDescriptors)
            d.mFlags &= ~ParamFlags::kMidiAssignable;
        for (ParamDescriptor& d : descriptors->mInternalParamDescriptors)
            d.mFlags &= ~ParamFlags::kMidiAssignable;
    }
    result.mOk = true;
    return result;
}

void BaseController::ChangeSlotInstrument(std::uint32_t slot, std::uint32_t instrumentKey)
{
    if (slot >= kSlotCount)
        return;
    SlotData context = GetSlotContext(slot);
    SlotRecord& record = *context.mSlot;
    const std::uint32_t oldKey = record.mInstrumentId;
    const bool engineLoaded = IsEngineRunning();

    // The live parameters change on the message thread only; a staged load's thread fills the
    // staging group itself.
    const auto onOwnerThread = [&context](const std::function<void()>& fn) {
        if (context.mIsAlternate)
            fn();
        else
            RunOnMessageThreadAndWait(fn);
    };
    if (slot == 0)
    {
        // The main slot keeps its instrument; with a running engine its parameters are made
        // again and the engine takes every value.
        if (!engineLoaded)
            return;
        onOwnerThread([&] {
            AddParams(context, GetReservedTables(context.mIsAlternate), record.mInstrumentId);
            if (context.mIsAlternate)
            {
                record.mPreferences.Load();
                ApplySlotPreferences(slot);
            }
        });
        RunOnMessageThreadAndWait([this] { BindSlotToEngine(); });
        return;
    }

    const bool keyChanges = oldKey != instrumentKey;
    const bool multiMode = context.mIsAlternate;
    const std::string name = JuceQuorvelLib::GetInstrumentName(instrumentKey, true);
    ResourcesFolderScope keepResources;
    if (!keyChanges && (name.empty() || !multiMode))
        return;
    {
        LoadStepTimer timer("Reload params " + name, this);
        const ParamDescriptionReload loaded = ReloadParamDescriptions(instrumentKey);
        const std::uint32_t effectiveKey = loaded.mOk ? instrumentKey : 0;
        if (!multiMode && record.mInstrumentId != effectiveKey)
            ResetSlotViews(slot);
        onOwnerThread([&] { AddParams(context, GetReservedTables(multiMode), effectiveKey); });
        if (!name.empty() && effectiveKey != 0)
        {
            RebuildMidiControllerTable(slot, name, multiMode);
            ChooseSlotPreferencesFolder(record, name, loaded.mPath);
        }
    }
    onOwnerThread([&] {
        record.mPreferences.Load();
        ApplySlotPreferences(slot);
    });
}

void BaseController::RebuildMidiControllerTable(std::uint32_t slot, const std::string& name, bool alternate)
{
    auto& groups = GetReservedTables(alternate).mMidiHelperParamIds[slot];
    const std::uint32_t instrument = mSlots[alternate ? 1 : 0][slot].mInstrumentId;
    const ParameterDescriptors* descriptors = InstrumentParamDescArray::FindInstrumentDescriptors(instrument);

    // The instrument's MIDI preference file: the user's copy first, then the factory ones.
    JuceQuorvelLib::MidiConfigManager configs;
    const std::string programData = GetPartsDataFolder() + "/Quorvel/";
    const std::string partsHolder = JuceQuorvelLib::GetInstrumentName(JuceQuorvelLib::kPlexaroInstrumentId, true);
    const std::pair<std::string, bool> candidates[] = {
        {programData + name + "/tmp/plugin.prefmidi.xml", false},
        {programData + name + "/resources/plugin.prefmidi.xml", true},
        {programData + partsHolder + "/resources/" + name + "/resources/plugin.prefmidi.xml", true},
    };
    bool loaded = false;
    for (const auto& [path, factory] : candidates)
        if (IsReadableFile(path))
        {
            loaded = configs.LoadMIDIConfigs(path, factory);
            break;
        }
    if (loaded)
        configs.SelectControllerConfig(mOutputMidi != nullptr ? mOutputMidi->GetCurrentControllerName() : std::string());

    // The names again, though AddParams has just found them for a new instrument: it leaves an
    // unchanged instrument's table alone, stand-ins of an earlier configuration included.
    const std::uint32_t base = slot * kSlotIdStride;
    FindMidiHelperIdsByName(groups, descriptors, base);
    if (!loaded)
        return;
    for (std::size_t k = 0; k < kMidiHelperKeyCount; ++k)
    {
        const auto& helper = ParameterDescriptors::kVst3MidiControllers[k];
        for (std::uint32_t variant = 0; variant < kMidiHelperVariants; ++variant)
        {
            auto& entry = groups[k][variant];
            if (entry)
                continue;
            // A controller the configuration assigns stands in, unless it would drive a host
            // parameter of the part.
            const int channel = variant == 0 ? 0 : static_cast<int>(variant) - 1;
            const JuceQuorvelLib::MidiAssignmentInfo info =
                configs.FindAssignment(static_cast<int>(helper.mController), channel, false);
            if (!info.mFound || info.mParamId == -1)
                continue;
            const auto local = static_cast<std::uint32_t>(info.mParamId);
            if (InternalParamIds::IsInternalParam(local) && descriptors != nullptr &&
                InternalParamIds::GetParamIndex(local) < descriptors->GetInternalParamCount())
                entry = local + base;
        }
    }
}

void BaseController::ChooseSlotPreferencesFolder(SlotRecord& record, const std::string& name,
                                                 const std::string& descriptionPath)
{
    const std::string own = GetPartsDataFolder() + "/Quorvel/" + name;
    std::error_code error;
    if (std::filesystem::is_directory(own, error))
    {
        // "tmp/plugin.pref.xml" beside the given folder.
        record.mPreferences.SetFilePath(own + "/resources");
        return;
    }
    const std::string descriptionFolder = GetParentFolder(descriptionPath);
    std::filesystem::create_directories(std::filesystem::path(descriptionFolder).parent_path() / "tmp", error);
    record.mPreferences.SetFilePath(descriptionFolder);
}

void BaseController::ResetSlotViews(std::uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    SlotRecord& record = *GetSlotContext(slot).mSlot;
    if (record.mInstrumentId != 0)
        record.mPreferences.Save();
    if (PresetManager* presets = GetPlugInPresetManager())
        presets->RemoveSlotFromCurrentPreset(slot);
    // Views belong to the message thread: the loader's thread waits there for the slot's view
    // to go.
    if (slot != 0)
        RunOnMessageThreadAndWait([this, slot] { CloseSlotView(slot); });
}

std::string BaseController::GetPartsDataFolder() const { return Resources::Instance()->GetProgramDataFolder(); }

void BaseController::CloseSlotView(std::uint32_t slot)
{
    if (slot == 0 || slot >= kSlotCount || mEditor == nullptr)
        return;
    InstallUIBuilder(static_cast<int>(slot), nullptr);
}

} // namespace Quorvel::WrapperLib
