// The record definition model in a host session with the real plug-ins loaded, so that every block
// comes from the shared memory service through a tracked pool as in the plug-in. Byte expectations
// of the engine form are written at the form's own offsets, independently of RecordDefinition.h.
#include "EngineMemory.h"
#include "HostFixture.h"
#include "TestHelpers.h"
#include "PStrings.h"
#include "RecordDefinition.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using testing_helpers::P;
using testing_helpers::Str;
using testing_helpers::Hex;

// Builds the value from the highest byte down, so the result does not depend on the host's byte
// order or on the alignment of the offset. The bytes 88 77 66 55 44 33 22 11 give
// 0x1122334455667788.
uint64 ReadAddress(const uint8* form, size_t offset) {
    uint64 value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | form[offset + i];
    return value;
}

class RecordDefinitionTest : public HostFixture {
protected:
    // The blocks come from the memory service of the host session, so they are returned before the
    // base class ends that session. This also covers records that a test made and did not attach,
    // which is why most tests free nothing themselves.
    void TearDown() override {
        FreeAllTrackedBlocks(&fPool);
        HostFixture::TearDown();
    }

    // Returns null when creation fails, after noting the failure, so each caller asserts on the
    // pointer before using it.
    RecordDefinition* NewDefinition(const char* name = "Catalog", const char* signature = nullptr) {
        RecordDefinition* definition = nullptr;
        const P sig(signature ? signature : "");
        // Without a signature a null pointer is passed, not an empty string. The cast is needed
        // because the two branches have no common type otherwise. The closing 0 is the status so
        // far, meaning that no earlier error is pending.
        EXPECT_EQ(NewRecordDefinition(&fPool, P(name), signature ? static_cast<const unsigned char*>(sig) : nullptr,
                                      &definition, 0),
                  0);
        return definition;
    }
    // The three helpers below make a record in the pool without attaching it to a definition; the
    // test does that with an insert, append or set call.
    SearchCriteria* Criteria(const std::string& name) {
        SearchCriteria* record = nullptr;
        EXPECT_EQ(NewSearchCriteria(&fPool, P(name), &record, 0), 0);
        return record;
    }
    ExtractionRecord* Extraction(const std::string& name) {
        ExtractionRecord* record = nullptr;
        EXPECT_EQ(NewExtractionRecord(&fPool, P(name), &record, 0), 0);
        return record;
    }
    StyleRecord* Style(const std::string& name) {
        StyleRecord* record = nullptr;
        EXPECT_EQ(NewStyleRecord(&fPool, P(name), &record, 0), 0);
        return record;
    }

    // Walks the table in stored order, so comparing the result checks the sorting as well as the
    // contents.
    std::vector<std::string> FieldNames(const RecordDefinition* definition) {
        std::vector<std::string> names;
        for (int32 i = 0; i < CountFieldEntries(definition); ++i) names.push_back(Str(definition->FieldNameAt(i)));
        return names;
    }

    // Null stands for an empty pool. The release test uses this to prove that no block is left.
    TrackedBlockPool fPool = nullptr;
};

// No plug-ins: the memory service is absent and every allocation fails.
class RecordDefinitionNoMemoryTest : public RecordDefinitionTest {
protected:
    std::vector<std::string> PlugInFolders() const override { return {}; }
};

}  // namespace

// ---- The engine form ---------------------------------------------------------------------------

