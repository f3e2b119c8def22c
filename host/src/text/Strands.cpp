// Formatting strands (runs of styles and overrides) and anchor strands (objects at characters).
#include "TextInternal.h"

#include "IPMStream.h"

#include <algorithm>
#include <cstdio>

namespace hostimpl {

// --- TextRunStrand ---------------------------------------------------------------------------

bool TextRunStrand::GetRunOffset(int32 index, int32* offsetInRun, int32* runLength) const {
    // The outputs are zeroed first, so a false return leaves 0 and 0 instead of the caller's old
    // values. Either pointer may be null.
    if (offsetInRun) *offsetInRun = 0;
    if (runLength) *runLength = 0;
    IDataBase* db = ::GetDataBase(this);
    TextModel* model = StoryModel(db, fStory);
    // A story that does not list this strand as its own (a damaged file) answers nothing.
    if (!model || model->GetStrandUID(kParaAttrStrandBoss) != ::GetUID(this)) return false;
    // The valid positions are 0 to TotalLength() - 1; the position just after the last character
    // is refused.
    if (index < 0 || index >= model->TotalLength()) return false;
    int32 start = 0, length = 0;
    if (model->Strand(kParaAttrStrandBoss)->GetRunAt(index, &start, &length) < 0) return false;
    // The formatting run is clipped to the paragraph. For a run over 0..29, a paragraph over
    // 10..19 and index 12, from is 10 and to is 20, so the offset is 2 and the length 10.
    // ParagraphEnd is the paragraph's last character, hence the + 1.
    const int32 from = std::max(start, model->ParagraphStart(index));
    const int32 to = std::min(start + length, model->ParagraphEnd(index) + 1);
    if (offsetInRun) *offsetInRun = index - from;
    if (runLength) *runLength = to - from;
    return true;
}

// The story's UID is the whole stored state; run offsets are worked out from the paragraph strand
// at each call.
void TextRunStrand::ReadWrite(IPMStream* s, ImplementationID) { s->XferUID(fStory); }

// --- AttributeStrand -------------------------------------------------------------------------

bool AttributeStrand::GetNthRun(int32 n, int32* start, int32* length) const {
    if (n < 0 || n >= GetRunCount()) return false;
    int32 at = 0;
    // Runs store lengths, not positions, so a start is the sum of the lengths before it. Calling
    // this for each n in turn therefore costs quadratic time.
    for (int32 i = 0; i < n; ++i) at += fRuns[static_cast<size_t>(i)].len;
    if (start) *start = at;
    if (length) *length = fRuns[static_cast<size_t>(n)].len;
    return true;
}

// Returns the run's number, or -1 when no run holds the index, in which case the outputs stay
// untouched. With lengths 5 and 3, index 5 gives run 1 with start 5 and length 3, and index 8
// gives -1. An empty run cannot be the answer, as no index is below its end that was not below its
// start.
int32 AttributeStrand::GetRunAt(int32 index, int32* start, int32* length) const {
    if (index < 0) return -1;
    int32 at = 0;
    for (size_t i = 0; i < fRuns.size(); ++i) {
        if (index < at + fRuns[i].len) {
            if (start) *start = at;
            if (length) *length = fRuns[i].len;
            return static_cast<int32>(i);
        }
        at += fRuns[i].len;
    }
    return -1;
}

// The pointer leads into fRuns, so an edit that splits, inserts or removes runs invalidates it.
// Null means no run holds the index.
const AttributeBossList* AttributeStrand::GetLocalOverrides(int32 index, int32* start, int32* length) const {
    const int32 n = GetRunAt(index, start, length);
    return n < 0 ? nullptr : &fRuns[static_cast<size_t>(n)].attrs;
}

UID AttributeStrand::GetStyleUID(int32 index) const {
    const int32 n = GetRunAt(index, nullptr, nullptr);
    return n < 0 ? kInvalidUID : fRuns[static_cast<size_t>(n)].style;
}

int32 AttributeStrand::Length() const {
    int32 total = 0;
    for (const AttrRun& r : fRuns) total += r.len;
    return total;
}

AttrRun AttributeStrand::FormatAt(int32 index) const {
    if (fRuns.empty()) return AttrRun();
    int32 n = GetRunAt(index, nullptr, nullptr);
    // An index no run holds takes the last run's format, which lets text appended at the end
    // continue the formatting before it.
    AttrRun r = fRuns[n < 0 ? fRuns.size() - 1 : static_cast<size_t>(n)];
    // The length is cleared because the result describes a format and not a stretch of text; a
    // caller that stores it must set its own length.
    r.len = 0;
    return r;
}

void AttributeStrand::Reset(int32 length, UID style) {
    PreDirty();
    fRuns.clear();
    AttrRun r;
    r.len = length;
    r.style = style;
    // An empty strand has no runs at all, rather than one run of length 0.
    if (length > 0) fRuns.push_back(r);
}

// Makes a run begin at pos and returns its number. Lengths {5, 3} split at 2 become {2, 3, 3} and
// give 1; at 5 nothing is split and the result is 1; at 8, the end, it is 2, the run count. It
// does not call PreDirty, so callers must do so first.
int32 AttributeStrand::SplitAt(int32 pos) {
    int32 at = 0;
    for (size_t i = 0; i < fRuns.size(); ++i) {
        if (pos == at) return static_cast<int32>(i);
        if (pos < at + fRuns[i].len) {
            AttrRun tail = fRuns[i];  // shares the attribute objects
            // The tail's length is worked out before the next line shortens the run it is derived
            // from.
            tail.len = at + fRuns[i].len - pos;
            fRuns[i].len = pos - at;
            fRuns.insert(fRuns.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
            return static_cast<int32>(i) + 1;
        }
        at += fRuns[i].len;
    }
    return GetRunCount();
}

void AttributeStrand::Insert(int32 pos, int32 count, bool takeFollowing, const AttrRun* format) {
    if (count <= 0) return;
    PreDirty();
    // The format is copied before SplitAt changes fRuns, so a pointer into this strand's own runs
    // would still be read in time.
    AttrRun run = format ? *format : FormatAt(takeFollowing ? pos : pos - 1);
    run.len = count;
    const int32 at = SplitAt(pos);
    // The new run is not joined to a neighbour of the same format; Normalize does that.
    fRuns.insert(fRuns.begin() + at, run);
}

std::vector<AttrRun> AttributeStrand::Extract(int32 pos, int32 count) const {
    std::vector<AttrRun> out;
    int32 at = 0;
    for (const AttrRun& r : fRuns) {
        // Each run is cut to the part inside the range. For lengths {5, 5}, pos 3 and count 4 this
        // gives pieces of 2 and 2. The strand itself is not split.
        const int32 from = std::max(at, pos), to = std::min(at + r.len, pos + count);
        if (from < to) {
            AttrRun piece = r;
            piece.len = to - from;
            out.push_back(piece);
        }
        at += r.len;
    }
    return out;
}

// The counterpart of Extract: the pieces go in as they are, in order, and the strand grows by the
// sum of their lengths.
void AttributeStrand::InsertRuns(int32 pos, const std::vector<AttrRun>& runs) {
    if (runs.empty()) return;
    PreDirty();
    const int32 at = SplitAt(pos);
    fRuns.insert(fRuns.begin() + at, runs.begin(), runs.end());
}

void AttributeStrand::Delete(int32 pos, int32 count) {
    if (count <= 0) return;
    PreDirty();
    // The lower edge must be split first. The second split then adds a run after first and leaves
    // that number valid, whereas the reverse order would shift last. One run of 10 with pos 3 and
    // count 4 becomes {3, 4, 3}, and run 1 is the one erased.
    const int32 first = SplitAt(pos);
    const int32 last = SplitAt(pos + count);
    fRuns.erase(fRuns.begin() + first, fRuns.begin() + last);
}

void AttributeStrand::Apply(int32 pos, int32 count, const AttributeBossList& attrs) {
    if (count <= 0 || attrs.IsEmpty()) return;
    PreDirty();
    const int32 first = SplitAt(pos);
    const int32 last = SplitAt(pos + count);
    // Both edges now lie on run borders, so whole runs can be changed without touching text
    // outside the range.
    for (int32 i = first; i < last; ++i) fRuns[static_cast<size_t>(i)].attrs.ApplyAttributes(attrs);
}

void AttributeStrand::Clear(int32 pos, int32 count, const std::vector<ClassID>& classes) {
    if (count <= 0) return;
    PreDirty();
    const int32 first = SplitAt(pos);
    const int32 last = SplitAt(pos + count);
    for (int32 i = first; i < last; ++i) {
        AttributeBossList& attrs = fRuns[static_cast<size_t>(i)].attrs;
        // An empty class list means that all overrides go, not that none do.
        if (classes.empty()) {
            attrs.ClearAllOverrides();
        } else {
            attrs.ClearOverrides(classes);
        }
    }
}

void AttributeStrand::SetStyle(int32 pos, int32 count, UID style) {
    if (count <= 0) return;
    PreDirty();
    const int32 first = SplitAt(pos);
    const int32 last = SplitAt(pos + count);
    // The style is replaced and the runs' overrides stay as they are.
    for (int32 i = first; i < last; ++i) fRuns[static_cast<size_t>(i)].style = style;
}

// Gives the range the style and overrides of its first character. With lengths {4, 6}, pos 2 and
// count 5 the result is {2, 5, 3}, the middle run carrying the first run's format.
void AttributeStrand::MakeUniform(int32 pos, int32 count) {
    if (count <= 0) return;
    const int32 first = GetRunAt(pos, nullptr, nullptr);
    const int32 last = GetRunAt(pos + count - 1, nullptr, nullptr);
    // A range that already lies in one run is uniform, so the strand is not marked as changed.
    if (first < 0 || first == last) return;
    PreDirty();
    AttrRun run = FormatAt(pos);
    run.len = count;
    const int32 a = SplitAt(pos);
    const int32 b = SplitAt(pos + count);
    fRuns.erase(fRuns.begin() + a, fRuns.begin() + b);
    fRuns.insert(fRuns.begin() + a, run);
}

// Drops empty runs and joins neighbours of the same format, except where a thread starts, so that
// a run does not come to span two threads. The first pass only looks, so a strand that is already
// tidy is not marked as changed.
void AttributeStrand::Normalize(const std::vector<int32>& threadStarts) {
    // A story with a table has a thread, and so a run, per cell: both passes walk the runs and the
    // sorted thread starts side by side, so that a pass costs one step per run and per thread.
    std::vector<int32> boundaries(threadStarts);
    if (!std::is_sorted(boundaries.begin(), boundaries.end())) std::sort(boundaries.begin(), boundaries.end());
    size_t next = 0;
    // Asked with positions that never go back within a pass.
    auto isBoundary = [&boundaries, &next](int32 at) {
        while (next < boundaries.size() && boundaries[next] < at) ++next;
        return next < boundaries.size() && boundaries[next] == at;
    };
    bool change = false;
    int32 at = 0;
    // The step adds the current run's length before i moves on, so at is the start of run i in the
    // body.
    for (size_t i = 0; i < fRuns.size(); at += fRuns[i].len, ++i) {
        // An empty run alone is enough for the second pass. That also covers equal runs with an
        // empty one between them, which the neighbour test misses.
        if (fRuns[i].len == 0) change = true;
        if (i > 0 && fRuns[i - 1].SameFormat(fRuns[i]) && !isBoundary(at)) {
            change = true;
        }
    }
    if (!change) return;
    PreDirty();
    std::vector<AttrRun> merged;
    at = 0;
    // The second pass starts again from position 0, so the cursor that isBoundary shares with the
    // first pass must go back too.
    next = 0;
    for (AttrRun& r : fRuns) {
        const int32 start = at;
        at += r.len;
        if (r.len == 0) continue;
        // The comparison is with the last run kept, not the last one seen: lengths 4, 0 and 6 with
        // formats A, B and A become one run of 10. If a thread starts at 4, they stay 4 and 6.
        if (!merged.empty() && merged.back().SameFormat(r) && !isBoundary(start)) {
            merged.back().len += r.len;  // the earlier run's objects stay
        } else {
            merged.push_back(std::move(r));
        }
    }
    fRuns = std::move(merged);
}

// --- AnchorStrand ----------------------------------------------------------------------------

std::vector<IOwnedItemStrand::OwnedItem> AnchorStrand::GetOwnedItems(int32 start, int32 length) const {
    std::vector<OwnedItem> out;
    IDataBase* db = fBoss->GetDataBase();
    for (const Anchor& a : fAnchors) {
        // A negative length means up to the end of the strand; otherwise the range is half open,
        // from start up to but not including start + length.
        if (a.pos < start || (length >= 0 && a.pos >= start + length)) continue;
        out.push_back({a.pos, a.uid, db ? db->GetClass(a.uid) : kInvalidClass});
    }
    return out;
}

UID AnchorStrand::GetOwnedItemAt(int32 index) const {
    for (const Anchor& a : fAnchors) {
        if (a.pos == index) return a.uid;
    }
    return kInvalidUID;
}

int32 AnchorStrand::GetOwnedItemIndex(UID item) const {
    // An invalid UID is turned away first, so that it cannot match an entry.
    if (!item.IsValid()) return -1;
    for (const Anchor& a : fAnchors) {
        if (a.uid == item) return a.pos;
    }
    return -1;
}

void AnchorStrand::ReadWrite(IPMStream* s, ImplementationID) {
    int32 count = static_cast<int32>(fAnchors.size());
    s->XferInt32(count);
    if (s->IsReading()) {
        fAnchors.clear();
        // The 8 is an int32 position and a UID of 4 bytes each. The list is already empty here, so
        // a refused count leaves no anchors.
        if (!s->ReadableCount(count, 8, "the anchor strand")) return;
        fAnchors.resize(static_cast<size_t>(count));
    }
    for (Anchor& a : fAnchors) {
        s->XferInt32(a.pos);
        s->XferUID(a.uid);
    }
    if (s->IsWriting()) return;
    // Half-read anchors are dropped, not kept next to a failed stream.
    if (s->GetError() != kSuccess) return fAnchors.clear();
    // One object per character, in text order; where they lie is checked against the story's
    // text once the whole document is read.
    for (size_t i = 0; i < fAnchors.size(); ++i) {
        const Anchor& a = fAnchors[i];
        char buf[128];
        // Equal positions fail as well as descending ones: 3 then 3 is refused. The first anchor
        // need only be non-negative.
        if (a.pos < 0 || (i > 0 && a.pos <= fAnchors[i - 1].pos)) {
            std::snprintf(buf, sizeof buf, "anchor %zu of the strand lies at %d, not after the one before it", i, a.pos);
            return s->MarkDamaged(buf);
        }
        if (!a.uid.IsValid()) {
            std::snprintf(buf, sizeof buf, "anchor %zu of the strand names no object", i);
            return s->MarkDamaged(buf);
        }
    }
}

// Makes room for inserted text. An anchor exactly at pos moves along: one at 5 goes to 7 after
// Insert(5, 2). If nothing lies at or after pos, the strand is not marked as changed.
void AnchorStrand::Insert(int32 pos, int32 count) {
    if (count <= 0 || std::none_of(fAnchors.begin(), fAnchors.end(), [&](const Anchor& a) { return a.pos >= pos; })) {
        return;
    }
    PreDirty();
    for (Anchor& a : fAnchors) {
        if (a.pos >= pos) a.pos += count;
    }
}

// Returns the anchors inside the range and closes the gap behind them. With anchors at 3, 6 and 9,
// Delete(5, 3) returns the one at 6 and leaves 3 and 6, the latter being the old 9. The returned
// positions are the old ones in the story, unlike those from Extract.
std::vector<AnchorStrand::Anchor> AnchorStrand::Delete(int32 pos, int32 count) {
    std::vector<Anchor> removed;
    if (count <= 0 || std::none_of(fAnchors.begin(), fAnchors.end(), [&](const Anchor& a) { return a.pos >= pos; })) {
        return removed;
    }
    PreDirty();
    std::vector<Anchor> kept;
    for (const Anchor& a : fAnchors) {
        if (a.pos >= pos && a.pos < pos + count) {
            removed.push_back(a);
        } else {
            kept.push_back({a.pos >= pos + count ? a.pos - count : a.pos, a.uid});
        }
    }
    fAnchors = std::move(kept);
    return removed;
}

std::vector<AnchorStrand::Anchor> AnchorStrand::Extract(int32 pos, int32 count) const {
    std::vector<Anchor> out;
    for (const Anchor& a : fAnchors) {
        // Positions are made relative to pos, the form InsertAnchors takes.
        if (a.pos >= pos && a.pos < pos + count) out.push_back({a.pos - pos, a.uid});
    }
    return out;
}

// Adds anchors without moving those already there, so room for the text must first be made with
// Insert. Otherwise two objects could share a character, which ReadWrite refuses on the next read.
void AnchorStrand::InsertAnchors(int32 pos, const std::vector<Anchor>& relative) {
    if (relative.empty()) return;
    PreDirty();
    for (const Anchor& a : relative) fAnchors.push_back({pos + a.pos, a.uid});
    // The new anchors were appended at the end; sorting restores the text order that ReadWrite
    // demands.
    std::sort(fAnchors.begin(), fAnchors.end(), [](const Anchor& a, const Anchor& b) { return a.pos < b.pos; });
}

void AnchorStrand::Attach(int32 pos, UID uid) { InsertAnchors(pos, {{0, uid}}); }

void AnchorStrand::Clear() {
    PreDirty();
    // The list of anchors is emptied; the objects they name are not deleted here.
    fAnchors.clear();
}

}  // namespace hostimpl
