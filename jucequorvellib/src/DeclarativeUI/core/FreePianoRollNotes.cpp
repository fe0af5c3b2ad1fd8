#include "jucequorvellib/src/DeclarativeUI/core/FreePianoRollNotes.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

constexpr const char* kFile = "FreePianoRollNotes";

// Bit k set: pitch class k (C = 0) belongs to the scale.
constexpr std::array<std::uint16_t, 18> kScaleMasks = {4095, 2741, 1453, 2477, 2733, 2773, 1717, 1709, 1451,
                                                       1387, 661,  1193, 1257, 129,  397,  2509, 2483, 1459};

void PutU32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* in)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return value;
}

bool Overlap(const PianoRollNote& a, const PianoRollNote& b) { return a.start < b.End() && b.start < a.End(); }

} // namespace

FreePianoRollNotes::FreePianoRollNotes(IViewControlled& binding) : mBinding(binding) {}

void FreePianoRollNotes::SetGrid(std::uint32_t rows, std::uint32_t steps, int lowestNote)
{
    mRows = std::max<std::uint32_t>(rows, 1);
    mSteps = std::max<std::uint32_t>(steps, 1);
    mLowestNote = std::clamp(lowestNote, 0, 127);
}

void FreePianoRollNotes::SetScale(int scaleIndex, int scaleMode)
{
    mScaleIndex = scaleIndex;
    mScaleMode = scaleMode;
}

void FreePianoRollNotes::AttachView(IPianoRollNoteView* view)
{
    if (view != nullptr && std::find(mViews.begin(), mViews.end(), view) == mViews.end())
        mViews.push_back(view);
}

void FreePianoRollNotes::DetachView(IPianoRollNoteView* view)
{
    std::erase(mViews, view);
}

void FreePianoRollNotes::BeginDragEdit()
{
    mEditing = mMain;
    mDragEdit = true;
    mDragLatched = false;
}

void FreePianoRollNotes::TellSpan(const NoteSpan& span)
{
    for (IPianoRollNoteView* view : mViews)
        view->OnSpanChanged(span);
}

void FreePianoRollNotes::TellNotes(const PianoRollNoteList& notes)
{
    for (IPianoRollNoteView* view : mViews)
        view->OnNotesChanged(notes);
}

void FreePianoRollNotes::Repaint()
{
    if (mRepaint)
        mRepaint();
}

// --- Snapping -----------------------------------------------------------------------------------

std::uint8_t FreePianoRollNotes::SnapPitch(int w, int scaleIndex, int scaleMode)
{
    w = std::clamp(w, 0, 127);
    // A value of the scale parameter outside the table keeps every pitch.
    const unsigned mask = scaleIndex >= 0 && static_cast<std::size_t>(scaleIndex) < kScaleMasks.size()
                              ? kScaleMasks[static_cast<std::size_t>(scaleIndex)]
                              : 4095u;
    const auto inScale = [mask](int pitch) { return ((mask >> (pitch % 12)) & 1u) != 0; };
    int down = w;
    if (w != 0 && !inScale(w)) {
        down = 0;
        for (int p = w - 1; p >= 1; --p)
            if (inScale(p)) {
                down = p;
                break;
            }
    }
    int up = w;
    if (w < 127 && !inScale(w)) {
        up = 127;
        for (int p = w + 1; p <= 126; ++p)
            if (inScale(p)) {
                up = p;
                break;
            }
    }
    int chosen = 0;
    if (scaleMode == 0)
        chosen = down;
    else if (scaleMode == 3)
        chosen = up;
    else if (w - down != up - w)
        chosen = w - down < up - w ? down : up;
    else
        chosen = scaleMode == 2 ? up : down;
    return static_cast<std::uint8_t>(chosen);
}

int FreePianoRollNotes::LowestRowPitch() const { return mLowestNote; }

int FreePianoRollNotes::HighestRowPitch() const
{
    return std::min(127, mLowestNote + static_cast<int>(mRows) - 1);
}

