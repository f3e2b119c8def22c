// The record definition model: one data source and everything a merge needs to take values out of
// it.
//
// A definition has a fixed engine form of 74,776 bytes (RecordDefinition). That form is also
// copied byte for byte into the header of every record index file, so its layout is a stored
// format: this header is its one owner, every field has a named descriptor (offset and size), and
// the form is only read and written through the accessors of ByteRecord, which keep integers
// little-endian. Pointer slots hold 8-byte addresses of blocks of the definition set's allocation
// pool; a copy of the form read back from an index file carries them as they were written, and
// they mean nothing there.
//
// The sub-records (search criteria, extraction records, style records) live in memory only, are
// reached through the three pointer tables of the form and have no stored layout, so they are plain
// structs. Every block of a definition (the form, its signature text, its rule-set blocks and its
// sub-records) comes from the allocation pool of the definition set that holds it
// (AllocTrackedBlock) and is freed with it.
//
// Names of definitions and of sub-records are found without regard to the case of ASCII letters
// (PStrCompareNoCase) but are kept sorted in byte order (PStrCompare).
#pragma once

#include "ByteRecord.h"
#include "EngineMemory.h"
#include "PMTypes.h"

#include <type_traits>

// ---- Sizes, limits and statuses -------------------------------------------------------------

constexpr int32 kRecordDefinitionSize = 74776;

// Widths of the text fields (a field of N bytes holds at most N - 1 characters).
constexpr int32 kRecordNameSize = 32;     // names of definitions, fields and sub-records
constexpr int32 kRecordTextSize = 256;    // long length-prefixed texts
constexpr int32 kRecordPathSize = 1024;   // C-string paths

// Table sizes.
constexpr int32 kMaxFieldEntries = 1500;
constexpr int32 kMaxSearchCriteria = 500;
constexpr int32 kMaxExtractionRecords = 1500;
constexpr int32 kMaxStyleRecords = 100;

// Statuses of failed allocations, by what was being allocated.
constexpr int16 kDefinitionNoMemory = 41;      // the definition (or a set's node)
constexpr int16 kSignatureNoMemory = 42;       // the signature text
constexpr int16 kSearchCriteriaNoMemory = 43;
constexpr int16 kExtractionRecordNoMemory = 44;
constexpr int16 kStyleRecordNoMemory = 98;
constexpr int16 kRuleSetBlockNoMemory = 317;

// The signature of the built-in definition.
constexpr const char* kBuiltInDefinitionSignature = "VELMORAJNT";

// Codes of the int16 fields.
enum DataAccessMode : int16 { kAccessTextFile = 0, kAccessODBC = 1, kAccessHTTP = 2 };
enum DataFileType : int16 { kDataSingleByte = 0, kDataUTF8 = 1, kDataDetect = 2 };  // `dataType`
enum FieldDelimiterKind : int16 {                                                     // `fileType`
    kFieldDelimiterTab = 0,
    kFieldDelimiterComma = 1,
    kFieldDelimiterSpace = 2,
    kFieldDelimiterSemicolon = 3,
    kFieldDelimiterCaret = 4,
    kFieldDelimiterCustom = 5,  // the text in `fDelimiter`
};
enum RecordDelimiterKind : int16 {
    kRecordDelimiterCR = 0,
    kRecordDelimiterCRLF = 1,
    kRecordDelimiterLF = 2,
    kRecordDelimiterDetect = 3,
};
enum SearchContext : int16 { kSearchContextNone = 0, kSearchContextAnd = 1, kSearchContextOr = 2 };
enum PriceFormat : int16 { kPriceFormatNone = 0, kPriceFormatDollars = 1, kPriceFormatCents = 2, kPriceFormatAll = 3 };
constexpr int16 kNoDataUseString = 3;        // `nodata`: put `nodatastring` in place of missing data
constexpr int16 kImportFilterTaggedText = 4; // `importFilter`, also written as `xpressTags`

