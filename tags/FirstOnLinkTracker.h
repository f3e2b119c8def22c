// The first link on a page or spread: the positions of a document's links gathered per page (or
// spread) and, for each extraction-record name, the link that comes first under each of the eight
// reading orders. A link whose extraction record names a first-on kind takes over, during a merge,
// the key of the link that comes first on its page or spread; these are the pieces that answer it,
// and the key collectors' list building.
//
// Reading orders ("rules"): the extraction record's ordering type (0 to 3) and axis flag (0 or 1)
// pick one of eight slots, slot = type x 2 + axis. Axis 0 compares the top first and the left on a
// tie; axis 1 the left first and the top on a tie. Types 0 and 1 take the smallest first coordinate,
// types 2 and 3 the largest; types 0 and 2 take the smallest second coordinate, 1 and 3 the largest.
// Coordinates grow to the right and downward; a coordinate wins only when it is beyond the held one
// by more than kFirstOnTolerance; a full tie keeps the link held (the one seen first).
#pragma once

#include "FrameCallback.h"
#include "LinkRecord.h"
#include "PMGeometry.h"
#include "PMString.h"
#include "PMTypes.h"
#include "StoryCallback.h"
#include "TextCallbacks.h"
#include "UIDRef.h"

#include <vector>

struct ExtractionRecord;

constexpr int32 kFirstOnRuleCount = 8;
constexpr PMReal kFirstOnTolerance = 0.00000001;
// Where a fresh slot starts: beyond any real position in the direction that loses.
constexpr PMReal kFirstOnFarCoordinate = 1000000.0;
constexpr int32 kLinkKeyEntrySize = 256;  // a length byte and up to 255 characters

// The first-on kind of an extraction record (magicKey[0]); links of these kinds look the first
// link up and are never candidates themselves.
constexpr int16 kFirstOnKindPage = 1;
constexpr int16 kFirstOnKindSpread = 2;

// The kind of a position entry.
constexpr int32 kLinkPositionPage = 2;
constexpr int32 kLinkPositionSpread = 3;

struct RuleSlot {
    PMRect bounds;
    dbLinkRec link;  // a copy whose auxiliary-key handle is cleared: the slot owns no handle
};

struct LinkKeyEntry {
    unsigned char key[kLinkKeyEntrySize];  // the extraction record's name
    RuleSlot slots[kFirstOnRuleCount];
};

struct LinkPositionEntry {
    int32 key = 0;   // document page index (page entry) or spread key (spread entry)
    int32 kind = kLinkPositionPage;
    std::vector<LinkKeyEntry> keyEntries;
};

// The slot of a reading order, or -1 for an ordering type outside 0 to 3 or an axis other than
// 0 or 1: definitions are user files, and such an order finds nothing.
int32 FirstOnRuleSlot(int32 type, int32 axis);

// Whether `candidate` comes before `held` under the slot's rule (false for a slot outside 0 to 7).
bool FirstOnRuleWins(int32 slot, const PMRect& candidate, const PMRect& held);

// A link serves as a candidate only when its extraction record exists and has no first-on kind.
bool IsFirstOnCandidate(const ExtractionRecord* record);

// Copies the link record and clears the copy's auxiliary-key handle.
void CopyLinkRecord(dbLinkRec* destination, const dbLinkRec* source);

// The key entry named as the extraction record (byte compare, first match), or a new one appended
// with every slot at its far start and zero link records. False for a null list, record or out.
[[nodiscard]] bool FindOrAddKeyEntry(std::vector<LinkKeyEntry>* entries, const ExtractionRecord* record,
                                     LinkKeyEntry** entry);

// Offers a candidate link at `bounds` to the entry: each of the key entry's eight slots takes it
// when it wins under that slot's rule. False when the key entry could not be had.
[[nodiscard]] bool OfferLinkPosition(LinkPositionEntry* entry, const ExtractionRecord* record,
                                     const PMRect& bounds, const dbLinkRec* link);

// The first link of the entry under (type, axis). With a non-empty value (length-prefixed), the key
// entry of that name; without, the key entry whose slot wins over the others' (ties keep the
// earlier). `out`, when given, is zeroed first and then takes the found link. True when found.
[[nodiscard]] bool PickFirstLink(const LinkPositionEntry& entry, int32 type, int32 axis, const unsigned char* value,
                                 dbLinkRec* out);

// The key collectors' append: with duplicates off, a key already in the list as a whole piece
// between separators is skipped (a key that is only part of a listed key is still added). The
// separator goes before the key when the list is not empty. An empty separator cannot divide
// the list: the list then counts as one piece.
void AppendLinkKey(PMString* list, const PMString& separator, const PMString& key, bool allowDuplicates);

// ---- The position walkers and the tracker -------------------------------------------------------

struct RecordDefinition;

// Gathers the positions of frame links into a position entry: every item whose link record parses
// and names an extraction record of the active definition that is a candidate (IsFirstOnCandidate)
// offers its bounds on the page (page entry) or in the spread (spread entry).
class TGPXCalcFirstOnFrameLinksCallback : public TGPXFrameCallback {
public:
    TGPXCalcFirstOnFrameLinksCallback(int16 show, int32 total, const PMString& text, LinkPositionEntry* entry);
    ~TGPXCalcFirstOnFrameLinksCallback() override;