std::uint8_t FreePianoRollNotes::SnapWithinRows(int rawPitch) const
{
    // A snapped pitch outside the rows could be neither seen nor hit: the other direction wins,
    // and failing that the edge row.
    const int low = LowestRowPitch();
    const int high = HighestRowPitch();
    int pitch = SnapPitch(rawPitch);
    if (pitch > high)
        pitch = SnapPitch(rawPitch, mScaleIndex, 0);
    else if (pitch < low)
        pitch = SnapPitch(rawPitch, mScaleIndex, 3);
    return static_cast<std::uint8_t>(std::clamp(pitch, low, high));
}

float FreePianoRollNotes::SnapDelta(float d, float p)
{
    const float b = std::fmod(p, 1.0f);
    const float c = std::fmod(d, 1.0f) + (d < 0.0f ? 1.0f : 0.0f);
    if (c < 0.5f * (1.0f - b))
        return std::floor(d);
    if (c >= 1.0f - 0.5f * b)
        return std::ceil(d);
    return std::floor(d) + 1.0f - b;
}

// --- Hit test -----------------------------------------------------------------------------------

void FreePianoRollNotes::HitTestNote(int x, int y, int width, int height, float renderScale, bool command, bool shift)
{
    if (width <= 0 || height <= 0) {
        mHoveredNote = -1;
        if (mMode != kModeWidget)
            mMode = kModeNone;
        return;
    }
    const float row = static_cast<float>(mRows) * static_cast<float>(height - y) / static_cast<float>(height);
    if (mHoveredNoteSignal != nullptr)
        (*mHoveredNoteSignal)(static_cast<int>(row) + mLowestNote);
    const float stepPosition = static_cast<float>(mSteps) * static_cast<float>(x) / static_cast<float>(width);
    const int rowIndex = static_cast<int>(std::floor(row));

    mHoveredNote = -1;
    const auto notes = mMain.Used();
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const PianoRollNote& note = notes[i];
        if (static_cast<int>(note.pitch) - mLowestNote == rowIndex && note.start <= stepPosition &&
            stepPosition < note.End()) {
            mHoveredNote = static_cast<int>(i);
            break;
        }
    }
    if (mHoveredNote < 0) {
        if (mMode != kModeWidget)
            mMode = kModeNone;
        return;
    }
    const PianoRollNote& note = notes[static_cast<std::size_t>(mHoveredNote)];
    if (note.length == 0.0f)
        return;
    if (command) {
        mMode = kModeCommand;
    } else if (shift) {
        mMode = kModeShift;
    } else {
        const float pixelsPerStep = static_cast<float>(width) / static_cast<float>(mSteps);
        const float offset = static_cast<float>(x) - note.start * pixelsPerStep;
        const float noteWidth = note.length * pixelsPerStep;
        const float edge = std::min(0.3f * noteWidth, 15.0f * renderScale);
        mMode = offset < edge ? kModeLeftEdge : offset >= noteWidth - edge ? kModeRightEdge : kModeBody;
    }
}

// --- Drag edits ---------------------------------------------------------------------------------

void FreePianoRollNotes::ResizeSelectedNotes(bool resolveOverlaps, float delta)
{
    if (!mDragLatched && std::fabs(delta) > 1.0f)
        mDragLatched = true;
    if (mDragLatched && !mFreePlacement) {
        const bool hovered = mHoveredNote >= 0 && static_cast<std::uint32_t>(mHoveredNote) < mMain.count;
        delta = SnapDelta(delta, hovered ? mMain.notes[static_cast<std::size_t>(mHoveredNote)].End() : 0.0f);
    }
    const float steps = static_cast<float>(mSteps);
    for (std::size_t i = mEditing.count; i-- > 0;) {
        PianoRollNote& note = mEditing.notes[i];
        if (!note.IsSelected())
            continue;
        // No note shorter than 0.1 step, none ending after the grid; the first bound wins.
        const float grow = std::max(0.1f - note.length, std::min(delta, steps - note.End()));
        note.length += grow;
        if (resolveOverlaps)
            ResolveNoteOverlaps(i);
    }
}