// ---- Engine form: field layout --------------------------------------------------------------

constexpr BytePointer kDefSignature{0};  // a length-prefixed string in a pool block of its own
constexpr ByteInt32 kDefLastUpdate{8};
constexpr ByteCString kDefDatabasePath{12, kRecordPathSize};        // record index file of a text source
constexpr ByteCString kDefDatabaseFullPath{1036, kRecordPathSize};  // the delimited data file
constexpr ByteText kDefOdbcDataSourceName{2060, kRecordTextSize};
constexpr ByteText kDefOdbcUserId{2316, kRecordTextSize};
constexpr ByteText kDefOdbcPassword{2572, kRecordTextSize};  // in plain, in memory only
constexpr ByteText kDefHttpDataSourceName{2828, kRecordTextSize};
constexpr ByteText kDefHttpUserId{3084, kRecordTextSize};
constexpr ByteText kDefHttpPassword{3340, kRecordTextSize};  // in plain, in memory only
constexpr ByteText kDefName{3596, kRecordNameSize};

// Field table: 1,500 entries of {int16 field number, name text[32]}, used entries first, sorted by
// name in byte order; the first entry with an empty name ends the table.
constexpr ByteRun kDefFieldTable{3628, 51000};
constexpr int32 kFieldEntrySize = 34;
constexpr int32 FieldEntryOffset(int32 index) { return kDefFieldTable.offset + index * kFieldEntrySize; }
constexpr ByteInt16 FieldEntryNumber(int32 index) { return ByteInt16{FieldEntryOffset(index)}; }
constexpr ByteText FieldEntryName(int32 index) { return ByteText{FieldEntryOffset(index) + 2, kRecordNameSize}; }

constexpr ByteText kDefKeyField{54628, kRecordNameSize};
constexpr ByteFlag kDefUseKeyfieldCase{54660};
constexpr ByteRun kDefReserved54661{54661, 1};
constexpr ByteInt16 kDefDataAccessMode{54662};
constexpr ByteInt16 kDefDataType{54664};
constexpr ByteInt16 kDefFileType{54666};
constexpr ByteText kDefFDelimiter{54668, kRecordNameSize};
constexpr ByteFlag kDefTextQualifierFlag{54700};
constexpr ByteText kDefTextQualifier{54701, kRecordNameSize};
constexpr ByteFlag kDefVtTranslationFlag{54733};
constexpr ByteText kDefVtTranslation{54734, kRecordNameSize};
constexpr ByteFlag kDefTransTableFlag1{54766};
constexpr ByteText kDefTransTableName1{54767, kRecordTextSize};
constexpr ByteFlag kDefTransTableFlag2{55023};
constexpr ByteText kDefTransTableName2{55024, kRecordTextSize};
constexpr ByteFlag kDefBsrSetFlag1{55280};
constexpr ByteText kDefBsrSetName1{55281, kRecordNameSize};
constexpr ByteFlag kDefBsrSetFlag2{55313};
constexpr ByteText kDefBsrSetName2{55314, kRecordNameSize};
constexpr ByteFlag kDefRuleSetFlag{55346};
constexpr ByteText kDefRuleSet{55347, kRecordNameSize};
// Set on a definition installed from the text a document carried: whoever made the document wrote
// its ODBC or HTTP statements, so none of them runs before the user has agreed to it once.
constexpr ByteFlag kDefStatementsUnconfirmed{55379};
constexpr ByteRun kDefReserved55380{55380, 4};
constexpr BytePointer kDefRuleSetData2{55384};  // the rule-set block handed to the rules plug-in
constexpr ByteInt16 kDefRecordDelimiter{55392};