TEST_F(RecordDefinitionTest, NewDefinitionIsZeroButForItsDefaultsAtTheirOffsets) {
    RecordDefinition* definition = NewDefinition("Catalog", "VELMORAJNT");
    ASSERT_NE(definition, nullptr);
    // Works on a copy, because the expected bytes are blanked further down and the definition
    // itself must stay intact. The size is the form's last slot, at 74768, plus its 8 bytes.
    std::vector<uint8> form(definition->Data(), definition->Data() + 74776);
    ASSERT_EQ(sizeof(RecordDefinition), 74776u);

    // Signature slot: address of a pool block holding the length-prefixed "VELMORAJNT".
    const auto* signature = reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(ReadAddress(form.data(), 0)));
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(Str(signature), "VELMORAJNT");
    // One length byte and ten characters make 11; the block has no room for a terminating zero.
    EXPECT_EQ(GetMemoryBlockSize(signature), 11);
    // Rule-set slot at 55384: address of an empty block of its own.
    const void* ruleSet = reinterpret_cast<const void*>(static_cast<uintptr_t>(ReadAddress(form.data(), 55384)));
    ASSERT_NE(ruleSet, nullptr);
    // An empty rule set is a real block of size 0, not a null pointer.
    EXPECT_EQ(GetMemoryBlockSize(ruleSet), 0);
    EXPECT_EQ(ruleSet, definition->RuleSetData2());

    // httpDataSourceName at 2828: "URL".
    EXPECT_EQ(Hex(&form[2828], 4), "03 55 52 4C");
    // name at 3596: "Catalog".
    EXPECT_EQ(Hex(&form[3596], 8), "07 43 61 74 61 6C 6F 67");
    // useKeyfieldCase at 54660.
    EXPECT_EQ(form[54660], 1);
    // fDelimiter at 54668: ",".
    EXPECT_EQ(Hex(&form[54668], 2), "01 2C");
    // textQualifier flag at 54700, then the qualifier: a double quote.
    EXPECT_EQ(Hex(&form[54700], 3), "01 01 22");

    // Every other byte is zero.
    for (size_t offset : {0, 55384}) std::memset(&form[offset], 0, 8);
    // The pairs repeat the ranges checked above. Once they and the two addresses are blanked, the
    // whole form is compared with zeros, so a stray byte anywhere fails. A new default needs a
    // check above and a pair here.
    for (auto [offset, count] : std::vector<std::pair<size_t, size_t>>{
             {2828, 4}, {3596, 8}, {54660, 1}, {54668, 2}, {54700, 3}})
        std::memset(&form[offset], 0, count);
    EXPECT_EQ(std::vector<uint8>(74776, 0), form);
}

TEST_F(RecordDefinitionTest, FieldsLandAtTheirOffsetsLittleEndian) {
    RecordDefinition* definition = NewDefinition();
    ASSERT_NE(definition, nullptr);
    // The bytes of this value all differ, so a wrong byte order or width shows at once: 0x01020304
    // must be stored as 04 03 02 01.
    definition->Set(kDefLastUpdate, int32(0x01020304));
    definition->Set(kDefDataAccessMode, int16(2));
    // The negative value checks the two's complement form, FE FF.
    definition->Set(kDefDataType, int16(-2));
    definition->Set(kDefFileType, int16(5));
    definition->Set(kDefRecordDelimiter, int16(0x0103));
    // The form holds two kinds of string. Paths set with SetCString end in a zero byte, so this
    // one takes 7 bytes; those set with SetText start with their length, so "pw" becomes 02 70 77.
    definition->SetCString(kDefDatabasePath, "C:\\idx");
    definition->SetCString(kDefDatabaseFullPath, "/data.txt");
    definition->SetText(kDefOdbcPassword, "pw");
    definition->SetText(kDefKeyField, "SKU");
    definition->Set(kDefRuleSetFlag, uint8(1));
    definition->SetText(kDefRuleSet, "Rules");
    // A statement slot is a flag byte followed directly by a length-prefixed text, so the two
    // calls together give 01 01 6E at 56679.
    definition->Set(StatementFlag(kReqRowCount), uint8(1));
    definition->SetText(StatementText(kReqRowCount), "n");
    definition->SetText(kDefTransTableName2, "t2");
    definition->SetCString(kDefPictureSearchPath, "/pics");
    definition->Set(kDefPictureSearchSubDirs, uint8(1));
    // This is a byte pattern, not a block, and must not be followed. Clean-up goes through the
    // pool, which does not know it.
    definition->SetPointer(kDefRuleSetData, reinterpret_cast<void*>(uintptr_t(0x1122334455667788ull)));
    // An entry is a 16-bit number followed by the name, so 0x0102 and "Price" give 02 01 and then
    // 05 50 72 69 63 65.
    AddFieldEntry(definition, 0x0102, P("Price"));
    const uint8* form = definition->Data();

    struct Case {
        size_t offset;
        const char* hex;
        const char* what;
    };
    // The offsets are written out rather than taken from the header, so moving a field there
    // breaks this table. One case may span neighbours: the six bytes at 54662 are three 16-bit
    // fields in a row.
    const Case cases[] = {
        {8, "04 03 02 01", "lastUpdate"},
        {12, "43 3A 5C 69 64 78 00", "databasePath"},
        {1036, "2F 64 61 74 61 2E 74 78 74 00", "databaseFullPath"},
        {2572, "02 70 77", "odbcPassword"},
        {3628, "02 01 05 50 72 69 63 65", "first field entry: number 0x0102, Price"},
        {54628, "03 53 4B 55", "keyField"},
        {54662, "02 00 FE FF 05 00", "dataAccessMode, dataType, fileType"},
        {55024, "02 74 32", "secondary translation table name"},
        {55346, "01 05 52 75 6C 65 73", "ruleSet flag and name"},
        {55392, "03 01", "recordDelimiter"},
        {56679, "01 01 6E", "reqRowCount slot"},
        {56937, "2F 70 69 63 73 00", "picture search path"},
        {57961, "01", "subDirs"},
        {74768, "88 77 66 55 44 33 22 11", "ruleSetData pointer"},
    };
    // Each byte takes two digits and a blank, with no blank after the last, so "04 03 02 01" has
    // 11 characters and 11 / 3 + 1 gives 4 bytes.
    for (const Case& c : cases)
        EXPECT_EQ(Hex(form + c.offset, std::strlen(c.hex) / 3 + 1), c.hex) << c.what;
}

