/*
 * Keeps lists about a document's fonts, links, overset text and linked assets in one module-level
 * struct, gLists. Writers append one entry at a time; readers take a count, fetch entries by
 * zero-based position and then empty the list. Document fonts and both asset lists share a further
 * list, the resource index, which gets a pair of list kind and position for each entry they gain
 * and so keeps the order of additions across the three. Those pairs hold only as long as the
 * positions do, so the three lists grow only at the end and the index has to be emptied along with
 * them.
 */
#include "ResourceLists.h"

#include "DocumentLayout.h"
#include "FontManager.h"
#include "IDocument.h"
#include "LayoutIDs.h"
#include "MemoryShims.h"
#include "ModuleClients.h"
#include "PStrings.h"

#include <string>
#include <vector>

namespace {

// One shape serves the missing-font, link-problem and document-font lists; what `text` means
// depends on the list, for example a page name or a font style.
struct ResourceCheckEntry {
    PMString name;
    PMString text;
    int32 value = 0;
    int32 kind = 0;
};

struct OversetTextEntry {
    PMString message;
    PMString pageName;
    int32 value = 0;
    int32 kind = 0;
    // A position in the document's page list, so 0 is a real page and -1 has to stand for none.
    int32 pageIndex = -1;
    UIDRef frame = kInvalidUIDRef;
    int32 recordNumber = -1;
};

// The three fields together identify an entry: the same id with another style is a different one.
struct FontInventoryEntry {
    int32 fontId = 0;
    PMString styleName;
    PMString fontName;
};

struct AssetEntry {
    UIDRef item = kInvalidUIDRef;
    // The label as it was when the entry was added; reading the entry does not ask the module
    // again.
    PMString moduleAnswer;
    int32 value = 0;
    PMString dataText;
};

struct ResourceIndexEntry {
    int32 kind = 0;
    // Zero-based position in the list that `kind` names, not in the resource index itself.
    int32 index = 0;
};

// Every list and counter of the file: one struct, so that start-up, shut-down and tests reset it
// in one place.
struct ResourceListsState {
    std::vector<ResourceCheckEntry> missingFonts;
    std::vector<ResourceCheckEntry> linkProblems;
    std::vector<ResourceCheckEntry> documentFonts;
    std::vector<OversetTextEntry> overset;
    std::vector<FontInventoryEntry> fontInventory;
    std::vector<AssetEntry> frameAssets;
    std::vector<AssetEntry> textAssets;
    std::vector<ResourceIndexEntry> resourceIndex;
    std::vector<SixStringRecord> sixStrings;
    int32 linkCount = 0;
    int32 problemLinkCount = 0;
};

ResourceListsState gLists;

// Appends with the lists' growth rule: room for the first entries, then half again when full.
template <typename T>
void Append(std::vector<T>& list, T entry) {
    // Asked for before push_back, which would otherwise grow by the library's own rule. The
    // requests run 8, 12, 18, 27: a list full at 12 asks for 12 + 6. Since `entry` is taken by
    // value, it stays intact even when the argument was an element of this same list, whose
    // elements move here.
    if (list.size() == list.capacity()) list.reserve(NextResourceListCapacity(list.capacity()));
    list.push_back(std::move(entry));
}

// Emptied, and the room given back as well, as the lists' destroyers do.
template <typename T>
void Empty(std::vector<T>& list) {
    // clear() would keep the allocated room. Swapping with a temporary hands the old storage to
    // it, and it is freed at the end of the statement; the next Append starts again from the first
    // capacity.
    std::vector<T>().swap(list);
}

// The reference is to the list itself, so callers can append through it. The document font list is
// returned after the switch, which gives every path a return value.
std::vector<ResourceCheckEntry>& CheckList(ResourceCheckList list) {
    switch (list) {
    case kMissingFontList: return gLists.missingFonts;
    case kLinkProblemList: return gLists.linkProblems;
    case kDocumentFontList: break;
    }
    return gLists.documentFonts;
}

// Null for kResourceDocumentFont, whose entries are of another type, and for any unknown kind;
// callers have to test for it.
std::vector<AssetEntry>* AssetList(ResourceListKind list) {
    if (list == kResourceFrameAsset) return &gLists.frameAssets;
    if (list == kResourceTextAsset) return &gLists.textAssets;
    return nullptr;
}

template <typename T>
void PutCount(int32* out, const std::vector<T>& list) {
    if (out) *out = static_cast<int32>(list.size());
}

// The test every reader makes before indexing. With 3 entries, 0 to 2 pass, while -1 and 3 fail;
// an empty list passes nothing.
template <typename T>
bool InList(int32 index, const std::vector<T>& list) {
    return index >= 0 && static_cast<size_t>(index) < list.size();
}

// A null pointer gives an empty string, so the adders can take null for "no text".
PMString FromPStr(const unsigned char* text) {
    PMString result;
    if (text) PStrToPMString(result, text, 0);
    return result;
}

bool GetCheckEntry(const std::vector<ResourceCheckEntry>& list, int32 index, unsigned char* name,
                   unsigned char* text, int32* value, int32* kind) {
    if (!InList(index, list)) return false;
    const ResourceCheckEntry& entry = list[static_cast<size_t>(index)];
    // The limit of 255 characters plus the length byte fills a 256-byte destination exactly; a
    // smaller buffer would be overrun by a long name.
    if (name) PMStringToPStrLimited(entry.name, name, 255);
    if (text) PMStringToPStrLimited(entry.text, text, 255);
    if (value) *value = entry.value;
    if (kind) *kind = entry.kind;
    return true;
}

// Adds a font to the document font list unless a font of that name is listed already; the
// addition is recorded in the resource index.
void AddDocumentFont(const PMString& fontName, const PMString& styleName) {
    // Only the name is compared, so a second style of a listed font is not added and the entry
    // keeps the style it was first met with. The search runs from the newest entry back.
    for (auto it = gLists.documentFonts.rbegin(); it != gLists.documentFonts.rend(); ++it)
        if (it->name == fontName) return;
    AppendResourceCheckEntry(kDocumentFontList, fontName, styleName, 0, 0);
    // Has to follow the append: the size then counts the new entry, so the third font is recorded
    // at position 2.
    AppendResourceIndex(kResourceDocumentFont, static_cast<int32>(gLists.documentFonts.size()) - 1);
}

// The scripting-support module's label of the item, empty when the module does not know it.
PMString ModuleLabelOf(const UIDRef& item) {
    // Length-prefixed: byte 0 holds the length and the text starts at byte 1, with room for 255
    // characters.
    unsigned char label[256] = {};
    void* data = nullptr;
    ScriptItemValues out;
    out.label = label;
    out.data = &data;
    const int16 answered = ScriptModuleQueryItem(item, out);
    // Done before the answer is tested, so that a block handed over along with a failure is
    // released too.
    if (data) FreeMemoryBlock(data);  // only the label is kept
    if (answered != 0) return PMString();
    return PMString(std::string(reinterpret_cast<const char*>(label + 1), label[0]));
}

}  // namespace

