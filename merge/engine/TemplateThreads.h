// Thread records of a template's text frames: before the build duplicates the template's page sets,
// every threaded text frame is marked with its thread and its place in it, so that the copies of
// each page range can be threaded again in the same order.
//
// The record ("zazK", merge-mode page-item tag data) is 8 bytes: the thread number (int32 at 0, 0
// for the first thread found) and the frame's position in its thread (int32 at 4, 0 for the
// thread's first frame), both little-endian. A "zazK" record of any other size holds nothing.
#pragma once

#include "ByteRecord.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <vector>

class IDocument;

namespace ThreadRecord {
constexpr int32 kSize = 8;
constexpr ByteInt32 kThread{0};
constexpr ByteInt32 kPosition{4};
constexpr ByteExtent kLayout[] = {ExtentOf(kThread), ExtentOf(kPosition)};
static_assert(LayoutCoversRecord(kLayout, kSize), "the thread record is its two numbers");
}  // namespace ThreadRecord

// A frame that was found without a thread record where one was written, or could not be given
// one: the template is left as it stands.
constexpr int16 kThreadRecordNotStored = 1;

// The frame's thread record: true with the thread number and position (either output may be null)
// when the frame holds a record of exactly 8 bytes; false, the outputs untouched, otherwise.
[[nodiscard]] bool ReadThreadRecord(const UIDRef& frame, int32* thread, int32* position);
// Stores the record (thread, position) on the frame: one undo step. False when it was not stored.
[[nodiscard]] bool WriteThreadRecord(const UIDRef& frame, int32 thread, int32 position);

// Removes every thread record of the document, then numbers the threads of its spreads: spreads
// in order, the pages of each in order and the page items on each page in the host's order (layers
// in list order, items first to last, the members of groups in their place); a text frame that
// has no frame before it and one after it starts a thread, whose frames get (thread, 0), (thread,
// 1), ... A record that cannot be stored ends its thread (the next thread still gets the next
// number). 0, the running status the removal left, or kThreadRecordNotStored when a record was
// not stored; the threads after it are numbered all the same.
[[nodiscard]] int16 RecordFrameThreads(IDocument* document);

// The index in `frames` of the first frame whose thread record holds `thread` and `position`; -1
// when none does. The list is the caller's to give away (it is taken by value).
int32 FindFrameBySequence(UIDList frames, int32 thread, int32 position);

// Threads again the frames of pages `firstPage` to `lastPage` (1-based, as for the document walk)
// by their thread records: for thread 0, 1, ... as long as the range holds its first frame, each
// frame (thread, 1), (thread, 2), ... of the range is threaded after the one before it, until a
// position is missing from the range. kSuccess, or the error of the first threading that fails,
// which ends the work: it is also the host's global error code then (ThreadTextFrames), so that
// the build's sequence stops there, and the caller must report it.
[[nodiscard]] ErrorCode RethreadFramesBySequence(IDocument* document, int32 firstPage, int32 lastPage);

// Pages `first` to `last` of the document (1-based, as for the document walk; `first` at least 1).
struct ThreadPageRange {
    int32 first = 0;
    int32 last = 0;
};
// RethreadFramesBySequence for each of `ranges` in turn (ranges in page order, none overlapping),
// with one walk of the document for them all: each range threads only its own frames, as if it
// were walked alone. kSuccess, or the first failing threading's error, which ends the work.
[[nodiscard]] ErrorCode RethreadFramesOfPageRanges(IDocument* document, const std::vector<ThreadPageRange>& ranges);
