// The record definitions text: the writer's layout, the reader's statements and value forms, and
// the two together. Every case runs in a host session with the real plug-ins loaded, so blocks
// come from the shared memory service and passwords are protected with the user's key as in the
// plug-in. Expected texts are written out with their TABs and CR LF.
#include "EngineState.h"
#include "DataProtection.h"
#include "DefinitionSet.h"
#include "DefinitionsReader.h"
#include "DefinitionsWriter.h"
#include "FileLayer.h"
#include "HostFixture.h"
#include "TestHelpers.h"
#include "MemoryShims.h"
#include "PStrings.h"
#include "RecordDefinition.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testing_helpers::P;
using testing_helpers::Str;
using testing_helpers::ReadFile;

// Fills a length-prefixed field: byte 0 takes the length and the characters follow, so a field of
// 256 bytes holds at most 255 of them. The rest is zeroed because ExpectSameMembers compares
// fields over their full size, bytes after the text included. When the text is too long, the
// assertion leaves this helper with the field unchanged and the calling test runs on.
void SetP(unsigned char* field, size_t size, const std::string& text) {
    ASSERT_LT(text.size(), size);
    std::memset(field, 0, size);
    field[0] = static_cast<unsigned char>(text.size());
    std::memcpy(field + 1, text.data(), text.size());
}
// The field must be a true array: with a pointer, sizeof would give the size of the pointer
// instead of the room in the field.
#define SET_P(field, text) SetP(field, sizeof(field), text)

// Copies a block out so that gtest can compare and print it. A null block gives an empty vector,
// and its size is not asked for, so a missing block and one of no bytes compare equal.
std::vector<uint8> BlockBytes(const void* block) {
    const auto* p = static_cast<const uint8*>(block);
    return block ? std::vector<uint8>(p, p + GetMemoryBlockSize(block)) : std::vector<uint8>();
}

// Splits at CR LF and keeps blank lines as empty strings, so that index 2 of a written definition
// is its signature line. Text after the last CR LF is left out: "a\r\nb" gives just "a".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Sets made by NewSet are linked into fRing and stay there until TearDown, so the definitions and
// records that the helpers return remain valid to the end of the test without the test freeing
// anything.
class DefinitionsTextFixture : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    // The sets go first, while the host session that serves their memory is still up. The loop
    // relies on FreeDefinitionSet to move fRing on to a remaining set and to make it null after
    // the last one.
    void TearDown() override {
        while (fRing) FreeDefinitionSet(fRing, &fRing);
        HostFixture::TearDown();
    }

    // The new set joins fRing, which owns it from then on. The checks here are EXPECT and not
    // ASSERT because gtest's ASSERT macros can't be used in a function that returns a value; a
    // failed creation therefore returns null.
    DefinitionSet* NewSet(const char* name = "Test") {
        DefinitionSet* set = nullptr;
        EXPECT_EQ(CreateDefinitionSet(P(name), &fRing, &set, 0), 0);
        return set;
    }

    // The definition is allocated from the set's pool and then linked into the set, so it lives as
    // long as the set does. A null signature is handed on as null, which gives a definition
    // without one.
    RecordDefinition* AddDefinition(DefinitionSet* set, const char* name, const char* signature = "VELMORAJNT") {
        RecordDefinition* definition = nullptr;
        EXPECT_EQ(NewRecordDefinition(&set->pool, P(name), signature ? static_cast<const unsigned char*>(P(signature)) : nullptr,
                                      &definition, 0),
                  0);
        DefinitionNode* node = nullptr;
        EXPECT_EQ(AddDefinitionToSet(set, definition, &node, 0), 0);
        return definition;
    }

    // The text of one definition, through a memory handle.
    std::string Write(const RecordDefinition* definition, int16* status = nullptr) {
        // The handle starts with size 0, so what it holds afterwards is exactly what this one call
        // wrote.
        MemoryHandle handle = AllocateMemoryHandle(0);
        const int16 result = WriteDefinitionText(definition, kNoFile, handle, 0);
        // A caller that passes status expects a failure and checks it itself; without it, a
        // nonzero result fails the test. The text is returned in both cases, so that a test can
        // look at what was written before the stop.
        if (status) *status = result;
        else EXPECT_EQ(result, 0);
        // The length is taken from the handle, not from a closing zero, and the copy has to be
        // made before the handle is freed.
        std::string text(static_cast<const char*>(*handle), static_cast<size_t>(GetMemoryHandleSize(handle)));
        FreeMemoryHandle(handle);
        return text;
    }

    // Reads the text into a new set through a memory handle; returns the status.
    int16 Read(const std::string& text, DefinitionSet** set, DefinitionTextDamage* damage = nullptr) {
        *set = NewSet("Read");
        MemoryHandle handle = AllocateMemoryHandle(static_cast<int32>(text.size()));
        // An empty text gives a handle of size 0, whose contents are not touched.
        if (!text.empty()) std::memcpy(*handle, text.data(), text.size());
        bool signatureSeen = false;
        const int16 status = ReadDefinitionText(kNoFile, handle, *set, &signatureSeen, damage, 0);
        EXPECT_EQ(GetMemoryHandleSize(handle), 0) << "a handle read to its end is left empty";
        FreeMemoryHandle(handle);
        return status;
    }

    // The one definition of a text that is expected to read cleanly.
    RecordDefinition* ReadOne(const std::string& text) {
        // The definition belongs to a set in fRing, so the pointer outlives this call. Null comes
        // back when the text defined nothing; when it defined several, this is the first. The
        // status must be 0, so callers also assert that nothing in their text was reported.
        DefinitionSet* set = nullptr;
        EXPECT_EQ(Read(text, &set), 0);
        return set->definitions ? set->definitions->definition : nullptr;
    }

    // The definitions form a closed ring: the last node leads back to the first. The test
    // therefore stands at the end of the loop, since at the start the node already equals the
    // head, and an empty set has to be caught before it.
    static std::vector<RecordDefinition*> Definitions(const DefinitionSet* set) {
        std::vector<RecordDefinition*> all;
        const DefinitionNode* node = set->definitions;
        if (node) do {
                all.push_back(node->definition);
                node = node->next;
            } while (node != set->definitions);
        return all;
    }

    // Gives the entries in the order in which the definition stores them, which is by name and not
    // by number. Tests that want number order sort the result.
    static std::vector<std::pair<int, std::string>> Fields(const RecordDefinition* definition) {
        std::vector<std::pair<int, std::string>> fields;
        for (int32 i = 0; i < CountFieldEntries(definition); ++i)
            fields.emplace_back(definition->FieldNumberAt(i), Str(definition->FieldNameAt(i)));
        return fields;
    }

    // Puts a copy of the bytes into one of the two rule-set slots. The block comes from the set's
    // pool, as the definition's own blocks do, so that it is freed along with them.
    static void SetBlock(DefinitionSet* set, RecordDefinition* definition, bool second, const std::vector<uint8>& bytes) {
        void* block = AllocTrackedBlock(static_cast<int32>(bytes.size()), &set->pool);
        ASSERT_NE(block, nullptr);
        if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
        // The second slot can already hold a block: a new definition writes an empty ruleSetData2
        // but no ruleSetData. That block is given back before its pointer is overwritten. The
        // first slot is simply set, so use it on a definition that has no such block yet.
        if (second) {
            FreeTrackedBlock(definition->RuleSetData2(), &set->pool);
            definition->SetRuleSetData2(block);
        } else {
            definition->SetRuleSetData(block);
        }
    }

    // One set of the ring, or null when there is none. The calls that create and free sets get its
    // address and keep it up to date.
    DefinitionSet* fRing = nullptr;
};

using DefinitionsWriterTest = DefinitionsTextFixture;
using DefinitionsReaderTest = DefinitionsTextFixture;
using DefinitionsTextTest = DefinitionsTextFixture;

// ---- Field-by-field comparison of sub-records (their padding bytes carry nothing) --------------

struct Extent {
    // Where one member lies in its record and how many bytes it takes; the name is for the failure
    // message.
    size_t offset, size;
    const char* name;
};
// Takes the size from the member's type, so an array member is covered whole. The member name is
// also turned into text, which lets a failure say which member differs.
#define M(T, member) Extent{offsetof(T, member), sizeof(T::member), #member}

