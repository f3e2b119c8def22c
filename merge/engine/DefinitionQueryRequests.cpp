/*
 * Answers requests that look up extraction records, links, definitions, fields, rules and search
 * criteria, and one that collects translated link texts. A request arrives as an array of untyped
 * argument slots, some holding input and some pointing at the sender's output buffers. Apart from
 * the text collection, a handler first resets its outputs, then finds its subject, fills the slots
 * and returns 0 or a code that says why nothing was found. Link lookups go through ReadLink, which
 * owns the memory that comes with a link. RegisterDefinitionQueryRequests must run before these
 * requests can be served.
 */
#include "DefinitionQueryRequests.h"

#include "CurrentDefinitionState.h"
#include "DataSource.h"
#include "DataSourceInfo.h"
#include "DefinitionSet.h"
#include "DocumentLayout.h"
#include "EngineState.h"
#include "FrameLinkRecord.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "ISelectionManager.h"
#include "ITextModel.h"
#include "LinkData.h"
#include "MemoryShims.h"
#include "MergePasses.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "PStrings.h"
#include "PageItemInfo.h"
#include "RecordDefinition.h"
#include "RequestRecords.h"
#include "RulesClient.h"
#include "SelectionCalls.h"
#include "TextLinkRecord.h"
#include "TransTables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using RecordBytes::Put;
using RecordBytes::Slot;
using RecordBytes::SlotAs;
using RecordBytes::SlotDocument;

// A length-prefixed text into a slot (the sender's text[256]).
void PutText(void* args, int32 k, const unsigned char* text) {
    // A null slot is skipped, so the sender may leave out a text it does not want. A buffer that
    // is given needs room for 256 bytes, length byte included.
    if (auto* out = SlotAs<unsigned char>(args, k)) PStrCopyLimited(out, text, 256);
}
// This form takes no size limit, so it suits short literals; the callers below pass one-character
// strings such as "0" or a delimiter.
void PutText(void* args, int32 k, const char* text) {
    if (auto* out = SlotAs<unsigned char>(args, k)) (void)CStrToPStr(out, text);
}

// A text given in a slot, and not empty.
const unsigned char* GivenText(void* args, int32 k) {
    // An empty name counts as not given, which lets the handlers fall back to an index.
    const auto* text = SlotAs<const unsigned char>(args, k);
    return text && text[0] != 0 ? text : nullptr;
}

// What an output slot holds, so that it can be cleared before the lookup.
enum class Out : uint8 { Byte, Int16, Int32, Real, Text, Pointer };
// Slots carry no type, so the kind written here decides how many bytes are cleared. It has to
// match the type that the handler later puts into the slot.
struct OutSlot {
    int32 slot;
    Out kind;
};

// Runs before the first early return of a handler, so that a sender who gets an error code finds
// zeros, empty texts and null pointers instead of leftovers from an earlier request. For a text
// only the length byte is reset.
void ClearOutputs(void* args, std::initializer_list<OutSlot> outputs) {
    for (const OutSlot& o : outputs) {
        void* p = Slot(args, o.slot);
        if (!p) continue;
        switch (o.kind) {
            case Out::Byte: *static_cast<uint8*>(p) = 0; break;
            case Out::Int16: *static_cast<int16*>(p) = 0; break;
            case Out::Int32: *static_cast<int32*>(p) = 0; break;
            case Out::Real: *static_cast<double*>(p) = 0; break;
            case Out::Text: static_cast<unsigned char*>(p)[0] = 0; break;
            case Out::Pointer: *static_cast<void**>(p) = nullptr; break;
        }
    }
}

// A copy of `text` with its NUL from the C heap (the sender frees it with free), or null.
char* NewHeapCString(const std::string& text) {
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    // When the allocation fails, the null goes into the slot as it is and looks to the sender like
    // an absent text.
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}


// A link record read from a document: its auxiliary keys are freed with it.
struct ReadLink {
    dbLinkRec link;
    ReadLink() {
        // Zeroing the record makes the key handle null, so the destructor has nothing to free when
        // no read took place. The flag starts at -1 because 0 is what the handlers take as found.
        std::memset(&link, 0, sizeof link);
        link.foundFlag = -1;
    }
    // Freeing here covers the early returns of the handlers, which can leave after the link has
    // been read.
    ~ReadLink() {
        if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
    }
    // A copy would hold the same handle, and both destructors would free it.
    ReadLink(const ReadLink&) = delete;
    ReadLink& operator=(const ReadLink&) = delete;