// Six statement slots, each a flag (the statement is used) and a text[256]: three SQL statements
// for ODBC sources, then the same three requests for HTTP sources.
enum DefinitionStatement : int32 {
    kSqlPrologue = 0,
    kSqlEpilogue = 1,
    kSqlRowCount = 2,
    kReqPrologue = 3,
    kReqEpilogue = 4,
    kReqRowCount = 5,
};
constexpr int32 kDefinitionStatementCount = 6;
constexpr ByteRun kDefStatements{55394, 1542};
constexpr int32 kStatementSlotSize = 257;
constexpr ByteFlag StatementFlag(int32 slot) { return ByteFlag{kDefStatements.offset + slot * kStatementSlotSize}; }
constexpr ByteText StatementText(int32 slot) {
    return ByteText{kDefStatements.offset + slot * kStatementSlotSize + 1, kRecordTextSize};
}

// The picture-search block.
constexpr ByteRun kDefPictureSearch{56936, 1026};
constexpr ByteFlag kDefPictureSearchEnable{56936};
constexpr ByteCString kDefPictureSearchPath{56937, kRecordPathSize};
constexpr ByteFlag kDefPictureSearchSubDirs{57961};
constexpr ByteRun kDefReserved57962{57962, 6};

// Pointer tables of the sub-records: dense, the first null slot ends a table.
constexpr ByteRun kDefSearchCriteriaTable{57968, kMaxSearchCriteria * 8};
constexpr ByteRun kDefExtractionTable{61968, kMaxExtractionRecords * 8};
constexpr ByteRun kDefStyleTable{73968, kMaxStyleRecords * 8};
constexpr BytePointer SearchCriteriaSlot(int32 index) { return BytePointer{kDefSearchCriteriaTable.offset + index * 8}; }
constexpr BytePointer ExtractionSlot(int32 index) { return BytePointer{kDefExtractionTable.offset + index * 8}; }
constexpr BytePointer StyleSlot(int32 index) { return BytePointer{kDefStyleTable.offset + index * 8}; }

constexpr BytePointer kDefRuleSetData{74768};  // the second rule-set block, or null

// The part of the form that a definition's edit body carries and that a duplicate copies: from the
// signature slot up to and including the picture-search block.
constexpr int32 kDefinitionBodySize = kDefSearchCriteriaTable.offset;

// ---- Engine form: layout checks -------------------------------------------------------------

// Every top-level field in offset order; together they cover the form without gaps.
constexpr ByteExtent kRecordDefinitionLayout[] = {
    ExtentOf(kDefSignature), ExtentOf(kDefLastUpdate), ExtentOf(kDefDatabasePath), ExtentOf(kDefDatabaseFullPath),
    ExtentOf(kDefOdbcDataSourceName), ExtentOf(kDefOdbcUserId), ExtentOf(kDefOdbcPassword),
    ExtentOf(kDefHttpDataSourceName), ExtentOf(kDefHttpUserId), ExtentOf(kDefHttpPassword), ExtentOf(kDefName),
    ExtentOf(kDefFieldTable), ExtentOf(kDefKeyField), ExtentOf(kDefUseKeyfieldCase), ExtentOf(kDefReserved54661),
    ExtentOf(kDefDataAccessMode), ExtentOf(kDefDataType), ExtentOf(kDefFileType), ExtentOf(kDefFDelimiter),
    ExtentOf(kDefTextQualifierFlag), ExtentOf(kDefTextQualifier), ExtentOf(kDefVtTranslationFlag),
    ExtentOf(kDefVtTranslation), ExtentOf(kDefTransTableFlag1), ExtentOf(kDefTransTableName1),
    ExtentOf(kDefTransTableFlag2), ExtentOf(kDefTransTableName2), ExtentOf(kDefBsrSetFlag1),
    ExtentOf(kDefBsrSetName1), ExtentOf(kDefBsrSetFlag2), ExtentOf(kDefBsrSetName2), ExtentOf(kDefRuleSetFlag),
    ExtentOf(kDefRuleSet), ExtentOf(kDefStatementsUnconfirmed), ExtentOf(kDefReserved55380), ExtentOf(kDefRuleSetData2), ExtentOf(kDefRecordDelimiter),
    ExtentOf(kDefStatements), ExtentOf(kDefPictureSearch), ExtentOf(kDefReserved57962),
    ExtentOf(kDefSearchCriteriaTable), ExtentOf(kDefExtractionTable), ExtentOf(kDefStyleTable),
    ExtentOf(kDefRuleSetData),
};
static_assert(LayoutIsOrderedAndDisjoint(kRecordDefinitionLayout, kRecordDefinitionSize),
              "definition fields overlap, are out of order or pass the form's end");
