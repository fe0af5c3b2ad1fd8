#pragma once

#include "jucequorvellib/src/Preset/IUndoSystem.h"
#include "wrapperlib/src/VST3/ControllerNeighbours.h"

#include <string>

namespace Quorvel::WrapperLib {

class BaseController;

// The least controller-keyboard manager the controller's start and its undo history need: the
// soft-connect parameter, the undo and redo indicators, the keyboard's display text, the part
// state and the current preset passed to the keyboard. The controller registers it with its undo
// history; it leaves the history when it goes.
class OutputHWManager final : public IOutputHWManager, public JuceQuorvelLib::IUndoSystem::Listener
{
public:
    explicit OutputHWManager(BaseController& controller);
    ~OutputHWManager() override;
    OutputHWManager(const OutputHWManager&) = delete;
    OutputHWManager& operator=(const OutputHWManager&) = delete;

    // Sets the reserved soft-connect parameter to `active` (logged).
    void SendSoftConnect(bool active);
    // The undo and redo indicators: 1 where a step is possible, else 0.
    void UpdateUndoRedoParams();
    void OnUndoSystemChanged() override { UpdateUndoRedoParams(); }
    // The preset browser's current preset to the keyboard's display; throws std::runtime_error
    // when the preset manager has no browser controller.
    void SendCurrentPresetToKeyboard(bool force);
    // Writes a text to the keyboard's display parameter (cut to its size) and keeps it.
    void ShowHardwareMessage(const std::string& text) override;
    const std::string& GetDisplayedText() const { return mDisplayedText; }
    bool IsPartStatePending() const { return mPartStatePending; }
    void SetPartStatePending(bool pending) { mPartStatePending = pending; }
    void UpdatePartStateParam(bool force);
private:
    BaseController& mController;
    std::string mDisplayedText;
    bool mPartStatePending = false;
};

} // namespace Quorvel::WrapperLib
