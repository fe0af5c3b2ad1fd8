// The services the controller creates through factories a derived controller may replace (MIDI
// output, controller keyboard, contents loader), the small hooks other parts ask for, the
// reserved id groups of the live and staging slot groups, and the start-up steps that bring the
// MIDI controllers and the keyboard in.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/PlugInPresets/PresetManager.h"
#include "wrapperlib/src/QuorvelProcessor/ContentLoader.h"
#include "wrapperlib/src/VST3/OutputHWManager.h"
#include "wrapperlib/src/VST3/OutputMidiManager.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace Quorvel::WrapperLib {

namespace {

constexpr const char* kDefaultMidiController = "Generic MIDI Controller";
constexpr int kProductKindNine = 9;

} // namespace

void BaseController::CreateOutputMidiManager()
{
    auto created = std::make_unique<OutputMidiManager>(this, 1, mMidiDeviceLister);
    mOutputMidi.swap(created);
}

void BaseController::CreateOutputHWManager()
{
    // The replaced manager leaves the undo listeners as it goes.
    auto created = std::make_unique<OutputHWManager>(*this);
    mOutputHW.swap(created);
    created.reset();
    SetOutputHWManager(mOutputHW.get());
    mOutputHW->UpdateUndoRedoParams();
    GetUndoSystem().AddListener(mOutputHW.get());
}

std::unique_ptr<ContentLoader> BaseController::CreateContentLoader(std::uint32_t instrumentId, std::int32_t mode,
                                                                   std::vector<std::string> entries)
{
    return std::make_unique<ContentLoader>(instrumentId, mode != 0, std::move(entries));
}

JuceQuorvelLib::ParamNameResolver BaseController::GetFunParamNameToId(std::uint32_t slot)
{
    return [this, slot](const std::string& name) -> std::uint32_t {
        if (slot >= kSlotCount)
            return kNoParamId;
        const std::uint32_t instrument = mSlots[IsAlternateAddressed() ? 1 : 0][slot].mInstrumentId;
        const auto local = InstrumentParamDescArray::FindParamIdByName(instrument, name);
        return local ? *local + slot * kSlotIdStride : kNoParamId;
    };
}

const ParameterDescriptors* BaseController::GetInstrumentParamDescriptors() const
{
    return InstrumentParamDescArray::FindInstrumentDescriptors(mInstrumentId);
}

bool BaseController::IsProductKindNine() const
{
    const JuceQuorvelLib::InstrumentInfo* info = JuceQuorvelLib::FindInstrumentInfo(mInstrumentId);
    return info != nullptr && info->category == kProductKindNine;
}

void BaseController::RefreshBrowserFilters()
{
    PresetManager* presets = GetPlugInPresetManager();
    if (presets == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    presets->GetPresetBrowserController().UpdateSmartFilledControllers(true);
}

// ---- Reserved id groups of the live (0) and staging (1) slot groups ------------------------------

int BaseController::GetSlotGroup(std::uint32_t) const { return IsAlternateAddressed() ? 1 : 0; }

void BaseController::SwapReservedParamTables(std::uint32_t slot, bool swap)
{
    SwapReservedParamRows(mReservedTables[0], mReservedTables[1], slot, swap);
}

bool BaseController::IsParamInReservedGroups(std::uint32_t id) const
{
    return IsIdInReservedGroups(ReadTables(), id);
}

// ---- Start-up steps after the MIDI configurations (message thread) -------------------------------

void BaseController::InitMidiControllers()
{
    if (mControllersMidiConfig.empty())
        return;
    const JuceQuorvelLib::ParamNameResolver resolver = GetFunParamNameToId(0);
    // A controllers' file that does not read leaves the instrument playing without its layouts.
    const auto loadFallbacks = [&](const std::string& path, bool isUser) {
        try
        {
            LoadFallbackMIDIConfigs(path, resolver, isUser);
        }
        catch (const std::exception& e)
        {
            CLog::Instance()->Log("midi", CLog::kError, "[initialize] controllers MIDI configuration ", path,
                                  " not loaded: ", e.what());
        }
    };
    loadFallbacks(mControllersMidiConfig, false);
    const std::string userFile = GetUserFallbackMidiConfigsPath();
    std::error_code error;
    if (std::filesystem::is_regular_file(userFile, error))
        loadFallbacks(userFile, true);

    if (mOutputMidi == nullptr)
        CreateOutputMidiManager();
    mOutputMidi->ReadControllerDescriptions(mControllersMidiConfig, resolver);
    mOutputMidi->SelectCurrentFromFallback(*this);
    mOutputMidi->RebuildLookupTables();
    const std::vector<std::string> devices = mOutputMidi->ListConnectedDevices();

    if (const auto id = GetReservedInternalParamId(ReservedInternalKey::kMidiController, 0u))
    {
        std::string stored;
        mSlots[0][0].mPreferences.GetGuiStrPref("MidiController", stored);
        std::string chosen;
        if (devices.empty())
            chosen = IsGenericControllerName(stored) ? stored : kDefaultMidiController;
        else if (devices.size() == 1)
            chosen = devices.front();
        else
            chosen = stored.empty() ? devices.front() : mOutputMidi->GetCurrentControllerName();
        const BaseParameter* parameter = FindParameter(*id);
        const ParamItemList* items = parameter != nullptr ? parameter->GetItems() : nullptr;
        if (items != nullptr)
            if (const auto at = std::find(items->mItems.begin(), items->mItems.end(), chosen); at != items->mItems.end())
            {
                SetParamValue(kSourceController, *id,
                              ParamValue(ItemNormalizedValue(at - items->mItems.begin(), items->mItems.size())));
                SelectControllerConfig(chosen);
            }
    }

    // Without a preset browser there is no current browser preset to pass to the keyboard.
    PresetManager* presets = GetPlugInPresetManager();
    if (mOutputHW != nullptr && presets != nullptr && presets->HasPresetBrowserController())
        mOutputHW->SendCurrentPresetToKeyboard(true);
}

void BaseController::FinishInitialize()
{
    InitMidiControllers();
    if (mOutputHW != nullptr)
        mOutputHW->SendSoftConnect(true);
    if (GetPlugInPresetManager() != nullptr)
        if (const auto id = GetReservedInternalParamId(ReservedInternalKey::kTonnardMk2FilterDisplay, 0u))
        {
            ParamValue first(0.0f);
            SetParamValue(kSourceController, *id, first);
        }
    OnPostInitialize();
    OnPresetLoaded();
    mMappingUpdate = true;
    mMapping->UpdateCurrentSlot(false);
    mMappingUpdate = false;
}

void BaseController::OnPresetLoaded()
{
    if (mOutputHW == nullptr)
        return;
    // No load asks for a part-state refresh in a one-part instrument.
    mOutputHW->SetPartStatePending(false);
    mOutputHW->UpdatePartStateParam(false);
}

} // namespace Quorvel::WrapperLib
