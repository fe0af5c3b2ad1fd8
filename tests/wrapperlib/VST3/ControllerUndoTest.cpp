// The controller's undo history: which edits are recorded, gestures of the host's edit calls,
// and preset loads undone and redone through a browser that loads preset files.
#include "ControllerTestSupport.h"

#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "wrapperlib/src/PlugInPresets/PresetManager.h"
#include "support/ParamNames.h"
#include "wrapperlib/Undo/UndoTestSupport.h"

namespace Quorvel::test {
namespace {

using namespace WrapperLib;
using JuceQuorvelLib::PresetData;

// The preset manager and its browser as preset-load undo sees them: states are the controller's
// whole state record, written to real preset files and loaded back as a host state would be.
class StateFileUndoTarget : public IPresetUndoTarget
{
public:
    StateFileUndoTarget(BaseController& controller, const std::filesystem::path& folder)
        : mController(controller), mFolder(folder)
    {
    }
    bool HasBrowserController() const override { return mHasBrowser; }
    PresetData CapturePresetFromParameters() override { return mController.BuildStateRecord(); }
    const PresetData& GetCurrentPreset() const override { return mCurrent; }
    bool IsCurrentPresetModified() const override { return mModified; }
    void MarkModified() override { mModified = true; }
    std::string WriteTemporaryPresetFile(const PresetData& preset) override
    {
        const auto path = mFolder / ("state" + std::to_string(++mWrites) + ".pref");
        PresetData copy = preset;
        return JuceQuorvelLib::WritePresetFile(path, copy) ? path.string() : std::string();
    }
    void RemoveTemporaryPresetFiles() override { ++mRemovals; }
    bool LoadPresetFromPath(int first, int second, const std::string& path, int loadKind, bool flag) override
    {
        mLoadArguments = {first, second, loadKind, flag ? 1 : 0};
        PresetData preset;
        if (!JuceQuorvelLib::ReadPresetFile(path, preset, 0))
            return false;
        Load(preset);
        return true;
    }
    // What a browser's load does: the plug-in preset manager applies the preset (bracketing it
    // as an undo step itself), which then is the current one.
    void Load(PresetData& preset)
    {
        mCurrent = preset;
        mModified = false;
        PresetLoadRequest request;
        request.mSlot = 0;
        request.mOption = 1;
        request.mAsynchronous = false;
        mController.GetPlugInPresetManager()->Load(preset, request);
    }

    bool mHasBrowser = true;
    bool mModified = false;
    int mWrites = 0;
    int mRemovals = 0;
    std::vector<int> mLoadArguments;
    PresetData mCurrent;

private:
    BaseController& mController;
    std::filesystem::path mFolder;
};

class ControllerUndo : public ControllerTest
{
protected:
    void SetUp() override
    {
        mController = Make(SmallDescription());
        const std::uint32_t instrument = mController->GetInstrumentId();
        mVolume = InstrumentParamDescArray::FindParamIdByName(instrument, "Volume").value();
        mMode = InstrumentParamDescArray::FindParamIdByName(instrument, "Mode").value();
        mController->GetUndoState().ResetSystem(mClock.Clock(), mQueue.Poster());
        mTarget = std::make_unique<StateFileUndoTarget>(*mController, mFolder.Path());
        mController->SetPresetUndoTarget(mTarget.get());
    }
    void TearDown() override
    {
        mController->SetPresetUndoTarget(nullptr);
        Finish(mController);
    }
    void Write(int source, std::uint32_t id, float value)
    {
        RunOnMessageThread([&] {
            ParamValue v(value);
            mController->SetParamValue(source, id, v);
        });
    }
    float Value(std::uint32_t id) { return mController->GetParamFloatValue(id); }
    UndoSystem& History() { return mController->GetUndoSystem(); }
    void OnMessageThread(const std::function<void()>& fn) { RunOnMessageThread(fn); }

    // A preset with the given values of slot 0's parameters, loaded the way the preset manager
    // brackets a load.
    void LoadPreset(const std::string& name, float volume, float mode)
    {
        OnMessageThread([&] {
            mController->PrepareUndoForPresetLoad(0);
            PresetData preset = mController->BuildStateRecord();
            preset.mId.mName = name;
            for (auto& [key, value] : preset.mParameters)
            {
                if (key.ends_with("Volume"))
                    value = volume;
                if (key.ends_with("Mode"))
                    value = mode;
            }
            mTarget->Load(preset);
            mController->RecordPresetLoadForUndo();
        });
    }