// ---- Creation and release ---------------------------------------------------------------------

TEST_F(RecordDefinitionTest, NewSubRecordsAreZeroButTheirNameAndTheCurrencyDefaults) {
    SearchCriteria* criteria = Criteria("Find");
    ExtractionRecord* extraction = Extraction(std::string(40, 'x'));
    StyleRecord* style = Style("Price");
    ASSERT_TRUE(criteria && extraction && style);

    EXPECT_EQ(Str(criteria->name), "Find");
    // Giving a zeroed record the same name and comparing all bytes checks every other field at
    // once, including ones added later.
    SearchCriteria zeroCriteria{};
    std::memcpy(zeroCriteria.name, criteria->name, sizeof zeroCriteria.name);
    EXPECT_EQ(0, std::memcmp(criteria, &zeroCriteria, sizeof zeroCriteria));

    // Names are cut to the field: 31 characters.
    EXPECT_EQ(Str(extraction->name), std::string(31, 'x'));
    EXPECT_EQ(extraction->type, 0);
    EXPECT_EQ(extraction->missingassetstring[0], 0);

    EXPECT_EQ(style->checkPrice, 0);
    // The currency defaults must be present in every pair of a style record, not just in the
    // first.
    for (const PriceCurrencyPair& pair : style->pairs) {
        EXPECT_EQ(pair.currency.sizeSymbolFlag, 1);
        EXPECT_EQ(pair.currency.sizeSymbol[0], 65536);
        EXPECT_EQ(pair.currency.sizeSymbol[1], 0);
        EXPECT_EQ(pair.currency.enable, 0);
        EXPECT_EQ(pair.price.format, 0);
    }
}

TEST_F(RecordDefinitionTest, FreeingADefinitionReturnsEveryBlockOfItsPool) {
    RecordDefinition* definition = NewDefinition("All", "SIG");
    ASSERT_NE(definition, nullptr);
    ASSERT_TRUE(AppendSearchCriteria(definition, Criteria("a")));
    ASSERT_TRUE(InsertExtractionRecord(definition, Extraction("b")));
    ASSERT_TRUE(InsertStyleRecord(definition, Style("c")));
    // The block has to come from the same pool, since the release below is given that pool to
    // return it to.
    definition->SetRuleSetData(AllocTrackedBlock(12, &fPool));
    // Replacing the signature must also release the block of "SIG". If it stayed behind, the pool
    // would not be empty at the end.
    ASSERT_EQ(SetDefinitionSignature(definition, P("NEWSIG"), &fPool, 0), 0);
    EXPECT_EQ(Str(definition->Signature()), "NEWSIG");

    FreeRecordDefinition(definition, &fPool);
    // The pool held the definition, its signature, the rule-set blocks and one record of each
    // kind, so null here shows that the release reached all of them.
    EXPECT_EQ(fPool, nullptr) << "a block of the definition was left in the pool";
}

