#include "LinkData.h"

#include "CurrentDefinitionState.h"
#include "DefinitionSet.h"
#include "DocumentSetup.h"
#include "EngineState.h"
#include "LinkFieldData.h"
#include "EngineHooks.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "PageItemInfo.h"
#include "PStrings.h"
#include "RunRange.h"
#include "SystemServices.h"
#include "TextEncoding.h"

#include <cstring>
#include <string>

namespace {

// The record index of a run position: through the run's selected records, with the field-names
// record as offset.
int32 RecordIndexOfPosition(int32 position) {
    return MapSelectedRecordIndex(position, IsSkipFirstRecord() ? 1 : 0);
}

// Pointer and length are reset together, so that no length is left describing a block already
// freed.
void ClearData(uint8** data, int32* length) {
    FreeMemoryBlock(*data);
    *data = nullptr;
    *length = 0;
}

// The page texts a page item gives the request; kept alive for the fetch.
struct PageTexts {
    PageInfo info;
    unsigned char pageNumber[16] = {};
};

// Steps shared by every fetch of a link: the request built from the link, its records resolved
// (the ones the fetch holds first), then the bad-tag text, the stack-pad text or the record's
// field.
int16 RunLinkFetch(LinkFetch& fetch, int32 recordIndex, const PageTexts* page, int16 status) {
    if (status != 0) return status;
    const dbLinkRec& link = *fetch.link;
    RecordDefinition* definition = fetch.definition;
    FetchRequest request;
    request.definitionName = definition ? definition->Name() : nullptr;
    request.extractionName = link.extractionRecord;
    request.searchCriteriaName = link.searchCriteria;
    request.styleName = link.styleRecord;
    request.key = link.searchKey;
    for (int32 i = 0; i < 3; ++i) request.noteTexts[i] = link.notes[i];
    request.labelNodes = fetch.labelTree;
    if (page) {
        request.documentName = page->info.documentName;
        request.pageName = page->info.pageName;
        request.pageNumberText = page->pageNumber;
    }
    request.recordNumber = recordIndex;
    request.defaultTextSlot = fetch.slot;

    // A record already held is not compared with the link's name, so a LinkFetch reused for a
    // different link must have its extraction and style emptied first. The search criteria have no
    // place in LinkFetch and are looked up at each fetch.
    ExtractionRecord* extraction = fetch.extraction;
    if (!extraction) status = FindExtractionRecord(definition, link.extractionRecord, &extraction, status);
    SearchCriteria* criteria = nullptr;
    uint8 criteriaNamed = 0;
    status = FindSearchCriteria(definition, link.searchCriteria, &criteria, &criteriaNamed, status);
    StyleRecord* style = fetch.style;
    if (!style) status = FindStyleRecord(definition, link.styleRecord, &style, status);
    // One test serves all the lookups because each takes the status of the one before and hands it
    // on.
    if (status != 0) {
        // A lookup that failed resolves nothing.
        fetch.extraction = nullptr;
        return status;
    }
    fetch.style = style;
    fetch.extraction = extraction;
    request.extraction = extraction;
    request.wantSearchCriteria = criteriaNamed;
    request.searchCriteria = criteria;

    // Byte 0 of a name is its length, so an empty name asks for nothing and cannot be missing. A
    // style name of length 5 with no style found is missing; one of length 0 is not. For the
    // criteria the lookup itself tells whether any were named.
    const bool missing = (link.extractionRecord[0] && !extraction) || (criteriaNamed && !criteria) ||
                         (link.styleRecord[0] && !style);
    // This comes before the kind is tested, so a missing name replaces whatever outcome was given
    // on entry with kFetchBadTag.
    if (missing) {
        // A name the definition lacks never reaches the data source.
        ClearData(&fetch.data, &fetch.length);
        fetch.kind = kFetchBadTag;
        return CopyStandInText(fetch.kind, fetch.slot, extraction, fetch.utf8, &fetch.data, &fetch.length, status);
    }
    // An outcome other than found ends here, after the records are resolved: the caller gets its
    // extraction and style even though nothing is read.
    if (fetch.kind != kFetchFound) return status;
    // The test is on the mapped record index, not on the run position the caller gave.
    if (recordIndex == kPadRecordIndex)
        return CopyStackPadText(fetch.slot, fetch.utf8, &fetch.data, &fetch.length, status);
    return FetchRecordData(fetch.source, &request, fetch.utf8, &fetch.data, &fetch.length, &fetch.kind, status);
}

// A link record holding only an extraction record's name (cut to a name field).
dbLinkRec NamedLink(const unsigned char* extractionName) {
    // The zeroed record leaves the criteria and style names empty, so neither can make the link a
    // bad tag. A null name leaves the extraction name empty as well.
    dbLinkRec link{};
    if (extractionName) PStrCopyLimited(link.extractionRecord, extractionName, kLinkNameSize);
    return link;
}

}  // namespace