bool FreePianoRollNotes::MoveSelectedNotes(int pitchDelta, float timeDelta)
{
    const auto editing = mEditing.Used();
    const auto firstSelected = std::find_if(editing.begin(), editing.end(), [](const PianoRollNote& note) {
        return note.IsSelected();
    });
    if (firstSelected == editing.end())
        return false;
    if (mHoveredNote < 0 || static_cast<std::uint32_t>(mHoveredNote) >= mEditing.count)
        mHoveredNote = static_cast<int>(firstSelected - editing.begin());
    const auto reference = static_cast<std::size_t>(mHoveredNote);

    const float magnitude = std::fabs(timeDelta);
    bool snap = mDragLatched;
    if (!mDragLatched) {
        if (magnitude > 1.0f) {
            mDragLatched = true;
            snap = true;
        } else {
            snap = magnitude < 0.2f;
        }
    }
    if (snap && !mFreePlacement) {
        const PianoRollNote& base = reference < mMain.count ? mMain.notes[reference] : editing[reference];
        timeDelta = SnapDelta(timeDelta, base.start);
    }

    const float steps = static_cast<float>(mSteps);
    float timeLow = -std::numeric_limits<float>::infinity();
    float timeHigh = std::numeric_limits<float>::infinity();
    int pitchLow = std::numeric_limits<int>::min();
    int pitchHigh = std::numeric_limits<int>::max();
    const auto limit = [&](const PianoRollNote& note) {
        timeLow = std::max(timeLow, -note.start);
        timeHigh = std::min(timeHigh, steps - note.End());
        pitchLow = std::max(pitchLow, LowestRowPitch() - note.pitch);
        pitchHigh = std::min(pitchHigh, HighestRowPitch() - note.pitch);
    };
    limit(editing[reference]);
    for (const PianoRollNote& note : editing)
        if (note.IsSelected())
            limit(note);
    timeDelta = std::max(timeLow, std::min(timeDelta, timeHigh));
    pitchDelta = std::max(pitchLow, std::min(pitchDelta, pitchHigh));

    for (PianoRollNote& note : editing) {
        if (!note.IsSelected())
            continue;
        note.start += timeDelta;
        // Raw pitches stay MIDI notes within the rows.
        note.rawPitch = static_cast<std::uint8_t>(
            std::clamp(static_cast<int>(note.rawPitch) + pitchDelta, LowestRowPitch(), HighestRowPitch()));
        note.pitch = SnapWithinRows(note.rawPitch);
    }
    for (std::size_t i = 0; i < editing.size(); ++i)
        if (editing[i].IsSelected())
            ResolveNoteOverlaps(i);

    mMoved = {mSelection.start + timeDelta, mSelection.end + timeDelta};
    TellSpan(mMoved);
    return true;
}

void FreePianoRollNotes::ResolveNoteOverlaps(std::size_t index)
{
    PianoRollNoteList& list = ActiveNotes();
    if (index >= kMaxPianoRollNotes || index >= list.count)
        return;
    PianoRollNote& note = list.notes[index];
    const float removed = static_cast<float>(mSteps) + 1.0f;
    for (std::size_t j = 0; j < list.count; ++j) {
        PianoRollNote& other = list.notes[j];
        if (j == index || other.pitch != note.pitch || other.length <= 0.0f || note.length <= 0.0f ||
            !Overlap(note, other))
            continue;
        if (other.IsSelected()) {
            if (note.start < other.start) {
                note.length = other.start - note.start;
            } else {
                const float end = note.End();
                note.start = other.End();
                note.length = end - note.start;
            }
        } else if (note.start < other.start + 0.1f) {
            other.start = removed; // dropped by the next clean-up
        } else {
            other.length = note.start - other.start;
        }
    }
}

// --- Storing ------------------------------------------------------------------------------------