static_assert(LayoutCoversRecord(kRecordDefinitionLayout, kRecordDefinitionSize),
              "the definition fields cover the 74,776 bytes without gaps");
static_assert(kMaxFieldEntries * kFieldEntrySize == kDefFieldTable.size, "1,500 field entries of 34 bytes");
static_assert(FieldEntryName(kMaxFieldEntries - 1).offset + kRecordNameSize == kDefKeyField.offset,
              "the last field entry ends where the key field starts");
static_assert(kDefinitionStatementCount * kStatementSlotSize == kDefStatements.size, "six statement slots of 257 bytes");
static_assert(StatementFlag(kReqRowCount).offset == 56679, "the last statement slot starts at 56679");
static_assert(Inside(ExtentOf(kDefPictureSearchEnable), ExtentOf(kDefPictureSearch)) &&
                  Inside(ExtentOf(kDefPictureSearchPath), ExtentOf(kDefPictureSearch)) &&
                  kDefPictureSearchSubDirs.offset + 1 == kDefPictureSearch.offset + kDefPictureSearch.size,
              "enable flag, path and sub-folder flag fill the picture-search block");
static_assert(kDefExtractionTable.offset == 61968 && kDefStyleTable.offset == 73968 && kDefRuleSetData.offset == 74768,
              "pointer tables at their stored offsets");
static_assert(kDefinitionBodySize == 57968, "the edit body ends after the picture-search block");

// ---- Sub-records (in memory only) -----------------------------------------------------------
//
// Texts are length-prefixed strings in fields of the width given (at most width - 1 characters)
// unless the member is a char array (a C string). Every text written into them is cut to fit.

struct FieldSearch {
    uint8 enable;
    unsigned char field[kRecordNameSize];   // name of the data field searched
    unsigned char string[kRecordNameSize];  // the value searched for
};

struct SearchCriteria {
    unsigned char name[kRecordNameSize];
    uint8 prefixFlag;
    unsigned char prefix[kRecordNameSize];
    uint8 suffixFlag;
    unsigned char suffix[kRecordNameSize];
    FieldSearch fieldSearch[3];
    uint8 sqlFragmentFlag;
    unsigned char sqlFragment[kRecordTextSize];
    uint8 reqFragmentFlag;
    unsigned char reqFragment[kRecordTextSize];
    int16 context;    // SearchContext: how the enabled field searches combine
    uint8 caseSense;  // the field searches compare with regard to case
};