TEST_F(RecordDefinitionNoMemoryTest, FailedAllocationsGiveTheStatusOfTheirRecordKind) {
    // Any non-null address will do; it is not followed. It shows that a failed call overwrites the
    // output with null.
    RecordDefinition* definition = reinterpret_cast<RecordDefinition*>(this);
    // Each kind of record reports its own status: 41 for the definition, 43 for search criteria,
    // 44 for extraction records and 98 for styles. A failed signature gives 42.
    EXPECT_EQ(NewRecordDefinition(&fPool, P("A"), nullptr, &definition, 0), 41);
    EXPECT_EQ(definition, nullptr);

    SearchCriteria* criteria = nullptr;
    ExtractionRecord* extraction = nullptr;
    StyleRecord* style = nullptr;
    EXPECT_EQ(NewSearchCriteria(&fPool, P("a"), &criteria, 0), 43);
    EXPECT_EQ(NewExtractionRecord(&fPool, P("a"), &extraction, 0), 44);
    EXPECT_EQ(NewStyleRecord(&fPool, P("a"), &style, 0), 98);
    EXPECT_TRUE(!criteria && !extraction && !style);

    // A local form is used because no definition can be allocated in this session. After the
    // failure its signature slot must still be null.
    RecordDefinition form;
    EXPECT_EQ(SetDefinitionSignature(&form, P("SIG"), &fPool, 0), 42);
    EXPECT_EQ(form.Signature(), nullptr);
    EXPECT_EQ(fPool, nullptr);
}

// ---- Field table -------------------------------------------------------------------------------

TEST_F(RecordDefinitionTest, FieldEntriesAreKeptInByteOrderWithEqualNamesInArrivalOrder) {
    RecordDefinition* definition = NewDefinition();
    ASSERT_NE(definition, nullptr);
    AddFieldEntry(definition, 1, P("B"));
    AddFieldEntry(definition, 2, P("a"));
    AddFieldEntry(definition, 3, P("A"));
    // Names are compared as bytes, so capitals come before small letters: A is 0x41, B is 0x42 and
    // a is 0x61.
    EXPECT_EQ(FieldNames(definition), (std::vector<std::string>{"A", "B", "a"}));

    AddFieldEntry(definition, 10, P("City"));
    AddFieldEntry(definition, 11, P("City"));
    AddFieldEntry(definition, 4, P(std::string(40, 'Z')));
    AddFieldEntry(definition, 5, P(""));  // would end the table: dropped
    EXPECT_EQ(FieldNames(definition), (std::vector<std::string>{"A", "B", "City", "City", std::string(31, 'Z'), "a"}));
    // The numbers tell the two City entries apart: the one added first (10) stays ahead of the
    // later one (11). The name of 40 characters is cut to 31 and sorts before "a", because Z is
    // 0x5A.
    EXPECT_EQ(definition->FieldNumberAt(2), 10);
    EXPECT_EQ(definition->FieldNumberAt(3), 11);
    EXPECT_EQ(definition->FieldNumberAt(4), 4);
    EXPECT_EQ(definition->FieldNumberAt(5), 2);
}

TEST_F(RecordDefinitionTest, TheFifteenHundredFirstFieldEntryIsDropped) {
    RecordDefinition* definition = NewDefinition();
    ASSERT_NE(definition, nullptr);
    // Four fixed digits make the byte order equal to the counting order, so the entries fill the
    // table from front to back.
    for (int i = 0; i < 1500; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "F%04d", i);
        AddFieldEntry(definition, static_cast<int16>(i), P(name));
    }
    ASSERT_EQ(CountFieldEntries(definition), 1500);
    // A copy of the whole form, so that a change outside the table would be noticed too.
    const std::vector<uint8> before(definition->Data(), definition->Data() + kRecordDefinitionSize);
    // "A" belongs in front of "F0000". Code that moved the entries up before checking for room
    // would push the last one into the key field.
    AddFieldEntry(definition, 9999, P("A"));  // would sort first
    EXPECT_EQ(CountFieldEntries(definition), 1500);
    EXPECT_EQ(0, std::memcmp(before.data(), definition->Data(), before.size())) << "the form changed";
    // The table ends exactly where the key field starts.
    EXPECT_EQ(Str(definition->FieldNameAt(1499)), "F1499");
    // An entry takes 34 bytes, 2 for the number and 32 for the name. With the first at 3628, entry
    // 1499 starts at 54594 and ends at 54628, the offset of the key field.
    EXPECT_EQ(definition->Text(kDefKeyField)[0], 0);

    ClearFieldTable(definition);
    EXPECT_EQ(CountFieldEntries(definition), 0);
}

