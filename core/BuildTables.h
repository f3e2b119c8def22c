// The build tables of a merge-mode run: which pages of a built document belong to which record
// set, and which records and items landed in each set. The build-document loop
// (merge/engine/BuildDocument.h) fills them, the pull walkers and the rules note records and items
// on them while they merge, and the output-format modules read and mark them through the module
// requests (the functions of the last section, which the dispatcher calls with the values of the
// request).
//
// Both tables, and a saved copy of each, are memory blocks of the memory-block service, allocated
// empty at start-up and freed at shut-down; they grow by 256 rows at a time. A record-set row owns
// a memory block of slot records: one int32 per record slot the run's links use, -1 while empty.
//
// Records are 0-based record numbers of the data (the header record, when the data has one,
// counted as record 0). Module-level state, main thread only.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

#include <type_traits>

// One row of the record-set table.
struct RecordSetRow {
    int32 setIndex = 0;                   // the row's own number
    int32 smallestRecord = 0x7FFFFFFF;    // smallest record placed in the set
    int32 largestRecord = 0;              // largest record placed in the set
    int32 textItems = 0;                  // text assets noted for the set
    int32 missingFrameItems = 0;          // frame assets whose placement result was 20000
    int32 otherFrameItems = 0;            // other frame assets
    UIDRef firstItem;                     // the page items the walkers attach to the set
    UIDRef secondItem;
    int16 inDataFlag = 0;                 // bit 0: a record inside the data was placed in the set
    int16 pastEndFlag = 0;                // bit 0: a slot of the set lay past the end of the data
    int16 markedFlag = 0;                 // bit 0: an item of a class the preferences mark was noted
    int32 slotCount = 0;                  // entries of the slot-record block
    int32* slotRecords = nullptr;         // owned memory block; null when its allocation failed
};
static_assert(std::is_trivially_copyable<RecordSetRow>::value, "rows are copied as bytes between blocks");

// One row of the page table: one page of the built document, in page order.
struct PageRow {
    int32 setIndex = 0;        // the record-set row the page belongs to
    int32 templatePage = 0;    // the template page it was made from
    int16 rowMark = 0;         // bits an output module set (MarkBuildPageRow)
    int16 rowFlag = 0;         // bit 0: the page goes after the next record range (FlagBuildPageRow)
    int32 linkedGraphics = 0;  // linked graphics on the page after the merge (CountPageGraphics)
};
static_assert(std::is_trivially_copyable<PageRow>::value, "rows are copied as bytes between blocks");

// Rows the tables grow by when full.
constexpr int32 kBuildTableGrowth = 256;

// Statuses of the tables.
constexpr int16 kPageTableFullError = 305;       // the page table (or its copy) cannot grow
constexpr int16 kRecordSetTableFullError = 306;  // the record-set table (or its copy) cannot grow
constexpr int16 kPadTextNotConvertible = 308;    // a pad text cannot be converted to the data's type
constexpr int16 kNoFreeSlotEntry = 342;          // a past-end record finds no slot entry in its set
// The outcome word RegisterPageRecord gives a record past the end of the data.
constexpr int16 kPastEndRecordCode = -2;

// The answers of the module-request operations: done, or refused (a missing job document, a row
// or set outside its table, a missing output).
constexpr int32 kBuildRequestDone = 0;
constexpr int32 kBuildRequestRefused = 1;

// ---- The tables ----------------------------------------------------------------------------

