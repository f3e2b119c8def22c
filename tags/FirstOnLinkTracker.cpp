// The first-on positions: reading-order rules, key entries and the key collectors' list.
#include "FirstOnLinkTracker.h"

#include "DataTagManager.h"
#include "DefinitionSet.h"
#include "DocumentDefinitions.h"
#include "DocumentLayout.h"
#include "PageItemInfo.h"
#include "EngineState.h"
#include "IHierarchy.h"
#include "ISession.h"
#include "ITextStrands.h"
#include "LayoutIDs.h"
#include "LayoutUtils.h"
#include "LinkRecordForm.h"
#include "MemoryShims.h"
#include "PageItemGeometry.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "RunStateHelpers.h"
#include "TextComposer.h"
#include "TextIDs.h"
#include "TextUtils.h"

#include <cstring>
#include <string>

namespace {

// The coordinates a slot compares, and the direction in which each wins.
struct RuleOrder {
    bool leftFirst;     // axis 1: the left decides first, the top on a tie
    bool firstLargest;  // types 2 and 3
    bool secondLargest; // types 1 and 3
};

// Undoes FirstOnRuleSlot: the low bit of the slot is the axis, the rest the type. Slot 5 is type 2
// on axis 1, so the largest left wins and a tie goes to the smallest top.
RuleOrder OrderOfSlot(int32 slot) {
    const int32 type = slot / 2;
    return {slot % 2 == 1, type >= 2, type % 2 == 1};
}

// 1 when `candidate` is beyond `held` in the wanted direction by more than the tolerance, -1 when
// `held` is beyond it, 0 on a tie.
int32 CompareCoordinate(PMReal candidate, PMReal held, bool largest) {
    // The sign is turned so that a positive distance always favours the candidate, whichever
    // direction wins. A difference of exactly the tolerance still counts as a tie.
    const PMReal beyond = largest ? candidate - held : held - candidate;
    if (beyond > kFirstOnTolerance) return 1;
    if (beyond < -kFirstOnTolerance) return -1;
    return 0;
}

// Byte compare of two length-prefixed strings.
bool SameKey(const unsigned char* a, const unsigned char* b) {
    // The length bytes are compared first, so memcmp runs only over a length both strings have.
    // The match is exact, letter case included.
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// Start bounds that lose to a real position: a coordinate where the smallest wins starts far
// positive, one where the largest wins far negative. Slot 5 gets a left of -kFirstOnFarCoordinate
// and a top of +kFirstOnFarCoordinate. The right and bottom are only fillers, since
// FirstOnRuleWins reads nothing but left and top.
PMRect InitialSlotBounds(int32 slot) {
    const RuleOrder order = OrderOfSlot(slot);
    const PMReal first = order.firstLargest ? -kFirstOnFarCoordinate : kFirstOnFarCoordinate;
    const PMReal second = order.secondLargest ? -kFirstOnFarCoordinate : kFirstOnFarCoordinate;
    const PMReal left = order.leftFirst ? first : second;
    const PMReal top = order.leftFirst ? second : first;
    return PMRect(left, top, -left, -top);
}

}  // namespace

// Packs type 0 to 3 and axis 0 or 1 into a slot from 0 to 7; type 2 on axis 1 gives 5. Anything
// else answers -1, which callers must test before they index the slots with it.
int32 FirstOnRuleSlot(int32 type, int32 axis) {
    if (type < 0 || type > 3 || (axis != 0 && axis != 1)) return -1;
    return type * 2 + axis;
}

// The second coordinate is looked at only when the first ties within the tolerance. In slot 0 a
// candidate clearly higher up wins however far right it lies. A tie on both answers false, so of
// two equal positions the one held first stays.
bool FirstOnRuleWins(int32 slot, const PMRect& candidate, const PMRect& held) {
    if (slot < 0 || slot >= kFirstOnRuleCount) return false;
    const RuleOrder order = OrderOfSlot(slot);
    const PMReal candidateFirst = order.leftFirst ? candidate.Left() : candidate.Top();
    const PMReal heldFirst = order.leftFirst ? held.Left() : held.Top();
    const int32 first = CompareCoordinate(candidateFirst, heldFirst, order.firstLargest);
    if (first != 0) return first > 0;
    const PMReal candidateSecond = order.leftFirst ? candidate.Top() : candidate.Left();
    const PMReal heldSecond = order.leftFirst ? held.Top() : held.Left();
    return CompareCoordinate(candidateSecond, heldSecond, order.secondLargest) > 0;
}

bool IsFirstOnCandidate(const ExtractionRecord* record) {
    if (!record) return false;
    return record->magicKey[0] != kFirstOnKindPage && record->magicKey[0] != kFirstOnKindSpread;
}

// The struct is copied byte by byte, which would leave two records pointing at one auxiliaryKeys
// handle. The handle stays with the source, whose walker frees it in its destructor, while the
// copies live on in the position entries; the copy therefore gets null. Callers must not expect
// auxiliary keys in a copied record.
void CopyLinkRecord(dbLinkRec* destination, const dbLinkRec* source) {
    if (!destination || !source) return;
    std::memcpy(destination, source, sizeof *destination);
    destination->auxiliaryKeys = nullptr;
}

// Entries are told apart by the extraction record's name, one entry for each. The pointer handed
// out points into the vector, so it holds only until the next entry is added; use it at once and
// don't store it.
bool FindOrAddKeyEntry(std::vector<LinkKeyEntry>* entries, const ExtractionRecord* record, LinkKeyEntry** entry) {
    if (!entries || !record || !entry) return false;
    *entry = nullptr;
    for (LinkKeyEntry& existing : *entries) {
        if (SameKey(existing.key, record->name)) {
            *entry = &existing;
            return true;
        }
    }
    LinkKeyEntry added{};  // zero key and link records
    PStrCopyLimited(added.key, record->name, kLinkKeyEntrySize);
    // With losing bounds in every slot, the first position offered can take them all without a
    // separate "slot is empty" flag.
    for (int32 slot = 0; slot < kFirstOnRuleCount; ++slot) added.slots[slot].bounds = InitialSlotBounds(slot);
    entries->push_back(added);
    *entry = &entries->back();
    return true;
}

// One position is tried against every rule and may win some slots and lose others, so a single
// walk over the layout serves all types and axes asked for later. True means that the position was
// considered, even when it won nothing.
bool OfferLinkPosition(LinkPositionEntry* entry, const ExtractionRecord* record, const PMRect& bounds,
                       const dbLinkRec* link) {
    if (!entry || !link) return false;
    LinkKeyEntry* keyEntry = nullptr;
    if (!FindOrAddKeyEntry(&entry->keyEntries, record, &keyEntry)) return false;
    for (int32 slot = 0; slot < kFirstOnRuleCount; ++slot) {
        RuleSlot& held = keyEntry->slots[slot];
        if (!FirstOnRuleWins(slot, bounds, held.bounds)) continue;
        // Bounds and link have to change together: the bounds decide the next comparisons and the
        // link is what PickFirstLink hands out for them.
        held.bounds = bounds;
        CopyLinkRecord(&held.link, link);
    }
    return true;
}

// With a non-empty `value` only the key entry of that name counts. Without one the slot winners of
// all keys are compared with each other, and the earlier entry stays on a tie. The output is
// cleared first, so a false answer leaves a zeroed record and not an old one.
bool PickFirstLink(const LinkPositionEntry& entry, int32 type, int32 axis, const unsigned char* value,
                   dbLinkRec* out) {
    if (out) std::memset(out, 0, sizeof *out);
    const int32 slot = FirstOnRuleSlot(type, axis);
    if (slot < 0) return false;
    const LinkKeyEntry* winner = nullptr;
    if (value && value[0] > 0) {
        for (const LinkKeyEntry& keyEntry : entry.keyEntries) {
            if (SameKey(keyEntry.key, value)) {
                winner = &keyEntry;
                break;
            }
        }
    } else {
        for (const LinkKeyEntry& keyEntry : entry.keyEntries) {
            if (!winner || FirstOnRuleWins(slot, keyEntry.slots[slot].bounds, winner->slots[slot].bounds))
                winner = &keyEntry;
        }
    }
    if (!winner) return false;
    if (out) CopyLinkRecord(out, &winner->slots[slot].link);
    return true;
}

// Without duplicates the key is compared with each whole item of the list, not searched for as a
// substring. With the list "AB,C", the separator "," and the key "A", the items "AB" and "C" both
// differ, so the list becomes "AB,C,A".
void AppendLinkKey(PMString* list, const PMString& separator, const PMString& key, bool allowDuplicates) {
    if (!list) return;
    if (!allowDuplicates) {
        const std::string text = list->GetUTF8String();
        const std::string sought = key.GetUTF8String();
        const std::string divider = separator.GetUTF8String();
        // An empty separator gives nothing to split at, and searching for it would find a match at
        // every position without moving on. The list is then compared as a whole.
        if (divider.empty()) {
            if (!text.empty() && text == sought) return;
        } else if (!text.empty()) {
            size_t start = 0;
            for (;;) {
                // For "AB,C" the first pass has start 0, end 2 and length 2; the second has start
                // 3 and no further separator, so the item runs to the end of the text and the loop
                // stops after it.
                const size_t end = text.find(divider, start);
                const size_t length = (end == std::string::npos ? text.size() : end) - start;
                if (text.compare(start, length, sought) == 0) return;
                if (end == std::string::npos) break;
                start = end + divider.size();
            }
        }
    }
    if (!list->IsEmpty()) list->Append(separator);
    list->Append(key);
}

// ---- The position walkers and the tracker -------------------------------------------------------

TGPXCalcFirstOnFrameLinksCallback::TGPXCalcFirstOnFrameLinksCallback(int16 show, int32 total, const PMString& text,
                                                                     LinkPositionEntry* positions)
    : entry(positions) {
    // The status is a failure until everything is in place, so each early return below leaves the
    // walker marked unusable. CollectLinkPositionsOfPages checks it before walking.
    status = 1;
    if (!entry) return;
    if (FindDefinitionByName(GetActiveDDFName(), &definition, 0) != 0 || !definition) return;
    // One handle serves every parse of this walker and is freed in the destructor. The records
    // kept in the entry never refer to it, because CopyLinkRecord clears the pointer.
    link.auxiliaryKeys = AllocateMemoryHandle(0);
    if (!link.auxiliaryKeys) return;
    status = 0;
    StartProgress(show, total, text);
}

TGPXCalcFirstOnFrameLinksCallback::~TGPXCalcFirstOnFrameLinksCallback() {
    if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
}

// Accepts a frame only when its block parses and names an extraction record that is a first-on
// candidate. It leaves `link` and `extraction` filled for ProcessFrameData, which relies on both.
// The extraction is reset first so that a rejected frame can't leave the previous frame's record
// behind.
int16 TGPXCalcFirstOnFrameLinksCallback::OnFrameData(void* block) {
    extraction = nullptr;
    if (!block) return 0;
    if (ParseLinkRecord(block, false, &link, 0) != 0) return 0;
    if (FindExtractionRecord(definition, link.extractionRecord, &extraction, 0) != 0) extraction = nullptr;
    return IsFirstOnCandidate(extraction) ? 1 : 0;
}

int32 TGPXCalcFirstOnFrameLinksCallback::ProcessFrameData() {
    PMRect bounds;
    // Positions are only comparable within one coordinate space. A spread entry gathers items from
    // several pages, so it needs spread coordinates; a page entry uses those of the page.
    if (entry->kind == kLinkPositionSpread)
        GetItemBoundsInSpread(&bounds, item);
    else
        GetItemBoundsOnPage(&bounds, item);
    (void)OfferLinkPosition(entry, extraction, bounds, &link);  // fails only without an extraction record
    return 0;
}

// The base class is constructed before the body can test `positions`, so a null entry already
// turns `show` into 0 here; the body then sets the failing status.
TGPXCalcFirstOnTextLinksCallback::TGPXCalcFirstOnTextLinksCallback(int16 show, int32 total, const PMString& text,
                                                                   LinkPositionEntry* positions)
    : TGPXTextCallback(positions ? show : int16(0), total, text, Options{true, true}), entry(positions) {
    if (!entry) status = 1;
}

// Its own acceptance: the product's tags whose link parses and names a first-on candidate; a blob
// that does not parse is passed over, not a reason to stop.
int16 TGPXCalcFirstOnTextLinksCallback::OnTagRun(ITextModel*, ITGPXDataTagTextAttr* tag) {
    extraction = nullptr;
    if (!AcceptOwner(tag)) return 0;
    void* block = tag->CopyBlock();
    if (!block) return 0;
    // The parse frees the copy.
    if (ParseLinkRecord(block, true, &linkRecord, 0) != 0) return 0;
    if (FindExtractionRecord(definition, linkRecord.extractionRecord, &extraction, 0) != 0) extraction = nullptr;
    return IsFirstOnCandidate(extraction) ? 1 : 0;
}

int32 TGPXCalcFirstOnTextLinksCallback::ProcessTagRange(ITextModel* story) {
    // Moved past the tag before any early return, so a tag that is skipped below for want of
    // bounds is still left behind.
    currentPos = tagStart + tagLength;
    if (!story) return 0;
    // A tag that runs on into the next frame lies where its first frame shows it: the bounds of
    // that part place it, though the range as a whole was not found there (status 1).
    PMRect inner = kNoTextBounds;
    (void)GetTextRangeBounds(::GetUIDRef(story), tagStart, tagStart + tagLength, &inner);
    // Bounds still at their start value mean that no part of the tag was placed. Such a tag is
    // passed over with 0, since a non-zero result would make the whole collection fail.
    if (inner == kNoTextBounds) return 0;
    PMRect placed;
    // The same choice of space as in the frame walker: both offer into the same slots, so their
    // rectangles must be comparable.
    const int32 space = entry->kind == kLinkPositionSpread ? kItemRectSpread : kItemRectPage;
    if (TransformItemRect(space, tagFrame, &inner, &placed) != 0) return 0;
    (void)OfferLinkPosition(entry, extraction, placed, &linkRecord);  // fails only without an extraction record
    return 0;
}

namespace {

// The search key of a link as list text.
PMString SearchKeyText(const dbLinkRec& link) {
    PMString key;
    PStrToPMString(key, link.searchKey, 0);
    return key;
}

}  // namespace

TGPXCollectFrameLinkKeysCallback::TGPXCollectFrameLinkKeysCallback(int16 show, const PMString& text,
                                                                   int32 kind, PMString* keys,
                                                                   const PMString& divider, int32 duplicates)
    : list(keys), separator(divider), allowDuplicates(duplicates), frameKind(kind) {
    // The handle the parses work with, held for the walker's whole life and freed in its
    // destructor. Progress starts only when it could be allocated.
    link.auxiliaryKeys = AllocateMemoryHandle(0);
    status = link.auxiliaryKeys ? 0 : 1;
    if (status == 0) StartProgress(show, 0, text);
}

TGPXCollectFrameLinkKeysCallback::~TGPXCollectFrameLinkKeysCallback() {
    if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
}

// Sorts frames by whether they have a story; a null frame counts as one without. A frame kind
// other than the three tested here lets nothing through.
int16 TGPXCollectFrameLinkKeysCallback::CanProcessFrame(UIDRef* frame, int16*) {
    const bool textFrame = frame && TextUtils::GetStoryOfFrame(*frame).IsValid();
    if (textFrame) return frameKind == kPassTextFrames || frameKind == kPassAllFrames ? 1 : 0;
    return frameKind == kPassOtherFrames || frameKind == kPassAllFrames ? 1 : 0;
}

// Each link that parses is taken, whatever its extraction record; the first-on candidate test of
// the position walker does not apply to key lists.
int16 TGPXCollectFrameLinkKeysCallback::OnFrameData(void* block) {
    if (!block) return 0;
    return ParseLinkRecord(block, false, &link, 0) == 0 ? 1 : 0;
}

int32 TGPXCollectFrameLinkKeysCallback::ProcessFrameData() {
    if (list) AppendLinkKey(list, separator, SearchKeyText(link), allowDuplicates != 0);
    return 0;
}

TGPXCollectTextLinkKeysCallback::TGPXCollectTextLinkKeysCallback(int16 show, const PMString& text, PMString* keys,
                                                                 const PMString& divider, int32 duplicates)
    : TGPXTextCallback(show, 0, text, Options{}), list(keys), separator(divider), allowDuplicates(duplicates) {}

int16 TGPXCollectTextLinkKeysCallback::OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) {
    return AcceptOwnerExtentAndParse(story, tag);
}