    // The auxiliary keys joined with ", "; empty when there are none.
    std::string AuxiliaryKeys() const {
        // A block of one byte or less holds no key, so it counts as empty just like a null handle.
        if (!link.auxiliaryKeys || !*link.auxiliaryKeys || GetMemoryBlockSize(*link.auxiliaryKeys) <= 1) return {};
        PMString joined;
        if (JoinPascalStringList(*link.auxiliaryKeys, &joined) != 0) return {};
        return joined.GetUTF8String();
    }
};

// A heap C string of the link's auxiliary keys into the slot, only when there are any.
void PutAuxiliaryKeys(void* args, int32 k, const ReadLink& read) {
    // Without keys the slot is not written and keeps the null that ClearOutputs gave it, so the
    // sender can test the pointer before freeing it.
    char** out = SlotAs<char*>(args, k);
    if (!out) return;
    const std::string keys = read.AuxiliaryKeys();
    if (!keys.empty()) *out = NewHeapCString(keys);
}

// A link's texts in the slots from `first` on, as the link queries hand them out: extraction
// record, key, rule, search criteria, style record, the three notes, then the auxiliary keys.
void PutLinkTexts(void* args, int32 first, const ReadLink& read) {
    // Fills nine slots in a row. The frame link handler passes 1 and gets slots 1 to 9, the
    // adjacent link handler passes 3 and gets 3 to 11; their ClearOutputs lists have to cover the
    // same ranges.
    const dbLinkRec& link = read.link;
    PutText(args, first, link.extractionRecord);
    PutText(args, first + 1, link.searchKey);
    PutText(args, first + 2, link.ruleName);
    PutText(args, first + 3, link.searchCriteria);
    PutText(args, first + 4, link.styleRecord);
    for (int32 n = 0; n < 3; ++n) PutText(args, first + 5 + n, link.notes[n]);
    PutAuxiliaryKeys(args, first + 8, read);
}

// ---- Extraction records (584, 590, 594, 1278) --------------------------------------------------

int16 ServeGetExtractionRecordType(void*, void* args) {
    // The type is 0 after a failure, but 0 is also the type of a real record, so the sender has to
    // go by the returned code.
    ClearOutputs(args, {{1, Out::Int16}});
    RecordDefinition* definition = RefreshCurrentDefinition();
    if (!definition) return kRequestNoCurrentDefinition;
    ExtractionRecord* record = nullptr;
    (void)FindExtractionRecord(definition, SlotAs<const unsigned char>(args, 0), &record, 0);  // status in, status out
    // The status of the lookup is ignored; a pointer that is still null is the sign that no record
    // was found.
    if (!record) return kQueryNoSuchExtractionRecord;
    Put<int16>(args, 1, record->type);
    return 0;
}

