// The first-on positions: reading-order rules, key entries and the key collectors' list.
#include "FirstOnLinkTracker.h"

#include "DefinitionSet.h"
#include "DocumentDefinitions.h"
#include "DocumentLayout.h"
#include "IHierarchy.h"
#include "LayoutIDs.h"
#include "LayoutUtils.h"
#include "LinkRecordForm.h"
#include "MemoryShims.h"
#include "PageItemGeometry.h"
#include "PStrings.h"
#include "RecordDefinition.h"

#include <cstring>
#include <string>

namespace {

// The coordinates a slot compares, and the direction in which each wins.
struct RuleOrder {
    bool leftFirst;     // axis 1: the left decides first, the top on a tie
    bool firstLargest;  // types 2 and 3
    bool secondLargest; // types 1 and 3
};

RuleOrder OrderOfSlot(int32 slot) {
    const int32 type = slot / 2;
    return {slot % 2 == 1, type >= 2, type % 2 == 1};
}

// 1 when `candidate` is beyond `held` in the wanted direction by more than the tolerance, -1 when
// `held` is beyond it, 0 on a tie.
int32 CompareCoordinate(PMReal candidate, PMReal held, bool largest) {
    const PMReal beyond = largest ? candidate - held : held - candidate;
    if (beyond > kFirstOnTolerance) return 1;
    if (beyond < -kFirstOnTolerance) return -1;
    return 0;
}

// Byte compare of two length-prefixed strings.
bool SameKey(const unsigned char* a, const unsigned char* b) {
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

PMRect InitialSlotBounds(int32 slot) {
    const RuleOrder order = OrderOfSlot(slot);
    const PMReal first = order.firstLargest ? -kFirstOnFarCoordinate : kFirstOnFarCoordinate;
    const PMReal second = order.secondLargest ? -kFirstOnFarCoordinate : kFirstOnFarCoordinate;
    const PMReal left = order.leftFirst ? first : second;
    const PMReal top = order.leftFirst ? second : first;
    return PMRect(left, top, -left, -top);
}

}  // namespace

int32 FirstOnRuleSlot(int32 type, int32 axis) {
    if (type < 0 || type > 3 || (axis != 0 && axis != 1)) return -1;
    return type * 2 + axis;
}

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

void CopyLinkRecord(dbLinkRec* destination, const dbLinkRec* source) {
    if (!destination || !source) return;
    std::memcpy(destination, source, sizeof *destination);
    destination->auxiliaryKeys = nullptr;
}

int16 FindOrAddKeyEntry(std::vector<LinkKeyEntry>* entries, const ExtractionRecord* record, LinkKeyEntry** entry) {
    if (!entries || !record || !entry) return 0;
    *entry = nullptr;
    for (LinkKeyEntry& existing : *entries) {
        if (SameKey(existing.key, record->name)) {
            *entry = &existing;
            return 1;
        }
    }
    LinkKeyEntry added{};  // zero key and link records
    PStrCopyLimited(added.key, record->name, kLinkKeyEntrySize);
    for (int32 slot = 0; slot < kFirstOnRuleCount; ++slot) added.slots[slot].bounds = InitialSlotBounds(slot);
    entries->push_back(added);
    *entry = &entries->back();
    return 1;
}

int16 OfferLinkPosition(LinkPositionEntry* entry, const ExtractionRecord* record, const PMRect& bounds,
                        const dbLinkRec* link) {
    if (!entry || !link) return 0;
    LinkKeyEntry* keyEntry = nullptr;
    if (FindOrAddKeyEntry(&entry->keyEntries, record, &keyEntry) != 1) return 0;
    for (int32 slot = 0; slot < kFirstOnRuleCount; ++slot) {
        RuleSlot& held = keyEntry->slots[slot];
        if (!FirstOnRuleWins(slot, bounds, held.bounds)) continue;
        held.bounds = bounds;
        CopyLinkRecord(&held.link, link);
    }
    return 1;
}

int16 PickFirstLink(const LinkPositionEntry& entry, int32 type, int32 axis, const unsigned char* value,
                    dbLinkRec* out) {
    if (out) std::memset(out, 0, sizeof *out);
    const int32 slot = FirstOnRuleSlot(type, axis);
    if (slot < 0) return 0;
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
    if (!winner) return 0;
    if (out) CopyLinkRecord(out, &winner->slots[slot].link);
    return 1;
}

void AppendLinkKey(PMString* list, const PMString& separator, const PMString& key, bool allowDuplicates) {
    if (!list) return;
    if (!allowDuplicates) {
        const std::string text = list->GetUTF8String();
        const std::string sought = key.GetUTF8String();
        const std::string divider = separator.GetUTF8String();
        if (divider.empty()) {
            if (!text.empty() && text == sought) return;
        } else if (!text.empty()) {
            size_t start = 0;
            for (;;) {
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
    status = 1;
    if (!entry) return;
    if (FindDefinitionByName(GetActiveDDFName(), &definition, 0) != 0 || !definition) return;
    link.auxiliaryKeys = AllocateMemoryHandle(0);
    if (!link.auxiliaryKeys) return;
    status = 0;
    StartProgress(show, total, text);
}

TGPXCalcFirstOnFrameLinksCallback::~TGPXCalcFirstOnFrameLinksCallback() {
    if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
}

int16 TGPXCalcFirstOnFrameLinksCallback::OnFrameData(void* block) {
    extraction = nullptr;
    if (!block) return 0;
    if (ParseLinkRecord(block, false, &link, 0) != 0) return 0;
    if (FindExtractionRecord(definition, link.extractionRecord, &extraction, 0) != 0) extraction = nullptr;
    return IsFirstOnCandidate(extraction) ? 1 : 0;
}

int32 TGPXCalcFirstOnFrameLinksCallback::ProcessFrameData() {
    PMRect bounds;
    if (entry->kind == kLinkPositionSpread)
        GetItemBoundsInSpread(&bounds, item);
    else
        GetItemBoundsOnPage(&bounds, item);
    (void)OfferLinkPosition(entry, extraction, bounds, &link);  // fails only without an extraction record
    return 0;
}

FirstOnLinkTracker::FirstOnLinkTracker(const UIDRef& doc) : document(doc) {}

FirstOnLinkTracker::~FirstOnLinkTracker() = default;

bool FirstOnLinkTracker::FindFirstOnPageLink(int32 pageIndex, int32 type, int32 axis, const unsigned char* value,
                                             dbLinkRec* out) {
    if (out) std::memset(out, 0, sizeof *out);
    const LinkPositionEntry* found = nullptr;
    for (const LinkPositionEntry& entry : pageEntries) {
        if (entry.key == pageIndex) {
            found = &entry;
            break;
        }
    }
    if (!found) {
        LinkPositionEntry fresh;
        fresh.key = pageIndex;
        fresh.kind = kLinkPositionPage;
        if (!CollectPageLinkPositions(&fresh)) return false;
        pageEntries.push_back(std::move(fresh));
        found = &pageEntries.back();
    }
    return PickFirstLink(*found, type, axis, value, out) == 1;
}

bool FirstOnLinkTracker::CollectPageLinkPositions(LinkPositionEntry* entry) {
    IDataBase* db = document.GetDataBase();
    if (!db || !entry) return false;
    int32 spreadIndex = -1, pageInSpread = -1;
    FindPagePositionInSpread(db, entry->key, &spreadIndex, &pageInSpread);
    if (spreadIndex < 0) return false;
    const UIDRef page = LayoutUtils::GetNthPage(db, entry->key);
    const UIDRef spread = LayoutUtils::GetNthSpread(db, spreadIndex);
    TGPXCalcFirstOnFrameLinksCallback frames(0, 0, PMString(), entry);
    if (frames.GetStatus() != 0) return false;
    // The items of the spread's layers, front to back within each layer's list order.
    UIDList layers(db);
    if (LayoutUtils::GetSpreadLayers(spread, layers) != kSuccess) return false;
    for (int32 i = 0; i < layers.Length(); ++i) {
        InterfacePtr<IHierarchy> layer(layers.GetRef(i), UseDefaultIID());
        if (!layer) continue;
        for (int32 c = 0; c < layer->GetChildCount(); ++c)
            if (!CollectItemLinkPositions(UIDRef(db, layer->GetChildUID(c)), page.GetUID(), &frames)) return false;
    }
    return true;
}

bool FirstOnLinkTracker::CollectItemLinkPositions(const UIDRef& item, UID page,
                                                  TGPXCalcFirstOnFrameLinksCallback* frames) {
    if (GetOwnerPageUID(item) != page) return true;
    if (item.GetDataBase()->GetClass(item.GetUID()) == kGroupItemBoss) {
        InterfacePtr<IHierarchy> group(item, UseDefaultIID());
        if (!group) return true;
        for (int32 c = 0; c < group->GetChildCount(); ++c)
            if (!CollectItemLinkPositions(UIDRef(item.GetDataBase(), group->GetChildUID(c)), page, frames))
                return false;
        return true;
    }
    UIDRef walked = item;
    int16 stop = 0;
    return frames->ProcessFrame(&walked, &stop) == 0;
}