int32 TGPXCollectTextLinkKeysCallback::ProcessTagRange(ITextModel*) {
    if (list) AppendLinkKey(list, separator, SearchKeyText(linkRecord), allowDuplicates != 0);
    // Steps past the tag just listed, as the position walker does, so that the walk moves on to
    // the text after it.
    currentPos = tagStart + tagLength;
    return 0;
}

FirstOnLinkTracker::FirstOnLinkTracker(const UIDRef& doc) : document(doc) {}

FirstOnLinkTracker::~FirstOnLinkTracker() = default;

// Pages and spreads are held in separate lists because their keys are plain numbers that can
// coincide: page index 2 and spread key 2 are different places.
bool FirstOnLinkTracker::FindFirstOnPageLink(int32 pageIndex, int32 type, int32 axis, const unsigned char* value,
                                             dbLinkRec* out) {
    return FindFirstLink(&pageEntries, pageIndex, kLinkPositionPage, type, axis, value, out);
}

bool FirstOnLinkTracker::FindFirstOnSpreadLink(int32 spreadKey, int32 type, int32 axis, const unsigned char* value,
                                               dbLinkRec* out) {
    return FindFirstLink(&spreadEntries, spreadKey, kLinkPositionSpread, type, axis, value, out);
}

// Positions are collected on the first question about a key and kept, so later questions with
// another type, axis or value are answered without walking the layout again. A failed collection
// is not kept and the next call tries anew. A page without links is kept as an empty entry, for
// which PickFirstLink answers false.
bool FirstOnLinkTracker::FindFirstLink(std::vector<LinkPositionEntry>* entries, int32 key, int32 kind, int32 type,
                                       int32 axis, const unsigned char* value, dbLinkRec* out) {
    if (out) std::memset(out, 0, sizeof *out);
    const LinkPositionEntry* found = nullptr;
    for (const LinkPositionEntry& entry : *entries) {
        if (entry.key == key) {
            found = &entry;
            break;
        }
    }
    if (!found) {
        // Built apart from the list and moved in only when the collection succeeded, so a
        // half-filled entry never answers a question.
        LinkPositionEntry fresh;
        fresh.key = key;
        fresh.kind = kind;
        const bool collected =
            kind == kLinkPositionSpread ? CollectSpreadLinkPositions(&fresh) : CollectPageLinkPositions(&fresh);
        if (!collected) return false;
        entries->push_back(std::move(fresh));
        found = &entries->back();
    }
    return PickFirstLink(*found, type, axis, value, out);
}