// Compares the listed members byte by byte and reports each one that differs. Strings are compared
// over their full field, so bytes left behind after the text count as a difference too. A member
// that is not in the list goes unchecked: a new one in a record has to be added to the list for
// that record.
template <class T>
void ExpectSameMembers(const T& expected, const T& actual, std::initializer_list<Extent> members, const std::string& what) {
    const auto* a = reinterpret_cast<const uint8*>(&expected);
    const auto* b = reinterpret_cast<const uint8*>(&actual);
    for (const Extent& m : members)
        EXPECT_EQ(0, std::memcmp(a + m.offset, b + m.offset, m.size)) << what << ": " << m.name;
}

void ExpectSameCriteria(const SearchCriteria& e, const SearchCriteria& a) {
    using T = SearchCriteria;
    // fieldSearch is missing from this list on purpose: it is an array of records that may hold
    // padding, so its elements are compared member by member below.
    ExpectSameMembers(e, a,
                      {M(T, name), M(T, prefixFlag), M(T, prefix), M(T, suffixFlag), M(T, suffix), M(T, sqlFragmentFlag),
                       M(T, sqlFragment), M(T, reqFragmentFlag), M(T, reqFragment), M(T, context), M(T, caseSense)},
                      Str(e.name));
    for (int i = 0; i < 3; ++i)
        ExpectSameMembers(e.fieldSearch[i], a.fieldSearch[i],
                          {M(FieldSearch, enable), M(FieldSearch, field), M(FieldSearch, string)},
                          Str(e.name) + " field search " + std::to_string(i));
}

void ExpectSameExtraction(const ExtractionRecord& e, const ExtractionRecord& a) {
    using T = ExtractionRecord;
    // The names go into the failure message through the record's own name, so with two records in
    // a definition it is clear which one lost a value.
    ExpectSameMembers(
        e, a,
        {M(T, name), M(T, useColorAttr), M(T, colorAttr), M(T, field), M(T, sqlFragmentFlag), M(T, sqlFragment),
         M(T, reqFragmentFlag), M(T, reqFragment), M(T, locked), M(T, associateMe), M(T, shared), M(T, mailMerge),
         M(T, ignoreLink), M(T, type), M(T, pdfExportType), M(T, notes), M(T, nodata), M(T, nodatastring),
         M(T, deleteline), M(T, prefixFlag), M(T, prefix), M(T, suffixFlag), M(T, suffix), M(T, magicKey),
         M(T, magicKeyText), M(T, missingasset), M(T, missingassetstring), M(T, importFilter), M(T, resetStyles),
         M(T, isafile), M(T, dataFunction), M(T, dataFunctionNumber), M(T, dataFormat), M(T, dataFormatFlag),
         M(T, dataFormatNumber), M(T, picturePosition), M(T, hAlign), M(T, vAlign), M(T, pictureBoxAction),
         M(T, addPicBoxToGroup), M(T, importPosition)},
        Str(e.name));
}

void ExpectSameStyle(const StyleRecord& e, const StyleRecord& a) {
    // The price and currency pairs are records of their own and are compared one by one below,
    // with the pair's index in the message.
    ExpectSameMembers(e, a, {M(StyleRecord, name), M(StyleRecord, checkPrice)}, Str(e.name));
    for (int i = 0; i < kStylePriceCount; ++i) {
        const std::string what = Str(e.name) + " pair " + std::to_string(i);
        using PB = PriceBlock;
        using CB = CurrencyBlock;
        ExpectSameMembers(e.pairs[i].price, a.pairs[i].price,
                          {M(PB, format), M(PB, useRadix), M(PB, underline), M(PB, specialCentsFlag),
                           M(PB, specialCents), M(PB, kernCentsFlag), M(PB, kernCents), M(PB, xpressTagString)},
                          what);
        ExpectSameMembers(e.pairs[i].currency, a.pairs[i].currency,
                          {M(CB, enable), M(CB, string), M(CB, insAfter), M(CB, superior), M(CB, sizeSymbolFlag),
                           M(CB, sizeSymbol), M(CB, kernSymbolFlag), M(CB, kernSymbol)},
                          what);
    }
}

// Every byte of the engine form but its pointer slots (signature, rule-set blocks, record tables).
void ExpectSameForm(const RecordDefinition& e, const RecordDefinition& a) {
    // Two half-open ranges of offsets. The gaps hold pointers, which differ between two
    // definitions even when the blocks behind them are equal; callers compare those contents
    // separately. A field added to the form inside a range is covered without a change here, one
    // added in a gap is not.
    const std::vector<std::pair<int32, int32>> ranges = {{8, kDefRuleSetData2.offset},
                                                         {kDefRecordDelimiter.offset, kDefSearchCriteriaTable.offset}};
    for (auto [from, to] : ranges)
        for (int32 i = from; i < to; ++i)
            if (e.Data()[i] != a.Data()[i]) {
                // Stops at the first difference, because one field out of step could otherwise
                // give hundreds of failures.
                ADD_FAILURE() << "engine form differs first at offset " << i;
                return;
            }
}

// The text of a new definition named "Plain" with the built-in signature and nothing else.
const char* const kDefaultDefinitionText =
    "\"Plain\" recordDefinition;\r\n"
    "\r\n"
    "\tVELMORAJNT signature;\r\n"
    "\t\"URL\" httpDataSourceName;\r\n"
    "\t0 lastUpdate;\r\n"
    "\tTRUE useKeyfieldCase;\r\n"
    "\tFALSE \"\" sqlPrologue;\r\n"
    "\tFALSE \"\" sqlEpilogue;\r\n"
    "\tFALSE \"\" sqlRowCount;\r\n"
    "\tFALSE \"\" reqPrologue;\r\n"
    "\tFALSE \"\" reqEpilogue;\r\n"
    "\tFALSE \"\" reqRowCount;\r\n"
    "\t0 dataAccessMode;\r\n"
    "\t0 dataType;\r\n"
    "\t0 fileType;\r\n"
    "\t\",\" fDelimiter;\r\n"
    "\tTRUE \"\\\"\" textQualifier;\r\n"
    "\tFALSE \"\" vtTranslation;\r\n"
    "\tFALSE \"\" FALSE \"\" transTable;\r\n"
    "\tFALSE \"\" FALSE \"\" bsrSet;\r\n"
    "\tFALSE \"\" ruleSet;\r\n"
    "\t\"\r\n"
    "\t\" ruleSetData2;\r\n"
    "\t0 osType;\r\n"
    "\tpictureSearch;\r\n"
    "\t\tFALSE enable;\r\n"
    "\t\tFALSE subDirs;\r\n"
    "\r\n"
    "\r\n";

}  // namespace

// ---- Writer ------------------------------------------------------------------------------------

TEST_F(DefinitionsWriterTest, DefaultDefinitionIsWrittenLineByLineToFileAndHandle) {
    // The expected text has no keyField, database path, password or fieldName line: a definition
    // that holds none of these is written without them. Numbers and flags, by contrast, appear
    // even at 0 or FALSE.
    DefinitionSet* set = NewSet();
    RecordDefinition* definition = AddDefinition(set, "Plain");
    EXPECT_EQ(Write(definition), kDefaultDefinitionText);

    // The file gets the same bytes, appended where the file stands; both at once get one copy each.
    const fs::path path = fRoot / "defs.txt";
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file before FileOpen opens it.
    std::ofstream(path, std::ios::binary) << "before\r\n";
    FileDescriptor file = kNoFile;
    int16 osError = 0;
    ASSERT_EQ(FileOpen(path.c_str(), kFileReadWrite, &file, &osError, 0), 0);
    // The writer starts at the file's current position. Without this step the text would begin at
    // the front and overwrite the "before" line.
    ASSERT_EQ(FileSetPos(file, kFileFromEnd, 0, &osError, 0), 0);
    MemoryHandle handle = AllocateMemoryHandle(0);
    EXPECT_EQ(WriteDefinitionText(definition, file, handle, 0), 0);
    FileClose(file);
    EXPECT_EQ(ReadFile(path), std::string("before\r\n") + kDefaultDefinitionText);
    EXPECT_EQ(std::string(static_cast<const char*>(*handle), GetMemoryHandleSize(handle)), kDefaultDefinitionText);
    FreeMemoryHandle(handle);

    // A definition without a signature gets an empty one, which the reader takes as a signature.
    RecordDefinition* unsigned_ = AddDefinition(set, "Bare", nullptr);
    EXPECT_EQ(Lines(Write(unsigned_))[2], "\t\"\" signature;");
}