struct ExtractionRecord {
    unsigned char name[kRecordNameSize];
    uint8 useColorAttr;
    uint16 colorAttr[3];
    unsigned char field[kRecordNameSize];  // name of the data field to take
    uint8 sqlFragmentFlag;
    unsigned char sqlFragment[kRecordTextSize];
    uint8 reqFragmentFlag;
    unsigned char reqFragment[kRecordTextSize];
    uint8 locked;
    uint8 associateMe;
    uint8 shared;
    uint8 mailMerge;
    uint8 ignoreLink;
    int16 type;
    int16 pdfExportType;
    unsigned char notes[kRecordTextSize];
    int16 nodata;  // kNoDataUseString: use `nodatastring` when the field has no data
    unsigned char nodatastring[kRecordNameSize];
    int16 deleteline;
    uint8 prefixFlag;
    unsigned char prefix[kRecordTextSize];
    uint8 suffixFlag;
    unsigned char suffix[kRecordTextSize];
    int16 magicKey[3];
    unsigned char magicKeyText[kRecordTextSize];
    int16 missingasset;
    char missingassetstring[kRecordPathSize];  // C string
    int16 importFilter;  // kImportFilterTaggedText: tagged text
    uint8 resetStyles;
    uint8 isafile;
    unsigned char dataFunction[kRecordNameSize];
    int16 dataFunctionNumber;
    unsigned char dataFormat[kRecordNameSize];
    uint8 dataFormatFlag;
    int16 dataFormatNumber;
    int16 picturePosition;
    int16 hAlign;
    int16 vAlign;
    int16 pictureBoxAction;
    uint8 addPicBoxToGroup;
    int16 importPosition;
};

struct PriceBlock {
    int16 format;  // PriceFormat
    int16 useRadix;
    uint8 underline;
    uint8 specialCentsFlag;
    int32 specialCents[2];
    uint8 kernCentsFlag;
    int32 kernCents;
    unsigned char xpressTagString[kRecordTextSize];
};

constexpr int32 kCurrencySymbolSize = 255;
struct CurrencyBlock {
    uint8 enable;
    unsigned char string[kCurrencySymbolSize];  // the currency symbol
    uint8 insAfter;
    uint8 superior;
    uint8 sizeSymbolFlag;
    int32 sizeSymbol[2];
    uint8 kernSymbolFlag;
    int32 kernSymbol;
};

// A style record's three price/currency pairs.
constexpr int32 kStylePriceCount = 3;
struct PriceCurrencyPair {
    PriceBlock price;
    CurrencyBlock currency;
};

// A price style.
struct StyleRecord {
    unsigned char name[kRecordNameSize];
    uint8 checkPrice;
    PriceCurrencyPair pairs[kStylePriceCount];
};

// The currency default of a new style record: the symbol is sized 100% (16.16 fixed point).
constexpr int32 kDefaultSizeSymbolValue = 65536;

static_assert(std::is_trivially_copyable<SearchCriteria>::value && std::is_standard_layout<SearchCriteria>::value &&
                  std::is_trivially_copyable<ExtractionRecord>::value &&
                  std::is_standard_layout<ExtractionRecord>::value &&
                  std::is_trivially_copyable<StyleRecord>::value && std::is_standard_layout<StyleRecord>::value,
              "sub-records are plain bytes: zeroed on creation, copied whole by the edit operations");

// ---- The engine form ------------------------------------------------------------------------

// The 74,776 bytes and nothing else. Created only by NewRecordDefinition (in a pool block); the
// form's bytes go to an index file header as they are (Data()).
struct RecordDefinition : ByteRecord<kRecordDefinitionSize> {
    // The definition's name, a length-prefixed string in place.
    unsigned char* Name() { return Text(kDefName); }
    const unsigned char* Name() const { return Text(kDefName); }

    // The signature text (a length-prefixed string in a pool block), or null.
    unsigned char* Signature() const { return static_cast<unsigned char*>(GetPointer(kDefSignature)); }
    void SetSignatureBlock(unsigned char* block) { SetPointer(kDefSignature, block); }

    // The rule-set blocks: memory blocks of any size (their size is the block's size).
    void* RuleSetData2() const { return GetPointer(kDefRuleSetData2); }
    void SetRuleSetData2(void* block) { SetPointer(kDefRuleSetData2, block); }
    void* RuleSetData() const { return GetPointer(kDefRuleSetData); }
    void SetRuleSetData(void* block) { SetPointer(kDefRuleSetData, block); }