bool FirstOnLinkTracker::CollectPageLinkPositions(LinkPositionEntry* entry) {
    IDataBase* db = document.GetDataBase();
    if (!db || !entry) return false;
    int32 spreadIndex = -1, pageInSpread = -1;
    // Both outputs start at -1, so a spread index that is still negative means the page was not
    // found.
    FindPagePositionInSpread(db, entry->key, &spreadIndex, &pageInSpread);
    if (spreadIndex < 0) return false;
    return CollectLinkPositionsOfPages(entry, LayoutUtils::GetNthSpread(db, spreadIndex),
                                       {LayoutUtils::GetNthPage(db, entry->key).GetUID()});
}

// Gathers the UIDs of the pages lying on this spread by going through all pages of the document;
// they are then walked in document order, which settles ties between equal positions.
bool FirstOnLinkTracker::CollectSpreadLinkPositions(LinkPositionEntry* entry) {
    IDataBase* db = document.GetDataBase();
    if (!db || !entry || entry->key < 0 || entry->key >= LayoutUtils::GetSpreadCount(db)) return false;
    const UIDRef spread = LayoutUtils::GetNthSpread(db, entry->key);
    std::vector<UID> pages;
    for (int32 i = 0; i < LayoutUtils::GetPageCount(db); ++i) {
        const UIDRef page = LayoutUtils::GetNthPage(db, i);
        if (LayoutUtils::GetSpread(page) == spread) pages.push_back(page.GetUID());
    }
    return CollectLinkPositionsOfPages(entry, spread, pages);
}