TEST_F(DefinitionsWriterTest, WriteFailuresStopWithTheirStatus) {
    DefinitionSet* set = NewSet();
    RecordDefinition* definition = AddDefinition(set, "Plain");
    const fs::path path = fRoot / "readonly.txt";
    // Opening for reading needs a file that exists, so one is made with a single byte in it.
    std::ofstream(path, std::ios::binary).put('x');
    FileDescriptor file = kNoFile;
    int16 osError = 0;
    ASSERT_EQ(FileOpen(path.c_str(), kFileReadOnly, &file, &osError, 0), 0);
    // The handle is null, which leaves the file as the one target, so the status can come only
    // from the refused write.
    EXPECT_EQ(WriteDefinitionText(definition, file, nullptr, 0), kDefTextWriteFailed);
    FileClose(file);
    // A status that comes in is returned untouched, and nothing is written.
    MemoryHandle handle = AllocateMemoryHandle(0);
    EXPECT_EQ(WriteDefinitionText(definition, kNoFile, handle, 45), 45);
    EXPECT_EQ(GetMemoryHandleSize(handle), 0);
    FreeMemoryHandle(handle);
}

TEST_F(DefinitionsWriterTest, RuleSetBlocksGoEightyUpperCaseDigitsToALine) {
    DefinitionSet* set = NewSet();
    RecordDefinition* definition = AddDefinition(set, "Rules");
    // 41 bytes make 82 digits, one byte more than a line of 80 digits holds, so the block has to
    // break into a full line and a rest of two digits.
    std::vector<uint8> second(41);
    // The values run from A0 to C8 and so bring in the letters A to C, which would show digits
    // written in lower case.
    for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<uint8>(0xA0 + i);
    // The second block is set before the first, while the expected text has ruleSetData first: the
    // order of the lines belongs to the writer, not to the order of the calls.
    SetBlock(set, definition, true, second);
    SetBlock(set, definition, false, {0x00, 0xFF, 0x1B});

    const std::vector<std::string> lines = Lines(Write(definition));
    std::vector<std::string> expected = {"\t\"", "\t00FF1B", "\t\" ruleSetData;", "\t\""};
    std::string digits;
    // The high half of a byte comes first: 0xA0 gives index 10, "A", and then index 0, "0".
    for (uint8 b : second) {
        digits += "0123456789ABCDEF"[b >> 4];
        digits += "0123456789ABCDEF"[b & 15];
    }
    expected.push_back("\t" + digits.substr(0, 80));
    expected.push_back("\t" + digits.substr(80));  // the 41st byte: two digits
    expected.push_back("\t\" ruleSetData2;");
    // A line of just a TAB and a quote opens a block, so the first such line is where ruleSetData
    // starts. Comparing from there on also proves that the second block follows directly.
    auto first = std::find(lines.begin(), lines.end(), "\t\"");
    ASSERT_NE(first, lines.end());
    EXPECT_EQ(std::vector<std::string>(first, first + expected.size()), expected);

    // The digits are joined again across the line break: 80 and 2 digits come back as one block of
    // 41 bytes.
    RecordDefinition* back = ReadOne(Write(definition));
    EXPECT_EQ(BlockBytes(back->RuleSetData2()), second);
    EXPECT_EQ(BlockBytes(back->RuleSetData()), (std::vector<uint8>{0x00, 0xFF, 0x1B}));
}

TEST_F(DefinitionsWriterTest, FieldTableFillsLinesOfAtMostEightyCharacters) {
    DefinitionSet* set = NewSet();
    RecordDefinition* definition = AddDefinition(set, "Fields");
    std::vector<std::pair<int, std::string>> fields;
    for (int i = 0; i < 40; ++i) {
        // The tail of 0 to 18 characters varies the width of the entries, so that the lines fill
        // up to different lengths before they break.
        std::string name = "Field" + std::to_string(i) + std::string(static_cast<size_t>(i % 7) * 3, 'x');
        if (i == 5) name = "with \"quote\"";
        // The separators inside this name must not split the entry. It has no comma followed by a
        // space, because the check further down uses that pair to find where an entry ends.
        if (i == 6) name = "with:colon,comma;semi";
        AddFieldEntry(definition, static_cast<int16>(i - 3), P(name));
        fields.emplace_back(i - 3, name);
    }
    // The expectation is read from the definition itself, since the entries are stored by name and
    // not in the order in which they were added.
    const std::vector<std::pair<int, std::string>> sorted = Fields(definition);

    std::vector<std::string> tableLines;
    // A colon followed by a quote marks the lines of the field table; no other line of this
    // definition contains that pair.
    for (const std::string& line : Lines(Write(definition)))
        if (line.find(":\"") != std::string::npos) tableLines.push_back(line);
    // The checks between neighbouring lines say something only when the table breaks several
    // times.
    ASSERT_GT(tableLines.size(), 3u);
    std::string joined;
    for (size_t i = 0; i < tableLines.size(); ++i) {
        const std::string& line = tableLines[i];
        ASSERT_EQ(line[0], '\t');
        const bool last = i + 1 == tableLines.size();
        std::string values = line.substr(1);
        // The last line carries the keyword after its entries. " fieldName;" is 11 characters with
        // its space, and they are cut off because the limit of 80 applies to the entries alone.
        if (last) {
            ASSERT_EQ(values.substr(values.size() - 11), " fieldName;");
            values.resize(values.size() - 11);
        } else {
            // The separator stays at the end of the line that is full, so its two characters count
            // towards the 80.
            EXPECT_EQ(values.substr(values.size() - 2), ", ") << line;
        }
        EXPECT_LE(values.size(), 80u) << line;
        // Filled greedily: the next line's first entry would not have fitted.
        if (!last) {
            const std::string next = tableLines[i + 1].substr(1);
            const size_t firstEntry = next.find(", ") == std::string::npos ? next.size() : next.find(", ") + 2;
            // A line of 70 characters is right only if the next entry, separator included, takes
            // 11 or more: 70 + 11 = 81 no longer fits.
            EXPECT_GT(values.size() + std::min(firstEntry, next.size()), 80u) << line;
        }
        joined += values;
    }
    // "Field0" is the lowest name in byte order and was added with the number 0 - 3, so the table
    // opens with -3.
    EXPECT_EQ(joined.substr(0, 9), "-3:\"Field");

    EXPECT_EQ(Fields(ReadOne(Write(definition))), sorted);
}

// What the writer does with values the reader would split, unquote or drop, and what comes back.
TEST_F(DefinitionsWriterTest, ValuesAreQuotedWheneverBareTheyWouldReadBackOtherwise) {
    struct Case {
        std::string signature;
        std::string written;  // the value text of the signature line
    };
    // The signature is written bare where that is possible, whereas the key field is quoted even
    // when it is a plain word, so this line shows which characters call for quotes. A backslash
    // alone does not: it is doubled and the value stays bare.
    const std::vector<Case> cases = {
        {"VELMORAJNT", "VELMORAJNT"},
        {"ends in space ", "\"ends in space \""},
        {"a,b", "\"a,b\""},
        {"a;b", "\"a;b\""},
        {"a\tb", "\"a\tb\""},
        {"it's", "\"it\\'s\""},
        {"\"quoted\"", "\"\\\"quoted\\\"\""},
        {"C:\\Data\\x.txt", "C:\\\\Data\\\\x.txt"},  // backslashes doubled, read back as they were
        {"", "\"\""},
    };
    DefinitionSet* set = NewSet();
    for (const Case& c : cases) {
        RecordDefinition* definition = AddDefinition(set, "Q", c.signature.c_str());
        // The same characters also go through a zero-terminated path field, where they follow a
        // space and backslashes, so both kinds of text field are covered by one case.
        definition->SetCString(kDefDatabaseFullPath, ("D:\\My Data\\" + c.signature).c_str());
        const std::string text = Write(definition);
        EXPECT_EQ(Lines(text)[2], "\t" + c.written + " signature;");
        RecordDefinition* back = ReadOne(text);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Str(back->Signature()), c.signature);
        EXPECT_EQ(std::string(back->CString(kDefDatabaseFullPath)), "D:\\My Data\\" + c.signature);
    }

    // CR and LF are dropped from values (the reader drops them anyway), so no value splits a line.
    RecordDefinition* definition = AddDefinition(set, "Breaks");
    // The line end falls in the middle of the value, so dropping it joins the two halves into one
    // word.
    definition->SetText(kDefKeyField, "Key\r\nField");
    const std::string text = Write(definition);
    EXPECT_NE(text.find("\t\"KeyField\" keyField;\r\n"), std::string::npos);
    EXPECT_EQ(Str(ReadOne(text)->Text(kDefKeyField)), "KeyField");
}