int16 FetchLinkDataForRecord(LinkFetch& fetch, int32 position, int16 status) {
    if (status != 0) return status;
    if (!fetch.link) return 0;

    PageTexts page;
    // The item is checked first, so page details are asked for only with a valid item. If they
    // cannot be had, the fetch goes on without a page.
    const bool withPage = fetch.pageItem.IsValid() && GetPageInfoOfItem(fetch.pageItem, &page.info);
    if (withPage) NumToPStr(page.info.ordinal, page.pageNumber);
    status = RunLinkFetch(fetch, RecordIndexOfPosition(position), withPage ? &page : nullptr, status);
    const ExtractionRecord* extraction = fetch.extraction;
    // Worked out after the fetch because the extraction record may only have been found there.
    // After a failed lookup that record is null and the link's own lock alone decides.
    fetch.updatable = !fetch.link->locked && !(extraction && extraction->locked);
    return status;
}

int16 FetchNamedLinkValue(RecordDefinition* definition, OpenDataSource* source, const unsigned char* extractionName,
                          int32 position, int16 utf8, uint8** data, int32* length, int16* kind, int16 status) {
    if (status != 0) return status;
    if (!data || !length || !kind) return 0;
    const dbLinkRec link = NamedLink(extractionName);
    LinkFetch fetch;
    fetch.definition = definition;
    fetch.source = source;
    fetch.link = &link;
    fetch.utf8 = utf8;
    // The caller's block, length and kind go in as well as out: a bad tag frees the block, and a
    // kind other than found prevents the read. All three are copied back even when the status is
    // an error, since the caller's old pointer may no longer be valid.
    fetch.data = *data;
    fetch.length = *length;
    fetch.kind = *kind;
    status = RunLinkFetch(fetch, RecordIndexOfPosition(position), nullptr, 0);
    *data = fetch.data;
    *length = fetch.length;
    *kind = fetch.kind;
    return status;
}