// Both walkers write into the one entry for all the pages given. The first failure anywhere below
// ends the walk with false, and FindFirstLink then drops the entry.
bool FirstOnLinkTracker::CollectLinkPositionsOfPages(LinkPositionEntry* entry, const UIDRef& spread,
                                                     const std::vector<UID>& pages) {
    IDataBase* db = document.GetDataBase();
    TGPXCalcFirstOnFrameLinksCallback frames(0, 0, PMString(), entry);
    TGPXCalcFirstOnTextLinksCallback texts(0, 0, PMString(), entry);
    if (frames.GetStatus() != 0 || texts.GetStatus() != 0) return false;
    const Walkers walkers{&frames, &texts};
    UIDList layers(db);
    if (LayoutUtils::GetSpreadLayers(spread, layers) != kSuccess) return false;
    // Page by page, each page's items in the spread layers' list order.
    for (UID page : pages) {
        for (int32 i = 0; i < layers.Length(); ++i) {
            InterfacePtr<IHierarchy> layer(layers.GetRef(i), UseDefaultIID());
            if (!layer) continue;
            // Only the direct children of a layer are listed here; CollectItemLinkPositions opens
            // groups and inline objects itself.
            for (int32 c = 0; c < layer->GetChildCount(); ++c)
                if (!CollectItemLinkPositions(UIDRef(db, layer->GetChildUID(c)), page, walkers)) return false;
        }
    }
    return true;
}