// Values at their full length, made of characters that escape, give lines far past 255
// characters; they are written whole and read back whole.
TEST_F(DefinitionsWriterTest, LongValuesAreWrittenWholeAndReadBack) {
    DefinitionSet* set = NewSet();
    RecordDefinition* definition = AddDefinition(set, "Long");
    std::string statement;
    // Runs through apostrophe, quote, semicolon and backslash. Of the 255 characters 191 take a
    // backslash in front and the 64 semicolons do not, so the value grows to 446 characters on its
    // line.
    for (int i = 0; i < 255; ++i) statement += "'\";\\"[i % 4];
    definition->SetText(StatementText(kSqlPrologue), P(statement));
    definition->Set(StatementFlag(kSqlPrologue), uint8(1));
    std::string path;
    // Each of the 1023 characters needs an escape, which makes 2046 characters in the text. This
    // is the value that takes a line past the 2000 checked below.
    for (int i = 0; i < 1023; ++i) path += i % 2 ? "\\" : "'";
    definition->SetCString(kDefDatabasePath, path.c_str());
    ExtractionRecord* extraction = nullptr;
    ASSERT_EQ(NewExtractionRecord(&set->pool, P("Notes"), &extraction, 0), 0);
    // A run of quotes doubles in length as well, here in a field of a sub-record and not of the
    // definition itself.
    SET_P(extraction->notes, std::string(255, '"'));
    ASSERT_TRUE(InsertExtractionRecord(definition, extraction));

    const std::string text = Write(definition);
    size_t longest = 0;
    for (const std::string& line : Lines(text)) longest = std::max(longest, line.size());
    EXPECT_GT(longest, 2000u);

    RecordDefinition* back = ReadOne(text);
    EXPECT_EQ(Str(back->Text(StatementText(kSqlPrologue))), statement);
    EXPECT_EQ(std::string(back->CString(kDefDatabasePath)), path);
    ASSERT_NE(back->ExtractionRecordAt(0), nullptr);
    EXPECT_EQ(Str(back->ExtractionRecordAt(0)->notes), std::string(255, '"'));
}

TEST_F(DefinitionsWriterTest, PasswordsAreWrittenProtectedForTheUserAndRestored) {
    DefinitionSet* set = NewSet();
    RecordDefinition* definition = AddDefinition(set, "Secure");
    // Holds a space, both kinds of quote and a backslash, so that a slip in quoting or escaping
    // would show in the restored password.
    const std::string odbc = "Pa ss\"w'o\\rd";
    const std::string http(255, 'h');  // at full length the protected form passes 255 characters
    definition->SetText(kDefOdbcPassword, P(odbc));
    definition->SetText(kDefHttpPassword, P(http));
    const std::string text = Write(definition);

    // The search uses the part before the first quote. It needs no escape, so it would be found in
    // the text if the password were written plainly, quoted or not.
    EXPECT_EQ(text.find("Pa ss"), std::string::npos);
    // No keyword contains a run of h, so eight of them in a row would have to come from the
    // password.
    EXPECT_EQ(text.find("hhhhhhhh"), std::string::npos);
    for (const char* keyword : {" odbcPassword;", " httpPassword;"}) {
        const size_t at = text.find(keyword);
        ASSERT_NE(at, std::string::npos);
        // The value begins after the last TAB before its keyword.
        const size_t start = text.rfind('\t', at) + 1;
        // Seven characters are the opening quote and the six of the mark by which the reader tells
        // a protected password from a plain one.
        EXPECT_EQ(text.substr(start, 7), std::string("\"") + DataProtection::kMark) << keyword;
    }

    RecordDefinition* back = ReadOne(text);
    EXPECT_EQ(Str(back->Text(kDefOdbcPassword)), odbc);
    EXPECT_EQ(Str(back->Text(kDefHttpPassword)), http);
}

// When the user's key cannot be had the password is not written at all, and the writing stops.
TEST_F(DefinitionsWriterTest, PasswordThatCannotBeProtectedStopsTheWriting) {
    // A regular file stands where the folder for the user's data would have to be. No folder can
    // be made beneath a file, so the key can be neither found nor created there.
    std::ofstream(fRoot / "UserData" / "blocker").put('x');
    HostSettings::SetUserDataFolder((fRoot / "UserData" / "blocker" / "inner").string());
    DefinitionSet* set = NewSet();
    RecordDefinition* definition = AddDefinition(set, "Secure");
    definition->SetText(kDefOdbcPassword, "topsecret");
    // Passing a status keeps Write from treating the expected failure as an error of its own.
    int16 status = 0;
    const std::string text = Write(definition, &status);
    EXPECT_EQ(status, kDefTextWriteFailed);
    EXPECT_EQ(text.find("topsecret"), std::string::npos);
    // Not even the keyword is there: the statement is left out whole, so a later reading can't
    // mistake it for an empty password.
    EXPECT_EQ(text.find("Password"), std::string::npos);
    EXPECT_NE(text.find("signature;"), std::string::npos) << "the lines before stay written";
}

// ---- Reader ------------------------------------------------------------------------------------

TEST_F(DefinitionsReaderTest, KeywordsAreReadInAnyCase) {
    // Statements end at the semicolon and not at the line end, so several may share a line, and
    // the same reading shows upper, lower and mixed case.
    RecordDefinition* definition = ReadOne(
        "\"My Def\" RECORDDEFINITION; VELMORAJNT Signature;\r\n"
        "\t\"Key\" KEYFIELD; 2 DataAccessMode; 1:\"A\" fieldname;\r\n");
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(Str(definition->Name()), "My Def");
    EXPECT_EQ(Str(definition->Signature()), "VELMORAJNT");
    EXPECT_EQ(Str(definition->Text(kDefKeyField)), "Key");
    EXPECT_EQ(definition->Get(kDefDataAccessMode), 2);
    EXPECT_EQ(Fields(definition), (std::vector<std::pair<int, std::string>>{{1, "A"}}));
}

TEST_F(DefinitionsReaderTest, StatementsTakeTheirValuesFromTheTopOfTheStack) {
    // The start that each text in this test needs: a definition to receive the values, and the
    // signature without which the reader reports a failure.
    const std::string head = "\"D\" recordDefinition; VELMORAJNT signature;\r\n";
    struct SlotCase {
        std::string values;
        uint8 flag;
    };
    // The text stands next to the keyword and the flag before it. A statement with no flag counts
    // as switched on, and "no" is read as FALSE; the text is stored in all three cases.
    for (const SlotCase& c : std::vector<SlotCase>{{"TRUE \"SELECT 1\"", 1}, {"\"SELECT 1\"", 1}, {"no \"SELECT 1\"", 0}}) {
        RecordDefinition* d = ReadOne(head + c.values + " sqlPrologue;");
        EXPECT_EQ(Str(d->Text(StatementText(kSqlPrologue))), "SELECT 1") << c.values;
        EXPECT_EQ(d->Get(StatementFlag(kSqlPrologue)), c.flag) << c.values;
    }

    RecordDefinition* d = ReadOne(head + "\"C:\\\\Data Files\\\\x.txt\" databaseFullPath;\r\n"
                                         "3:\"City\", 1:\"Name\", 7:65, 9:\"a:b\", 8:, x:\"Bad\" fieldName;\r\n"
                                         "FALSE \"prim\" TRUE \"sec\" transTable;\r\n");
    EXPECT_EQ(std::string(d->CString(kDefDatabaseFullPath)), "C:\\Data Files\\x.txt");
    // By name in byte order, whatever the order in the text; 7:65 names field 7 "A"; entries with
    // no name or no number are dropped.
    EXPECT_EQ(Fields(d), (std::vector<std::pair<int, std::string>>{{7, "A"}, {3, "City"}, {1, "Name"}, {9, "a:b"}}));
    // The values nearest to the keyword are taken first, so the pair written last fills the first
    // slot: TRUE "sec" goes to table 1 and FALSE "prim" to table 2.
    EXPECT_EQ(Str(d->Text(kDefTransTableName1)), "sec");
    EXPECT_TRUE(d->IsSet(kDefTransTableFlag1));
    EXPECT_EQ(Str(d->Text(kDefTransTableName2)), "prim");
    EXPECT_FALSE(d->IsSet(kDefTransTableFlag2));

    // Style records: the last underline value counts; a fourth price block leaves the third current.
    d = ReadOne(head + "\"S\" styleRecord;\r\n"
                       "price; FALSE TRUE underline; price; TRUE FALSE underline; price; 1 useRadix;\r\n"
                       "price; 7 useRadix; currency; \"EUR\" string; 0 65536 TRUE sizeSymbol;\r\n");
    // The statements after a styleRecord apply to that record, and each "price;" moves on to its
    // next price block until the third is reached.
    StyleRecord* style = d->StyleRecordAt(0);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->pairs[0].price.underline, 1);
    EXPECT_EQ(style->pairs[1].price.underline, 0);
    // The third block first got 1. The fourth "price;" found no further block, so the 7 after it
    // replaced that 1.
    EXPECT_EQ(style->pairs[2].price.useRadix, 7);
    // Currency blocks are counted apart from price blocks: this is the first "currency;", so it
    // belongs to pair 0 although the price blocks have already reached pair 2.
    EXPECT_EQ(Str(style->pairs[0].currency.string), "EUR");
    // Taken from the keyword backwards: TRUE is the flag, 65536 the first number and 0 the second.
    // 65536 is one more than 16 bits can hold, so the number must not be cut to that width on the
    // way.
    EXPECT_EQ(style->pairs[0].currency.sizeSymbol[0], 65536);
    EXPECT_EQ(style->pairs[0].currency.sizeSymbol[1], 0);
}

