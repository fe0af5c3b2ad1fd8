// Program change and bank select choose what the preset browser plays, for the MIDI channel the
// instrument listens to; Harlowe's browser has no playlists, so a recording browser stands in.
#include "ControllerTestSupport.h"

#include "support/ParamNames.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/ReservedParamTables.h"

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

class RecordingBrowser : public IPresetBrowserController
{
public:
    void SelectPlaylist(int index) override { mCalls.push_back("playlist " + std::to_string(index)); }
    void SelectPlaylistSong(int index) override { mCalls.push_back("song " + std::to_string(index)); }
    void SelectPlaylistEntry(int index) override { mCalls.push_back("entry " + std::to_string(index)); }
    std::vector<std::string> mCalls;
};

struct ProgramCase
{
    std::string mLabel;
    int mChannelSetting;                // 0 all, else channel + 1
    int mKind;                          // -1 program change, else the bank-select controller (0, 32)
    int mChannel;                       // 0 to 15
    int mValue;                         // 0 to 127
    std::vector<std::string> mExpected; // what the browser is asked
};

class ControllerProgramChange : public ControllerTest, public ::testing::WithParamInterface<ProgramCase>
{
};

TEST_P(ControllerProgramChange, SelectsForTheListenedChannelOnly)
{
    const ProgramCase& c = GetParam();
    auto controller = Make(SmallDescription());
    RecordingBrowser browser;
    controller->SetPresetBrowserController(&browser);
    const auto channelSetting = controller->GetReservedInternalParamId(ReservedInternalKey::kMidiChannel, 0u).value();
    RunOnMessageThread([&] {
        controller->SetParamValue(BaseController::kSourceController, channelSetting,
                                  ParamValue(static_cast<float>(c.mChannelSetting) / 16.0f));
    });
    ASSERT_EQ(controller->GetMirrors().mMidiChannelSetting, c.mChannelSetting);

    const double value = c.mValue / 127.0;
    std::uint32_t id = 0;
    if (c.mKind < 0)
        id = controller->GetReservedVstParamId(3, 0u).value() + static_cast<std::uint32_t>(c.mChannel);
    else // the helper a host would send the controller through, whatever the channel filter says
        id = ParameterDescriptors::GetFirstMIDICCHelperVstIndex(controller->GetInstrumentId()) +
             static_cast<std::uint32_t>(c.mChannel * 130 + c.mKind);
    EXPECT_EQ(controller->setParamNormalized(id, value), Steinberg::kResultOk);
    Flush(*controller);
    EXPECT_EQ(browser.mCalls, c.mExpected);
    if (c.mKind < 0)
    {
        // A program change the instrument does not listen to is stored like any other value.
        const bool selected = !c.mExpected.empty();
        EXPECT_FLOAT_EQ(controller->GetParamFloatValue(id), selected ? 0.0f : static_cast<float>(value));
    }
    controller->SetPresetBrowserController(nullptr);
    Finish(controller);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ControllerProgramChange,
    ::testing::Values(ProgramCase{"ProgramOfTheListenedChannel", 3, -1, 2, 10, {"entry 10"}},
                      ProgramCase{"ProgramOfAnotherChannel", 4, -1, 2, 10, {}},
                      ProgramCase{"ProgramWithEveryChannelListened", 0, -1, 15, 127, {"entry 127"}},
                      ProgramCase{"BankSelectMsbPicksAPlaylist", 4, 0, 3, 4, {"playlist 4"}},
                      ProgramCase{"BankSelectLsbPicksASong", 1, 32, 0, 5, {"song 5"}},
                      ProgramCase{"BankSelectOfAnotherChannel", 2, 32, 0, 5, {}}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.mLabel; });

TEST_F(ControllerTest, AQuietlyStoredChannelSettingFiltersProgramChangeAtOnce)
{
    // A locked or restored setting tells no listener; the channel filter must follow it anyway.
    auto controller = Make(SmallDescription());
    RecordingBrowser browser;
    controller->SetPresetBrowserController(&browser);
    const auto channelSetting = controller->GetReservedInternalParamId(ReservedInternalKey::kMidiChannel, 0u).value();
    RunOnMessageThread([&] {
        controller->SetParamValue(BaseController::kSourceLockRestore, channelSetting, ParamValue(3.0f / 16.0f));
    });
    EXPECT_EQ(controller->GetMirrors().mMidiChannelSetting, 3);
    const auto programChange = controller->GetReservedVstParamId(3, 0u).value();
    EXPECT_EQ(controller->setParamNormalized(programChange + 0u, 7 / 127.0), Steinberg::kResultOk); // channel 1
    EXPECT_EQ(controller->setParamNormalized(programChange + 2u, 9 / 127.0), Steinberg::kResultOk); // channel 3
    Flush(*controller);
    EXPECT_EQ(browser.mCalls, std::vector<std::string>{"entry 9"});
    controller->SetPresetBrowserController(nullptr);
    Finish(controller);
}

} // namespace
} // namespace Quorvel::test