// Takes an item only when it belongs to `page`. The spread's layers hold the items of all its
// pages, so on a two-page spread the layers are gone through twice and this test lets an item in
// on its own page's turn alone. An item of another page is a success with nothing done, not a
// failure.
bool FirstOnLinkTracker::CollectItemLinkPositions(const UIDRef& item, UID page, const Walkers& walkers) {
    if (GetOwnerPageUID(item) != page) return true;
    // A group is only a container here: its children are visited, nested groups included, and the
    // group itself is not given to the frame walker.
    if (item.GetDataBase()->GetClass(item.GetUID()) == kGroupItemBoss) {
        InterfacePtr<IHierarchy> group(item, UseDefaultIID());
        if (!group) return true;
        for (int32 c = 0; c < group->GetChildCount(); ++c)
            if (!CollectItemLinkPositions(UIDRef(item.GetDataBase(), group->GetChildUID(c)), page, walkers))
                return false;
        return true;
    }
    // ProcessFrame takes a pointer it may write through, so it gets a copy. The text steps below
    // go on with whatever item it leaves there.
    UIDRef walked = item;
    int16 stop = 0;
    if (walkers.frames->ProcessFrame(&walked, &stop) != 0) return false;
    // An item is asked for both its frame text and its text on a path, as each can hold tags; one
    // without such a story simply adds nothing.
    if (!CollectFrameTextLinkPositions(walked, kStoryOfFrameText, page, walkers)) return false;
    return CollectFrameTextLinkPositions(walked, kStoryOfPathText, page, walkers);
}