// ---- Sub-record tables -------------------------------------------------------------------------

TEST_F(RecordDefinitionTest, SubRecordsInsertInByteOrderAppendAtTheEndAndRemoveDensely) {
    RecordDefinition* definition = NewDefinition();
    ASSERT_NE(definition, nullptr);
    for (const char* name : {"Gamma", "Alpha", "beta", "Beta"})
        ASSERT_TRUE(InsertExtractionRecord(definition, Extraction(name)));
    std::vector<std::string> names;
    for (int32 i = 0; i < CountExtractionRecords(definition); ++i)
        names.push_back(Str(definition->ExtractionRecordAt(i)->name));
    // Small "beta" follows "Gamma" because the order goes by byte value, not by alphabet.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Gamma", "beta"}));

    ASSERT_TRUE(AppendSearchCriteria(definition, Criteria("Zeta")));
    ASSERT_TRUE(AppendSearchCriteria(definition, Criteria("Alpha")));
    // Append keeps the order of arrival, so "Alpha" stays behind "Zeta" where an insert would have
    // put it first.
    EXPECT_EQ(Str(definition->SearchCriteriaAt(1)->name), "Alpha");

    ExtractionRecord* first = definition->ExtractionRecordAt(0);
    // Removal hands the record back and does not free it; it still belongs to the pool and is
    // freed at the end of the test.
    EXPECT_EQ(RemoveExtractionRecordAt(definition, 0), first);
    // The later records move up by one: Beta, Gamma and beta now fill slots 0 to 2, and slot 3 is
    // empty. Counting and searching depend on there being no gaps.
    EXPECT_EQ(Str(definition->ExtractionRecordAt(0)->name), "Beta");
    EXPECT_EQ(Str(definition->ExtractionRecordAt(2)->name), "beta");
    EXPECT_EQ(definition->ExtractionRecordAt(3), nullptr);
    // Removing from an empty slot gives null and changes nothing.
    EXPECT_EQ(RemoveExtractionRecordAt(definition, 3), nullptr);
    FreeTrackedBlock(first, &fPool);
}