    // Table slots, without bounds checks (callers keep to 0..size - 1).
    SearchCriteria* SearchCriteriaAt(int32 index) const {
        return static_cast<SearchCriteria*>(GetPointer(SearchCriteriaSlot(index)));
    }
    void SetSearchCriteriaAt(int32 index, SearchCriteria* record) { SetPointer(SearchCriteriaSlot(index), record); }
    ExtractionRecord* ExtractionRecordAt(int32 index) const {
        return static_cast<ExtractionRecord*>(GetPointer(ExtractionSlot(index)));
    }
    void SetExtractionRecordAt(int32 index, ExtractionRecord* record) { SetPointer(ExtractionSlot(index), record); }
    StyleRecord* StyleRecordAt(int32 index) const { return static_cast<StyleRecord*>(GetPointer(StyleSlot(index))); }
    void SetStyleRecordAt(int32 index, StyleRecord* record) { SetPointer(StyleSlot(index), record); }

    // Field entries, without bounds checks.
    int16 FieldNumberAt(int32 index) const { return Get(FieldEntryNumber(index)); }
    const unsigned char* FieldNameAt(int32 index) const { return Text(FieldEntryName(index)); }
};
static_assert(sizeof(RecordDefinition) == kRecordDefinitionSize, "the engine form is its bytes and nothing else");
static_assert(std::is_standard_layout<RecordDefinition>::value, "the engine form has no hidden members");

// ---- Creation and release -------------------------------------------------------------------
//
// All take the running status last and return it unchanged when it is not 0; outputs are cleared
// first.

// A new definition from the pool: all zeros, then the name (cut to 31 characters; null: empty),
// the signature when one is given (copied into a pool block of its own), `useKeyfieldCase` 1,
// `fDelimiter` ",", the text qualifier on with a double quote, `httpDataSourceName` "URL" and an
// empty (0-byte) `ruleSetData2` block. Statuses: kRuleSetBlockNoMemory for the empty block,
// kDefinitionNoMemory for the form and for the signature; on failure whatever was allocated is
// freed again and the output stays null.
[[nodiscard]]
int16 NewRecordDefinition(TrackedBlockPool* pool, const unsigned char* name, const unsigned char* signature,
                          RecordDefinition** definition, int16 status);
// Gives the definition a pool copy of the signature text (cut to 255 characters), freeing the old
// one. kSignatureNoMemory when memory is short: the old signature is then kept. A null signature
// frees the old one and leaves none.
[[nodiscard]]
int16 SetDefinitionSignature(RecordDefinition* definition, const unsigned char* signature, TrackedBlockPool* pool,
                             int16 status);
// A pool block holding a copy of the length-prefixed text (a block of its own length; null gives
// an empty text), or null when memory is short.
unsigned char* CopyTextToPool(const unsigned char* text, TrackedBlockPool* pool);
// Frees the definition's sub-records, both rule-set blocks, its signature and the form itself.
// Nothing for a null definition.
void FreeRecordDefinition(RecordDefinition* definition, TrackedBlockPool* pool);

// New sub-records from the pool, all zeros but the name (cut to 31 characters). A new style
// record also has, in each of its currency blocks, the `sizeSymbol` flag set with the values
// 65536 and 0. Statuses kSearchCriteriaNoMemory, kExtractionRecordNoMemory, kStyleRecordNoMemory.
[[nodiscard]]
int16 NewSearchCriteria(TrackedBlockPool* pool, const unsigned char* name, SearchCriteria** record, int16 status);
[[nodiscard]]
int16 NewExtractionRecord(TrackedBlockPool* pool, const unsigned char* name, ExtractionRecord** record, int16 status);
[[nodiscard]]
int16 NewStyleRecord(TrackedBlockPool* pool, const unsigned char* name, StyleRecord** record, int16 status);

// ---- Tables ---------------------------------------------------------------------------------

// Used entries of a table: the count before the first empty name or null slot.
int32 CountFieldEntries(const RecordDefinition* definition);
int32 CountSearchCriteria(const RecordDefinition* definition);
int32 CountExtractionRecords(const RecordDefinition* definition);
int32 CountStyleRecords(const RecordDefinition* definition);