TEST_F(DefinitionsReaderTest, OlderStatementsAndPlainPasswordsAreRead) {
    FileDescriptor file = kNoFile;
    int16 osError = 0;
    const std::string path = std::string(VRQ_TEST_DATA_DIR) + "/legacy-definitions.txt";
    ASSERT_EQ(FileOpen(path.c_str(), kFileReadOnly, &file, &osError, 0), 0);
    DefinitionSet* set = NewSet();
    bool signatureSeen = false;
    // With a null handle the text comes from the file alone. The status is 0, so statements in the
    // older form are not reported as damage.
    EXPECT_EQ(ReadDefinitionText(file, nullptr, set, &signatureSeen, 0), 0);
    FileClose(file);
    EXPECT_TRUE(signatureSeen);
    ASSERT_EQ(Definitions(set).size(), 1u);
    RecordDefinition* d = Definitions(set)[0];
    // A password without the protection mark is taken as it stands.
    EXPECT_EQ(Str(d->Text(kDefOdbcPassword)), "plainpass");
    EXPECT_EQ(Str(d->Text(kDefHttpPassword)), "http pass");
    EXPECT_EQ(d->Get(kDefFileType), kFieldDelimiterComma);
    EXPECT_EQ(d->Get(kDefRecordDelimiter), kRecordDelimiterCRLF);
    EXPECT_EQ(Fields(d), (std::vector<std::pair<int, std::string>>{{3, "A"}, {2, "Code"}, {1, "Name"}}));
    ASSERT_NE(d->StyleRecordAt(0), nullptr);
    EXPECT_EQ(d->StyleRecordAt(0)->pairs[0].price.useRadix, 1);

    // Such a definition is written back with its passwords protected.
    const std::string text = Write(d);
    EXPECT_EQ(text.find("plainpass"), std::string::npos);
    EXPECT_EQ(Str(ReadOne(text)->Text(kDefOdbcPassword)), "plainpass");
}

TEST_F(DefinitionsReaderTest, PasswordThatCannotBeRestoredLeavesTheFieldEmpty) {
    DefinitionSet* set = NewSet();
    RecordDefinition* definition = AddDefinition(set, "Secure");
    definition->SetText(kDefOdbcPassword, "first");
    definition->SetText(kDefKeyField, "Id");
    // The text must be written while the key exists; removing the key afterwards is what makes the
    // stored password impossible to open.
    const std::string text = Write(definition);

    // Another user's key (here: the key is gone) cannot open it; a damaged value neither.
    fs::remove(fRoot / "UserData" / "DataProtection.key");
    // ReadOne expects status 0, so a password that can't be opened is not reported as damage. It
    // costs that one field, and the key field is still read.
    RecordDefinition* back = ReadOne(text);
    EXPECT_EQ(Str(back->Text(kDefOdbcPassword)), "");
    EXPECT_EQ(Str(back->Text(kDefKeyField)), "Id");
    back = ReadOne("\"D\" recordDefinition; VELMORAJNT signature; \"VRQP1:AAAAdamaged\" httpPassword;");
    EXPECT_EQ(Str(back->Text(kDefHttpPassword)), "");
    EXPECT_FALSE(fs::exists(fRoot / "UserData" / "DataProtection.key")) << "reading never makes a key";
}

TEST_F(DefinitionsReaderTest, TextWithoutSignatureGives108) {
    // Read to its end: what it defines stays in the set.
    DefinitionSet* set = nullptr;
    // The missing signature is found only after the statements have been carried out, which is why
    // the data type can be checked although the status is a failure.
    EXPECT_EQ(Read("\"Unsigned\" recordDefinition; 3 dataType;", &set), kDefTextNoSignature);
    ASSERT_EQ(Definitions(set).size(), 1u);
    EXPECT_EQ(Definitions(set)[0]->Get(kDefDataType), 3);

    // 20,000 bytes without a signature in the first 8,192: the rest is never read.
    std::string text = "\"Late\" recordDefinition;\r\n";
    while (text.size() < 19900) text += "\t0 lastUpdate;\r\n";
    // The signature comes after more than 19,900 bytes, well beyond the first buffer, so a reader
    // that went on would find it and the status would be different.
    text += "\tVELMORAJNT signature;\r\n";
    // Padding to a fixed size makes the number of bytes left over exact: 20,000 - 8,192 = 11,808.
    text.resize(20000, ' ');
    MemoryHandle handle = AllocateMemoryHandle(static_cast<int32>(text.size()));
    std::memcpy(*handle, text.data(), text.size());
    set = NewSet("Late");
    // Starts as true to show that the reader sets it to false itself and does not just leave it
    // alone.
    bool signatureSeen = true;
    EXPECT_EQ(ReadDefinitionText(kNoFile, handle, set, &signatureSeen, 0), kDefTextNoSignature);
    EXPECT_FALSE(signatureSeen);
    EXPECT_EQ(GetMemoryHandleSize(handle), 20000 - kDefinitionTextBufferSize);
    // What is left in the handle begins with the first byte after the buffer, so the part that was
    // read has been cut off at the front.
    EXPECT_EQ(std::string(static_cast<const char*>(*handle), 20), text.substr(kDefinitionTextBufferSize, 20));
    FreeMemoryHandle(handle);
}

TEST_F(DefinitionsReaderTest, BadHexBlockKeepsTheOldBlockAndTheRestOfTheText) {
    struct Case {
        const char* block;
        int16 status;
    };
    // Three digits can't be paired into bytes, while "GG" comes out even but is not hexadecimal;
    // the two faults have statuses of their own.
    for (const Case& c : {Case{"ABC", kDefTextHexOddDigits}, Case{"AB GG", kDefTextUnreadable}}) {
        // A sound block is read into the slot first, so that the bad one has something it could
        // spoil.
        const std::string text = std::string("\"D\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n") +
                                 "\t\"\r\n\t0102\r\n\t\" ruleSetData2;\r\n" +  // lines 3 to 5
                                 "\t\"" + c.block + "\" ruleSetData2;\r\n" +  // line 6
                                 "\t2 osType;\r\n";
        DefinitionSet* set = nullptr;
        DefinitionTextDamage damage;
        EXPECT_EQ(Read(text, &set, &damage), c.status) << c.block;
        EXPECT_EQ(damage.status, c.status);
        EXPECT_EQ(damage.line, 6);
        EXPECT_EQ(damage.count, 1);
        RecordDefinition* d = Definitions(set)[0];
        // The bad digits are found before the slot is changed: the bytes 1 and 2 of the first
        // block are still there.
        EXPECT_EQ(BlockBytes(d->RuleSetData2()), (std::vector<uint8>{1, 2}));
        // The osType statement after the damage arrives in the record delimiter, so reading went
        // on with the next statement.
        EXPECT_EQ(d->Get(kDefRecordDelimiter), 2);
    }
}