// A name in slot 2 wins over the index in slot 1. Slot 8 has two meanings: the number of records
// when neither selects one, or the number of links that use the selected record when slot 3 asks
// for it.
int16 ServeGetExtractionRecordInfo(void*, void* args) {
    ClearOutputs(args, {{4, Out::Int32},   {5, Out::Text},   {6, Out::Int32},  {7, Out::Int16},  {8, Out::Int32},
                        {9, Out::Byte},    {10, Out::Int32}, {11, Out::Text},  {12, Out::Int32}, {13, Out::Int32},
                        {14, Out::Int32},  {15, Out::Text},  {16, Out::Byte},  {17, Out::Text},  {18, Out::Text},
                        {19, Out::Int32},  {20, Out::Byte},  {21, Out::Int32}, {22, Out::Text},  {23, Out::Text},
                        {24, Out::Byte}});
    RecordDefinition* definition = RefreshCurrentDefinition();
    if (!definition) return kQueryNothingFound;
    ExtractionRecord* record = nullptr;
    if (const unsigned char* name = GivenText(args, 2)) {
        (void)FindExtractionRecord(definition, name, &record, 0);  // status in, status out
    } else {
        const int32* index = SlotAs<const int32>(args, 1);
        if (!index || *index < 0) {
            // A missing or negative index turns the request into a count. With 12 records slot 8
            // becomes 12, the result is 0 and the other outputs stay cleared.
            Put<int32>(args, 8, CountExtractionRecords(definition));
            return 0;
        }
        (void)GetExtractionRecordAt(definition, *index, &record, 0);  // status in, status out
    }
    if (!record) return kQueryNothingFound;
    // The position is looked up again even when an index was given, because a record found by name
    // has none yet.
    int32 index = -1;
    (void)FindExtractionRecordIndex(definition, record, &index, 0);  // status in, status out
    Put<int32>(args, 4, index);
    PutText(args, 5, record->name);
    // A field name that the definition does not know gives a negative number here, and the request
    // still succeeds.
    Put<int32>(args, 6, FindFieldNumberByName(definition, record->field));
    Put<int16>(args, 7, record->type);

    const uint8* countLinks = SlotAs<const uint8>(args, 3);
    // Counting walks the document, so it is done on request only, and only when there is a slot
    // for the total and a document to walk.
    if (countLinks && *countLinks != 0 && SlotAs<int32>(args, 8))
        if (IDocument* document = SlotDocument(args, 0)) {
            // Text links are counted for records of type 0 alone, frame links for every type. With
            // 3 text links and 2 frame links a type 0 record reports 5, any other type 2.
            int32 text = 0, frames = 0;
            // A walk that fails counts nothing of its kind.
            if (record->type == 0 && CountTarrigoTextLinks(document, record->name, &text) != 0) text = 0;
            if (CountTarrigoFrameLinks(document, record->name, &frames) != 0) frames = 0;
            Put<int32>(args, 8, text + frames);
        }

    // The stored value is narrowed to a flag: 2 gives 1, while 0 and negative values give 0.
    Put<uint8>(args, 9, record->deleteline > 0 ? 1 : 0);
    Put<int32>(args, 10, record->nodata);
    PutText(args, 11, record->nodatastring);
    Put<int32>(args, 12, record->picturePosition);
    Put<int32>(args, 13, record->importFilter);
    Put<int32>(args, 14, record->pdfExportType);
    PutText(args, 15, record->notes);
    Put<uint8>(args, 16, record->locked);
    PutText(args, 17, record->prefix);
    PutText(args, 18, record->suffix);
    Put<int32>(args, 19, record->pictureBoxAction);
    Put<uint8>(args, 20, record->addPicBoxToGroup);
    Put<int32>(args, 21, record->importPosition);
    PutText(args, 22, record->dataFunction);
    PutText(args, 23, record->dataFormat);
    Put<uint8>(args, 24, record->dataFormatFlag);
    return 0;
}

// Takes the record from the link on the page item itself, so unlike its neighbours it does not
// refresh the current definition first.
int16 ServeGetFrameExtractionRecord(void*, void* args) {
    ClearOutputs(args, {{1, Out::Int16}, {2, Out::Text}});
    const UIDRef* item = SlotAs<const UIDRef>(args, 0);
    if (!item) return kQueryNothingFound;
    ExtractionRecord* record = nullptr;
    if (GetLinkDefinitionOfTag(*item, &record, nullptr) != 0 || !record) return kQueryNothingFound;
    Put<int16>(args, 1, record->type);
    PutText(args, 2, record->name);
    return 0;
}

// ---- Frame link (591, 598) ---------------------------------------------------------------------

int16 ServeReadFrameLink(void*, void* args) {
    ClearOutputs(args, {{1, Out::Text}, {2, Out::Text}, {3, Out::Text}, {4, Out::Text}, {5, Out::Text},
                        {6, Out::Text}, {7, Out::Text}, {8, Out::Text}, {9, Out::Pointer}, {11, Out::Int32},
                        {12, Out::Byte}});
    // Slot 10 is preset to the text "0" instead of being cleared, so a request that fails early
    // still returns a page name that is not empty.
    PutText(args, 10, "0");
    if (!RefreshCurrentDefinition()) return kQueryNothingFound;
    const UIDRef* item = SlotAs<const UIDRef>(args, 0);
    if (!item || !item->IsValid()) return kQueryNothingFound;
    ReadLink read;
    // A read can succeed on an item without a link, so the found flag is tested as well as the
    // status.
    if (ReadFrameLinkRecord(*item, &read.link, 0) != 0 || read.link.foundFlag != 0) return kQueryNothingFound;
    const dbLinkRec& link = read.link;
    PutLinkTexts(args, 1, read);
    PageInfo page;
    (void)GetPageInfoOfItem(*item, &page);  // an item on no page keeps the none values
    Put<int32>(args, 11, page.pageIndex);
    PutText(args, 10, page.pageName);
    Put<uint8>(args, 12, link.locked);
    return 0;
}