// ---- The resource check's lists ------------------------------------------------------------------

void AppendResourceCheckEntry(ResourceCheckList list, const PMString& name, const PMString& text, int32 value,
                              int32 kind) {
    Append(CheckList(list), ResourceCheckEntry{name, text, value, kind});
}

void AddMissingFontEntry(const PMString& fontName, const unsigned char* pageName, int32 value, int32 kind) {
    AppendResourceCheckEntry(kMissingFontList, fontName, FromPStr(pageName), value, kind);
}

void GetMissingFontCount(int32* count) { PutCount(count, gLists.missingFonts); }

bool GetMissingFontEntry(int32 index, unsigned char* fontName, unsigned char* text, int32* value, int32* kind) {
    return GetCheckEntry(gLists.missingFonts, index, fontName, text, value, kind);
}

void AddLinkProblemEntry(const unsigned char* fileName, const unsigned char* pageName, int32 value, int32 kind) {
    AppendResourceCheckEntry(kLinkProblemList, FromPStr(fileName), FromPStr(pageName), value, kind);
}

void GetLinkProblemCount(int32* count) { PutCount(count, gLists.linkProblems); }

bool GetLinkProblemEntry(int32 index, unsigned char* name, unsigned char* secondName, int32* value, int32* kind) {
    return GetCheckEntry(gLists.linkProblems, index, name, secondName, value, kind);
}

// Counts by scanning the list at each call, so the result follows additions and clearing without a
// counter to maintain.
int32 CountLinkProblemsOfKind(int32 kind) {
    int32 count = 0;
    for (const ResourceCheckEntry& entry : gLists.linkProblems)
        if (entry.kind == kind) ++count;
    return count;
}

void AddOversetTextEntry(int32 pageIndex, const unsigned char* pageName) {
    AddOversetStoryEntry(pageIndex, pageName, kInvalidUIDRef, -1);
}

