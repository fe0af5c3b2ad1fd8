// Work the message listener runs on the message thread, and the editor notifications.
#include "wrapperlib/src/VST3/BaseController.h"

#include "wrapperlib/src/HostProcessing/ControllerProcessing.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/VST3/ControllerConstants.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <regex>
#include <utility>

namespace Quorvel::WrapperLib {

namespace {
constexpr std::uint32_t kHostReaper = 10;
}

bool BaseController::LoadMonoStereoDefaultPreset(const ParamValue& value)
{
    const float request = value.IsFloat() ? value.GetFloat() : -1.0f;
    const bool valid = value.IsFloat() &&
                       (request == 1.0f || request == 0.5f || (request == 0.0f && mHostKind == kHostReaper));
    if (!valid)
    {
        CLog::Instance()->Log("preset", CLog::kWarning,
                              "Unknown value sent to message eLoadMonoStereoDefaultPreset in BaseController, will not "
                              "load a default preset.");
        return false;
    }
    if (mStateReceived)
        return true;
    bool found = false;
    if (request == 1.0f)
        found = InitDefaultPreset("Mono");
    else if (request == 0.5f)
        found = InitDefaultPreset("MonoToStereo") || InitDefaultPreset("Stereo");
    else
        found = InitDefaultPreset("Stereo");
    if (!found)
        found = InitDefaultPreset("Factory");
    // Only a record that was read is applied: an empty one would reset every parameter.
    if (found && (!mDefaultPresetData.mParameters.empty() || !mDefaultPresetData.mData.empty()))
        setStateFromPresetData(mDefaultPresetData, false);
    return true;
}

void BaseController::NotifySamplerateUnsupported()
{
    // The processing half holds the verdict (set-up thread); this runs later on the message thread.
    if (mProcessing == nullptr || mProcessing->IsSampleRateSupported())
        return;
    ShowUnsupportedSampleRatePopup(mProcessing->GetMinSampleRate(), mProcessing->GetMaxSampleRate());
    // The popup belongs to the editor side; the host learns of it through the latency restart.
    if (componentHandler != nullptr)
        componentHandler->restartComponent(Steinberg::Vst::kLatencyChanged);
}

std::string BaseController::RenameLegacyControllerName(const std::string& name)
{
    static const std::array<std::pair<const char*, const char*>, 12> kRenames = {{
        {"Tonnard 25", "Tonnard"},
        {"Tonnard 49", "Tonnard"},
        {"Tonnard 61", "Tonnard"},
        {"Tonnard 88", "Tonnard"},
        {"Tonnard 3", "Tonnard mk3"},
        {"Tonnard mk3", "Tonnard mk3"},
        {"Tonnard mk2 88", "Tonnard mk2"},
        {"PELLIX", "Pellix"},
        {"pellix", "Pellix"},
        {"PELLIX 2", "Pellix 2"},
        {"pellix 2", "Pellix 2"},
        {"PelliX 3", "Pellix 3"},
    }};
    for (const auto& [from, to] : kRenames)
        if (name == from)
            return to;
    return name;
}

void BaseController::SetMidiControllerName(const std::string& name)
{
    const auto id = GetReservedInternalParamId(ReservedInternalKey::kMidiController, 0u);
    if (mPresetManager != nullptr)
        mBrowser->SetMidiControllerName(name);
    if (!id)
        return;
    ParamValue zero(0.0f);
    SetParamValue(kSourceController, *id, zero);
    std::string key = std::regex_replace(name, std::regex("( [1-9][1-9] )"), " ");
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const BaseParameter* parameter = FindParameter(*id);
    if (parameter == nullptr || parameter->GetItems() == nullptr)
        return;
    const auto& items = parameter->GetItems()->mItems;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        std::string item = items[i];
        std::transform(item.begin(), item.end(), item.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (item == key)
        {
            SetParamValue(kSourceController, *id, ParamValue(ItemNormalizedValue(i, items.size())));
            return;
        }
    }
}

bool BaseController::FinishEngineSwaps()
{
    // Engines retired by finished swaps are released here, on the message thread.
    bool busy = mProcessing != nullptr && mProcessing->ReleaseRetiredEngines();
    if (mEngineSlotFades == nullptr)
        return busy;
    for (std::uint32_t slot = 0; slot < mEngineSlotFades->GetEngineSlotCount(); ++slot)
    {
        const int state = mEngineSlotFades->LoadFadeState(slot);
        if (state == 3)
        {
            mEngineSlotFades->RemoveProcessorFromSlot(slot);
            mEngineSlotFades->ExchangeFadeState(slot, 0);
        }
        else if (state == 1 || state == 2)
            busy = true;
    }
    return busy;
}

void BaseController::SyncPresetWithHardware(bool stopTimer)
{
    // Nothing to hand over without a preset browser; the keyboard is done with once tried.
    if (stopTimer)
        mHardwareSyncDone = true;
}

void BaseController::ShowKeyboardScreenOnce()
{
    if (mKeyboardScreenDone)
        return;
    mKeyboardScreenDone = true;
    mHardware->PrepareBrowsingScreen();
}

void BaseController::SetGuiVisible(bool visible)
{
    mGuiVisible = visible;
    if (!mInitialized)
        return;
    if (const auto id = GetReservedInternalParamId(ReservedInternalKey::kGuiVisible, 0u))
    {
        ParamValue value(visible ? 1.0f : 0.0f);
        SetParamValue(kSourceController, *id, value);
    }
}

void BaseController::editorAttached(Steinberg::Vst::EditorView*)
{
    CLog::Instance()->Log("init", CLog::kDebug, "In : BaseController:", __LINE__, " [editorAttached] ");
    SetGuiVisible(true);
}

void BaseController::editorRemoved(Steinberg::Vst::EditorView*)
{
    CLog::Instance()->Log("exit", CLog::kDebug, "In : BaseController:", __LINE__, " [editorRemoved] ");
    SetGuiVisible(false);
}

void BaseController::editorDestroyed(Steinberg::Vst::EditorView* view)
{
    CLog::Instance()->Log("exit", CLog::kDebug, "In : BaseController:", __LINE__, " [editorDestroyed] ");
    if (view == nullptr)
    {
        CLog::Instance()->Log("gui", CLog::kError, "inView is null");
        if (mPlugView != nullptr)
            CLog::Instance()->Log("gui", CLog::kWarning, "mPlugView != null but inView == null -> we delete mPlugView anyway");
    }
    if (mPlugView == nullptr)
    {
        CLog::Instance()->Log("gui", CLog::kError, "mPlugView already destroyed and null");
        return;
    }
    // The view belongs to the host: only our pointer goes.
    mPlugView = nullptr;
    CLog::Instance()->Log("exit", CLog::kDebug, "Out : BaseController:", __LINE__, " [editorDestroyed] ");
}

} // namespace Quorvel::WrapperLib