// Names longer than their field are cut to what it holds, at exactly its size; a field name
// given as a character code takes codes up to 255, and "256" is a name of three digits.
TEST_F(DefinitionsReaderTest, NamesAndCodesAtTheEdgeOfTheirFields) {
    // One byte of the field holds the length, so the longest name is one shorter than the field.
    const std::string fits(kRecordNameSize - 1, 'n');
    // The added X is a character found nowhere else in the name, so a cut at the wrong place would
    // show.
    const std::string over = fits + "X";
    const std::string text = "\"" + fits + "\" recordDefinition; VELMORAJNT signature;\r\n"
                             "\t1:\"" + fits + "\", 2:\"" + over + "\", 3:255, 4:256 fieldName;\r\n"
                             "\t\"" + over + "\" keyField;\r\n";
    RecordDefinition* d = ReadOne(text);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Str(d->Name()), fits);
    std::vector<std::pair<int, std::string>> fields = Fields(d);
    // The entries are stored by name, and two of the names become equal once they are cut. Sorting
    // by number gives an order that can be written down.
    std::sort(fields.begin(), fields.end());
    EXPECT_EQ(fields, (std::vector<std::pair<int, std::string>>{{1, fits}, {2, fits}, {3, "\xFF"}, {4, "256"}}));
    EXPECT_EQ(Str(d->Text(kDefKeyField)), fits);

    // One character more in the definition's own name is cut as well.
    EXPECT_EQ(Str(ReadOne("\"" + over + "\" recordDefinition; VELMORAJNT signature;\r\n")->Name()), fits);
}

TEST_F(DefinitionsReaderTest, FullTablesDropTheNextRecordAndWhatFollowsIt) {
    // Holds one record more of each kind than its table takes: 501 search criteria, 101 styles and
    // 1501 extraction records.
    std::string text = "\"D\" recordDefinition; VELMORAJNT signature;\r\n";
    char name[16];
    for (int i = 1; i <= 501; ++i) {
        std::snprintf(name, sizeof name, "C%03d", i);
        // A prefix follows each name, also the one that is dropped. If the dropped record's
        // statements went to the record before it, C500 would end up with the prefix "pC501".
        text += std::string("\t\"") + name + "\" searchCriteria; \"p" + name + "\" prefix;\r\n";
    }
    for (int i = 1; i <= 101; ++i) {
        std::snprintf(name, sizeof name, "S%03d", i);
        // Only the dropped style says FALSE, so S100 would lose its TRUE if that statement were
        // applied to it.
        text += std::string("\t\"") + name + "\" styleRecord; " + (i == 101 ? "FALSE" : "TRUE") + " checkPrice;\r\n";
    }
    for (int i = 1; i <= 1501; ++i) {
        std::snprintf(name, sizeof name, "E%04d", i);
        text += std::string("\t\"") + name + "\" extractionRecord;\r\n";
    }
    // ReadOne expects status 0: records for which there is no room are dropped without being
    // reported. The names have leading zeros, so name order and number order agree and the last
    // index holds the last record kept.
    RecordDefinition* d = ReadOne(text);
    EXPECT_EQ(CountExtractionRecords(d), 1500);
    EXPECT_EQ(Str(d->ExtractionRecordAt(1499)->name), "E1500");
    EXPECT_EQ(CountSearchCriteria(d), 500);
    EXPECT_EQ(Str(d->SearchCriteriaAt(499)->name), "C500");
    EXPECT_EQ(Str(d->SearchCriteriaAt(499)->prefix), "pC500");
    EXPECT_EQ(CountStyleRecords(d), 100);
    EXPECT_EQ(Str(d->StyleRecordAt(99)->name), "S100");
    EXPECT_EQ(d->StyleRecordAt(99)->checkPrice, 1);
}

// A file damaged in two places: a hex block of an odd digit count in the third definition and, in
// its last record, a quote that never closes. Each costs at most its own statement; the first is
// reported with its line. The file also holds a value that runs over a line end, which is sound.
TEST_F(DefinitionsReaderTest, DamagedFileLosesNoOtherDefinition) {
    FileDescriptor file = kNoFile;
    int16 osError = 0;
    const std::string path = std::string(VRQ_TEST_DATA_DIR) + "/" + testing_helpers::kDamagedDefinitionsFixture;
    ASSERT_EQ(FileOpen(path.c_str(), kFileReadOnly, &file, &osError, 0), 0);
    DefinitionSet* set = NewSet();
    DefinitionTextDamage damage;
    unsigned char param[256] = {0};
    // The reader leaves the message parameter in a buffer that the engine state points to. The
    // test lends its own buffer for the reading and puts the old pointer back at once, before an
    // assertion could leave the test with the pointer aimed at a dead local.
    unsigned char* const engineParam = gEngineState.MessageParamText;
    gEngineState.MessageParamText = param;
    // Null in place of signatureSeen shows that a caller need not ask for it.
    EXPECT_EQ(ReadDefinitionText(file, nullptr, set, nullptr, &damage, 0), kDefTextHexOddDigits);
    gEngineState.MessageParamText = engineParam;
    FileClose(file);
    EXPECT_EQ(damage.status, kDefTextHexOddDigits);
    EXPECT_EQ(damage.line, testing_helpers::kDamagedDefinitionsLine);
    // Both damages are counted, while status and line stay those of the first.
    EXPECT_EQ(damage.count, 2);
    EXPECT_EQ(Str(param), "20") << "the line of the first damage is the status message's parameter";

    const std::vector<RecordDefinition*> all = Definitions(set);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(Str(all[0]->Name()), "Alpha");
    EXPECT_EQ(Str(all[0]->Text(kDefKeyField)), "Alpha Key");
    EXPECT_EQ(Fields(all[0]), (std::vector<std::pair<int, std::string>>{{2, "City"}, {1, "Name"}}));
    EXPECT_TRUE(all[0]->IsSet(kDefPictureSearchEnable));

    EXPECT_EQ(Str(all[1]->Name()), "Beta");
    EXPECT_EQ(Str(all[1]->Text(kDefOdbcDataSourceName)), "Orders Dept");
    EXPECT_EQ(Str(all[1]->Text(kDefKeyField)), "Beta Key");
    EXPECT_EQ(all[1]->Get(kDefDataAccessMode), 1);

    EXPECT_EQ(Str(all[2]->Name()), "Gamma");
    // No earlier block was read for this definition, so the refused one leaves it without rule-set
    // data.
    EXPECT_EQ(BlockBytes(all[2]->RuleSetData2()), std::vector<uint8>());
    EXPECT_EQ(all[2]->Get(kDefRecordDelimiter), 1);
    ASSERT_NE(all[2]->SearchCriteriaAt(0), nullptr);
    // The stray quote is read as a character, and the statement after it still counts.
    EXPECT_EQ(Str(all[2]->SearchCriteriaAt(0)->prefix), "\"G");
    EXPECT_EQ(all[2]->SearchCriteriaAt(0)->context, 2);
}

