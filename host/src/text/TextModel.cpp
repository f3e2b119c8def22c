// The story's text model, the document's story list and inline items.
#include "TextInternal.h"

#include "../StoredFormChecks.h"
#include "../layout/LayoutInternal.h"
#include "IHierarchy.h"
#include "IPMStream.h"
#include "IStyleTable.h"
#include "WorkspaceUtils.h"

#include <algorithm>
#include <cstdio>

namespace hostimpl {

// Returns null for a null database, an invalid UID, an object of another class or a story lacking
// one of its four strands, so callers test one pointer. Strand() and Anchors() look up the same
// UIDs, which means a model returned here has an object of the right class behind all four.
TextModel* StoryModel(IDataBase* db, UID story) {
    if (!db || !story.IsValid() || db->GetClass(story) != kTextStoryBoss) return nullptr;
    TextModel* model = ImplAt<TextModel, ITextModel>(db, story);
    // A story whose strands are missing (a damaged file) is not worked on.
    for (ClassID cls : {kCharAttrStrandBoss, kParaAttrStrandBoss, kOwnedItemStrandBoss, kTableStrandBoss}) {
        if (db->GetClass(model->GetStrandUID(cls)) != cls) return nullptr;
    }
    return model;
}

TableModel* TableAt(IDataBase* db, UID table) {
    if (!db || !table.IsValid() || db->GetClass(table) != kTableModelBoss) return nullptr;
    return ImplAt<TableModel, ITableModel>(db, table);
}

// Accepts an inline or a plain item. For an inline, the page item it names goes too, even if it
// does not hang under the inline in the layout tree.
void DeleteItemTree(IDataBase* db, UID uid) {
    if (!db || !db->IsValidUID(uid)) return;
    UID item;
    if (db->GetClass(uid) == kInlineBoss) {
        InterfacePtr<IInlineData> data(db, uid, UseDefaultIID());
        // Read before the delete below, because the inline's data goes away with the inline.
        item = data ? data->GetPageItemUID() : kInvalidUID;
    }
    // The layout deletes the tree with its hooks, so that every area follows.
    layout::DetachAndDelete(db, uid);
    // The item is still valid here if deleting the inline's tree did not reach it; otherwise there
    // is nothing left to do.
    if (item.IsValid() && db->IsValidUID(item)) layout::DetachAndDelete(db, item);
}

UID RootStyle(IDataBase* db, ClassID strand) {
    return WorkspaceUtils::GetRootStyle(db,
                                        strand == kParaAttrStrandBoss ? StyleKind::kParagraph : StyleKind::kCharacter);
}

// --- TextModel: reading ----------------------------------------------------------------------

textchar TextModel::GetChar(int32 index) const {
    return index >= 0 && index < TotalLength() ? fText[static_cast<size_t>(index)] : 0;
}

// Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600 with `units` 2. An unpaired surrogate comes back as itself with `units` 1, and an index
// outside the text gives 0 with `units` 0. At the last unit GetChar answers 0 for the next one, so
// no pair is formed.
uint32 TextModel::GetUTF32Char(int32 index, int32* units) const {
    const textchar c = GetChar(index);
    int32 n = index >= 0 && index < TotalLength() ? 1 : 0;
    uint32 result = c;
    const textchar next = GetChar(index + 1);
    if (c >= 0xD800 && c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
        result = 0x10000u + ((static_cast<uint32>(c) - 0xD800u) << 10) + (static_cast<uint32>(next) - 0xDC00u);
        n = 2;
    }
    if (units) *units = n;
    return result;
}

WideString TextModel::GetText(int32 start, int32 length) const {
    const int32 total = TotalLength();
    start = std::clamp(start, 0, total);
    // A negative length means up to the end, and a longer one is cut there: with 10 units, start 8
    // and length 5 give 2 units. Comparing with what remains avoids adding start and length, which
    // could overflow.
    if (length < 0 || length > total - start) length = total - start;
    return WideString(fText.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
}

// Threads store spans but no starts, so the start is summed on the way. With spans 5 and 3, index
// 6 is in thread 1, start 5, span 3. An index outside the text, including index 8 here, gives -1
// with start and span 0.
int32 TextModel::GetThreadAt(int32 index, int32* start, int32* span) const {
    int32 at = 0;
    for (size_t i = 0; i < fThreads.size(); ++i) {
        if (index >= at && index < at + fThreads[i].span) {
            if (start) *start = at;
            if (span) *span = fThreads[i].span;
            return static_cast<int32>(i);
        }
        at += fThreads[i].span;
    }
    if (start) *start = 0;
    if (span) *span = 0;
    return -1;
}

bool TextModel::GetNthThread(int32 n, int32* start, int32* span) const {
    if (n < 0 || n >= GetThreadCount()) return false;
    if (start) *start = ThreadStart(n);
    if (span) *span = fThreads[static_cast<size_t>(n)].span;
    return true;
}

// A thread record holds a cell key, not a position; the table turns the key into row and column.
// Both are preset to -1, which is what the caller sees for the main text (thread 0) or when the
// table's UID does not resolve.
UID TextModel::GetThreadTable(int32 n, int32* row, int32* column) const {
    if (row) *row = -1;
    if (column) *column = -1;
    if (n <= 0 || n >= GetThreadCount()) return kInvalidUID;
    const ThreadRec& t = fThreads[static_cast<size_t>(n)];
    if (TableModel* table = TableAt(DB(), t.table)) table->FindKey(t.key, row, column);
    return t.table;
}

UID TextModel::GetStrandUID(ClassID strandClass) const {
    if (strandClass == kCharAttrStrandBoss) return fCharStrand;
    // The paragraph strand's object also carries the run strand's interface (Init sets the story
    // on it there), so both classes lead to one UID.
    if (strandClass == kParaAttrStrandBoss || strandClass == kRunStrandBoss) return fParaStrand;
    if (strandClass == kOwnedItemStrandBoss) return fOwnedStrand;
    if (strandClass == kTableStrandBoss) return fTableStrand;
    return kInvalidUID;
}

IPMUnknown* TextModel::QueryStrand(ClassID strandClass, InterfaceID iid) const {
    const UID uid = GetStrandUID(strandClass);
    return uid.IsValid() && DB() ? DB()->Instantiate(uid, iid) : nullptr;
}

AttributeStrand* TextModel::Strand(ClassID cls) const {
    return ImplAt<AttributeStrand, IAttributeStrand>(DB(), GetStrandUID(cls));
}

AnchorStrand* TextModel::Anchors(ClassID cls) const {
    return ImplAt<AnchorStrand, IOwnedItemStrand>(DB(), GetStrandUID(cls));
}

// One routine serves reading and writing, so the order of the transfers is the stored form: text
// length, units, thread count, thread records, four strand UIDs. Changing the order or a width
// changes what existing data means. When reading, each count is checked before memory is sized by
// it.
void TextModel::ReadWrite(IPMStream* s, ImplementationID) {
    int32 length = TotalLength();
    s->XferInt32(length);
    if (s->IsReading()) {
        fText.clear();
        fThreads.clear();
        if (!s->ReadableCount(length, 2, "the story's text")) return;
        fText.resize(static_cast<size_t>(length));
    }
    for (char16_t& c : fText) s->XferChar16(c);
    int32 threads = GetThreadCount();
    s->XferInt32(threads);
    if (s->IsReading()) {
        // Span, table and cell key: 12 bytes a thread.
        if (!s->ReadableCount(threads, 12, "the story's thread table")) {
            // Text without threads would break the tiling rule, so a bad thread count leaves both
            // empty, like a story still being made.
            fText.clear();
            return;
        }
        fThreads.resize(static_cast<size_t>(threads));
    }
    for (ThreadRec& t : fThreads) {
        s->XferInt32(t.span);
        s->XferUID(t.table);
        s->XferInt32(t.key);
    }
    s->XferUID(fCharStrand);
    s->XferUID(fParaStrand);
    s->XferUID(fOwnedStrand);
    s->XferUID(fTableStrand);
    if (s->IsWriting()) return;
    // After a failed read the thread values mean nothing, so the cut is reported instead of
    // whatever CheckThreads would find in them.
    if (s->GetError() != kSuccess) return s->MarkDamaged("the story's text model is cut short");
    CheckThreads(s);
}

// The threads tile the text exactly, each ends in its closing return, the first is the main text
// and every other one a table cell. These hold in every state a story passes through (a story
// being made has no text and no threads yet), so undo snapshots pass them too; that a story has
// text at all is checked with the whole document. Unpaired surrogates are text like any other
// unit: edits can leave them and the model answers them as themselves.
void TextModel::CheckThreads(IPMStream* s) const {
    char buf[160];
    // 64 bits wide, because spans read from storage can add up to more than an int32 holds. For a
    // text of 8 units with spans 5 and 3, `end` is 5 and then 8, and units 4 and 7 must be
    // returns.
    int64 end = 0;
    for (size_t n = 0; n < fThreads.size(); ++n) {
        const ThreadRec& t = fThreads[n];
        if (t.span < 1) {
            std::snprintf(buf, sizeof buf, "thread %zu of the story has a span of %d", n, t.span);
            return s->MarkDamaged(buf);
        }
        end += t.span;
        // Stops before the text is indexed past its end; the sum check after the loop reports this
        // case.
        if (end > TotalLength()) break;
        if (fText[static_cast<size_t>(end - 1)] != kTextChar_CR) {
            std::snprintf(buf, sizeof buf, "thread %zu of the story does not end in its closing return", n);
            return s->MarkDamaged(buf);
        }
        // Key 0 together with an invalid table marks the main text, so cell keys start at 1.
        if (n == 0 && (t.table.IsValid() || t.key != 0)) return s->MarkDamaged("the story's main text names a table cell");
        if (n > 0 && (!t.table.IsValid() || t.key <= 0)) {
            std::snprintf(buf, sizeof buf, "thread %zu of the story names no table cell", n);
            return s->MarkDamaged(buf);
        }
    }
    // Summed afresh, since the loop above may have stopped early and `end` would then lack the
    // later spans.
    int64 sum = 0;
    for (const ThreadRec& t : fThreads) sum += t.span;
    if (sum != TotalLength()) {
        std::snprintf(buf, sizeof buf, "the story's thread spans add up to %lld, not its text length %d",
                      static_cast<long long>(sum), TotalLength());
        s->MarkDamaged(buf);
    }
}

// --- TextModel: structure --------------------------------------------------------------------

void TextModel::Init() {
    PreDirty();
    IDataBase* db = DB();
    fCharStrand = db->NewUID(kCharAttrStrandBoss);
    fParaStrand = db->NewUID(kParaAttrStrandBoss);
    fOwnedStrand = db->NewUID(kOwnedItemStrandBoss);
    fTableStrand = db->NewUID(kTableStrandBoss);
    fText = std::u16string(1, kTextChar_CR);
    fThreads = {ThreadRec()};
    Strand(kCharAttrStrandBoss)->Reset(1, RootStyle(db, kCharAttrStrandBoss));
    Strand(kParaAttrStrandBoss)->Reset(1, RootStyle(db, kParaAttrStrandBoss));
    ImplAt<TextRunStrand, ITextRunStrand>(db, fParaStrand)->SetStory(StoryUID());
}

// Removes what the story owns but not the story object or its entry in the story list;
// DeleteStoryAndContents does that afterwards. The strands go last because the items and tables
// are found through them.
void TextModel::DeleteContents() {
    IDataBase* db = DB();
    // Items leave the strand before they go, so that the layout's delete hook finds no anchor.
    if (AnchorStrand* owned = Anchors(kOwnedItemStrandBoss)) {
        // Listed before Clear(), which empties the strand the list comes from.
        const auto items = owned->GetOwnedItems(0, -1);
        owned->Clear();
        for (const auto& item : items) DeleteItemTree(db, item.item);
    }
    if (AnchorStrand* tables = Anchors(kTableStrandBoss)) {
        for (const auto& item : tables->GetOwnedItems(0, -1)) db->DeleteUID(item.item);
    }
    for (UID strand : {fCharStrand, fParaStrand, fOwnedStrand, fTableStrand}) {
        if (db->IsValidUID(strand)) db->DeleteUID(strand);
    }
}

// With n equal to the thread count this gives the end of the last thread, since the loop then adds
// up all the spans.
int32 TextModel::ThreadStart(int32 n) const {
    int32 at = 0;
    for (int32 i = 0; i < n && i < GetThreadCount(); ++i) at += fThreads[static_cast<size_t>(i)].span;
    return at;
}

std::vector<int32> TextModel::ThreadStarts() const {
    std::vector<int32> starts;
    int32 at = 0;
    for (const ThreadRec& t : fThreads) {
        starts.push_back(at);
        at += t.span;
    }
    return starts;
}

int32 TextModel::FindThread(UID table, int32 key) const {
    // Starts at 1 because thread 0 is the main text and belongs to no table.
    for (size_t i = 1; i < fThreads.size(); ++i) {
        if (fThreads[i].table == table && fThreads[i].key == key) return static_cast<int32>(i);
    }
    return -1;
}

int32 TextModel::CountThreadsOfTable(UID table) const {
    return static_cast<int32>(
        std::count_if(fThreads.begin(), fThreads.end(), [&](const ThreadRec& t) { return t.table == table; }));
}

// Cell threads follow the main text in the order of their tables' anchors, so a table's first cell
// comes after the main text and the cells of tables anchored earlier. With tables of 4 and 6 cells
// before the anchor the answer is 1 + 4 + 6 = 11. `exclude` keeps one table's own threads out of
// the count.
int32 TextModel::FirstThreadForTableAt(int32 anchorIndex, UID exclude) const {
    int32 n = 1;
    if (AnchorStrand* tables = Anchors(kTableStrandBoss)) {
        for (const auto& item : tables->GetOwnedItems(0, anchorIndex)) {
            if (item.item != exclude) n += CountThreadsOfTable(item.item);
        }
    }
    return n;
}

// The search begins one unit before `index`, so a return belongs to the paragraph it closes. In
// "ab", return, "cd", return, index 2 gives 0 and index 3 gives 3.
int32 TextModel::ParagraphStart(int32 index) const {
    for (int32 i = std::min(index, TotalLength()) - 1; i >= 0; --i) {
        if (fText[static_cast<size_t>(i)] == kTextChar_CR) return i + 1;
    }
    return 0;
}

// Gives the index of the closing return itself, not the one after it; a paragraph's length is
// therefore end - start + 1, as Tidy uses it.
int32 TextModel::ParagraphEnd(int32 index) const {
    for (int32 i = std::max(index, 0); i < TotalLength(); ++i) {
        if (fText[static_cast<size_t>(i)] == kTextChar_CR) return i;
    }
    return TotalLength() - 1;
}

// Restores the formatting rules after an edit. The range is widened to whole paragraphs, because
// removing a return joins two paragraphs whose attributes may differ, and each one is made
// uniform. Then both strands are normalized against the thread starts. Text and spans must already
// be up to date, since paragraph limits and starts are read from them.
void TextModel::Tidy(int32 from, int32 to) {
    AttributeStrand* chars = Strand(kCharAttrStrandBoss);
    AttributeStrand* paras = Strand(kParaAttrStrandBoss);
    // Empty text would make `last` -1, and std::clamp needs its lower bound not above its upper
    // one.
    if (!chars || !paras || fText.empty()) return;
    const int32 last = TotalLength() - 1;
    int32 p = ParagraphStart(std::clamp(from, 0, last));
    const int32 end = ParagraphEnd(std::clamp(to, 0, last));
    while (p <= end) {
        const int32 pe = ParagraphEnd(p);
        paras->MakeUniform(p, pe - p + 1);
        p = pe + 1;
    }
    const std::vector<int32> starts = ThreadStarts();
    chars->Normalize(starts);
    paras->Normalize(starts);
}

// The range must stay in one thread and leave its closing return alone. In a thread at 5 with span
// 3, start 5 allows length 2 but not 3. Length 0 at the return, index 7, passes: it is the point
// where text is added at the thread's end.
bool TextModel::EditableRange(int32 start, int32 length) const {
    if (length < 0) return false;
    int32 ts = 0, span = 0;
    if (GetThreadAt(start, &ts, &span) < 0) return false;
    return start + length <= ts + span - 1;
}

// --- TextModel: edits ------------------------------------------------------------------------

ErrorCode TextModel::InsertText(int32 pos, const std::u16string& text, const AttrRun* charFormat, bool allowTableChar) {
    if (pos < 0 || pos >= TotalLength()) return kFailure;
    if (text.empty()) return kSuccess;
    if (!allowTableChar && text.find(kTextChar_Table) != std::u16string::npos) return kFailure;
    int32 ts = 0;
    const int32 t = GetThreadAt(pos, &ts, nullptr);
    const int32 n = static_cast<int32>(text.size());
    PreDirty();
    fText.insert(static_cast<size_t>(pos), text);
    // The text, the thread's span and the four strands must all grow by the same n before Tidy
    // runs; otherwise the spans stop tiling the text and attributes or anchors drift from their
    // units.
    fThreads[static_cast<size_t>(t)].span += n;
    Strand(kCharAttrStrandBoss)->Insert(pos, n, pos == ts, charFormat);
    Strand(kParaAttrStrandBoss)->Insert(pos, n, true, nullptr);
    Anchors(kOwnedItemStrandBoss)->Insert(pos, n);
    Anchors(kTableStrandBoss)->Insert(pos, n);
    Tidy(pos, pos + n);
    SelectionFollowsTextEdit(DB(), StoryUID(), pos, n);
    return kSuccess;
}

void TextModel::DeleteTable(UID table) {
    // Runs from the last thread down, so that erasing one does not shift the indexes still to be
    // visited.
    for (int32 n = GetThreadCount() - 1; n > 0; --n) {
        if (fThreads[static_cast<size_t>(n)].table == table) RemoveThread(n);
    }
    if (DB()->IsValidUID(table)) DB()->DeleteUID(table);
}

ErrorCode TextModel::DeleteText(int32 pos, int32 length) {
    if (!EditableRange(pos, length)) return kFailure;
    if (length == 0) return kSuccess;
    PreDirty();
    // Listed now because the anchors disappear with the text, while the items themselves are
    // deleted after it.
    const auto items = Anchors(kOwnedItemStrandBoss)->GetOwnedItems(pos, length);
    // Tables sit in the main text and their cells after it: removing cells leaves `pos` in place.
    for (const auto& table : Anchors(kTableStrandBoss)->GetOwnedItems(pos, length)) DeleteTable(table.item);
    RemoveKeepingItems(pos, length);
    // By now the anchors are gone, so the layout's delete hook gets index -1 from GetTextIndex and
    // does not remove a second character.
    for (const auto& item : items) DeleteItemTree(DB(), item.item);
    return kSuccess;
}

// Takes out text and anchors but leaves the inlines, items and tables to the caller. The range
// must lie in one thread and spare its closing return: the whole length comes off the span of the
// thread at `pos`, and this is not checked here. DeleteText checks it with EditableRange first.
void TextModel::RemoveKeepingItems(int32 pos, int32 length) {
    if (length <= 0) return;
    PreDirty();
    const int32 t = GetThreadAt(pos, nullptr, nullptr);
    fText.erase(static_cast<size_t>(pos), static_cast<size_t>(length));
    fThreads[static_cast<size_t>(t)].span -= length;
    Strand(kCharAttrStrandBoss)->Delete(pos, length);
    Strand(kParaAttrStrandBoss)->Delete(pos, length);
    Anchors(kOwnedItemStrandBoss)->Delete(pos, length);
    Anchors(kTableStrandBoss)->Delete(pos, length);
    // The units on both sides of the cut may now share a paragraph, so the one around `pos` is
    // tidied.
    Tidy(pos, pos);
    SelectionFollowsTextEdit(DB(), StoryUID(), pos, -length);
}

ErrorCode TextModel::ReplaceText(int32 pos, int32 length, const std::u16string& text) {
    // Table characters are refused before anything is deleted; InsertText would refuse them too,
    // but by then the old text would be gone.
    if (!EditableRange(pos, length) || text.find(kTextChar_Table) != std::u16string::npos) return kFailure;
    if (length == 0) return InsertText(pos, text);
    // Taken before the delete, since afterwards `pos` holds a different unit. The whole
    // replacement gets the format of the first unit it replaces.
    const AttrRun format = Strand(kCharAttrStrandBoss)->FormatAt(pos);
    const ErrorCode err = DeleteText(pos, length);
    if (err != kSuccess || text.empty()) return err;
    return InsertText(pos, text, &format);
}

// Fails for a range holding a table anchor, as a slice has no place for the table's cell threads.
// Inlines are carried by UID and not copied, so the slice refers to the same objects as the
// source.
bool TextModel::ExtractSlice(int32 pos, int32 length, TextSlice* slice) const {
    if (!ValidRange(pos, length) || !Anchors(kTableStrandBoss)->GetOwnedItems(pos, length).empty()) return false;
    slice->text = fText.substr(static_cast<size_t>(pos), static_cast<size_t>(length));
    slice->charRuns = Strand(kCharAttrStrandBoss)->Extract(pos, length);
    slice->paraRuns = Strand(kParaAttrStrandBoss)->Extract(pos, length);
    slice->owned = Anchors(kOwnedItemStrandBoss)->Extract(pos, length);
    return true;
}

void TextModel::InsertSlice(int32 pos, const TextSlice& slice) {
    if (slice.text.empty() || pos < 0 || pos >= TotalLength()) return;
    PreDirty();
    const int32 n = static_cast<int32>(slice.text.size());
    const int32 t = GetThreadAt(pos, nullptr, nullptr);
    fText.insert(static_cast<size_t>(pos), slice.text);
    fThreads[static_cast<size_t>(t)].span += n;
    Strand(kCharAttrStrandBoss)->InsertRuns(pos, slice.charRuns);
    Strand(kParaAttrStrandBoss)->InsertRuns(pos, slice.paraRuns);
    AnchorStrand* owned = Anchors(kOwnedItemStrandBoss);
    // The existing anchors move up first; the slice's own anchors then go into the gap of n units.
    owned->Insert(pos, n);
    owned->InsertAnchors(pos, slice.owned);
    Anchors(kTableStrandBoss)->Insert(pos, n);
    // Items that came from another story now belong to this one.
    for (const auto& a : slice.owned) {
        InterfacePtr<IInlineData> data(DB(), a.uid, UseDefaultIID());
        auto* impl = static_cast<InlineData*>(data.get());
        // Without the new story UID, GetTextIndex would search the old story's strand. The page
        // item stays the same.
        if (impl && impl->GetStoryUID() != StoryUID()) impl->Set(StoryUID(), impl->GetPageItemUID());
    }
    Tidy(pos, pos + n);
    SelectionFollowsTextEdit(DB(), StoryUID(), pos, n);
}

// Adds an empty cell: a thread of span 1 made of its closing return. `n` is held to at least 1, so
// the main text stays first, and a value past the end appends. With `tidy` false the strands are
// left without normalizing.
void TextModel::InsertThread(int32 n, UID table, int32 key, bool tidy) {
    n = std::clamp(n, 1, GetThreadCount());
    const int32 pos = n < GetThreadCount() ? ThreadStart(n) : TotalLength();
    PreDirty();
    fText.insert(static_cast<size_t>(pos), 1, kTextChar_CR);
    ThreadRec rec;
    rec.table = table;
    rec.key = key;
    fThreads.insert(fThreads.begin() + n, rec);
    // A new cell starts with the root styles and no overrides.
    AttrRun plain;
    plain.style = RootStyle(DB(), kCharAttrStrandBoss);
    Strand(kCharAttrStrandBoss)->Insert(pos, 1, false, &plain);
    plain.style = RootStyle(DB(), kParaAttrStrandBoss);
    Strand(kParaAttrStrandBoss)->Insert(pos, 1, false, &plain);
    Anchors(kOwnedItemStrandBoss)->Insert(pos, 1);
    Anchors(kTableStrandBoss)->Insert(pos, 1);
    if (tidy) Tidy(pos, pos);
    SelectionFollowsTextEdit(DB(), StoryUID(), pos, 1);
}

// Removes a whole thread with its closing return, which DeleteText refuses to do. Thread 0 is
// refused because a story keeps its main text. With `keepItems` the anchors go but the inlines
// remain for the caller to place or delete.
void TextModel::RemoveThread(int32 n, bool keepItems) {
    if (n <= 0 || n >= GetThreadCount()) return;
    const int32 start = ThreadStart(n);
    const int32 span = fThreads[static_cast<size_t>(n)].span;
    PreDirty();
    // Must come before the strands are cut, as the anchors in this span are dropped there.
    const auto items = Anchors(kOwnedItemStrandBoss)->GetOwnedItems(start, span);
    fText.erase(static_cast<size_t>(start), static_cast<size_t>(span));
    fThreads.erase(fThreads.begin() + n);
    Strand(kCharAttrStrandBoss)->Delete(start, span);
    Strand(kParaAttrStrandBoss)->Delete(start, span);
    Anchors(kOwnedItemStrandBoss)->Delete(start, span);
    Anchors(kTableStrandBoss)->Delete(start, span);
    // Uses the closing return of the thread before, since `start` may now be past the end of the
    // text. As n is at least 1, there is a thread before it.
    Tidy(start - 1, start - 1);
    SelectionFollowsTextEdit(DB(), StoryUID(), start, -span, true);
    if (keepItems) return;
    for (const auto& item : items) DeleteItemTree(DB(), item.item);
}

// --- StoryList -------------------------------------------------------------------------------

UID StoryList::GetNthStoryUID(int32 n) const {
    return n >= 0 && n < GetStoryCount() ? fStories[static_cast<size_t>(n)] : kInvalidUID;
}

// An invalid UID gives -1 whatever the list holds, so Remove ignores it as well.
int32 StoryList::GetStoryIndex(UID story) const {
    auto it = std::find(fStories.begin(), fStories.end(), story);
    return it == fStories.end() || !story.IsValid() ? -1 : static_cast<int32>(it - fStories.begin());
}

void StoryList::ReadWrite(IPMStream* s, ImplementationID) { XferUIDList(s, fStories, "the story list"); }

void StoryList::Add(UID story) {
    PreDirty();
    fStories.push_back(story);
}

void StoryList::Remove(UID story) {
    // Leaving early for an unknown story avoids marking the list as changed when nothing is.
    if (GetStoryIndex(story) < 0) return;
    PreDirty();
    fStories.erase(std::remove(fStories.begin(), fStories.end(), story), fStories.end());
}

// --- InlineData ------------------------------------------------------------------------------

int32 InlineData::GetTextIndex() const {
    TextModel* model = StoryModel(fBoss->GetDataBase(), fStory);
    AnchorStrand* owned = model ? model->Anchors(kOwnedItemStrandBoss) : nullptr;
    return owned ? owned->GetOwnedItemIndex(fBoss->GetUID()) : -1;
}

}  // namespace hostimpl