    int16 OnFrameData(void* block) override;
    int32 ProcessFrameData() override;

private:
    RecordDefinition* definition = nullptr;
    ExtractionRecord* extraction = nullptr;
    dbLinkRec link{};
    LinkPositionEntry* entry = nullptr;
};

// Gathers the positions of text links: a tag of the product's table whose link names a candidate
// extraction record offers the bounds of its composed lines, from the inner coordinates of the
// frame that shows its first character into page (or spread) coordinates.
class TGPXCalcFirstOnTextLinksCallback : public TGPXTextCallback {
public:
    TGPXCalcFirstOnTextLinksCallback(int16 show, int32 total, const PMString& text, LinkPositionEntry* entry);

    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    int32 ProcessTagRange(ITextModel* story) override;

private:
    ExtractionRecord* extraction = nullptr;
    LinkPositionEntry* entry = nullptr;
};

// Key collectors: the search keys of a document's frame links or text links appended to the
// caller's list with AppendLinkKey. The frame collector takes text frames (kPassTextFrames), other
// items (kPassOtherFrames) or all (kPassAllFrames). The text collector takes the product's tags
// except one that covers only its thread's closing character or holds an owned item.
class TGPXCollectFrameLinkKeysCallback : public TGPXFrameCallback {
public:
    TGPXCollectFrameLinkKeysCallback(int16 show, const PMString& text, int32 frameKind, PMString* list,
                                     const PMString& separator, int32 allowDuplicates);
    ~TGPXCollectFrameLinkKeysCallback() override;

    int16 CanProcessFrame(UIDRef* item, int16* stopFlag) override;
    int16 OnFrameData(void* block) override;
    int32 ProcessFrameData() override;

private:
    dbLinkRec link{};
    PMString* list = nullptr;
    PMString separator;
    int32 allowDuplicates = 0;
    int32 frameKind = kPassAllFrames;
};

class TGPXCollectTextLinkKeysCallback : public TGPXTextCallback {
public:
    TGPXCollectTextLinkKeysCallback(int16 show, const PMString& text, PMString* list, const PMString& separator,
                                    int32 allowDuplicates);

    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    int32 ProcessTagRange(ITextModel* story) override;

private:
    PMString* list = nullptr;
    PMString separator;
    int32 allowDuplicates = 0;
};

// Answers first-on lookups for one document during a merge run. Page entries are gathered at the
// first lookup of their page and kept; a gathering that fails leaves no entry, so a later lookup
// tries again.
class FirstOnLinkTracker {
public:
    explicit FirstOnLinkTracker(const UIDRef& document);
    virtual ~FirstOnLinkTracker();
    FirstOnLinkTracker(const FirstOnLinkTracker&) = delete;
    FirstOnLinkTracker& operator=(const FirstOnLinkTracker&) = delete;

    // The document the tracker answers for.
    const UIDRef& GetDocument() const { return document; }

    // The first link on the document page of index `pageIndex` under (type, axis), or the link of
    // extraction record `value` (length-prefixed; null or empty for none). `out`, when given, is
    // zeroed and on success holds the link. Returns true when found.
    [[nodiscard]] bool FindFirstOnPageLink(int32 pageIndex, int32 type, int32 axis, const unsigned char* value,
                                           dbLinkRec* out);

    // The same for the spread of index `spreadKey`, positions in spread coordinates.
    [[nodiscard]] bool FindFirstOnSpreadLink(int32 spreadKey, int32 type, int32 axis, const unsigned char* value,
                                             dbLinkRec* out);

    // The positions of the links on the entry's page: false when a walker could not be made or an
    // item's walk failed.
    [[nodiscard]] bool CollectPageLinkPositions(LinkPositionEntry* entry);
    // The positions of the links on every page of the entry's spread.
    [[nodiscard]] bool CollectSpreadLinkPositions(LinkPositionEntry* entry);

private:
    struct Walkers {
        TGPXCalcFirstOnFrameLinksCallback* frames;
        TGPXCalcFirstOnTextLinksCallback* texts;
    };
    [[nodiscard]] bool FindFirstLink(std::vector<LinkPositionEntry>* entries, int32 key, int32 kind, int32 type,
                                     int32 axis, const unsigned char* value, dbLinkRec* out);
    [[nodiscard]] bool CollectLinkPositionsOfPages(LinkPositionEntry* entry, const UIDRef& spread,
                                                   const std::vector<UID>& pages);
    [[nodiscard]] bool CollectItemLinkPositions(const UIDRef& item, UID page, const Walkers& walkers);
    [[nodiscard]] bool CollectFrameTextLinkPositions(const UIDRef& item, int16 which, UID page,
                                                     const Walkers& walkers);
    [[nodiscard]] bool WalkTagRunsInTextRange(const UIDRef& story, const UIDRef& frame, int32 start, int32 length,
                                              const Walkers& walkers);
    [[nodiscard]] bool CollectOwnedItemLinkPositions(const UIDRef& story, int32 start, int32 length, UID page,
                                                     const Walkers& walkers);

    UIDRef document;
    std::vector<LinkPositionEntry> pageEntries;
    std::vector<LinkPositionEntry> spreadEntries;
};