int16 FetchLinkDescriptorData(dbLinkRec* link, int32& position, int32* length, uint8** data, uint8* formatting,
                              int16* dataType, const UIDRef* item, const UIDRef* secondItem) {
    if (!link || !length || !data) return 0;
    *data = nullptr;
    *length = 0;
    // Cleared before any work, so an outcome left by an earlier fetch with the same link cannot be
    // taken for this one's.
    link->foundFlag = 0;
    RecordDefinition* definition = nullptr;
    int16 status = FindDefinitionByName(GetCurrentDefinitionName(), &definition, 0);
    OpenDataSource* source = nullptr;
    // These starting values are what gets reported when no definition is found and the open is
    // never tried.
    int16 answer = 0;
    int16 type = kDataSingleByte;
    if (status == 0 && definition) {
        DataSourceOpenOptions options;
        options.alerts = true;
        status = OpenDefinitionDataSource(definition, options, &source, &answer, &type, nullptr, status);
    }
    // The status can be 0 here, so a caller learns from the found flag that no source was opened.
    if (status != 0 || !source) {
        // Without a definition or a source nothing was found, also when the open had no answer.
        link->foundFlag = answer != 0 ? answer : kOpenAnswerNothing;
        if (dataType) *dataType = type;
        return status;
    }
    // The call is given the address of the definition pointer, so the LinkFetch is filled only
    // afterwards. An error from it is not tested here: the status is handed on, and RunLinkFetch
    // returns at once.
    status = SyncDefinitionWithDataSource(GetCurrentDefinitionName(), source, &definition, status);

    const int16 utf8 = type == kDataUTF8 ? 1 : 0;
    LinkFetch fetch;
    fetch.definition = definition;
    fetch.source = source;
    fetch.link = link;
    fetch.utf8 = utf8;
    status = RunLinkFetch(fetch, RecordIndexOfPosition(position), nullptr, status);
    *data = fetch.data;
    *length = fetch.length;
    int16 kind = fetch.kind;
    ExtractionRecord* extraction = fetch.extraction;
    StyleRecord* style = fetch.style;

    if (formatting) std::memset(formatting, 0, kLinkFormattingAreaSize);
    const UIDRef place = item ? *item : UIDRef();
    void* value = *data;
    int16 importFilter = 0;
    // Goes through a void pointer because the block itself is replaced, so the data pointer must
    // be taken again afterwards. With no style record, a set prefix of "$" and a found value "12"
    // give "$12" and a length of 3. The kind is passed by address since a keyword may turn no data
    // into found.
    status = ApplyLinkPrefixSuffix(extraction, style, utf8, &kind, &value, length, place, 1, &importFilter, 0,
                                   position, status);
    *data = static_cast<uint8*>(value);
    (void)secondItem;  // the frame a link's prefix and suffix might measure; none reads it yet

    // The link's rule as the merge walkers apply it, over the data in its own encoding.
    LinkStepState rule;
    rule.definition = definition;
    rule.dataSource = source;
    rule.linkRecord = link;
    rule.sourceIsUTF8 = utf8;
    rule.item = place;
    // The rule runs only for a walk that puts data into the document, so this fetch presents
    // itself as one.
    rule.updateContent = true;
    rule.extractionRecord = extraction;
    rule.styleRecord = style;
    // The rule gets the value with prefix and suffix already on it. Block, length and kind are
    // read back after the call, because the rule works on the state's copies of them.
    rule.data = *data;
    rule.dataLength = *length;
    rule.fetchStatus = kind;
    // This is the run position, not the record index it maps to.
    rule.recordNumber = position;
    status = EngineHook::ApplyLinkRule(rule, status);
    *data = rule.data;
    *length = rule.dataLength;
    kind = rule.fetchStatus;

    if (dataType) *dataType = type;
    link->foundFlag = kind;
    return status;
}