void AddOversetStoryEntry(int32 pageIndex, const unsigned char* pageName, const UIDRef& frame, int32 recordNumber) {
    OversetTextEntry entry;
    entry.message = PMString(kOversetTextMessageKey, PMString::kTranslateDuringCall);
    entry.pageName = FromPStr(pageName);
    entry.pageIndex = pageIndex;
    entry.frame = frame;
    entry.recordNumber = recordNumber;
    Append(gLists.overset, std::move(entry));
}

void GetOversetTextCount(int32* count) { PutCount(count, gLists.overset); }

bool GetOversetTextEntry(int32 index, int32* pageIndex, unsigned char* pageName) {
    if (!InList(index, gLists.overset)) return false;
    const OversetTextEntry& entry = gLists.overset[static_cast<size_t>(index)];
    if (pageIndex) *pageIndex = entry.pageIndex;
    if (pageName) PMStringToPStrLimited(entry.pageName, pageName, 255);
    return true;
}

bool GetOversetTextTexts(int32 index, PMString* message, PMString* pageName) {
    if (!InList(index, gLists.overset)) return false;
    const OversetTextEntry& entry = gLists.overset[static_cast<size_t>(index)];
    if (message) *message = entry.message;
    if (pageName) *pageName = entry.pageName;
    return true;
}

bool GetOversetStoryEntry(int32 index, UIDRef* frame, int32* recordNumber) {
    if (!InList(index, gLists.overset)) return false;
    const OversetTextEntry& entry = gLists.overset[static_cast<size_t>(index)];
    if (frame) *frame = entry.frame;
    if (recordNumber) *recordNumber = entry.recordNumber;
    return true;
}

// Replaces both counters together rather than adding to them; callers pass totals.
void SetLinkCounts(int32 links, int32 problemLinks) {
    gLists.linkCount = links;
    gLists.problemLinkCount = problemLinks;
}

void GetResourceCheckCounts(int32* links, int32* problemLinks) {
    if (links) *links = gLists.linkCount;
    if (problemLinks) *problemLinks = gLists.problemLinkCount;
}

void ClearMissingFontList() { Empty(gLists.missingFonts); }
void ClearLinkProblemList() { Empty(gLists.linkProblems); }
void ClearOversetTextList() { Empty(gLists.overset); }
void ClearLinkCounts() { SetLinkCounts(0, 0); }

// ---- Document fonts --------------------------------------------------------------------------------

void AddDocumentFontsToList(IDocument* document) {
    IDataBase* db = document ? document->GetDocDataBase() : nullptr;
    if (!db) return;
    // Has to come before both enumerations below, which read the list it brings up to date.
    UsedFontList::Refresh(db);
    // Text fonts go first and are added whether missing or not. Because AddDocumentFont drops
    // repeated names, a font found in both enumerations keeps the style the text uses; the second
    // one contributes only missing fonts not yet listed.
    for (const DocumentFontInfo& font : UsedFontList::GetTextFonts(db)) AddDocumentFont(font.family, font.style);
    for (const DocumentFontInfo& font : UsedFontList::GetStyleFonts(db))
        if (font.missing) AddDocumentFont(font.family, font.style);
}

int32 GetDocumentFontCount() { return static_cast<int32>(gLists.documentFonts.size()); }

bool GetDocumentFontEntry(int32 index, PMString* fontName, PMString* styleName) {
    if (!InList(index, gLists.documentFonts)) return false;
    const ResourceCheckEntry& entry = gLists.documentFonts[static_cast<size_t>(index)];
    if (fontName) *fontName = entry.name;
    if (styleName) *styleName = entry.text;
    return true;
}

void ClearDocumentFontList() { Empty(gLists.documentFonts); }

// ---- Font inventory --------------------------------------------------------------------------------

bool IsInFontInventory(int32 fontId, const PMString& styleName, const PMString& fontName) {
    for (const FontInventoryEntry& entry : gLists.fontInventory)
        if (entry.fontId == fontId && entry.styleName == styleName && entry.fontName == fontName) return true;
    return false;
}

// Appends without looking for duplicates; a caller that wants each font once asks
// IsInFontInventory first.
void AddFontInventoryEntry(int32 fontId, const PMString& styleName, const PMString& fontName) {
    Append(gLists.fontInventory, FontInventoryEntry{fontId, styleName, fontName});
}

