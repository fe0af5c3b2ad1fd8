#include "wrapperlib/src/VST3/OutputHWManager.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/PlugInPresets/PresetManager.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace Quorvel::WrapperLib {

OutputHWManager::OutputHWManager(BaseController& controller)
    : mController(controller)
{
}

OutputHWManager::~OutputHWManager() { mController.GetUndoSystem().RemoveListener(this); }

void OutputHWManager::SendSoftConnect(bool active)
{
    CLog::Instance()->Log("midi", CLog::kInfo, "[OutputHWManager] SendSoftConnect active=", active ? 1 : 0);
    if (const auto id = mController.GetReservedInternalParamId(ReservedInternalKey::kHardwareSendSoftConnect, 0u))
        mController.SetParamValue(BaseController::kSourceController, *id, ParamValue(active ? 1.0f : 0.0f));
}

void OutputHWManager::UpdateUndoRedoParams()
{
    const auto show = [this](int key, bool possible) {
        if (const auto id = mController.GetReservedParamId(key, 0u))
            mController.SetParamValue(BaseController::kSourceController, *id, ParamValue(possible ? 1.0f : 0.0f));
    };
    const UndoSystem& history = mController.GetUndoSystem();
    show(ReservedKey::kHardwareUndoLed, history.CanUndo());
    show(ReservedKey::kHardwareRedoLed, history.CanRedo());
}

void OutputHWManager::SendCurrentPresetToKeyboard(bool force)
{
    PresetManager* presets = mController.GetPlugInPresetManager();
    if (presets == nullptr || !presets->HasPresetBrowserController())
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    const std::string& name = presets->GetCurrentPreset().mId.mName;
    if (force || name != mDisplayedText)
        ShowHardwareMessage(name);
}

void OutputHWManager::ShowHardwareMessage(const std::string& text)
{
    mDisplayedText = text;
    const auto id = mController.GetReservedInternalParamId(ReservedInternalKey::kHardwareDisplay, 0u);
    if (!id)
        return;
    // The display takes the parameter's size, its last byte ending the text.
    const std::size_t size = static_cast<std::size_t>(mController.GetParamDescriptor(*id).mDefaultValue.GetSize());
    if (size == 0)
        return;
    std::vector<char> bytes(size, '\0');
    std::copy_n(text.begin(), std::min(text.size(), size - 1), bytes.begin());
    mController.SetParamValue(BaseController::kSourceController, *id, ParamValue(bytes.data(), bytes.size()));
}

void OutputHWManager::UpdatePartStateParam(bool force)
{
    // One instrument part: the part indicator shows part 1 once a preset has been applied.
    if (!force && !mPartStatePending)
        return;
    mPartStatePending = false;
    if (const auto id = mController.GetReservedParamId(ReservedKey::kHardwarePartLed, 0u))
        mController.SetParamValue(BaseController::kSourceController, *id, ParamValue(0.0f));
}

} // namespace Quorvel::WrapperLib