// Inserts a field entry in byte order of the names, after any equal names (the name is cut to 31
// characters). A full table (1,500 entries), a null definition or an empty name adds nothing.
void AddFieldEntry(RecordDefinition* definition, int16 fieldNumber, const unsigned char* fieldName);
// Empties the field table (every entry zero).
void ClearFieldTable(RecordDefinition* definition);

// Inserts the record's pointer before the first record whose name is greater in byte order (so
// after equal names). False, and nothing changed, when the table is full or an argument is
// missing; the caller still owns the record then.
[[nodiscard]] bool InsertSearchCriteria(RecordDefinition* definition, SearchCriteria* record);
[[nodiscard]] bool InsertExtractionRecord(RecordDefinition* definition, ExtractionRecord* record);
[[nodiscard]] bool InsertStyleRecord(RecordDefinition* definition, StyleRecord* record);
// Puts the record's pointer after the last used entry; false as the Insert functions.
[[nodiscard]] bool AppendSearchCriteria(RecordDefinition* definition, SearchCriteria* record);
[[nodiscard]] bool AppendExtractionRecord(RecordDefinition* definition, ExtractionRecord* record);
[[nodiscard]] bool AppendStyleRecord(RecordDefinition* definition, StyleRecord* record);
// Takes the entry at `index` out of its table, moving the following entries down one place, and
// returns it (the caller frees it), or null when the index names no used entry.
SearchCriteria* RemoveSearchCriteriaAt(RecordDefinition* definition, int32 index);
ExtractionRecord* RemoveExtractionRecordAt(RecordDefinition* definition, int32 index);
StyleRecord* RemoveStyleRecordAt(RecordDefinition* definition, int32 index);

// ---- Lookups --------------------------------------------------------------------------------
//
// All take the running status last and return it unchanged when it is not 0; outputs are cleared
// first (a record to null, an index to -1, the name-given flag to 0), also when the status is not
// 0. A missing definition, name or output gives none and status 0. Names compare without regard
// to ASCII case; a search never looks past its table's size.

// The record at 0..499, or none (also for an index past the used entries).
[[nodiscard]]
int16 GetSearchCriteriaAt(const RecordDefinition* definition, int32 index, SearchCriteria** record, int16 status);
// Sets `nameGiven` when a non-empty name was given, then finds the first record of that name.
[[nodiscard]]
int16 FindSearchCriteria(const RecordDefinition* definition, const unsigned char* name, SearchCriteria** record,
                         uint8* nameGiven, int16 status);
// The position of that very record among the used entries, -1 when it is not there.
[[nodiscard]]
int16 GetSearchCriteriaIndex(const RecordDefinition* definition, const SearchCriteria* record, int32* index,
                             int16 status);

[[nodiscard]]
int16 GetExtractionRecordAt(const RecordDefinition* definition, int32 index, ExtractionRecord** record, int16 status);
[[nodiscard]]
int16 FindExtractionRecord(const RecordDefinition* definition, const unsigned char* name, ExtractionRecord** record,
                           int16 status);
[[nodiscard]]
int16 FindExtractionRecordIndex(const RecordDefinition* definition, const ExtractionRecord* record, int32* index,
                                int16 status);

// Whether the extraction record is a keyword link, whose value the merge engine makes itself: a
// function link (no field named, a data function set) or one named with a keyword of
// IsKeywordLinkName (reports/PageItemQueries.h).
[[nodiscard]] bool IsKeywordLinkRecord(const ExtractionRecord* record);

[[nodiscard]]
int16 GetStyleRecordAt(const RecordDefinition* definition, int32 index, StyleRecord** record, int16 status);
[[nodiscard]]
int16 FindStyleRecord(const RecordDefinition* definition, const unsigned char* name, StyleRecord** record,
                      int16 status);