// For frame text the story lookup also supplies the frame that shows it; for path text the item
// itself takes that part. The text shown may consist of several ranges, and each is walked twice:
// for its tags, then for the objects anchored in it. The latter leads back to
// CollectItemLinkPositions, so text frames nested inside text are covered too.
bool FirstOnLinkTracker::CollectFrameTextLinkPositions(const UIDRef& item, int16 which, UID page,
                                                       const Walkers& walkers) {
    UIDRef story, frame;
    GetStoryOfPageItem(&story, item, which, which == kStoryOfFrameText ? &frame : nullptr);
    if (!story.IsValid()) return true;
    if (which == kStoryOfPathText) frame = item;
    if (!frame.IsValid()) return true;
    const auto ranges = TextComposer::GetFrameTextRanges(
        frame, which == kStoryOfFrameText ? TextComposer::FrameText::kColumns : TextComposer::FrameText::kPath);
    for (const auto& [start, length] : ranges) {
        if (!WalkTagRunsInTextRange(story, frame, start, length, walkers)) return false;
        if (!CollectOwnedItemLinkPositions(story, start, length, page, walkers)) return false;
    }
    return true;
}

// Example: the frame shows 100 to 150 and a tag run covers 90 to 110. That run starts before 100,
// so the next one is sought; if it starts at 120, the walk covers start 120 and length 30. If it
// starts at 150 or later, nothing here belongs to this frame. A run starting exactly at 100 is
// kept and the range stays as it is.
bool FirstOnLinkTracker::WalkTagRunsInTextRange(const UIDRef& story, const UIDRef& frame, int32 start, int32 length,
                                                const Walkers& walkers) {
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    if (!text) return false;
    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    if (!manager) return false;
    // A tag that began in an earlier frame belongs to that frame's page: the walk starts at the
    // next tag run instead, and still ends where the range does.
    tagDataRec names;
    GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
    const int32 end = start + length;
    // The manager writes the run it finds into its position arguments, so it works on copies and
    // the range itself stays intact. With length 0 it reports only a run covering the position,
    // not one further on.
    int32 at = start, atLength = 0, runStart = -1, runLength = -1;
    (void)manager->GetTagRunAt(text, names, at, atLength, nullptr, &runStart, &runLength);
    if (runStart >= 0 && runStart < start) {
        // The search before has overwritten the position, the length and the names with those of
        // the run found, so all are set again before the next search.
        at = start;
        atLength = 0;
        GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
        int32 nextStart = -1, nextLength = -1;
        (void)manager->GetNextTagRun(text, names, at, atLength, nullptr, &nextStart, &nextLength);
        if (nextStart < 0 || nextStart >= end) return true;
        start = nextStart;
        length = end - nextStart;
    }
    if (length <= 0) return true;
    return walkers.texts->ProcessStory(text, &start, &length, frame, nullptr) == 0;
}

// Finds the objects anchored in the range and sends each through the same item steps, with the
// same page test. A missing text model or strand means there is nothing to collect and counts as
// success.
bool FirstOnLinkTracker::CollectOwnedItemLinkPositions(const UIDRef& story, int32 start, int32 length, UID page,
                                                       const Walkers& walkers) {
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    InterfacePtr<IOwnedItemStrand> owned(
        text ? static_cast<IOwnedItemStrand*>(text->QueryStrand(kOwnedItemStrandBoss, IID_IOWNEDITEMSTRAND)) : nullptr);
    if (!owned) return true;
    for (const IOwnedItemStrand::OwnedItem& entry : owned->GetOwnedItems(start, length)) {
        // The inline object holds the anchored page item as its first child.
        InterfacePtr<IHierarchy> inlineObject(UIDRef(story.GetDataBase(), entry.item), UseDefaultIID());
        if (!inlineObject || inlineObject->GetChildCount() == 0) continue;
        if (!CollectItemLinkPositions(UIDRef(story.GetDataBase(), inlineObject->GetChildUID(0)), page, walkers))
            return false;
    }
    return true;
}
