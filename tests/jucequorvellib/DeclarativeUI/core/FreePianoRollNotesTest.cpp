#include "jucequorvellib/src/DeclarativeUI/core/FreePianoRollNotes.h"

#include "BindingFakes.h"
#include "basictools/LogCapture.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlledWithParamList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::fakes;

using Roll = FreePianoRollNotes;
constexpr std::uint32_t kNone = kNoParamId;
// Role ids: IsRunning 1, CurentPosition 2, Data 3, TrackLength 4, Scale 5, ScaleMode 6.
constexpr std::uint32_t kDataId = 3;
constexpr std::uint32_t kTrackLengthId = 4;

// --- Scale and step snapping ------------------------------------------------------------------

struct PitchCase
{
    const char* name;
    int raw;
    int scale;
    int mode;
    int snapped;
};

std::ostream& operator<<(std::ostream& out, const PitchCase& c) { return out << c.name; }

class PitchSnapTable : public testing::TestWithParam<PitchCase>
{
};

TEST_P(PitchSnapTable, SnapsToTheScale)
{
    const PitchCase& c = GetParam();
    EXPECT_EQ(Roll::SnapPitch(c.raw, c.scale, c.mode), c.snapped);
}

const PitchCase kPitchCases[] = {
    {"CSharpMajorDown", 61, 1, 0, 60},        {"CSharpMajorNearerTieDown", 61, 1, 1, 60},
    {"CSharpMajorNearerTieUp", 61, 1, 2, 62}, {"CSharpMajorUp", 61, 1, 3, 62},
    {"FifthsNearerUp", 65, 13, 1, 67},        {"FifthsDown", 65, 13, 0, 60},
    {"InScaleStays", 64, 1, 3, 64},           {"ChromaticKeeps", 61, 0, 0, 61},
    {"LowestFallsToZero", 1, 13, 0, 0},       {"UpFromOne", 1, 13, 3, 7},
    {"TopStays", 127, 2, 3, 127},             {"NoUpperFallsTo127", 125, 13, 3, 127},
    {"ScaleBeyondTableSnapsNothing", 61, 18, 0, 61}, {"NegativeScaleSnapsNothing", 61, -1, 3, 61},
};

INSTANTIATE_TEST_SUITE_P(Cases, PitchSnapTable, testing::ValuesIn(kPitchCases),
                         [](const testing::TestParamInfo<PitchCase>& info) { return std::string(info.param.name); });