int16 CollectLinkTextsForRecords(const std::vector<LinkTextEntry>& list, int32 first, int32 end,
                                 std::vector<LinkTextResult>* results, int16* stopKind, int16 status) {
    int16 stop = kFetchFound;
    // Set before the status is tested, so the caller finds a defined value even when nothing is
    // read.
    if (stopKind) *stopKind = stop;
    if (status != 0) return status;
    // With first 3 and end 5, positions 3 and 4 are read. Results are ordered by position, then by
    // entry: two entries give 3, 3, 4, 4.
    for (int32 position = first; position < end && stop == kFetchFound && status == 0; ++position) {
        for (const LinkTextEntry& entry : list) {
            // The outer condition is tested only between positions; this stops the remaining
            // entries of the current one.
            if (stop != kFetchFound || status != 0) break;
            PMString text;
            text.SetTranslatable(false);
            int16 kind = kFetchFound;
            for (const LinkTextLink& wanted : entry.links) {
                if (kind != kFetchFound || status != 0) break;
                dbLinkRec link{};
                PMStringToPStrLimited(wanted.extractionName, link.extractionRecord, kLinkNameSize - 1);
                PMStringToPStrLimited(wanted.ruleName, link.ruleName, kLinkNameSize - 1);
                // The position also serves as the search key, written as text: position 12 gives
                // "12".
                NumToPStr(position, link.searchKey);
                // The fetch takes its position by reference, so it gets a copy and the loop
                // counter stays out of its reach.
                int32 at = position;
                uint8* data = nullptr;
                int32 length = 0;
                int16 dataType = kDataSingleByte;
                status = FetchLinkDescriptorData(&link, at, &length, &data, nullptr, &dataType, nullptr, nullptr);
                // Appended before the outcome is looked at, so the text of the link that ends the
                // entry, such as a bad-tag text, is still part of the result.
                text.Append(FetchedDataToPMString(data, length, dataType));
                FreeMemoryBlock(data);
                // No data must not end the entry: links yielding "A", nothing and "B" join to
                // "AB".
                kind = link.foundFlag == kFetchNoData ? int16(kFetchFound) : link.foundFlag;
            }
            // An entry cut short is filed too, so the last result may hold only part of its links.
            if (results) results->push_back({position, text});
            stop = kind;
        }
    }
    if (stopKind) *stopKind = stop;
    return status;
}

bool GetFieldValueAsNumber(RecordDefinition* definition, OpenDataSource* source, const PMString& name,
                           int32 position, int16 nextRecord, int32* number, int16* kind) {
    int16 outcome = kFetchFound;
    if (kind) *kind = outcome;
    if (name.IsEmpty() || gEngineState.RunStatus != 0) return true;

    unsigned char linkName[kLinkNameSize] = {};
    PMStringToPStrLimited(name, linkName, kLinkNameSize - 1);
    const dbLinkRec link = NamedLink(linkName);
    LinkFetch fetch;
    fetch.definition = definition;
    fetch.source = source;
    fetch.link = &link;
    // One is added before mapping, so the next record is the next one of the run, not the next one
    // in the data.
    const int32 record = RecordIndexOfPosition(nextRecord ? position + 1 : position);
    gEngineState.RunStatus = RunLinkFetch(fetch, record, nullptr, 0);
    uint8* data = fetch.data;
    const int32 length = fetch.length;
    outcome = fetch.kind;
    if (kind) *kind = outcome;
    bool none = true;
    if (data && gEngineState.RunStatus == 0 && outcome == kFetchFound) {
        // Digits, signs and the blanks trimmed below are ASCII, which has the same bytes in
        // Windows-1252 and UTF-8, so the source's data type is not needed.
        PMString text(Windows1252ToUTF16(std::string(reinterpret_cast<const char*>(data), size_t(length))));
        // Blanks around the number are no part of it.
        std::u16string units = text.GetUTF16String();
        const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
        while (!units.empty() && blank(units.back())) units.pop_back();
        // " 42" followed by a return becomes "42". If all units are blank, the first loop empties
        // the string and first stays 0, which substr accepts.
        size_t first = 0;
        while (first < units.size() && blank(units[first])) ++first;
        bool ok = false;
        const int32 value = PMString(units.substr(first)).AsNumber(&ok);
        // Any number that was read is stored, even one that counts as none: "-3" stores -3 and
        // returns true. Text that is no number leaves the caller's value alone.
        if (ok && number) *number = value;
        none = !ok || value <= 0;
    }
    FreeMemoryBlock(data);
    return none;
}

PMString FetchedDataToPMString(const uint8* data, int32 length, int16 dataType) {
    // A negative length must stop here, since the cast to size_t below would make it huge.
    if (!data || length <= 0) return PMString();
    const std::string bytes(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    // The type decides how the same character is read: the euro sign is the one byte 0x80 in
    // Windows-1252 but E2 82 AC in UTF-8.
    if (dataType == kDataUTF8) return PMString(bytes);
    if (dataType == kDataSingleByte) return PMString(Windows1252ToUTF16(bytes));
    return PMString();
}