void FreePianoRollNotes::Serialize(const PianoRollNoteList& notes, DataBlock& block)
{
    // Slots past the count are zeroed: stale notes never reach a stored preset.
    block.fill(0);
    const std::uint32_t count = std::min<std::uint32_t>(notes.count, kMaxPianoRollNotes);
    PutU32(block.data(), count);
    for (std::uint32_t k = 0; k < count; ++k) {
        const PianoRollNote& note = notes.notes[k];
        std::uint8_t* slot = block.data() + 4 + kSlotSize * k;
        PutU32(slot, std::bit_cast<std::uint32_t>(note.start));
        PutU32(slot + 4, std::bit_cast<std::uint32_t>(note.length));
        slot[8] = note.pitch;
        std::copy(note.properties.begin(), note.properties.end(), slot + 9);
    }
}

bool FreePianoRollNotes::LoadNotes(std::span<const std::uint8_t> data)
{
    const auto refuse = [&](const char* reason) {
        CLog::Instance()->LogWithLocation("gui", CLog::kError, kFile, __LINE__, "LoadNotes",
                                          "Piano roll note data ignored (", data.size(), " bytes): ", reason);
        return false;
    };
    if (data.size() < 4)
        return refuse("no note count");
    const std::uint32_t count = GetU32(data.data());
    if (count > kMaxPianoRollNotes)
        return refuse("too many notes");
    if (data.size() < 4 + kSlotSize * count)
        return refuse("shorter than its notes");
    PianoRollNoteList loaded;
    loaded.count = count;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint8_t* slot = data.data() + 4 + kSlotSize * k;
        PianoRollNote& note = loaded.notes[k];
        note.start = std::bit_cast<float>(GetU32(slot));
        note.length = std::bit_cast<float>(GetU32(slot + 4));
        if (!std::isfinite(note.start) || !std::isfinite(note.length))
            return refuse("a note position is not a number");
        note.pitch = std::min<std::uint8_t>(slot[8], 127);
        std::copy(slot + 9, slot + 12, note.properties.begin());
        note.rawPitch = note.pitch;
    }
    mMain = loaded;
    mHoveredNote = -1;
    return true;
}

void FreePianoRollNotes::WriteData(const PianoRollNoteList& notes)
{
    Serialize(notes, mData);
    // Written to the "Data" role's own controller: a role left unbound must not send the notes
    // to whichever parameter comes first.
    const auto& entries = mBinding.GetEntries();
    if (entries.size() <= static_cast<std::size_t>(kDataRole) ||
        entries[static_cast<std::size_t>(kDataRole)].controller == nullptr) {
        mBinding.GetParamIdFromIdx(kDataRole); // logs the missing entry as the binding does
        CLog::Instance()->LogWithLocation("gui", CLog::kError, kFile, __LINE__, "StoreNotes",
                                          "The piano roll has no Data parameter: notes not stored");
        return;
    }
    entries[static_cast<std::size_t>(kDataRole)].controller->SetDataFromGui(mData, false);
}

void FreePianoRollNotes::DropNotesPastGrid(PianoRollNoteList& notes)
{
    const float steps = static_cast<float>(mSteps);
    std::uint32_t kept = 0;
    int hovered = -1;
    for (std::uint32_t i = 0; i < notes.count; ++i) {
        if (notes.notes[i].start >= steps)
            continue;
        if (static_cast<int>(i) == mHoveredNote)
            hovered = static_cast<int>(kept);
        notes.notes[kept++] = notes.notes[i];
    }
    if (&notes == &ActiveNotes())
        mHoveredNote = hovered;
    notes.count = kept;
}

void FreePianoRollNotes::SortAndDropPastGrid(PianoRollNoteList& notes)
{
    std::stable_sort(notes.notes.begin(), notes.notes.begin() + notes.count,
                     [](const PianoRollNote& a, const PianoRollNote& b) { return a.start < b.start; });
    DropNotesPastGrid(notes);
}

void FreePianoRollNotes::StoreNotes()
{
    PianoRollNoteList& active = ActiveNotes();
    // Notes that overlap resolution marked for removal are gone before anything is stored.
    DropNotesPastGrid(active);
    for (PianoRollNote& note : active.Used())
        note.pitch = SnapPitch(note.rawPitch);
    WriteData(active);
    TellNotes(active);
    Repaint();
}