// ---- Adjacent text link (592, 597) -------------------------------------------------------------

constexpr int32 kRectangleKindLast = kItemRectPasteboard;

// The link before (previous) or after `position`, through the text selection when `useSelection`
// and the selection is text, else over the story. Its run into *start and *length.
bool FindAdjacentLink(ITextModel* story, int32 position, bool previous, bool useSelection, ReadLink& read,
                      int32* start, int32* length) {
    // Without a manager, or when the selection is not text, the search runs over the story itself.
    ISelectionManager* manager = useSelection ? GetSelectionManager() : nullptr;
    if (manager && GetSelectionKind(manager) == kSelectionKindText) {
        int32 runStart = -1, runLength = -1;
        // The suite positions the selection on the run it finds.
        const int16 found = previous
                                ? GetPreviousTextSelectionLink(manager, position, 0, 1, &read.link, runStart, runLength, 0)
                                : GetNextTextSelectionLink(manager, position, 0, 1, &read.link, runStart, runLength, 0);
        // Once the selection is text its answer is final: a miss here does not lead to a second
        // search over the story.
        if (found != 0 || read.link.foundFlag != 0) return false;
        *start = runStart;
        *length = runLength;
        return true;
    }
    const int16 found = previous ? GetPreviousTextLinkInStory(story, position, 0, &read.link, start, length)
                                 : GetNextTextLinkInStory(story, position, 0, &read.link, start, length);
    return found == 0 && read.link.foundFlag == 0;
}

// Checks its input from the cheapest test to the dearest: rectangle kind, definition, page item,
// story, then position. The link is searched for after these have passed, and the outputs are
// filled in stages, so a late failure leaves the earlier ones written.
int16 ServeGetAdjacentTextLink(void*, void* args) {
    ClearOutputs(args, {{3, Out::Text},    {4, Out::Text},    {5, Out::Text},    {6, Out::Text},    {7, Out::Text},
                        {8, Out::Text},    {9, Out::Text},    {10, Out::Text},   {11, Out::Pointer},
                        {12, Out::Pointer}, {14, Out::Int32}, {15, Out::Int32},  {16, Out::Int32},  {17, Out::Byte},
                        {20, Out::Real},   {21, Out::Real},   {22, Out::Real},   {23, Out::Real}});
    PutText(args, 13, "0");
    // The rectangle kinds are 0 to 4; any other, negative ones too, is refused before anything else.
    const int32* rectKind = SlotAs<const int32>(args, 19);
    const int32 kind = rectKind ? *rectKind : kItemRectNone;
    if (kind < kItemRectNone || kind > kRectangleKindLast) return kQueryRectangleKindOutside;
    if (!RefreshCurrentDefinition()) return kQueryNothingFound;

    const UIDRef* item = SlotAs<const UIDRef>(args, 0);
    if (!item || !item->IsValid()) return kQueryNothingFound;
    const uint8* onPath = SlotAs<const uint8>(args, 18);
    UIDRef storyRef;
    GetStoryOfPageItem(&storyRef, *item, onPath && *onPath != 0 ? kStoryOfPathText : kStoryOfFrameText, nullptr);
    InterfacePtr<ITextModel> story(storyRef, UseDefaultIID());
    // An InDesign story ends with a final return character that is part of its length, so a length
    // of 1 is a story without text.
    if (!story || story->TotalLength() <= 1) return kQueryNothingFound;

    // Read without a null test because the registration table lists slot 1 as required for both
    // codes of this request.
    const int32 position = *SlotAs<const int32>(args, 1);
    const uint8* direction = SlotAs<const uint8>(args, 2);
    // Only the value 1 means previous; a missing slot or any other value searches forward.
    const bool previous = direction && *direction == 1;
    const uint8* selection = SlotAs<const uint8>(args, 24);
    // This flag is on by default: a missing slot 24 uses the selection, and a given 0 turns it
    // off.
    const bool useSelection = !selection || *selection != 0;
    // Before the first character there is no previous link, at or past the last none after.
    if (previous && position <= 0) return kQueryNothingFound;
    // The last position belongs to the final return. In a story of length 101 a forward search may
    // start at 99 but is refused from 100.
    if (!previous && position >= story->TotalLength() - 1) return kQueryNothingFound;

    ReadLink read;
    int32 start = -1, length = -1;
    if (!FindAdjacentLink(story.get(), position, previous, useSelection, read, &start, &length) || start < 0)
        return kQueryNothingFound;
    Put<int32>(args, 15, start);
    // The end lies one past the last character: a run that starts at 40 with length 6 gives 46.
    Put<int32>(args, 16, start + length);
    const dbLinkRec& link = read.link;
    PutLinkTexts(args, 3, read);

    PMString text;
    PMRect bounds;
    const int32 ranged = GetStoryTextRange(story.get(), &text, start, length, kind != kItemRectNone ? &bounds : nullptr);
    // The text is handed over before the rectangle is checked, so the sender owns this string, and
    // the auxiliary keys if there are any, even when the request ends with kQueryRectangleFailed.
    if (char** out = SlotAs<char*>(args, 12); out && !text.IsEmpty()) *out = NewHeapCString(text.GetUTF8String());
    if (kind != kItemRectNone) {
        PMRect carried;
        // The status is tested first because the bounds are usable only when the range call
        // succeeded. Leaving here keeps the page slots and the locked flag at their reset values.
        if (ranged != 0 || TransformItemRect(kind, *item, &bounds, &carried) != 0) return kQueryRectangleFailed;
        Put<double>(args, 20, carried.Left());
        Put<double>(args, 21, carried.Top());
        Put<double>(args, 22, carried.Right());
        Put<double>(args, 23, carried.Bottom());
    }
    PageInfo page;
    (void)GetPageInfoOfItem(*item, &page);  // an item on no page keeps the none values
    Put<int32>(args, 14, page.pageIndex);
    PutText(args, 13, page.pageName);
    Put<uint8>(args, 17, link.locked);
    return 0;
}