TEST_F(RecordDefinitionTest, AFullTableDropsTheNewRecord) {
    RecordDefinition* definition = NewDefinition();
    ASSERT_NE(definition, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(AppendStyleRecord(definition, Style("S" + std::to_string(i))));
    // "A" would sort before "S0", so the insert is tried at the front of a full table and the
    // append at its end. Both return false and leave the record unattached, for the pool to clean
    // up.
    StyleRecord* extra = Style("A");
    EXPECT_FALSE(InsertStyleRecord(definition, extra));
    EXPECT_FALSE(AppendStyleRecord(definition, extra));
    EXPECT_EQ(CountStyleRecords(definition), 100);
    // The slot after the table (the second rule-set block) is untouched.
    EXPECT_EQ(definition->RuleSetData(), nullptr);
}

// ---- Lookups -----------------------------------------------------------------------------------

TEST_F(RecordDefinitionTest, LookupsIgnoreAsciiCaseAndFindTheFirstOfEqualNames) {
    RecordDefinition* definition = NewDefinition();
    ASSERT_NE(definition, nullptr);
    StyleRecord* price = Style("Price");
    ASSERT_TRUE(InsertStyleRecord(definition, Style("Base")));
    ASSERT_TRUE(InsertStyleRecord(definition, price));
    ASSERT_TRUE(InsertStyleRecord(definition, Style("price")));
    StyleRecord* found = nullptr;
    EXPECT_EQ(FindStyleRecord(definition, P("PRICE"), &found, 0), 0);
    // The order is Base, Price, price. Both of the last two match "PRICE", and the search returns
    // the one stored first.
    EXPECT_EQ(found, price);

    // Only ASCII letters fold: E-acute in Windows-1252 (0xC9 / 0xE9) stays distinct.
    ExtractionRecord* accented = Extraction("\xC9t\xE9");
    ASSERT_TRUE(InsertExtractionRecord(definition, accented));
    ExtractionRecord* extraction = nullptr;
    // The t in the stored name matches T, while the accented bytes must be equal.
    EXPECT_EQ(FindExtractionRecord(definition, P("\xC9T\xE9"), &extraction, 0), 0);
    EXPECT_EQ(extraction, accented);
    EXPECT_EQ(FindExtractionRecord(definition, P("\xE9t\xE9"), &extraction, 0), 0);
    // Finding nothing is not an error: the status is 0 and the output is null, although it held a
    // record from the search before.
    EXPECT_EQ(extraction, nullptr);

    SearchCriteria* second = Criteria("Second");
    ASSERT_TRUE(AppendSearchCriteria(definition, Criteria("First")));
    ASSERT_TRUE(AppendSearchCriteria(definition, second));
    SearchCriteria* criteria = nullptr;
    // This output separates two empty answers: 1 with no record means that the name is unknown, 0
    // that no name was asked for.
    uint8 nameGiven = 0;
    EXPECT_EQ(FindSearchCriteria(definition, P("second"), &criteria, &nameGiven, 0), 0);
    EXPECT_EQ(criteria, second);
    EXPECT_EQ(nameGiven, 1);
    EXPECT_EQ(FindSearchCriteria(definition, P("Third"), &criteria, &nameGiven, 0), 0);
    EXPECT_EQ(criteria, nullptr);
    EXPECT_EQ(nameGiven, 1);
    EXPECT_EQ(FindSearchCriteria(definition, P(""), &criteria, &nameGiven, 0), 0);
    EXPECT_EQ(criteria, nullptr);
    EXPECT_EQ(nameGiven, 0);
}

TEST_F(RecordDefinitionTest, SearchesStopAtTheTableSizeEvenWhenTheNextSlotHoldsAMatch) {
    RecordDefinition* definition = NewDefinition();
    ASSERT_NE(definition, nullptr);
    // Each full table of non-matching records is followed in the form by a slot that points at a
    // record named "Match": the first extraction slot after the 500 search criteria, the first
    // style slot after the 1,500 extraction records, and the second rule-set block after the 100
    // style records.
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(AppendSearchCriteria(definition, Criteria("c" + std::to_string(i))));
    // Counted back from the second rule-set slot at 74768 in slots of 8 bytes, the 100 styles
    // begin at 73968, the 1,500 extraction records at 61968 and the 500 search criteria at 57968.
    // The tables touch, with no empty slot between them to stop a search.
    for (int i = 0; i < 1500; ++i) ASSERT_TRUE(AppendExtractionRecord(definition, Extraction("e" + std::to_string(i))));
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(AppendStyleRecord(definition, Style("s" + std::to_string(i))));
    ExtractionRecord* tail = Extraction("Match");
    // Setting a slot just replaces the pointer. The record "e0" leaves the table but stays in the
    // pool.
    definition->SetExtractionRecordAt(0, tail);
    definition->SetStyleRecordAt(0, Style("Match"));
    // A style record is put where a rule-set block belongs, so that a style search running one
    // slot too far would find a name that matches.
    definition->SetRuleSetData(Style("Match"));

    SearchCriteria* criteria = nullptr;
    uint8 nameGiven = 0;
    EXPECT_EQ(FindSearchCriteria(definition, P("match"), &criteria, &nameGiven, 0), 0);
    EXPECT_EQ(criteria, nullptr);
    ExtractionRecord* extraction = nullptr;
    EXPECT_EQ(FindExtractionRecord(definition, P("match"), &extraction, 0), 0);
    EXPECT_EQ(extraction, tail) << "the extraction table's own first slot";
    // With "e0" back in place no extraction record matches, and the nearest "Match" is the first
    // style slot, just past the table.
    definition->SetExtractionRecordAt(0, Extraction("e0"));
    EXPECT_EQ(FindExtractionRecord(definition, P("match"), &extraction, 0), 0);
    EXPECT_EQ(extraction, nullptr);
    StyleRecord* style = nullptr;
    // The same step for the styles: after this, the rule-set slot alone still leads to a matching
    // name.
    definition->SetStyleRecordAt(0, Style("s0"));
    EXPECT_EQ(FindStyleRecord(definition, P("match"), &style, 0), 0);
    EXPECT_EQ(style, nullptr);
    // Counting must stop at the table size too, as the slot that follows is not empty.
    EXPECT_EQ(CountSearchCriteria(definition), 500);
    EXPECT_EQ(CountStyleRecords(definition), 100);

    int32 index = 0;
    EXPECT_EQ(FindExtractionRecordIndex(definition, tail, &index, 0), 0);
    // The record was taken out of slot 0 above, so it has no index although it still exists.
    EXPECT_EQ(index, -1);
    definition->SetRuleSetData(nullptr);
}

TEST_F(RecordDefinitionTest, PositionalLookupsAndIndexesOfRecords) {
    RecordDefinition* definition = NewDefinition();
    ASSERT_NE(definition, nullptr);
    SearchCriteria* a = Criteria("a");
    SearchCriteria* b = Criteria("b");
    ASSERT_TRUE(AppendSearchCriteria(definition, a));
    ASSERT_TRUE(AppendSearchCriteria(definition, b));

    struct Case {
        int32 index;
        SearchCriteria* expected;
    };
    // The cases are the two used slots, the first unused one, a negative index and the first index
    // past the table.
    for (const Case& c : {Case{0, a}, Case{1, b}, Case{2, nullptr}, Case{-1, nullptr}, Case{500, nullptr}}) {
        // Starts at a real record, so that null in the last three cases must have been written by
        // the call.
        SearchCriteria* record = a;
        EXPECT_EQ(GetSearchCriteriaAt(definition, c.index, &record, 0), 0);
        EXPECT_EQ(record, c.expected) << "index " << c.index;
    }
    ExtractionRecord* extraction = Extraction("x");
    StyleRecord* style = Style("x");
    EXPECT_EQ(GetExtractionRecordAt(definition, 1500, &extraction, 0), 0);
    EXPECT_EQ(extraction, nullptr);
    EXPECT_EQ(GetStyleRecordAt(definition, 100, &style, 0), 0);
    EXPECT_EQ(style, nullptr);

    int32 index = 7;
    EXPECT_EQ(GetSearchCriteriaIndex(definition, b, &index, 0), 0);
    EXPECT_EQ(index, 1);
    // Indexes are found by address, not by name: a new record, also called "b" but not in the
    // table, gives -1.
    EXPECT_EQ(GetSearchCriteriaIndex(definition, Criteria("b"), &index, 0), 0);
    EXPECT_EQ(index, -1) << "a record of the same name is not that very record";
}

TEST_F(RecordDefinitionTest, APendingStatusIsPassedOnWithOutputsCleared) {
    RecordDefinition* definition = NewDefinition();
    ASSERT_NE(definition, nullptr);
    ASSERT_TRUE(AppendSearchCriteria(definition, Criteria("a")));
    // The outputs start with values that must disappear: a real record here, 1 for the flag and 0
    // for the index.
    SearchCriteria* criteria = definition->SearchCriteriaAt(0);
    uint8 nameGiven = 1;
    int32 index = 0;
    // "a" is in the table, so a call that searched in spite of the pending status would return it.
    // The status 17 has to come back unchanged.
    EXPECT_EQ(FindSearchCriteria(definition, P("a"), &criteria, &nameGiven, 17), 17);
    EXPECT_EQ(criteria, nullptr);
    EXPECT_EQ(nameGiven, 0);
    EXPECT_EQ(GetSearchCriteriaIndex(definition, definition->SearchCriteriaAt(0), &index, 17), 17);
    EXPECT_EQ(index, -1);

    // Points at the existing definition, to show that creation also clears its output when it does
    // no work.
    RecordDefinition* created = definition;
    EXPECT_EQ(NewRecordDefinition(&fPool, P("B"), nullptr, &created, 17), 17);
    EXPECT_EQ(created, nullptr);
    StyleRecord* style = nullptr;
    EXPECT_EQ(NewStyleRecord(&fPool, P("s"), &style, 5), 5);
    EXPECT_EQ(style, nullptr);

    // A missing definition gives none and status 0.
    criteria = definition->SearchCriteriaAt(0);
    EXPECT_EQ(FindSearchCriteria(nullptr, P("a"), &criteria, &nameGiven, 0), 0);
    EXPECT_EQ(criteria, nullptr);
    StyleRecord* found = style;
    EXPECT_EQ(FindStyleRecord(nullptr, P("a"), &found, 0), 0);
    EXPECT_EQ(found, nullptr);
}