// CR and LF inside quotes neither end the value nor belong to it, and they cancel a pending
// escape. Only a quote open at the very end of the text is damage: the reader takes it as an
// ordinary character and reads the rest of the text again.
TEST_F(DefinitionsReaderTest, LineEndsInsideQuotesAreDropped) {
    const std::string head = "\"D\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n";  // lines 1 and 2
    struct Case {
        // Names the case in the failure output, through SCOPED_TRACE.
        const char* what;
        std::string body;
        std::string sql;        // the SQL prologue read
        std::string keyField;
        int16 status;
        int32 line;             // of the damage
    } cases[] = {
        {"CR LF", "\tTRUE \"SELECT a,\r\n  b;\r\nFROM t\" sqlPrologue;\r\n\t\"K\" keyField;\r\n", "SELECT a,  b;FROM t", "K", 0, 0},
        {"LF and CR alone", "\t\"SELECT\n1\r2\" sqlPrologue; \"K\" keyField;", "SELECT12", "K", 0, 0},
        {"line end right after the opening quote", "\t\"\r\nSELECT 1\" sqlPrologue; K keyField;", "SELECT 1", "K", 0, 0},
        {"line end cancels an escape", "\t\"SELECT \\\r\n\" sqlPrologue; K keyField;", "SELECT ", "K", 0, 0},
        {"escaped quote across lines", "\t\"it\\\"s\r\n\" sqlPrologue; K keyField;", "it\"s", "K", 0, 0},
        {"quote open at the end", "\tTRUE \"SELECT 1\" sqlPrologue;\r\n\tK keyField; \"Orders\r\nDept odbcDataSourceName;\r\n",
         "SELECT 1", "K", kDefTextUnreadable, 4},
        {"open quote is the last character", "\tK keyField;\r\n\"", "", "K", kDefTextUnreadable, 4},
    };
    // In the first case the semicolon is inside the quotes and does not end the statement. In the
    // fourth a backslash stands before the line end and the quote follows it: with the escape
    // still pending, that quote would become a character and the value would stay open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefinitionSet* set = nullptr;
        DefinitionTextDamage damage;
        EXPECT_EQ(Read(head + c.body, &set, &damage), c.status);
        EXPECT_EQ(damage.line, c.line);
        ASSERT_NE(set->definitions, nullptr);
        RecordDefinition* d = set->definitions->definition;
        EXPECT_EQ(Str(d->Text(StatementText(kSqlPrologue))), c.sql);
        EXPECT_EQ(Str(d->Text(kDefKeyField)), c.keyField);
    }
    // The stray quote's statement keeps its value, the quote now one of its characters (a line end
    // outside quotes separates nothing either).
    DefinitionSet* set = nullptr;
    // The index refers to the case "quote open at the end", so it has to change if a case is put
    // in before that one.
    Read(head + cases[5].body, &set);
    EXPECT_EQ(Str(set->definitions->definition->Text(kDefOdbcDataSourceName)), "\"OrdersDept");

    // A stray quote before the signature: the signature it swallowed is read on the second pass.
    DefinitionTextDamage damage;
    // On the first pass the opening quote runs to the end of the text and takes all three
    // statements with it. Once it counts as a character, the name is the quote and D, and the
    // signature and the key field are statements again.
    EXPECT_EQ(Read("\"D recordDefinition;\r\n\tVELMORAJNT signature;\r\n\tK keyField;\r\n", &set, &damage),
              kDefTextUnreadable);
    EXPECT_EQ(damage.line, 1);
    ASSERT_NE(set->definitions, nullptr);
    EXPECT_EQ(Str(set->definitions->definition->Name()), "\"D");
    EXPECT_EQ(Str(set->definitions->definition->Signature()), "VELMORAJNT");
    EXPECT_EQ(Str(set->definitions->definition->Text(kDefKeyField)), "K");
}

TEST_F(DefinitionsReaderTest, ParseKeepsTheSetOnlyWhenTheTextIsSigned) {
    // Copies a text into a new handle that the caller has to free. The copy assumes a text that is
    // not empty, as in both uses here.
    auto handleOf = [](const std::string& text) {
        MemoryHandle handle = AllocateMemoryHandle(static_cast<int32>(text.size()));
        std::memcpy(*handle, text.data(), text.size());
        return handle;
    };
    DefinitionSet* set = nullptr;
    MemoryHandle handle = handleOf("\"Doc\" recordDefinition; VELMORAJNT signature;");
    // This call makes the set itself and links it into fRing, so TearDown frees it like those from
    // NewSet.
    EXPECT_EQ(ParseDefinitionsFromHandle(P("Temporary RDS"), kNoFile, handle, &fRing, &set, false, 0), 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Str(set->name), "Temporary RDS");
    EXPECT_EQ(Str(set->definitions->definition->Name()), "Doc");
    // The reading empties the handle but does not free it; it still belongs to the caller.
    EXPECT_EQ(GetMemoryHandleSize(handle), 0);
    FreeMemoryHandle(handle);

    for (bool allow : {true, false}) {
        handle = handleOf("\"Doc\" recordDefinition;");
        // Kept to compare the ring afterwards. In the second round it already contains the
        // unsigned set that the first round was allowed to keep.
        DefinitionSet* before = fRing;
        EXPECT_EQ(ParseDefinitionsFromHandle(P("Unsigned"), kNoFile, handle, &fRing, &set, allow, 0), kDefTextNoSignature);
        // In the round with false, set still points to the set of the round before, so null shows
        // that the call cleared it. The status is the same in both rounds: allow decides only
        // whether the set is kept.
        EXPECT_EQ(set != nullptr, allow);
        if (!allow) {
            EXPECT_EQ(fRing, before) << "the set is freed and unlinked";
        }
        FreeMemoryHandle(handle);
    }
}

// ---- Writer and reader together ----------------------------------------------------------------

