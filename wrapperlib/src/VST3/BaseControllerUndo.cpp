// The controller's undo history: what the edit path records, the gestures of the host's edit
// calls, and the bracket around preset loads.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "base/source/fstring.h"

#include <cstdio>

namespace Quorvel::WrapperLib {

namespace {

// Descriptor flag bits that decide whether a change is recorded.
constexpr std::uint64_t kFlagValueByName = 0x2;
constexpr std::uint64_t kFlagUndoable = kFlagValueByName | BaseController::kFlagAlwaysPush;
constexpr std::uint64_t kFlagNoUndoFromListener = ParamFlags::kHistoryIgnoreFromUI;
constexpr std::uint64_t kFlagNoUndoFromEngine = ParamFlags::kHistoryIgnoreFromProcessor;

// The controller as undo and redo apply parameter values.
class ControllerUndoParamTarget final : public IUndoParamTarget
{
public:
    explicit ControllerUndoParamTarget(BaseController& controller) : mController(controller) {}

    void BeginEdit(int source, std::uint32_t id) override { mController.BeginEdit(source, id); }
    void SetParamValue(int source, std::uint32_t id, const ParamValue& value) override
    {
        mController.SetParamValue(source, id, value);
    }
    void EndEdit(int source, std::uint32_t id) override { mController.EndEdit(source, id); }
    void MarkPresetModified() override
    {
        // The write itself already marked the slot's preset through the edit path; the preset
        // manager's own mark also selects the preset as the edited part.
        if (IPresetUndoTarget* target = mController.GetUndoState().mPresetTarget)
            target->MarkModified();
    }
    std::string GetParamName(std::uint32_t id) const override
    {
        return mController.GetParamName(static_cast<int>(id));
    }
    const ParamDescriptor* FindParamDescriptor(std::uint32_t id) const override
    {
        return &mController.GetParamDescriptor(id);
    }
    std::string GetParamValueText(std::uint32_t id, float normalized) const override
    {
        if (VstParam* parameter = mController.FindVstParam(id))
        {
            Steinberg::Vst::String128 text{};
            parameter->toString(static_cast<double>(normalized), text);
            Steinberg::String converted(text);
            converted.toMultiByte(Steinberg::kCP_Utf8);
            return converted.text8();
        }
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "%.3f", static_cast<double>(normalized));
        return buffer;
    }

private:
    BaseController& mController;
};

// The history has no locks: a preset step reported from another thread is dropped, not raced.
bool RefusesOffMessageThread(bool onMessageThread, const char* what)
{
    if (!onMessageThread)
        CLog::Instance()->Log("preset", CLog::kWarning, "[Undo] ", what, " called off the message thread: ignored");
    return !onMessageThread;
}

} // namespace

bool BaseController::PassesUndoFilter(int source, std::uint32_t id) const
{
    const UndoSystem& undo = *mUndoState.mSystem;
    if (!undo.IsEnabled() || undo.IsUpdating() || !mUndoState.mRecording || mRestoringState)
        return false;
    const ParamDescriptor& descriptor = GetParamDescriptor(id);
    if ((descriptor.mFlags & kFlagNoUndo) != 0 || (descriptor.mFlags & kFlagUndoable) == 0)
        return false;
    switch (source)
    {
    case kSourceMidi:
    case kSourceMappingEdit:
    case kSourceSingleEdit:
        return true;
    case kSourceEngine:
        return (descriptor.mFlags & kFlagNoUndoFromEngine) == 0;
    default:
        return source >= kSourceMacro && (descriptor.mFlags & kFlagNoUndoFromListener) == 0;
    }
}

bool BaseController::RecordUndoStep(int source, std::uint32_t id, const ParamValue& value)
{
    if (mTerminating.load() || source == kSourceMidiPreview || !mUndoState.mSystem->IsEnabled())
        return false;
    const ParamDescriptor& descriptor = GetParamDescriptor(id);
    if (descriptor.mName.empty())
        return false;
    if (mUndoState.mSkipOnce.erase(id) != 0)
        return false;
    if (!PassesUndoFilter(source, id))
        return false;
    const BaseParameter* parameter = FindParameterQuietly(id, false);
    if (parameter == nullptr)
        return false;
    const ParamValue& old = parameter->GetValue();
    // A value of the other kind is refused by the write that follows: nothing to record.
    if (old.IsFloat() != value.IsFloat() || old.Equals(value))
        return false;
    if (!mUndoState.mParamTarget)
        mUndoState.mParamTarget = std::make_unique<ControllerUndoParamTarget>(*this);
    return mUndoState.mSystem->AddChange(
        std::make_unique<ParameterUndoableChange>(id, old, value, *mUndoState.mParamTarget));
}

void BaseController::SetUndoRecording(bool on, bool clearWhenOff)
{
    mUndoState.mRecording = on;
    if (!on && clearWhenOff)
        mUndoState.mSystem->Clear();
}

void BaseController::PrepareUndoForPresetLoad(int part)
{
    if (RefusesOffMessageThread(IsOnMessageThread(), "PrepareUndoForPresetLoad"))
        return;
    PresetLoadUndoRecord& record = mUndoState.mPresetLoad;
    UndoSystem& undo = *mUndoState.mSystem;
    if (record.mArmed || undo.IsUpdating() || mRestoringState || !mInitialized || !mUndoState.mRecording)
        return;
    IPresetUndoTarget* target = mUndoState.mPresetTarget;
    // Without a browser to replay it a preset load cannot be undone: it is not recorded (and the
    // load itself goes on).
    if (target == nullptr || !target->HasBrowserController())
        return;
    record.mSavedEnabled = undo.IsEnabled();
    // The load's own parameter changes are not recorded one by one.
    undo.SetEnabled(false);
    record.mPart = part;
    record.mBefore = target->CapturePresetFromParameters();
    record.mModifiedBefore = target->IsCurrentPresetModified();
    record.mArmed = true;
}

void BaseController::RecordPresetLoadForUndo()
{
    if (!mUndoState.mRecording || RefusesOffMessageThread(IsOnMessageThread(), "RecordPresetLoadForUndo"))
        return;
    UndoSystem& undo = *mUndoState.mSystem;
    PresetLoadUndoRecord& record = mUndoState.mPresetLoad;
    if (mRestoringState || !mInitialized)
    {
        // A host state replaces everything the history could return to.
        undo.Clear();
        return;
    }
    if (!record.mArmed || undo.IsUpdating())
        return;
    IPresetUndoTarget* target = mUndoState.mPresetTarget;
    undo.SetEnabled(record.mSavedEnabled);
    record.mArmed = false;
    const int part = record.mPart;
    record.mPart = 0;
    if (target == nullptr || !target->HasBrowserController())
        return;
    undo.AddChange(std::make_unique<PresetUndoableChange>(*target, record.mModifiedBefore, std::move(record.mBefore),
                                                          target->GetCurrentPreset(), part));
    record.mBefore = {};
}

void BaseController::CancelPresetLoadUndo()
{
    if (!mUndoState.mRecording || RefusesOffMessageThread(IsOnMessageThread(), "CancelPresetLoadUndo"))
        return;
    PresetLoadUndoRecord& record = mUndoState.mPresetLoad;
    if (record.mArmed)
        mUndoState.mSystem->SetEnabled(record.mSavedEnabled);
    record.mPart = 0;
    record.mArmed = false;
    record.mBefore = {};
}

} // namespace Quorvel::WrapperLib
