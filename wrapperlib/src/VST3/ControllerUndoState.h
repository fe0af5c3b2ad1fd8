#pragma once

// What the controller keeps for its undo history: the undo system, the recording flag and the
// record of a preset load in progress (the state before it, and what to restore when the load is
// abandoned).

#include "jucequorvellib/src/Preset/PresetData.h"
#include "wrapperlib/src/Undo/ParameterUndoableChange.h"
#include "wrapperlib/src/Undo/PresetUndoableChange.h"
#include "wrapperlib/src/Undo/UndoSystem.h"

#include <cstdint>
#include <memory>
#include <set>

namespace Quorvel::WrapperLib {

struct PresetLoadUndoRecord
{
    bool mArmed = false;
    bool mSavedEnabled = true;
    int mPart = 0;
    bool mModifiedBefore = false;
    JuceQuorvelLib::PresetData mBefore;
};

class ControllerUndoState final : public JuceQuorvelLib::IUndoSystemGetter
{
public:
    // Resumptions of a waiting walk go through JUCE's message queue.
    static UndoSystem::Poster MessageThreadPoster();

    ControllerUndoState();
    ~ControllerUndoState() override;
    ControllerUndoState(const ControllerUndoState&) = delete;
    ControllerUndoState& operator=(const ControllerUndoState&) = delete;

    // Replaces the history (tests drive the clock and the message queue themselves).
    void ResetSystem(UndoSystem::Clock clock, UndoSystem::Poster poster, UndoSystem::Limits limits = {});

    void AddUndoSystemListener(JuceQuorvelLib::IUndoSystem::Listener* listener) override { mSystem->AddListener(listener); }
    void RemoveUndoSystemListener(JuceQuorvelLib::IUndoSystem::Listener* listener) override
    {
        mSystem->RemoveListener(listener);
    }
    UndoSystem& GetUndoSystem() override { return *mSystem; }

    std::unique_ptr<UndoSystem> mSystem;
    bool mRecording = true;
    PresetLoadUndoRecord mPresetLoad;
    IPresetUndoTarget* mPresetTarget = nullptr;
    // The controller as parameter changes apply it; made by the controller on first use.
    std::unique_ptr<IUndoParamTarget> mParamTarget;
    // Parameter ids whose next change must not be recorded (a host echo of a macro).
    std::set<std::uint32_t> mSkipOnce;
};

} // namespace Quorvel::WrapperLib