// ---- Definition info (593, 599) ----------------------------------------------------------------

std::string StatementOf(const RecordDefinition* definition, int32 slot) {
    // The flag decides, not the stored text: a statement that is switched off comes back empty
    // even if its text is still there.
    if (!definition->IsSet(StatementFlag(slot))) return {};
    const unsigned char* text = definition->Text(StatementText(slot));
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void PutBlockCString(void* args, int32 k, const std::string& text) {
    // This string is a memory block, unlike those of NewHeapCString, so the two kinds of pointer
    // slot are released in different ways.
    if (char** out = SlotAs<char*>(args, k)) *out = NewMemoryBlockCString(text);
}

// A C string the data-source helpers handed out into a slot, or freed when the slot is null.
void HandOver(void* args, int32 k, char* text) {
    // Ownership passes to the sender together with the pointer. Without a slot nobody would hold
    // the block any more, so it is freed here.
    if (char** out = SlotAs<char*>(args, k))
        *out = text;
    else if (text)
        FreeMemoryBlock(text);
}

int16 ServeGetDefinitionInfo(void*, void* args) {
    ClearOutputs(args, {{2, Out::Int32},    {3, Out::Text},     {4, Out::Int32},    {5, Out::Text},
                        {6, Out::Byte},     {7, Out::Int32},    {8, Out::Text},     {9, Out::Text},
                        {10, Out::Int32},   {11, Out::Pointer}, {12, Out::Pointer}, {13, Out::Pointer},
                        {14, Out::Text},    {15, Out::Pointer}, {16, Out::Pointer}, {17, Out::Pointer},
                        {18, Out::Pointer}, {19, Out::Byte},    {20, Out::Byte},    {21, Out::Int32},
                        {22, Out::Text},    {23, Out::Pointer}, {24, Out::Pointer}, {25, Out::Pointer}});
    RecordDefinition* definition = nullptr;
    const int32* index = SlotAs<const int32>(args, 0);
    // A name wins over the index. Index -1 stands for the current definition and other values go
    // to the lookup by index; with neither slot given the request finds nothing.
    if (const unsigned char* name = GivenText(args, 1))
        (void)FindDefinitionByName(name, &definition, 0);  // status in, status out
    else if (index && *index == -1)
        definition = RefreshCurrentDefinition();
    else if (index)
        (void)GetDefinitionByIndex(*index, &definition, 0);  // status in, status out
    if (!definition) return kQueryNothingFound;

    int32 position = -1;
    (void)GetDefinitionIndex(definition, &position, 0);  // status in, status out
    Put<int32>(args, 2, position);
    PutText(args, 3, definition->Name());
    Put<int32>(args, 4, GetDataAccessMode(definition));
    PutText(args, 5, definition->Text(kDefKeyField));
    Put<uint8>(args, 6, definition->IsSet(kDefUseKeyfieldCase) ? 1 : 0);
    const int16 fileType = definition->Get(kDefFileType);
    Put<int32>(args, 7, fileType);
    // Indexed by the file type itself, so the order must follow the delimiter constants from tab
    // to caret, with tab as 0. A new delimiter inside that range needs an entry here too.
    static const char* const kDelimiters[] = {"\t", ",", " ", ";", "^"};
    // A file type that is neither in this range nor custom leaves slot 8 empty.
    if (fileType >= kFieldDelimiterTab && fileType <= kFieldDelimiterCaret)
        PutText(args, 8, kDelimiters[fileType]);
    else if (fileType == kFieldDelimiterCustom)
        PutText(args, 8, definition->Text(kDefFDelimiter));
    if (definition->IsSet(kDefTextQualifierFlag)) PutText(args, 9, definition->Text(kDefTextQualifier));
    Put<int32>(args, 10, definition->Get(kDefRecordDelimiter));

    // One status runs through the table paths, the data source test and the picture settings and
    // is tested once at the end. The strings are handed over in between whatever it says, so none
    // of them is lost after a failure.
    int16 status = 0;
    const std::pair<ByteFlag, ByteText> tables[2] = {{kDefTransTableFlag1, kDefTransTableName1},
                                                     {kDefTransTableFlag2, kDefTransTableName2}};
    for (int32 t = 0; t < 2; ++t) {
        char name[256] = {};
        // With the flag off the name stays empty, but the call is still made, so both tables take
        // the same way through the status.
        if (definition->IsSet(tables[t].first)) PStrToCStr(name, definition->Text(tables[t].second), sizeof name);
        char* path = nullptr;
        status = GetTransTablePathAsCStr(name, &path, status);
        HandOver(args, 11 + t, path);
    }

    char* sourcePath = nullptr;
    unsigned char odbcName[256] = {};
    unsigned char httpName[256] = {};
    bool usable = false;
    status = RunDataSourceTest(definition, &sourcePath, odbcName, httpName, &usable, status);
    HandOver(args, 13, sourcePath);
    PutText(args, 14, odbcName);
    PutText(args, 22, httpName);

    // The statement numbers must be consecutive from each prologue on, as must the slots: s = 1
    // fills slot 16 from the first group and slot 24 from the second.
    for (int32 s = 0; s < 3; ++s) {
        PutBlockCString(args, 15 + s, StatementOf(definition, kSqlPrologue + s));
        PutBlockCString(args, 23 + s, StatementOf(definition, kReqPrologue + s));
    }
    char* picturePath = nullptr;
    bool subFolders = false, enable = false;
    status = GetPictureSearchSettings(definition, &picturePath, &subFolders, &enable, status);
    HandOver(args, 18, picturePath);
    Put<uint8>(args, 19, subFolders ? 1 : 0);
    Put<uint8>(args, 20, enable ? 1 : 0);
    Put<int32>(args, 21, definition->Get(kDefDataType));
    // A step that failed leaves its status to be shown after the request.
    if (status != 0) {
        gEngineState.RunStatus = status;
        return kQueryNothingFound;
    }
    // An error that was already in the running status also turns the answer into nothing found.
    // The slots are filled by then, so the sender has to release the pointers in this case as
    // well.
    return gEngineState.RunStatus != 0 ? kQueryNothingFound : int16(0);
}

// ---- Fields (595, 1237) ------------------------------------------------------------------------

int16 ServeGetFieldNameOrNumber(void*, void* args) {
    ClearOutputs(args, {{2, Out::Int32}, {3, Out::Text}});
    RecordDefinition* definition = RefreshCurrentDefinition();
    if (!definition) return kQueryNothingFound;
    if (const unsigned char* name = GivenText(args, 1)) {
        const int16 number = FindFieldNumberByName(definition, name);
        if (number < 0) return kQueryFieldNameUnknown;
        Put<int32>(args, 2, number);
        // Returns the name as the sender wrote it, not as the field table spells it.
        PutText(args, 3, name);
        return 0;
    }
    // The number comes in as 16 bits but goes out in slot 2 as 32 bits, so the two slots need
    // variables of different sizes.
    const int16* number = SlotAs<const int16>(args, 0);
    if (!number) return kQueryNothingFound;
    unsigned char name[kRecordNameSize] = {};
    bool outside = false;
    (void)GetFieldNameByNumber(definition, *number, name, &outside, 0);  // status in, status out
    // Numbers below 1 lie outside the table as much as those past its last field.
    if (outside) return kQueryFieldNumberOutside;
    Put<int32>(args, 2, *number);
    PutText(args, 3, name);
    return 0;
}

// ---- Rules (596, 1268) -------------------------------------------------------------------------

int16 ServeFindRule(void*, void* args) {
    // The reset value is -1 because 0 is the index of the first rule.
    Put<int32>(args, 2, -1);
    ClearOutputs(args, {{3, Out::Text}});
    Put<int32>(args, 4, -1);
    if (!RefreshCurrentDefinition()) return kQueryNothingFound;
    const unsigned char* ruleSet = GetCurrentDefinitionName();
    unsigned char name[256] = {};
    int16 word = 0;
    // Asking for rule 0 serves two ends: it shows whether the rules plug-in is there, and it loads
    // the first name for the search below.
    if (RulesGetRuleNameAt(ruleSet, 0, name, &word) == kModuleAbsentResult) return kQueryNoRulesPlugIn;
    const unsigned char* wanted = GivenText(args, 1);
    const int32* index = SlotAs<const int32>(args, 0);
    if (!wanted && (!index || *index < 0)) return kQueryNothingFound;

    int32 at = 0;
    if (wanted) {
        // The rules plug-in ends its list with an empty name.
        while (name[0] != 0 && PStrCompareNoCase(name, wanted) != 0) {
            ++at;
            // The name is emptied before the next call so that an answer which writes nothing ends
            // the loop; the old name would otherwise be compared again without end. Searching "c"
            // in A, B, C stops with the index at 2.
            name[0] = 0;
            word = 0;
            (void)RulesGetRuleNameAt(ruleSet, at, name, &word);  // an answer without a name ends the list
        }
    } else {
        at = *index;
        name[0] = 0;
        word = 0;
        (void)RulesGetRuleNameAt(ruleSet, at, name, &word);  // an answer without a name names no rule
    }
    // Both ways meet here: an empty name means that the list ran out or that the index lies
    // outside it.
    if (name[0] == 0) return kQueryNoSuchRule;
    Put<int32>(args, 2, at);
    PutText(args, 3, name);
    Put<int32>(args, 4, word);
    return 0;
}

// ---- Search criteria (622) ---------------------------------------------------------------------

int16 ServeGetSearchCriteriaInfo(void*, void* args) {
    ClearOutputs(args, {{4, Out::Int32}, {5, Out::Text},  {6, Out::Int32},  {7, Out::Int32},  {8, Out::Byte},
                        {9, Out::Byte},  {10, Out::Text}, {11, Out::Byte},  {12, Out::Text},  {13, Out::Byte},
                        {14, Out::Text}, {15, Out::Text}, {16, Out::Byte},  {17, Out::Text},  {18, Out::Text},
                        {19, Out::Byte}, {20, Out::Text}, {21, Out::Text}});
    RecordDefinition* definition = RefreshCurrentDefinition();
    if (!definition) return kQueryNothingFound;
    SearchCriteria* criteria = nullptr;
    if (const unsigned char* name = GivenText(args, 2)) {
        // The lookup requires this output, but no slot reports it.
        uint8 given = 0;
        (void)FindSearchCriteria(definition, name, &criteria, &given, 0);  // status in, status out
    } else {
        const int32* index = SlotAs<const int32>(args, 1);
        if (!index || *index < 0) {
            // As with extraction records, no name and no usable index asks for the count, which
            // has slot 6 to itself here.
            Put<int32>(args, 6, CountSearchCriteria(definition));
            return 0;
        }
        (void)GetSearchCriteriaAt(definition, *index, &criteria, 0);  // status in, status out
    }
    if (!criteria) return kQueryNothingFound;
    int32 index = -1;
    (void)GetSearchCriteriaIndex(definition, criteria, &index, 0);  // status in, status out
    Put<int32>(args, 4, index);
    PutText(args, 5, criteria->name);
    // Uses of criteria are not counted: a count asked for is 0 (cleared above).
    Put<int32>(args, 7, criteria->context);
    Put<uint8>(args, 8, criteria->caseSense);
    Put<uint8>(args, 9, criteria->prefixFlag);
    PutText(args, 10, criteria->prefix);
    Put<uint8>(args, 11, criteria->suffixFlag);
    PutText(args, 12, criteria->suffix);
    // Each field search takes three slots, so the groups start at 13, 16 and 19 and the last text
    // lands in slot 21.
    for (int32 f = 0; f < 3; ++f) {
        Put<uint8>(args, 13 + 3 * f, criteria->fieldSearch[f].enable);
        PutText(args, 14 + 3 * f, criteria->fieldSearch[f].field);
        PutText(args, 15 + 3 * f, criteria->fieldSearch[f].string);
    }
    return 0;
}

// ---- Link texts through the translation table (1234) -------------------------------------------

int16 ServeTranslateText(void*, void* args) {
    RecordDefinition* definition = RefreshCurrentDefinition();
    if (!definition) return kRequestNoCurrentDefinition;
    unsigned char table[256] = {};
    if (definition->IsSet(kDefTransTableFlag1)) definition->GetText(kDefTransTableName1, table);
    // The table is loaded before any text is collected, and a failed load ends the request with
    // the results untouched.
    if (LoadTransTable(table) != 0) return kQueryTransTableFailed;
    const auto* list = SlotAs<const std::vector<LinkTextEntry>>(args, 0);
    auto* results = SlotAs<std::vector<LinkTextResult>>(args, 3);
    int16 stop = 0;
    // The list and both numbers are dereferenced without a test; the registration table therefore
    // names slots 0, 1 and 2 as required.
    const int16 collected = CollectLinkTextsForRecords(*list, *SlotAs<const int32>(args, 1),
                                                       *SlotAs<const int32>(args, 2), results, &stop, 0);
    // The value -1 has its own answer and must be tested first, because the general test below
    // would also catch it.
    if (collected == -1 || stop == -1) return kQueryCollectionNotReached;
    if (collected != 0 || stop != 0) return kQueryCollectionFailed;
    return 0;
}

// Six queries have a catalog code and a plain code that share one handler, so a change to such a
// handler affects both. A handler that dereferences a slot untested needs that slot in
// RequiredSlots here.
const RegisteredRequestOp kDefinitionQueryOps[] = {
    {kReqGetExtractionRecordType, RequestForm::Large, ServeGetExtractionRecordType, nullptr},
    {kReqGetExtractionRecordInfoCatalog, RequestForm::Large, ServeGetExtractionRecordInfo, nullptr},
    {kReqGetExtractionRecordInfo, RequestForm::Large, ServeGetExtractionRecordInfo, nullptr},
    {kReqReadFrameLinkCatalog, RequestForm::Large, ServeReadFrameLink, nullptr},
    {kReqReadFrameLink, RequestForm::Large, ServeReadFrameLink, nullptr},
    {kReqGetAdjacentTextLinkCatalog, RequestForm::Large, ServeGetAdjacentTextLink, nullptr, RequiredSlots({1})},
    {kReqGetAdjacentTextLink, RequestForm::Large, ServeGetAdjacentTextLink, nullptr, RequiredSlots({1})},
    {kReqGetDefinitionInfoCatalog, RequestForm::Large, ServeGetDefinitionInfo, nullptr},
    {kReqGetDefinitionInfo, RequestForm::Large, ServeGetDefinitionInfo, nullptr},
    {kReqGetFieldNameOrNumberCatalog, RequestForm::Large, ServeGetFieldNameOrNumber, nullptr},
    {kReqGetFieldNameOrNumber, RequestForm::Large, ServeGetFieldNameOrNumber, nullptr},
    {kReqFindRuleCatalog, RequestForm::Large, ServeFindRule, nullptr},
    {kReqFindRule, RequestForm::Large, ServeFindRule, nullptr},
    {kReqGetSearchCriteriaInfo, RequestForm::Large, ServeGetSearchCriteriaInfo, nullptr},
    {kReqTranslateText, RequestForm::Large, ServeTranslateText, nullptr, RequiredSlots({0, 1, 2})},
    {kReqGetFrameExtractionRecord, RequestForm::Large, ServeGetFrameExtractionRecord, nullptr},
};

}  // namespace

// The count is taken from the table, so a new query needs only its handler and a row.
void RegisterDefinitionQueryRequests() {
    // The table is sound (every entry large-form with its handler): registering it cannot fail.
    (void)RegisterRequestOps(kDefinitionQueryOps, static_cast<int32>(std::size(kDefinitionQueryOps)));
}