// Every statement the writer knows, every sub-record kind and both rule-set blocks, with values
// that escape, quote and fill their fields: written, read and written again, nothing changes.
TEST_F(DefinitionsTextTest, FullyPopulatedDefinitionSurvivesWriteThenRead) {
    DefinitionSet* set = NewSet();
    // The name carries a separator, a space and quotes, and the signature a space, so both
    // statements at the head of the text are tested with awkward values.
    RecordDefinition* d = AddDefinition(set, "Full; \"Catalog\"", "VELMORA JNT");
    d->Set(kDefLastUpdate, int32(-1234567));
    d->SetCString(kDefDatabasePath, "C:\\Index Files\\cat.idx");
    d->SetCString(kDefDatabaseFullPath, "C:\\Data\\cat;1,'x'.txt");
    d->SetText(kDefOdbcDataSourceName, "Orders DSN");
    d->SetText(kDefOdbcUserId, "sa");
    d->SetText(kDefOdbcPassword, "pa ss\"word'\\");
    d->SetText(kDefHttpDataSourceName, "Shop");
    d->SetText(kDefHttpUserId, "web,user");
    d->SetText(kDefHttpPassword, "h77p");
    // Two entries share the name "City" under different numbers, and one number is negative:
    // neither may be merged or lost. The other names carry a colon, a quote and a TAB.
    const std::vector<std::pair<int, std::string>> fields = {{1, "Name"}, {2, "City"}, {3, "a:b"}, {4, "Quote\"d"},
                                                             {-5, "Neg"}, {6, "City"}, {7, "tab\there"}};
    for (const auto& [number, name] : fields) AddFieldEntry(d, static_cast<int16>(number), P(name));
    d->SetText(kDefKeyField, "Name");
    // A new definition has TRUE here. Values that differ from the defaults prove that the
    // statement was read and not just left as it was created.
    d->Set(kDefUseKeyfieldCase, uint8(0));
    d->Set(kDefDataAccessMode, int16(1));
    d->Set(kDefDataType, int16(2));
    d->Set(kDefFileType, int16(5));
    d->SetText(kDefFDelimiter, "|");
    d->Set(kDefTextQualifierFlag, uint8(0));
    d->SetText(kDefTextQualifier, "'");
    d->Set(kDefVtTranslationFlag, uint8(1));
    d->SetText(kDefVtTranslation, "vt text");
    d->Set(kDefTransTableFlag1, uint8(1));
    d->SetText(kDefTransTableName1, "Primary.ttb");
    // This name has no flag set, so it shows that a name is kept even when it is switched off.
    d->SetText(kDefTransTableName2, "Second ary.ttb");
    d->Set(kDefBsrSetFlag1, uint8(1));
    d->SetText(kDefBsrSetName1, "Set One");
    d->Set(kDefBsrSetFlag2, uint8(1));
    d->SetText(kDefBsrSetName2, "Set\\Two");
    d->Set(kDefRuleSetFlag, uint8(1));
    d->SetText(kDefRuleSet, "Rules A");
    for (int32 slot = 0; slot < kDefinitionStatementCount; ++slot) {
        // Switches on the odd slots alone, so that a flag landing in a neighbouring slot would be
        // noticed.
        d->Set(StatementFlag(slot), uint8(slot % 2));
        d->SetText(StatementText(slot), ("SELECT '" + std::to_string(slot) + "'; -- \"x\"").c_str());
    }
    d->Set(kDefRecordDelimiter, int16(3));
    d->Set(kDefPictureSearchEnable, uint8(1));
    d->SetCString(kDefPictureSearchPath, "D:\\Pictures");
    d->Set(kDefPictureSearchSubDirs, uint8(1));
    // 97 bytes are 194 digits, written as lines of 80, 80 and 34; 41 bytes give 80 and 2.
    std::vector<uint8> rules(97), rules2(41);
    // The product is cut to one byte: at i = 37 it is 259, stored as 3. The bytes thus spread over
    // the whole range.
    for (size_t i = 0; i < rules.size(); ++i) rules[i] = static_cast<uint8>(i * 7);
    for (size_t i = 0; i < rules2.size(); ++i) rules2[i] = static_cast<uint8>(255 - i);
    SetBlock(set, d, false, rules);
    SetBlock(set, d, true, rules2);

    for (const char* name : {"Alpha", "Beta"}) {
        SearchCriteria* c = nullptr;
        ASSERT_EQ(NewSearchCriteria(&set->pool, P(name), &c, 0), 0);
        c->prefixFlag = 1;
        SET_P(c->prefix, std::string(name) + " pre");
        c->suffixFlag = 1;
        SET_P(c->suffix, "suf'");
        for (int i = 0; i < 3; ++i) {
            // The middle search is switched off but keeps its field and string, which must come
            // back all the same.
            c->fieldSearch[i].enable = static_cast<uint8>(i != 1);
            SET_P(c->fieldSearch[i].field, "Field " + std::to_string(i));
            SET_P(c->fieldSearch[i].string, "value;" + std::to_string(i));
        }
        c->sqlFragmentFlag = 1;
        SET_P(c->sqlFragment, "a = 'b'");
        SET_P(c->reqFragment, "q=1&r=2");
        // One record uses Or and the other And, so both words have to be written and recognised.
        c->context = name[0] == 'A' ? kSearchContextOr : kSearchContextAnd;
        c->caseSense = 1;
        ASSERT_TRUE(InsertSearchCriteria(d, c));
    }
    for (int16 type : {0, 1}) {
        ExtractionRecord* e = nullptr;
        ASSERT_EQ(NewExtractionRecord(&set->pool, P(type ? "Ex B" : "Ex A"), &e, 0), 0);
        e->useColorAttr = 1;
        e->colorAttr[0] = 65535;
        e->colorAttr[1] = 1;
        e->colorAttr[2] = 300;
        SET_P(e->field, "City");
        e->sqlFragmentFlag = 1;
        SET_P(e->sqlFragment, "x > 1");
        // A fragment that is switched off still has its text written.
        e->reqFragmentFlag = 0;
        SET_P(e->reqFragment, "kept without flag");
        e->locked = e->associateMe = e->shared = e->mailMerge = e->ignoreLink = 1;
        e->type = type;
        e->pdfExportType = -2;
        SET_P(e->notes, "Notes with \"quotes\", commas; and \\ backslash");
        e->nodata = kNoDataUseString;
        SET_P(e->nodatastring, "n/a");
        e->deleteline = 1;
        e->prefixFlag = 1;
        SET_P(e->prefix, "$ ");
        e->suffixFlag = 1;
        SET_P(e->suffix, " each");
        // One negative number, one small one and the largest signed 16-bit number, to show that
        // sign, order and range all hold.
        e->magicKey[0] = -1;
        e->magicKey[1] = 2;
        e->magicKey[2] = 32767;
        SET_P(e->magicKeyText, "magic");
        e->missingasset = 4;
        // This field is a zero-terminated string, unlike its neighbours with their length byte, so
        // SET_P would store it wrongly.
        std::strcpy(e->missingassetstring, "C:\\Missing Art\\none.tif");
        e->importFilter = type ? 2 : kImportFilterTaggedText;
        e->resetStyles = 1;
        e->isafile = 1;
        SET_P(e->dataFunction, "upper");
        e->dataFunctionNumber = 9;
        SET_P(e->dataFormat, "0.00");
        e->dataFormatFlag = 1;
        // The lowest signed 16-bit number; its magnitude, 32768, does not fit into 16 bits, so a
        // reader that stored it before applying the sign could go wrong.
        e->dataFormatNumber = -32768;
        e->picturePosition = 1;
        e->hAlign = 2;
        e->vAlign = 3;
        e->pictureBoxAction = 4;
        e->addPicBoxToGroup = 1;
        e->importPosition = 5;
        ASSERT_TRUE(InsertExtractionRecord(d, e));
    }
    StyleRecord* s = nullptr;
    ASSERT_EQ(NewStyleRecord(&set->pool, P("Price 1"), &s, 0), 0);
    s->checkPrice = 1;
    // Most values depend on i, so that pairs written or read in the wrong order would not compare
    // equal.
    for (int i = 0; i < kStylePriceCount; ++i) {
        PriceBlock& p = s->pairs[i].price;
        p.format = static_cast<int16>(i + 1);
        p.useRadix = static_cast<int16>(i);
        p.underline = static_cast<uint8>(i % 2);
        p.specialCentsFlag = 1;
        // Larger than 16 bits can hold, so the number has to keep its full width through the text.
        p.specialCents[0] = 100000 + i;
        p.specialCents[1] = -7;
        p.kernCentsFlag = static_cast<uint8>(i != 0);
        p.kernCents = -250;
        SET_P(p.xpressTagString, "<b>" + std::to_string(i));
        CurrencyBlock& c = s->pairs[i].currency;
        c.enable = 1;
        SET_P(c.string, i == 2 ? std::string(254, '$') : std::string("EUR"));
        c.insAfter = static_cast<uint8>(i % 2);
        c.superior = 1;
        c.sizeSymbolFlag = 1;
        c.sizeSymbol[0] = 65536;
        c.sizeSymbol[1] = 12;
        c.kernSymbolFlag = 1;
        c.kernSymbol = 3;
    }
    ASSERT_TRUE(InsertStyleRecord(d, s));

    const std::string text = Write(d);
    RecordDefinition* back = ReadOne(text);
    ASSERT_NE(back, nullptr);
    // Compares the fixed part in one go. The signature, the blocks and the records are reached
    // through pointers, so they are checked one by one in the lines that follow.
    ExpectSameForm(*d, *back);
    EXPECT_EQ(Str(back->Signature()), "VELMORA JNT");
    EXPECT_EQ(Str(back->Text(kDefOdbcPassword)), "pa ss\"word'\\");
    EXPECT_EQ(BlockBytes(back->RuleSetData()), rules);
    EXPECT_EQ(BlockBytes(back->RuleSetData2()), rules2);
    ASSERT_EQ(CountSearchCriteria(back), 2);
    ASSERT_EQ(CountExtractionRecords(back), 2);
    ASSERT_EQ(CountStyleRecords(back), 1);
    // Records are paired by index, which holds because the text lists them in table order and
    // reading builds the same order again.
    for (int i = 0; i < 2; ++i) ExpectSameCriteria(*d->SearchCriteriaAt(i), *back->SearchCriteriaAt(i));
    for (int i = 0; i < 2; ++i) ExpectSameExtraction(*d->ExtractionRecordAt(i), *back->ExtractionRecordAt(i));
    ExpectSameStyle(*d->StyleRecordAt(0), *back->StyleRecordAt(0));

    // Written again, the text is the same but for the protected passwords, which are sealed anew.
    auto withoutPasswords = [](const std::string& t) {
        std::string out;
        for (const std::string& line : Lines(t))
            if (line.find("Password;") == std::string::npos) out += line + "\r\n";
        return out;
    };
    // Also covers what is not compared above, such as the field table: an entry lost in the
    // reading would be missing from the second text.
    EXPECT_EQ(withoutPasswords(Write(back)), withoutPasswords(text));
}

TEST_F(DefinitionsTextTest, TextsEmptiedFromTheirDefaultsReadBackEmpty) {
    // A new definition holds "URL" and ","; emptied, they must not come back as those defaults.
    DefinitionSet* set = NewSet();
    RecordDefinition* d = AddDefinition(set, "Emptied");
    d->SetText(kDefHttpDataSourceName, "");
    d->SetText(kDefFDelimiter, "");
    const std::string text = Write(d);
    // An empty key field gets no line, but an empty value here must have one: the reader fills a
    // new definition that starts out with "URL" and ",", and a missing line would leave those in
    // place.
    EXPECT_NE(text.find("\t\"\" httpDataSourceName;\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\"\" fDelimiter;\r\n"), std::string::npos) << text;
    RecordDefinition* back = ReadOne(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Str(back->Text(kDefHttpDataSourceName)), "");
    EXPECT_EQ(Str(back->Text(kDefFDelimiter)), "");
    ExpectSameForm(*d, *back);
}