int32 GetFontInventoryCount() { return static_cast<int32>(gLists.fontInventory.size()); }
void ClearFontInventory() { Empty(gLists.fontInventory); }
void TrimFontInventory(int32 count) {
    // Only ever shortens: with 8 entries, a count of 5 drops the last three. A negative count, or
    // one not below the size, changes nothing; without the test, resize would pad the list with
    // blank entries.
    if (count >= 0 && static_cast<size_t>(count) < gLists.fontInventory.size())
        gLists.fontInventory.resize(static_cast<size_t>(count));
}

// ---- Linked assets and the resource index ----------------------------------------------------------

void AddResourceItem(ResourceListKind list, const UIDRef& item, int32 value, const PMString& dataText) {
    std::vector<AssetEntry>* assets = AssetList(list);
    if (!assets) return;
    UIDRef entered = item;
    IDataBase* db = item.GetDataBase();
    // The order of the tests matters: the database and the UID are checked before the class is
    // asked for.
    if (db && item.IsValid() && db->IsValidUID(item.GetUID()) && db->GetClass(item.GetUID()) == kMultiColumnItemBoss) {
        UIDRef owner;
        // A text area without an owner frame stays as it is: it is still the item the walker met.
        if (GetOwnerFrameOfTextFrame(item, &owner) == 0 && owner.IsValid()) entered = owner;
    }
    // The label is asked for the item actually entered, so a text area that was replaced gets its
    // frame's label, not its own.
    Append(*assets, AssetEntry{entered, ModuleLabelOf(entered), value, dataText});
    // `assets` points at the list in gLists, so its size already includes the entry just appended.
    AppendResourceIndex(list, static_cast<int32>(assets->size()) - 1);
}

int32 GetResourceItemCount(ResourceListKind list) {
    const std::vector<AssetEntry>* assets = AssetList(list);
    return assets ? static_cast<int32>(assets->size()) : 0;
}

bool GetResourceItem(ResourceListKind list, int32 index, UIDRef* item, PMString* moduleAnswer, int32* value,
                     PMString* dataText) {
    const std::vector<AssetEntry>* assets = AssetList(list);
    if (!assets || !InList(index, *assets)) return false;
    const AssetEntry& entry = (*assets)[static_cast<size_t>(index)];
    if (item) *item = entry.item;
    if (moduleAnswer) *moduleAnswer = entry.moduleAnswer;
    if (value) *value = entry.value;
    if (dataText) *dataText = entry.dataText;
    return true;
}

void ClearResourceItems(ResourceListKind list) {
    if (std::vector<AssetEntry>* assets = AssetList(list)) Empty(*assets);
}

// The pair is stored as given, with no check that the list holds such an entry; callers append the
// entry first and then pass its position.
void AppendResourceIndex(int32 kind, int32 index) { Append(gLists.resourceIndex, ResourceIndexEntry{kind, index}); }

int32 GetResourceIndexCount() { return static_cast<int32>(gLists.resourceIndex.size()); }

bool GetResourceIndexEntry(int32 position, int32* kind, int32* index) {
    if (!InList(position, gLists.resourceIndex)) return false;
    const ResourceIndexEntry& entry = gLists.resourceIndex[static_cast<size_t>(position)];
    if (kind) *kind = entry.kind;
    if (index) *index = entry.index;
    return true;
}

void ClearResourceIndex() { Empty(gLists.resourceIndex); }

// ---- Six-string report records ---------------------------------------------------------------------

void AddSixStringRecord(const SixStringRecord& record) { Append(gLists.sixStrings, record); }
int32 GetSixStringRecordCount() { return static_cast<int32>(gLists.sixStrings.size()); }

bool GetSixStringRecord(int32 index, SixStringRecord* record) {
    // `record` is tested as well because, unlike the optional outputs of the other readers, it is
    // the only result.
    if (!record || !InList(index, gLists.sixStrings)) return false;
    *record = gLists.sixStrings[static_cast<size_t>(index)];
    return true;
}

void ClearSixStringRecords() { Empty(gLists.sixStrings); }

// All four are emptied together because the index holds positions in the other three; a pair left
// behind would point at a missing entry or at one of the next run.
void ClearRunReportLists() {
    ClearDocumentFontList();
    ClearResourceItems(kResourceFrameAsset);
    ClearResourceItems(kResourceTextAsset);
    ClearResourceIndex();
}

// Assigning a fresh struct also resets any list or counter added to it later, with no change here.
void ClearResourceLists() { gLists = ResourceListsState(); }