void FreePianoRollNotes::DeleteSelectedNotes()
{
    mDragEdit = false;
    const float removed = static_cast<float>(mSteps) + 1.0f;
    for (PianoRollNote& note : mMain.Used())
        if (note.IsSelected())
            note.start = removed;
    SortAndDropPastGrid(mMain);
    mHoveredNote = -1;
    StoreNotes();
    mSelection.end = mSelection.start;
    mMoved = mSelection;
    TellSpan(mSelection);
    WriteData(mMain);
}

void FreePianoRollNotes::DuplicateNotes()
{
    const auto main = mMain.Used();
    const bool anySelected =
        std::any_of(main.begin(), main.end(), [](const PianoRollNote& note) { return note.IsSelected(); });
    std::uint32_t target = mTrackLength;
    bool deselect = false;
    if (anySelected) {
        NoteSpan span{std::max(mSelection.start, 0.0f), mSelection.end};
        for (const PianoRollNote& note : ActiveNotes().Used())
            if (note.IsSelected()) {
                span.start = std::min(span.start, note.start);
                span.end = std::max(span.end, note.End());
            }
        if (span.start > span.end)
            span = {};
        mSelection = span;
        TellSpan(mSelection);
    } else {
        for (PianoRollNote& note : mMain.Used())
            note.SetSelected(true);
        mSelection = {0.0f, static_cast<float>(mTrackLength)};
        target = std::min(mSteps, 2 * mTrackLength);
        deselect = true;
    }

    const NoteSpan copied = mDragEdit ? mMoved : mSelection;
    mClipboard.count = 0;
    for (const PianoRollNote& note : ActiveNotes().Used()) {
        if (!note.IsSelected())
            continue;
        PianoRollNote& copy = mClipboard.notes[mClipboard.count++];
        copy = note;
        copy.start -= copied.start;
    }
    mClipboardLength = copied.end - copied.start;

    mSelection.start = mSelection.end;
    PasteNotes(deselect);

    if (target >= 1 && target <= mSteps) {
        mTrackLength = target;
        const float value =
            mSteps == 1 ? 0.0f : static_cast<float>(target - 1) / static_cast<float>(mSteps - 1);
        try {
            mBinding.GetParameterControllerByIndex(kTrackLengthRole).SetValueFromGui(false, value);
        } catch (const CException& error) {
            // A key handler must not throw: the pattern keeps its new length on screen.
            CLog::Instance()->LogWithLocation("gui", CLog::kError, kFile, __LINE__, "DuplicateNotes",
                                              "TrackLength not stored: ", error.what());
        }
    }
    Repaint();
}

void FreePianoRollNotes::PasteNotes(bool deselectAfterwards)
{
    float offset = mSelection.start;
    if (mDragEdit) {
        mMain = mEditing;
        mDragEdit = false;
        offset = mMoved.start;
        mSelection.start = offset;
    }
    for (PianoRollNote& note : mMain.Used())
        note.SetSelected(false);
    mSelection = {offset, offset};
    mMoved = mSelection;
    TellSpan(mSelection);

    const float steps = static_cast<float>(mSteps);
    for (const PianoRollNote& copied : mClipboard.Used()) {
        if (!copied.IsSelected())
            continue;
        if (mMain.count >= kMaxPianoRollNotes)
            continue;
        const float start = copied.start + offset;
        if (start >= steps)
            break;
        const std::size_t index = mMain.count++;
        PianoRollNote& note = mMain.notes[index];
        note = copied;
        note.start = start;
        note.pitch = SnapPitch(note.rawPitch);
        ResolveNoteOverlaps(index);
    }
    SortAndDropPastGrid(mMain);
    mHoveredNote = -1;
    StoreNotes();
    if (deselectAfterwards) {
        for (PianoRollNote& note : mMain.Used())
            note.SetSelected(false);
        mSelection = {offset, offset};
        mMoved = mSelection;
        TellSpan(mSelection);
    }
    WriteData(mMain);
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