// Start-up: the four empty blocks (kMemoryFullError when one cannot be allocated; whatever was
// allocated stays until FreeBuildDocumentTables). Shut-down: frees them and every slot block.
[[nodiscard]] int16 AllocBuildDocumentTables(int16 status);
[[nodiscard]] int16 FreeBuildDocumentTables(int16 status);
// Empties both tables (their slot blocks freed), the template page count and the duplication
// counter; ResetBuildTables then takes the document's page count as the template page count.
[[nodiscard]] int16 ResetBuildTables(const UIDRef& document, int16 status);
[[nodiscard]] int16 EmptyBuildTables(int16 status);
// The tables in use and their saved copy.
enum class BuildTableSet { kCurrent, kSaved };
// Deep copy of one set of tables and their counts over the other (slot blocks copied too): 306 when
// the record-set rows cannot be allocated, 305 when the page rows cannot; the target then holds no
// rows. Copying a set over itself changes nothing.
[[nodiscard]] int16 CopyBuildTables(BuildTableSet from, BuildTableSet to, int16 status);
// The saved copy: SnapshotBuildTables copies the tables and their counts into it (slot blocks
// copied too), RestoreBuildTables copies it back. 306 when the record-set copy cannot be
// allocated, 305 when the page-table copy cannot; the target then holds no rows.
[[nodiscard]] int16 SnapshotBuildTables(int16 status);
[[nodiscard]] int16 RestoreBuildTables(int16 status);
// When the document is open: EmptyBuildTables, then RestoreBuildTables.
[[nodiscard]] int16 RestoreBuildTablesForDocument(const UIDRef& document, int16 status);
// Whether the saved copy was taken in this run (the first pass saves it once).
int16 GetBuildSnapshotTaken();
void SetBuildSnapshotTaken(int16 taken);

// Appends one record-set row (its slot block sized by the run's slot-number table, every entry
// -1); 306 when the table cannot grow.
[[nodiscard]] int16 AppendRecordSetRow(int16 status);
// Appends the page row {setIndex, templatePage}; 305 when the table cannot grow.
[[nodiscard]] int16 AppendPageRow(int32 setIndex, int32 templatePage, int16 status);
// Removes page row `row` (the rows after it move up); false for a row outside the table.
[[nodiscard]] bool RemovePageRow(int32 row);
// ORs `bits` into the row mark of page row `row` (a marked row's page is left out of print);
// false for a row outside the table.
[[nodiscard]] bool OrPageRowMark(int32 row, int16 bits);

int32 GetRecordSetRowCount();
int32 GetPageRowCount();
// The template pages of the document the tables were reset for (module op 573 and tests set it).
int32 GetBuildTemplatePageCount();
void SetBuildTemplatePageCount(int32 count);
// Template pages used so far by the build loop (the duplication counter).
int32 GetTemplatePagesUsed();
void CountTemplatePageUsed();
// Copies of a row; false, *out untouched, for a row outside its table.
[[nodiscard]] bool GetRecordSetRow(int32 row, RecordSetRow* out);
[[nodiscard]] bool GetPageRow(int32 row, PageRow* out);
// Slot entries that hold a record, in record-set row `row`, or in all rows for -1.
int32 CountUsedRecords(int32 row);

// ---- Walkers and rules during a run --------------------------------------------------------
// Each returns a non-zero status at once and does nothing more while no run is set up.

// The first record of the page's set: (N for layout kind 1, else 1) x set + skip offset + current
// record. -1 for a row outside the page table, and for layout kind 1 with fewer than one record
// per page.
int32 GetPageFirstRecord(int32 row);
// A slot's record offset within its set: the slot for layout kind 1; for the stacked kinds 3 to 5
// ceil((stack window end - start) / N) x (slot - 1) + 1. -1 for any other kind, and for a stacked
// kind with fewer than one record per page.
int32 GetSlotRecordOffset(int32 slot);
// Notes `record` on the set of page row `row` (-1: no row). A record past the end of the data
// gives *code kPastEndRecordCode and, when its pad text's flag is on and `text` is given, that text
// as a new block of the run's data type in *text (the caller frees it): the end-of-data text for
// layout kind 1 past the data, else the stack pad text. 308 when the pad text cannot be
// converted; 342 when the set's slot block has no entry for the record. The outputs may be null.
[[nodiscard]] int16 RegisterPageRecord(int32 row, int32 record, uint8** text, int32* length, int16* code,
                                       int16 status);