    ManualClock mClock;
    ManualQueue mQueue;
    std::unique_ptr<StateFileUndoTarget> mTarget;
    Steinberg::IPtr<BaseController> mController;
    std::uint32_t mVolume = 0;
    std::uint32_t mMode = 0;
};

struct SourceCase
{
    const char* mName;
    int mSource;
    bool mRecorded;
};

class ControllerUndoSources : public ControllerUndo, public ::testing::WithParamInterface<SourceCase>
{
};

TEST_P(ControllerUndoSources, OnlyUserFacingSourcesAreRecorded)
{
    Write(GetParam().mSource, mVolume, 0.25f);
    EXPECT_EQ(Value(mVolume), 0.25f);
    EXPECT_EQ(History().GetNumberOfTransactions(), GetParam().mRecorded ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, ControllerUndoSources,
                         ::testing::Values(SourceCase{"editor widget", 13, true}, SourceCase{"MIDI controller", 5, true},
                                           SourceCase{"macro", 11, true}, SourceCase{"engine", 3, true},
                                           SourceCase{"single edit", 10, true}, SourceCase{"host", 0, false},
                                           SourceCase{"controller itself", 2, false},
                                           SourceCase{"mapping update", 8, false}),
                         [](const auto& info) { return ParamName(info.param.mName); });

TEST_F(ControllerUndo, AWidgetGestureIsOneStepThatUndoAndRedoReplayExactly)
{
    CountingListener listener;
    mController->GetUndoSystemGetter().AddUndoSystemListener(&listener);
    const float start = Value(mVolume);
    OnMessageThread([&] { mController->BeginEdit(13, mVolume); });
    Write(13, mVolume, 0.3f);
    mClock.AdvanceMs(500);
    Write(13, mVolume, 0.8f);
    OnMessageThread([&] { mController->EndEdit(13, mVolume); });
    ASSERT_EQ(History().GetNumberOfTransactions(), 1);
    EXPECT_GE(listener.mCalls, 1);
    // "Volume : <value> dB > <value> dB", read through the parameter's own value text.
    const std::string name = History().GetTransactionName(1);
    EXPECT_EQ(name.rfind("Volume : ", 0), 0u) << name;
    EXPECT_NE(name.find(" dB > "), std::string::npos) << name;

    listener.mCalls = 0;
    OnMessageThread([&] { History().Undo(); });
    EXPECT_EQ(Value(mVolume), start);
    EXPECT_EQ(listener.mCalls, 1);
    // What the undo wrote was not recorded as a new step.
    EXPECT_EQ(History().GetNumberOfTransactions(), 1);
    EXPECT_TRUE(History().CanRedo());
    OnMessageThread([&] { History().Redo(); });
    EXPECT_EQ(Value(mVolume), 0.8f);
    mController->GetUndoSystemGetter().RemoveUndoSystemListener(&listener);
}

TEST_F(ControllerUndo, RecordingSwitchedOffRecordsNothingAndClears)
{
    Write(13, mVolume, 0.3f);
    ASSERT_EQ(History().GetNumberOfTransactions(), 1);
    mController->SetUndoRecording(false, true);
    EXPECT_EQ(History().GetNumberOfTransactions(), 0);
    mClock.AdvanceMs(5000);
    Write(13, mVolume, 0.6f);
    EXPECT_EQ(History().GetNumberOfTransactions(), 0);
    mController->SetUndoRecording(true, true);
    Write(13, mVolume, 0.7f);
    EXPECT_EQ(History().GetNumberOfTransactions(), 1);
}

TEST_F(ControllerUndo, APresetLoadUndoneAndRedoneReturnsEveryParameterExactly)
{
    Write(13, mVolume, 0.3f);
    mClock.AdvanceMs(200);
    Write(13, mMode, 1.0f);
    mTarget->mModified = true;
    mClock.AdvanceMs(200);
    LoadPreset("Bright", 0.9f, 0.5f);
    ASSERT_EQ(History().GetNumberOfTransactions(), 3);
    EXPECT_EQ(History().GetTransactionName(3), "Preset Load : Bright");
    // The load's own writes were not recorded one by one, and recording is on again.
    EXPECT_TRUE(History().IsEnabled());

    OnMessageThread([&] { History().Undo(); });
    EXPECT_EQ(Value(mVolume), 0.3f);
    EXPECT_EQ(Value(mMode), 1.0f);
    EXPECT_TRUE(mTarget->mModified);
    EXPECT_EQ(mTarget->mLoadArguments, (std::vector<int>{0, 0, 3, 1}));
    EXPECT_EQ(mTarget->mRemovals, 1);

    OnMessageThread([&] { History().Redo(); });
    EXPECT_EQ(Value(mVolume), 0.9f);
    EXPECT_EQ(Value(mMode), 0.5f);
    EXPECT_FALSE(mTarget->mModified);

    // Back to the start: the snapshot restores the state before the load, then the two edits
    // before it are undone.
    OnMessageThread([&] { History().SetCurrentTransactionNumber(0); });
    EXPECT_EQ(Value(mVolume), 0.5f);
    EXPECT_EQ(Value(mMode), 0.0f);
    EXPECT_EQ(mTarget->mWrites, 3);
}

TEST_F(ControllerUndo, WithoutABrowserAPresetLoadIsNotRecordedAndLeavesRecordingOn)
{
    mTarget->mHasBrowser = false;
    LoadPreset("Dark", 0.1f, 0.0f);
    EXPECT_EQ(History().GetNumberOfTransactions(), 0);
    EXPECT_TRUE(History().IsEnabled());
}

TEST_F(ControllerUndo, AnAbandonedLoadGivesRecordingBack)
{
    OnMessageThread([&] { mController->PrepareUndoForPresetLoad(0); });
    EXPECT_FALSE(History().IsEnabled());
    Write(13, mVolume, 0.2f);
    EXPECT_EQ(History().GetNumberOfTransactions(), 0);
    OnMessageThread([&] {
        mController->CancelPresetLoadUndo();
        mController->RecordPresetLoadForUndo();
    });
    EXPECT_TRUE(History().IsEnabled());
    EXPECT_EQ(History().GetNumberOfTransactions(), 0);
    Write(13, mVolume, 0.4f);
    EXPECT_EQ(History().GetNumberOfTransactions(), 1);
}

TEST_F(ControllerUndo, PresetStepsReportedOffTheMessageThreadAreIgnored)
{
    // This test's own thread is not the message thread.
    mController->PrepareUndoForPresetLoad(0);
    EXPECT_TRUE(History().IsEnabled());
    LoadPreset("Warm", 0.2f, 0.5f);
    EXPECT_EQ(History().GetNumberOfTransactions(), 1);
}

} // namespace
} // namespace Quorvel::test
