// The text a variable link yields for one record of the current data source: the fetch of the
// merge walkers and of the data preview, the fetch of a link named only by its extraction record,
// the fetch of the placeholders and link-data requests (which open the source themselves and apply
// the link's data function, prefix, suffix and rule), and a field value read as a number.
//
// Record positions are positions of the run: they are mapped through the run's selected records
// (MapSelectedRecordIndex) with the field-names record as offset. Every fetch runs only when the
// outcome it is given holds kFetchFound on entry. Callers free returned data with FreeMemoryBlock.
#pragma once

#include "DataSource.h"
#include "LinkRecord.h"
#include "MainPrefsBlock.h"
#include "PMString.h"
#include "PMTypes.h"
#include "RecordDefinition.h"
#include "UIDRef.h"

#include <vector>

// The record index of a blank pad slot of a build-document layout.
constexpr int32 kPadRecordIndex = -2;

// One fetch of a link's data: what it is asked, the records it resolves (kept between fetches of
// the same link as a cache), and what it gives back.
struct LinkFetch {
    // Asked.
    RecordDefinition* definition = nullptr;
    OpenDataSource* source = nullptr;
    const dbLinkRec* link = nullptr;
    int16 utf8 = 0;                        // the source's data is UTF-8: so are the default texts
    int16 slot = kDefaultTextGroupText;    // whose default texts stand in: text or picture links
    MemoryHandle labelTree = nullptr;      // label-tree nodes for a module source's query, or none
    UIDRef pageItem = kInvalidUIDRef;      // its document, page name and page number go into the
                                           // request; none names no page
    // Resolved: a record given here is taken as found; otherwise found by the link's name.
    ExtractionRecord* extraction = nullptr;
    StyleRecord* style = nullptr;
    // Given back. `kind` is read on entry too: the record is fetched only when it is kFetchFound.
    uint8* data = nullptr;  // the caller frees it; a block held on entry is freed on a bad tag
    int32 length = 0;
    int16 kind = kFetchFound;
    bool updatable = false;  // neither the link nor its extraction record is locked
};

// Builds the fetch request of the link (its extraction record, search criteria and style record
// found in the definition, the resolved ones first) and fetches the record at run position
// `position` when the fetch's kind is kFetchFound on entry. A link naming a record the definition
// lacks gives kFetchBadTag, and the bad-tag text of the fetch's slot when that text's flag is on;
// a pad slot gives the slot's stack-pad text whatever its flag says. Without a link nothing is
// done and 0 returned.
[[nodiscard]] int16 FetchLinkDataForRecord(LinkFetch& fetch, int32 position, int16 status);

// The same for a link given only by its extraction record's name (slot 0, no key, criteria,
// style or page item).
[[nodiscard]] int16 FetchNamedLinkValue(RecordDefinition* definition, OpenDataSource* source,
                                        const unsigned char* extractionName, int32 position, int16 utf8,
                                        uint8** data, int32* length, int16* kind, int16 status);

// Opens the current definition's data source itself (dialogs and alerts allowed), fetches the
// link at `position`, applies its extraction record's data function, prefix and suffix and, with
// the rules option on, its rule. The outcome is left in the link's found flag (the open's answer
// when the source does not open). `formatting` (48 bytes, may be null) is cleared; `dataType`
// (may be null) receives the source's data type (kDataSingleByte or kDataUTF8).
constexpr int32 kLinkFormattingAreaSize = 48;
[[nodiscard]] int16 FetchLinkDescriptorData(dbLinkRec* link, int32& position, int32* length, uint8** data,
                                            uint8* formatting, int16* dataType, const UIDRef* item,
                                            const UIDRef* secondItem);

// One link of CollectLinkTextsForRecords: its extraction record's name and its rule's name (each
// used up to a name field's 31 characters).
struct LinkTextLink {
    PMString extractionName;
    PMString ruleName;
};
// An entry of the link list: the links whose texts are joined, in order.
struct LinkTextEntry {
    int32 tag = 0;
    std::vector<LinkTextLink> links;
};
// A joined text and the run position it was read for.
struct LinkTextResult {
    int32 position = 0;
    PMString text;
};

// For each run position from `first` up to, not including, `end`, and for each entry of `list`,
// joins the texts its links yield (FetchLinkDescriptorData, no data counting as found) without a
// separator and appends {position, text} to `results` (may be null). A link with another outcome
// ends its entry, and the entry's last outcome ends the walk: it is given back in *stopKind. The
// walk also ends at a fetch whose status is not 0, which is returned. With a status passed in
// nothing is read, *stopKind becomes 0 and the status is returned.
[[nodiscard]] int16 CollectLinkTextsForRecords(const std::vector<LinkTextEntry>& list, int32 first, int32 end,
                                               std::vector<LinkTextResult>* results, int16* stopKind,
                                               int16 status);

// The value of the link named `name` at run position `position` (the next one when `nextRecord`
// is not 0) read as a whole number: false only when a number above 0 was read, which is then in
// *number. An empty name, a pending RunStatus, no data, an outcome other than found, or text that
// is no whole number give true. The fetch's status goes to RunStatus.
bool GetFieldValueAsNumber(RecordDefinition* definition, OpenDataSource* source, const PMString& name,
                           int32 position, int16 nextRecord, int32* number, int16* kind);

// The text of `length` bytes of fetched data in its data type: UTF-8 for kDataUTF8, the platform
// code page for kDataSingleByte, empty for any other type.
PMString FetchedDataToPMString(const uint8* data, int32 length, int16 dataType);