// Stores `item` as the first (which 0) or second (which 1) item of the page's set; any other row
// or which is ignored.
[[nodiscard]] int16 SetLinkUsageItem(int32 row, const UIDRef& item, int32 which, int16 status);
// The first (0) or second (1) item of the set of page row `row`; false, *item untouched, for a
// row outside the table, another which, or no item stored.
[[nodiscard]] bool GetLinkUsageItem(int32 row, int32 which, UIDRef* item);

// Assets the walkers note on a page's set (and in the resource lists): a frame asset counts as
// another frame item, a missing one (placement result 20000) as a result-20000 frame item, a text
// asset as a text item; the set is marked when the preference for that kind is 1.
[[nodiscard]] int16 NoteSetFrameAsset(int32 row, const UIDRef& item, int32 value, const uint8* data, int32 length,
                                      int16 status);
[[nodiscard]] int16 NoteSetMissingFrameAsset(int32 row, const UIDRef& item, int32 value, const uint8* data,
                                             int32 length, int16 status);
[[nodiscard]] int16 NoteSetTextAsset(int32 row, const UIDRef& item, int32 value, int16 status);
// The same in the resource lists alone, without a page row.
[[nodiscard]] int16 NoteFrameAsset(const UIDRef& item, int32 value, const uint8* data, int32 length, int16 status);
[[nodiscard]] int16 NoteTextAsset(const UIDRef& item, int32 value, int16 status);

// ---- After a record range -------------------------------------------------------------------

// A set with both its in-data and its past-end flag sets the run's first pad flag.
void OrPadFlags();
// Counts the document's linked graphics on the page rows of their pages (an item on a master
// spread counts for every page that uses the master).
[[nodiscard]] int16 CountPageGraphics(const UIDRef& document, int16 status);
// Adds, for each page row whose mark is clear and whose set is not marked, the set's copies to the
// run's two copy totals.
void AccumulateCopies();

// ---- Module requests of the output-format modules --------------------------------------------
// `job` is the run's job document; each answers kBuildRequestRefused without one.

// Op 539.
int32 CountBuildRecordSets(const UIDRef& job, int32 firstSet, int32 limit, int32* counted, int32* countedFromFirst,
                           int32* unmarked);
// Op 540: the page rows whose set lies in [firstSet, firstSet + setCount) and holds a record
// inside the data, and their flags (4 linked graphics, 2 set marked, 1 row mark), as two new int32
// blocks the requester frees; *count the rows listed (may be null).
int32 ListBuildPagesForSets(const UIDRef& job, int32 firstSet, int32 setCount, int32** rows, int32** flags,
                            int32* count, UIDRef* jobOut);
// Op 541.
int32 MarkBuildPageRow(const UIDRef& job, const UIDRef& document, int32 row, int16 bits, int16 startSection);
// Op 542: first and last record 1-based, the skip offset removed.
int32 GetBuildRecordSetInfo(const UIDRef& job, int32 set, uint8* marked, int32* firstRecord, int32* lastRecord,
                            int32* textItems, int32* missingFrameItems, int32* usedSlots, int32* otherFrameItems);
// Op 543.
int32 GetBuildPageRowInfo(const UIDRef& job, int32 row, int32* set, int32* templatePage, int32* firstRecord,
                          int32* lastRecord);
// Op 547: the story text of the set's first or second item (while a run is set up) as a new
// UTF-8 C string in a memory block the requester frees (*length its bytes before the zero); an
// item that shows no text gives the empty string, a second item replaced by the copies of the
// record duplication too, with *noText 1. Refused for an item that is not stored.
int32 GetSetItemText(const UIDRef& job, int32 row, int32 which, uint8** text, int32* length, int16* noText,
                     UIDRef* jobOut);
// Op 579.
int32 FlagBuildPageRow(const UIDRef& job, int32 row);
// Starts a page section at the page after `row` continuing the numbering of the row's section
// (when the next row is of the same set, or the section preference is off). The host's answer, or
// 1 when it could not run.
int32 StartSectionAfterPageRow(const UIDRef& document, int32 row);