TEST(PianoRollSnap, DragDeltasLandTheReferenceOnWholeSteps)
{
    struct Case
    {
        float delta;
        float reference;
        float snapped;
    };
    const Case cases[] = {{0.1f, 0.0f, 0.0f},  {0.6f, 0.0f, 1.0f},  {-5.0f, 1.0f, -5.0f}, {-0.4f, 2.0f, 0.0f},
                          {0.3f, 0.5f, 0.5f},  {-0.3f, 0.5f, -0.5f}, {2.2f, 3.0f, 2.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Roll::SnapDelta(c.delta, c.reference), c.snapped) << c.delta << " at " << c.reference;
}

// --- The note model over a role-bound binding ---------------------------------------------------

class RecordingView final : public IPianoRollNoteView
{
public:
    void OnNotesChanged(const PianoRollNoteList& notes) override { counts.push_back(notes.count); }
    void OnSpanChanged(const NoteSpan& span) override { spans.push_back(span); }

    std::vector<std::uint32_t> counts;
    std::vector<NoteSpan> spans;
};

class PianoRollTest : public testing::Test
{
protected:
    explicit PianoRollTest(std::vector<std::uint32_t> ids = {1, 2, kDataId, kTrackLengthId, 5, 6})
        : mBinding(&mGenerator, ids, &mComponent), mRoll(mBinding)
    {
        mRoll.SetGrid(24, 64, 48); // rows 48..71, 64 steps
        mRoll.SetTrackLength(16);
        mRoll.AttachView(&mView);
        mJournal.calls.clear();
    }

    PianoRollNote& Add(float start, float length, int pitch, bool selected = false)
    {
        PianoRollNoteList& list = mRoll.MainNotes();
        PianoRollNote& note = list.notes[list.count++];
        note = {};
        note.start = start;
        note.length = length;
        note.pitch = static_cast<std::uint8_t>(pitch);
        note.rawPitch = static_cast<std::uint8_t>(pitch);
        note.SetSelected(selected);
        return note;
    }
    std::vector<float> Starts(const PianoRollNoteList& list) const
    {
        std::vector<float> starts;
        for (const PianoRollNote& note : list.Used())
            starts.push_back(note.start);
        return starts;
    }
    std::size_t SelectedCount() const
    {
        std::size_t n = 0;
        for (const PianoRollNote& note : const_cast<Roll&>(mRoll).MainNotes().Used())
            n += note.IsSelected() ? 1 : 0;
        return n;
    }
    std::vector<std::string> DataWrites() const
    {
        std::vector<std::string> writes;
        for (const std::string& call : mJournal.calls)
            if (call.rfind("data ", 0) == 0)
                writes.push_back(call);
        return writes;
    }

    test::LogCapture mLog;
    ControllerJournal mJournal;
    FakeGenerator mGenerator{mJournal};
    FakeComponent mComponent{"Roll"};
    RecordingBinding<IViewControlledWithParamList> mBinding;
    RecordingView mView;
    Roll mRoll;
};

TEST_F(PianoRollTest, HitTestFindsTheNoteAndTheModeUnderTheMouse)
{
    // 640 x 240 pixels: 10 pixels per step and per row.
    Add(4, 2, 50); // x 40..60, row 2 (y 210..220)
    Add(10, 0, 50);
    boost::signals2::signal<void(int)> hovered;
    std::vector<int> rows;
    hovered.connect([&](int note) { rows.push_back(note); });
    mRoll.SetHoveredNoteSignal(&hovered);

    struct Case
    {
        int x;
        int y;
        bool command;
        bool shift;
        int note;
        int mode;
    };
    const Case cases[] = {{41, 215, false, false, 0, Roll::kModeLeftEdge}, {50, 215, false, false, 0, Roll::kModeBody},
                          {59, 215, false, false, 0, Roll::kModeRightEdge}, {50, 215, false, true, 0, Roll::kModeShift},
                          {50, 215, true, true, 0, Roll::kModeCommand},   {50, 205, false, false, -1, Roll::kModeNone},
                          {61, 215, false, false, -1, Roll::kModeNone}};
    for (const Case& c : cases) {
        mRoll.HitTestNote(c.x, c.y, 640, 240, 1.0f, c.command, c.shift);
        EXPECT_EQ(mRoll.mHoveredNote, c.note) << c.x << "," << c.y;
        EXPECT_EQ(mRoll.mMode, c.mode) << c.x << "," << c.y;
    }
    EXPECT_EQ(rows.front(), 50);
    EXPECT_EQ(rows.at(5), 51);

    mRoll.mMode = Roll::kModeWidget; // the widget's own mode survives an empty spot
    mRoll.HitTestNote(300, 10, 640, 240, 1.0f, false, false);
    EXPECT_EQ(mRoll.mMode, Roll::kModeWidget);
    mRoll.HitTestNote(50, 215, 0, 240, 1.0f, false, false); // no size, no hit
    EXPECT_EQ(mRoll.mHoveredNote, -1);
}

TEST_F(PianoRollTest, ResizeKeepsNotesAtLeastATenthAndInsideTheGrid)
{
    Add(2, 1, 50, true);
    Add(60, 3, 52, true);
    Add(30, 2, 54);
    mRoll.BeginDragEdit();
    mRoll.mHoveredNote = 0;
    mRoll.ResizeSelectedNotes(false, -5.0f);
    EXPECT_TRUE(mRoll.IsDragLatched());
    EXPECT_NEAR(mRoll.EditingNotes().notes[0].length, 0.1f, 1e-6f);
    mRoll.BeginDragEdit();
    mRoll.ResizeSelectedNotes(false, 5.0f);
    EXPECT_FLOAT_EQ(mRoll.EditingNotes().notes[1].End(), 64.0f);
    EXPECT_FLOAT_EQ(mRoll.EditingNotes().notes[0].length, 6.0f);
    EXPECT_FLOAT_EQ(mRoll.EditingNotes().notes[2].length, 2.0f); // not selected

    mRoll.BeginDragEdit(); // a small delta before the latch is used as it is
    mRoll.ResizeSelectedNotes(false, 0.35f);
    EXPECT_FALSE(mRoll.IsDragLatched());
    EXPECT_FLOAT_EQ(mRoll.EditingNotes().notes[0].length, 1.35f);
}

TEST_F(PianoRollTest, MovesAreClampedToTheGridAndTheRows)
{
    Add(3, 1, 60, true);
    Add(5, 2, 70, true);
    mRoll.mSelection = {3, 7};
    mRoll.BeginDragEdit();
    ASSERT_TRUE(mRoll.MoveSelectedNotes(10, -10.0f));
    EXPECT_EQ(Starts(mRoll.EditingNotes()), (std::vector<float>{0.0f, 2.0f}));
    EXPECT_EQ(mRoll.EditingNotes().notes[1].pitch, 71); // the highest stops at the top row
    EXPECT_EQ(mRoll.EditingNotes().notes[0].pitch, 61);
    EXPECT_FLOAT_EQ(mView.spans.back().start, 0.0f);
    EXPECT_FLOAT_EQ(mView.spans.back().end, 4.0f);

    mRoll.BeginDragEdit();
    mRoll.mHoveredNote = -1;
    ASSERT_TRUE(mRoll.MoveSelectedNotes(0, 0.5f)); // unlatched: exactly half a step
    EXPECT_FLOAT_EQ(mRoll.EditingNotes().notes[0].start, 3.5f);
    EXPECT_EQ(mRoll.mHoveredNote, 0);
    mRoll.BeginDragEdit();
    ASSERT_TRUE(mRoll.MoveSelectedNotes(0, 0.1f)); // snapped against a whole step: nothing
    EXPECT_FLOAT_EQ(mRoll.EditingNotes().notes[0].start, 3.0f);

    mRoll.BeginDragEdit();
    ASSERT_TRUE(mRoll.MoveSelectedNotes(-30, 0.0f));
    EXPECT_EQ(mRoll.EditingNotes().notes[0].pitch, 48); // the lowest stops at the bottom row

    for (PianoRollNote& note : mRoll.MainNotes().Used())
        note.SetSelected(false);
    mRoll.BeginDragEdit();
    EXPECT_FALSE(mRoll.MoveSelectedNotes(1, 1.0f));
}

TEST_F(PianoRollTest, MovedPitchesSnapToTheScaleWithinTheRows)
{
    mRoll.SetScale(1, 3); // major, upwards
    Add(0, 1, 69, true);
    mRoll.BeginDragEdit();
    ASSERT_TRUE(mRoll.MoveSelectedNotes(1, 0.0f)); // 70 is not in the scale: 71
    EXPECT_EQ(mRoll.EditingNotes().notes[0].pitch, 71);
    mRoll.SetGrid(22, 64, 48); // rows 48..69: the top row stops the move at A
    mRoll.BeginDragEdit();
    ASSERT_TRUE(mRoll.MoveSelectedNotes(5, 0.0f));
    EXPECT_EQ(mRoll.EditingNotes().notes[0].pitch, 69);
    EXPECT_LE(mRoll.EditingNotes().notes[0].rawPitch, 69);
}

TEST_F(PianoRollTest, OverlapsGiveWayAndMarkedNotesNeverReachTheData)
{
    Add(4, 4, 60, true);       // moved onto the next one
    Add(4.05f, 2, 60, false);  // starts 0.05 after: dropped
    Add(10, 4, 60, false);     // shortened to end where the selected one starts
    Add(20, 4, 62, true);
    Add(22, 4, 62, true);      // a selected neighbour: the resolved note gives way
    mRoll.mHoveredNote = -1;
    mRoll.ResolveNoteOverlaps(0);
    EXPECT_FLOAT_EQ(mRoll.MainNotes().notes[1].start, 65.0f); // marked past the grid
    mRoll.MainNotes().notes[0].start = 12;
    mRoll.ResolveNoteOverlaps(0);
    EXPECT_FLOAT_EQ(mRoll.MainNotes().notes[2].length, 2.0f);
    mRoll.ResolveNoteOverlaps(4); // starts after its neighbour: moves to its end, keeping its own end
    EXPECT_FLOAT_EQ(mRoll.MainNotes().notes[4].start, 24.0f);
    EXPECT_FLOAT_EQ(mRoll.MainNotes().notes[4].length, 2.0f);
    mRoll.MainNotes().notes[4].start = 22;
    mRoll.MainNotes().notes[4].length = 4;
    mRoll.ResolveNoteOverlaps(3); // starts before: ends where the neighbour starts
    EXPECT_FLOAT_EQ(mRoll.MainNotes().notes[3].length, 2.0f);
    mRoll.ResolveNoteOverlaps(4096); // outside: nothing

    mRoll.StoreNotes();
    EXPECT_EQ(mRoll.MainNotes().count, 4u);
    EXPECT_EQ(mRoll.Data()[0], 4);
    EXPECT_EQ(DataWrites(), std::vector<std::string>{"data 3 12292"});
    EXPECT_EQ(mView.counts.back(), 4u);
}

TEST_F(PianoRollTest, DeleteSortsDropsAndZeroesTheUnusedSlots)
{
    Add(8, 1, 50);
    Add(2, 1, 51, true);
    Add(4, 1, 52);
    mRoll.mSelection = {2, 3};
    mRoll.StoreNotes();
    ASSERT_EQ(mRoll.Data()[4 + 12 * 2 + 8], 52); // the third slot holds a note
    mRoll.DeleteSelectedNotes();
    EXPECT_EQ(Starts(mRoll.MainNotes()), (std::vector<float>{4.0f, 8.0f}));
    const auto& data = mRoll.Data();
    EXPECT_EQ(data.size(), 12292u);
    EXPECT_EQ(data[0], 2);
    EXPECT_TRUE(std::all_of(data.begin() + 4 + 12 * 2, data.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_FLOAT_EQ(mView.spans.back().start, 2.0f);
    EXPECT_FLOAT_EQ(mView.spans.back().end, 2.0f);
    EXPECT_EQ(mRoll.mHoveredNote, -1);
}

TEST_F(PianoRollTest, DuplicateWithNothingSelectedDoublesThePattern)
{
    Add(0, 2, 50);
    Add(12, 2, 55);
    mRoll.DuplicateNotes();
    EXPECT_EQ(Starts(mRoll.MainNotes()), (std::vector<float>{0.0f, 12.0f, 16.0f, 28.0f}));
    EXPECT_EQ(SelectedCount(), 0u);
    EXPECT_EQ(mRoll.GetTrackLength(), 32u);
    EXPECT_EQ(mJournal.calls.back(), "value 4 " + FakeController::Short(31.0f / 63.0f));
    EXPECT_FLOAT_EQ(mRoll.ClipboardLength(), 16.0f);
    EXPECT_EQ(mRoll.Data()[0], 4);
}

TEST_F(PianoRollTest, DuplicateOfAFullGridAddsNothingButAnEmptyOneStillDoubles)
{
    Add(0, 2, 50);
    mRoll.SetTrackLength(64);
    mRoll.DuplicateNotes();
    EXPECT_EQ(mRoll.MainNotes().count, 1u);
    EXPECT_EQ(mJournal.calls.back(), "value 4 1");

    mRoll.MainNotes().count = 0;
    mRoll.SetTrackLength(8);
    mRoll.DuplicateNotes();
    EXPECT_EQ(mRoll.GetTrackLength(), 16u);
    mRoll.SetTrackLength(40);
    mRoll.DuplicateNotes();
    EXPECT_EQ(mRoll.GetTrackLength(), 64u); // capped at the grid
}

TEST_F(PianoRollTest, DuplicateOfASelectionPastesItBehindAndKeepsItSelected)
{
    Add(2, 2, 50, true);
    Add(3, 4, 52, true);
    Add(10, 1, 54);
    mRoll.mSelection = {1, 5};
    mRoll.DuplicateNotes();
    // Span 1..7 (the second note ends at 7): copies at 8 and 9.
    EXPECT_EQ(Starts(mRoll.MainNotes()), (std::vector<float>{2.0f, 3.0f, 8.0f, 9.0f, 10.0f}));
    EXPECT_EQ(SelectedCount(), 2u);
    EXPECT_TRUE(mRoll.MainNotes().notes[2].IsSelected());
    EXPECT_EQ(mRoll.GetTrackLength(), 16u);
    EXPECT_EQ(mJournal.calls.back(), "value 4 " + FakeController::Short(15.0f / 63.0f));
}

TEST_F(PianoRollTest, PasteIntoAFullListAddsNothingAndStillStores)
{
    for (std::size_t i = 0; i < kMaxPianoRollNotes; ++i)
        Add(static_cast<float>(i % 64), 0.5f, 48 + static_cast<int>(i / 64));
    PianoRollNoteList& clipboard = const_cast<PianoRollNoteList&>(mRoll.Clipboard());
    clipboard.count = 1;
    clipboard.notes[0] = mRoll.MainNotes().notes[0];
    clipboard.notes[0].SetSelected(true);
    mRoll.mSelection = {0.25f, 0.25f};
    mRoll.PasteNotes(false);
    EXPECT_EQ(mRoll.MainNotes().count, kMaxPianoRollNotes);
    EXPECT_EQ(DataWrites().size(), 2u);
    EXPECT_EQ(DataWrites().front(), "data 3 12292");
}

TEST_F(PianoRollTest, StoredDataRoundTripsLittleEndian)
{
    Add(1.5f, 0.25f, 60, true).properties = {100, 7, 1};
    Add(3, 1, 127);
    mRoll.StoreNotes();
    const auto& data = mRoll.Data();
    EXPECT_EQ(data.size(), 12292u);
    EXPECT_EQ((std::vector<std::uint8_t>(data.begin(), data.begin() + 16)),
              (std::vector<std::uint8_t>{2, 0, 0, 0, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x80, 0x3E, 60, 100, 7, 1}));
    const Roll::DataBlock copy = data;

    Roll other(mBinding);
    other.SetGrid(24, 64, 48);
    ASSERT_TRUE(other.LoadNotes(copy));
    ASSERT_EQ(other.MainNotes().count, 2u);
    EXPECT_FLOAT_EQ(other.MainNotes().notes[0].start, 1.5f);
    EXPECT_TRUE(other.MainNotes().notes[0].IsSelected());
    EXPECT_EQ(other.MainNotes().notes[1].pitch, 127);
    Roll::DataBlock again{};
    Roll::Serialize(other.MainNotes(), again);
    EXPECT_EQ(again, copy);
}

TEST_F(PianoRollTest, BadDataIsRefusedAndKeepsTheNotes)
{
    Add(1, 1, 50);
    std::vector<std::uint8_t> data(4 + 12, 0);
    data[0] = 2; // two notes announced, one present
    EXPECT_FALSE(mRoll.LoadNotes(data));
    data[0] = 0x01;
    data[1] = 0x04; // 1025 notes
    EXPECT_FALSE(mRoll.LoadNotes(data));
    EXPECT_FALSE(mRoll.LoadNotes(std::span<const std::uint8_t>(data.data(), 3)));
    data.assign(16, 0);
    data[0] = 1;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&data[4], &nan, 4);
    EXPECT_FALSE(mRoll.LoadNotes(data));
    EXPECT_EQ(mRoll.MainNotes().count, 1u);
    EXPECT_EQ(mLog.Matching("Piano roll note data ignored").size(), 4u);
}

// The "Data" and "TrackLength" roles left unbound.
class UnboundRolesTest : public PianoRollTest
{
protected:
    UnboundRolesTest() : PianoRollTest({1, 2, kNone, kNone, 5, 6}) {}
};

TEST_F(UnboundRolesTest, NothingIsWrittenElsewhereAndNothingThrows)
{
    Add(0, 2, 50);
    EXPECT_NO_THROW(mRoll.DuplicateNotes());
    EXPECT_EQ(mRoll.GetTrackLength(), 32u);
    EXPECT_TRUE(DataWrites().empty()); // never sent to the first role's parameter
    EXPECT_EQ(mLog.Matching("TrackLength not stored: IViewControlled: does not have a IParameterController at index 3")
                  .size(),
              1u);
    EXPECT_FALSE(mLog.Matching("The piano roll has no Data parameter").empty());
    for (const std::string& call : mJournal.calls)
        EXPECT_EQ(call.rfind("value 1", 0), std::string::npos) << call;
}

} // namespace
