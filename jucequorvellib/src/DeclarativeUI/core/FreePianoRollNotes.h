#pragma once

#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// One note of the free piano roll, fields in their stored order.
struct PianoRollNote
{
    float start = 0.0f;  // in steps from the start of the grid
    float length = 0.0f; // in steps
    // The pitch after scale snapping: the one hit-tested and stored.
    std::uint8_t pitch = 0;
    // Note properties; bit 0 of the third is the selection flag.
    std::array<std::uint8_t, 3> properties{};
    // The pitch the user placed the note at, before snapping (not stored).
    std::uint8_t rawPitch = 0;

    float End() const { return start + length; }
    bool IsSelected() const { return (properties[2] & 1u) != 0; }
    void SetSelected(bool selected)
    {
        properties[2] = static_cast<std::uint8_t>(selected ? properties[2] | 1u : properties[2] & ~1u);
    }
};

inline constexpr std::size_t kMaxPianoRollNotes = 1024;

struct PianoRollNoteList
{
    std::uint32_t count = 0;
    std::array<PianoRollNote, kMaxPianoRollNotes> notes{};

    std::span<PianoRollNote> Used() { return {notes.data(), count}; }
    std::span<const PianoRollNote> Used() const { return {notes.data(), count}; }
};

// A stretch of the grid, in steps.
struct NoteSpan
{
    float start = 0.0f;
    float end = 0.0f;
};

// A velocity roll or range display that follows a piano roll.
class IPianoRollNoteView
{
public:
    virtual ~IPianoRollNoteView() = default;
    virtual void OnNotesChanged(const PianoRollNoteList& notes) = 0;
    virtual void OnSpanChanged(const NoteSpan& span) = 0;
};

// The notes of the free piano roll and their editing: hit test, resize, move, overlap
// resolution, delete, duplicate and paste, and the note data stored in the widget's "Data"
// parameter. The widget owns it and drives it from its mouse, key and value handlers; the
// binding is the widget's role-bound binding (roles of kFreePianoRollRoles). Message thread.
class FreePianoRollNotes
{
public:
    // Stored form: a little-endian count, then 1024 slots of 12 bytes.
    static constexpr std::size_t kSlotSize = 12;
    static constexpr std::size_t kDataSize = 4 + kMaxPianoRollNotes * kSlotSize;
    static constexpr int kDataRole = 2;
    static constexpr int kTrackLengthRole = 3;

    enum Mode : int
    {
        kModeNone = 0,
        kModeLeftEdge = 1,
        kModeRightEdge = 2,
        kModeBody = 3,
        kModeWidget = 4,
        kModeShift = 5,
        kModeCommand = 6,
    };

    using DataBlock = std::array<std::uint8_t, kDataSize>;

    explicit FreePianoRollNotes(IViewControlled& binding);

    // The grid: visible pitch rows, steps, MIDI note of the lowest row.
    void SetGrid(std::uint32_t rows, std::uint32_t steps, int lowestNote);
    void SetScale(int scaleIndex, int scaleMode);
    void SetTrackLength(std::uint32_t length) { mTrackLength = length; }
    void SetFreePlacement(bool free) { mFreePlacement = free; }
    void SetRepaint(std::function<void()> repaint) { mRepaint = std::move(repaint); }
    // Emitted with the MIDI note of the row under the mouse, when the widget has the signal.
    void SetHoveredNoteSignal(boost::signals2::signal<void(int)>* signal) { mHoveredNoteSignal = signal; }
    void AttachView(IPianoRollNoteView* view);
    void DetachView(IPianoRollNoteView* view);

    // A drag edit works on the editing copy, a copy of the main list taken when it begins.
    void BeginDragEdit();
    void SetDragEdit(bool on) { mDragEdit = on; }
    bool IsDragEdit() const { return mDragEdit; }
    void SetDragLatched(bool latched) { mDragLatched = latched; }
    bool IsDragLatched() const { return mDragLatched; }

    // The pitch w snapped to the scale (a scale index outside the table snaps nothing).
    static std::uint8_t SnapPitch(int rawPitch, int scaleIndex, int scaleMode);
    std::uint8_t SnapPitch(int rawPitch) const { return SnapPitch(rawPitch, mScaleIndex, mScaleMode); }
    // A drag delta snapped so that the moved reference position lands on a whole step.
    static float SnapDelta(float delta, float reference);

    // Updates the hovered note and the interaction mode for the mouse at (x, y) of a widget of
    // that size; `renderScale` widens the edges of high-resolution displays.
    void HitTestNote(int x, int y, int width, int height, float renderScale, bool command, bool shift);
    void ResizeSelectedNotes(bool resolveOverlaps, float delta);
    bool MoveSelectedNotes(int pitchDelta, float timeDelta);
    void ResolveNoteOverlaps(std::size_t index);
    void StoreNotes();
    void DeleteSelectedNotes();
    void DuplicateNotes();
    void PasteNotes(bool deselectAfterwards);

    // Reads stored note data into the main list; refuses (logs, keeps the notes) a block that
    // is too short for its count or holds values that are not finite.
    bool LoadNotes(std::span<const std::uint8_t> data);
    // The stored form of a list: unused slots are zero.
    static void Serialize(const PianoRollNoteList& notes, DataBlock& block);

    PianoRollNoteList& MainNotes() { return mMain; }
    PianoRollNoteList& EditingNotes() { return mEditing; }
    PianoRollNoteList& ActiveNotes() { return mDragEdit ? mEditing : mMain; }
    const PianoRollNoteList& Clipboard() const { return mClipboard; }
    float ClipboardLength() const { return mClipboardLength; }
    const DataBlock& Data() const { return mData; }

    int mHoveredNote = -1;
    int mMode = kModeNone;
    NoteSpan mSelection;
    NoteSpan mMoved;

    std::uint32_t GetTrackLength() const { return mTrackLength; }
    std::uint32_t GetSteps() const { return mSteps; }

private:
    void WriteData(const PianoRollNoteList& notes);
    void TellSpan(const NoteSpan& span);
    void TellNotes(const PianoRollNoteList& notes);
    // Drops the notes marked for removal (start at or beyond the grid's end).
    void DropNotesPastGrid(PianoRollNoteList& notes);
    void SortAndDropPastGrid(PianoRollNoteList& notes);
    std::uint8_t SnapWithinRows(int rawPitch) const;
    int LowestRowPitch() const;
    int HighestRowPitch() const;
    void Repaint();

    IViewControlled& mBinding;
    std::uint32_t mRows = 1;
    std::uint32_t mSteps = 16;
    int mLowestNote = 0;
    bool mDragEdit = false;
    bool mDragLatched = false;
    bool mFreePlacement = false;
    std::uint32_t mTrackLength = 16;
    int mScaleIndex = 0;
    int mScaleMode = 0;
    PianoRollNoteList mMain;
    PianoRollNoteList mEditing;
    PianoRollNoteList mClipboard;
    float mClipboardLength = 0.0f;
    DataBlock mData{};
    std::vector<IPianoRollNoteView*> mViews;
    boost::signals2::signal<void(int)>* mHoveredNoteSignal = nullptr;
    std::function<void()> mRepaint;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
