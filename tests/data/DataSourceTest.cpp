// The data-source engine on delimited text files: opening a definition's source (building its
// index when missing or stale), fetching by key and by number with search criteria, qualifier and
// vertical-tab handling, the open-source ring, scheduled index deletion and shut-down.
// Each case runs in a host session with the real plug-ins (memory service, string table).
#include "DataSource.h"

#include "EngineState.h"
#include "MainPrefsBlock.h"
#include "FileLayer.h"
#include "DataEngineFixture.h"
#include "IndexScan.h"
#include "Progress.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "TestHelpers.h"

#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_helpers::P;

class DataSourceFixture : public DataEngineFixture {
protected:
    // Fields Key, Name, Size in that order; key field "Key".
    RecordDefinition* Define(const std::string& name, const std::string& dataPath) {
        RecordDefinition* definition = nullptr;
        EXPECT_EQ(NewRecordDefinition(&fPool, P(name), nullptr, &definition, 0), 0);
        definition->Set(kDefFileType, int16(kFieldDelimiterComma));
        definition->Set(kDefRecordDelimiter, int16(kRecordDelimiterLF));
        definition->Set(kDefDataType, int16(kDataSingleByte));
        definition->SetCString(kDefDatabaseFullPath, dataPath.c_str());
        AddFieldEntry(definition, 1, P("Key"));
        AddFieldEntry(definition, 2, P("Name"));
        AddFieldEntry(definition, 3, P("Size"));
        definition->SetText(kDefKeyField, P("Key"));
        return definition;
    }

    OpenDataSource* Open(RecordDefinition* definition, int16 expectedAnswer = 0) {
        OpenDataSource* source = nullptr;
        int16 answer = 99;
        // The data file is the definition's own, so the open asks nothing.
        DataSourceOpenOptions options;
        options.storedDataPath = definition->CString(kDefDatabaseFullPath);
        EXPECT_EQ(OpenDefinitionDataSource(definition, options, &source, &answer, nullptr, nullptr, 0), 0);
        EXPECT_EQ(answer, expectedAnswer);
        return source;
    }

    // Opens the definition's source and fetches the field Name of the record with key "k".
    std::string FetchNameOfK(RecordDefinition* definition) {
        OpenDataSource* source = Open(definition);
        FetchRequest request;
        const P key("k");
        request.key = key;
        request.extraction = Extract("Name");
        return source ? Fetch(source, request).text : std::string("<no source>");
    }

    ExtractionRecord* Extract(const char* field) {
        ExtractionRecord* record = nullptr;
        EXPECT_EQ(NewExtractionRecord(&fPool, P(field), &record, 0), 0);
        PStrCopy(record->field, P(field));
        return record;
    }

    struct Fetched {
        int16 kind;
        std::string text;
        int32 recordNumber;
    };
    Fetched Fetch(OpenDataSource* source, FetchRequest request) {
        uint8* data = nullptr;
        int32 length = -1;
        int16 kind = 99;
        EXPECT_EQ(FetchRecordData(source, &request, 0, &data, &length, &kind, 0), 0);
        Fetched result{kind, data ? std::string(reinterpret_cast<char*>(data), size_t(length)) : "", request.recordNumber};
        FreeMemoryBlock(data);
        return result;
    }
};

using DataSourceFetch = DataSourceFixture;
using DataSourceOpen = DataSourceFixture;

TEST_F(DataSourceFetch, ByKeyAndByNumberWithOutcomeKinds) {
    RecordDefinition* definition = Define("Shop", WriteData("shop.csv", "a,apple,S\nb,,M\nc,cherry,L\n"));
    OpenDataSource* source = Open(definition);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->index);
    EXPECT_STREQ(gDataSourceState.currentDataFilePath, definition->CString(kDefDatabaseFullPath));

    ExtractionRecord* name = Extract("Name");
    ExtractionRecord* unknown = Extract("Colour");
    ExtractionRecord* ownText = Extract("Name");
    ownText->nodata = kNoDataUseString;
    PStrCopy(ownText->nodatastring, P("n/a"));
    // A length one past what the field holds (a record another plug-in stored): the text is the
    // field's characters, never the bytes of the fields after it.
    ExtractionRecord* overlong = Extract("Name");
    overlong->nodata = kNoDataUseString;
    const std::string fieldFull(size_t(kRecordNameSize - 1), 'x');
    std::memcpy(overlong->nodatastring + 1, fieldFull.data(), fieldFull.size());
    overlong->nodatastring[0] = static_cast<unsigned char>(kRecordNameSize);
    overlong->deleteline = 0x2121;
    SearchCriteria* none = nullptr;

    struct Case {
        const char* label;
        int32 number;
        const char* key;
        const ExtractionRecord* extraction;
        int16 wantCriteria;
        int16 kind;
        const char* text;
        int32 numberAfter;
    };
    const Case cases[] = {
        {"key found", -1, "c", name, 0, kFetchFound, "cherry", 2},
        {"number found", 0, nullptr, name, 0, kFetchFound, "apple", 0},
        {"key unknown", -1, "zz", name, 0, kFetchNoMatch, "NOMATCH", -1},
        {"number beyond", 3, nullptr, name, 0, kFetchNoMatch, "NOMATCH", 3},
        {"empty key", -1, "", name, 0, kFetchFound, "", -1},
        {"no extraction", -1, "a", nullptr, 0, kFetchBadTag, "BADTAG", 0},
        {"criteria missing", -1, "a", name, 1, kFetchBadTag, "BADTAG", -1},
        {"empty field", -1, "b", name, 0, kFetchNoData, "NODATA", 1},
        {"unknown field", -1, "a", unknown, 0, kFetchNoData, "NODATA", 0},
        {"own no-data text", 1, nullptr, ownText, 0, kFetchNoData, "n/a", 1},
        {"own no-data text overlong", 1, nullptr, overlong, 0, kFetchNoData, fieldFull.c_str(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FetchRequest request;
        request.recordNumber = c.number;
        const P key(c.key ? c.key : "");
        request.key = c.key ? static_cast<const unsigned char*>(key) : nullptr;
        request.extraction = c.extraction;
        request.wantSearchCriteria = c.wantCriteria;
        request.searchCriteria = none;
        const Fetched got = Fetch(source, request);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.recordNumber, c.numberAfter);
    }

    // A default text whose flag is clear gives no text.
    MainPrefs.Set(DefaultTextUsedFlag(0, kDefaultTextNoMatch), uint8(0));
    FetchRequest request;
    const P keyText("zz");
    request.key = keyText;
    request.extraction = name;
    const Fetched got = Fetch(source, request);
    EXPECT_EQ(got.kind, kFetchNoMatch);
    EXPECT_EQ(got.text, "");
}

TEST_F(DataSourceFetch, SearchCriteriaAndOrPickTheThirdOfAGroup) {
    RecordDefinition* definition =
        Define("Group", WriteData("group.csv", "x,first,S\ng,red,S\ng,blue,L\ng,red,L\n"));
    OpenDataSource* source = Open(definition);
    ASSERT_TRUE(source);
    ExtractionRecord* size = Extract("Size");

    auto criteria = [&](int16 context, const char* name, const char* size1, bool secondEnabled) {
        SearchCriteria* record = nullptr;
        EXPECT_EQ(NewSearchCriteria(&fPool, P("Pick"), &record, 0), 0);
        record->context = context;
        record->fieldSearch[0].enable = 1;
        PStrCopy(record->fieldSearch[0].field, P("Name"));
        PStrCopy(record->fieldSearch[0].string, P(name));
        record->fieldSearch[1].enable = secondEnabled ? 1 : 0;
        PStrCopy(record->fieldSearch[1].field, P("Size"));
        PStrCopy(record->fieldSearch[1].string, P(size1));
        return record;
    };
    struct Case {
        const char* label;
        SearchCriteria* criteria;
        int16 kind;
        int32 number;
    };
    const Case cases[] = {
        {"and: red and L", criteria(kSearchContextAnd, "red", "L", true), kFetchFound, 3},
        {"and: case folded", criteria(kSearchContextAnd, "RED", "l", true), kFetchFound, 3},
        {"or: yellow or L picks the first L", criteria(kSearchContextOr, "yellow", "L", true), kFetchFound, 2},
        {"or: nothing enabled matches nothing", criteria(kSearchContextOr, "red", "L", false), kFetchNoMatch, -1},
        {"and: no record matches", criteria(kSearchContextAnd, "blue", "S", true), kFetchNoMatch, -1},
    };
    cases[3].criteria->fieldSearch[0].enable = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FetchRequest request;
        const P keyText("g");
        request.key = keyText;
        request.extraction = size;
        request.wantSearchCriteria = 1;
        request.searchCriteria = c.criteria;
        const Fetched got = Fetch(source, request);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.recordNumber, c.number);
        if (c.kind == kFetchFound) {
            EXPECT_EQ(got.text, "L");
        }
    }
    // Case-sensitive criteria do not fold.
    SearchCriteria* exact = criteria(kSearchContextAnd, "RED", "L", true);
    exact->caseSense = 1;
    FetchRequest request;
    const P keyText("g");
    request.key = keyText;
    request.extraction = size;
    request.searchCriteria = exact;
    EXPECT_EQ(Fetch(source, request).kind, kFetchNoMatch);
}

TEST_F(DataSourceFetch, KeySearchedWithTheCriteriasPrefixAndSuffix) {
    RecordDefinition* definition = Define("Parts", WriteData("parts.csv", "k,plain,S\npre-k-suf,wrapped,M\n"));
    OpenDataSource* source = Open(definition);
    ASSERT_TRUE(source);
    ExtractionRecord* name = Extract("Name");
    SearchCriteria* criteria = nullptr;
    ASSERT_EQ(NewSearchCriteria(&fPool, P("Wrap"), &criteria, 0), 0);
    PStrCopy(criteria->prefix, P("pre-"));
    PStrCopy(criteria->suffix, P("-suf"));
    struct Case {
        uint8 prefixFlag, suffixFlag;
        int16 kind;
        const char* text;
    };
    for (const Case& c : {Case{1, 1, kFetchFound, "wrapped"}, Case{0, 0, kFetchFound, "plain"},
                          Case{1, 0, kFetchNoMatch, "NOMATCH"}}) {
        SCOPED_TRACE(int(c.prefixFlag) * 10 + c.suffixFlag);
        criteria->prefixFlag = c.prefixFlag;
        criteria->suffixFlag = c.suffixFlag;
        FetchRequest request;
        const P key("k");
        request.key = key;
        request.extraction = name;
        request.wantSearchCriteria = 1;
        request.searchCriteria = criteria;
        const Fetched got = Fetch(source, request);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.text, c.text);
    }
}

// Qualifiers are dropped from values and keys alike, also where the definition's qualifier text is
// empty with its flag set (the double quote stands in, as it does for the scan).
TEST_F(DataSourceFetch, QualifiersAndVerticalTabs) {
    const std::string data =
        std::string("q,\"a\"\"b\",1\n") + "e,\"\",1\n" + "v,one\x0Btwo,1\n" + "\"k\"\"1\",x,1\n";
    for (const char* qualifier : {"\"", ""}) {
        SCOPED_TRACE(std::string("qualifier text '") + qualifier + "'");
        const std::string name = std::string("Quoted") + (qualifier[0] ? "" : " default");
        RecordDefinition* definition = Define(name, WriteData(name + ".csv", data));
        definition->Set(kDefTextQualifierFlag, uint8(1));
        definition->SetText(kDefTextQualifier, P(qualifier));
        definition->Set(kDefVtTranslationFlag, uint8(1));
        definition->SetText(kDefVtTranslation, P("\\n"));
        OpenDataSource* source = Open(definition);
        ASSERT_TRUE(source);
        ExtractionRecord* extraction = Extract("Name");

        struct Case {
            const char* key;
            int16 kind;
            std::string text;
        };
        const Case cases[] = {
            {"q", kFetchFound, "a\"b"},
            {"e", kFetchNoData, "NODATA"},
            {"v", kFetchFound, "one\rtwo"},
            {"k\"1", kFetchFound, "x"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            FetchRequest request;
            const P keyText(c.key);
            request.key = keyText;
            request.extraction = extraction;
            const Fetched got = Fetch(source, request);
            EXPECT_EQ(got.kind, c.kind);
            EXPECT_EQ(got.text, c.text);
        }
    }

    // "\r" gives LF; another translation text keeps the vertical tab.
    const uint8 field[] = {'x', 11, 'y'};
    uint8 out[3];
    EXPECT_EQ(CopyFieldData(out, field, false, nullptr, true, P("\\r"), 3), 3);
    EXPECT_EQ(out[1], 10);
    CopyFieldData(out, field, false, nullptr, true, P("xy"), 3);
    EXPECT_EQ(out[1], 11);
}

TEST_F(DataSourceOpen, IndexRebuiltOnlyWhenDataFileChanges) {
    const std::string dataPath = WriteData("stock.csv", "a,old,S\n");
    RecordDefinition* definition = Define("Stock", dataPath);
    OpenDataSource* first = Open(definition);
    ASSERT_TRUE(first);
    EXPECT_FALSE(GetProgressSteps().empty()) << "the first open builds the index";
    const std::string indexPath = definition->CString(kDefDatabasePath);
    ASSERT_FALSE(indexPath.empty());

    InitProgressState();
    EXPECT_EQ(Open(definition), first);
    EXPECT_TRUE(GetProgressSteps().empty()) << "an unchanged data file reuses the index";
    EXPECT_EQ(CountOpenDataSources(), 1);

    WriteData("stock.csv", "a,new,S\n");
    struct stat info {};
    ASSERT_EQ(stat(dataPath.c_str(), &info), 0);
    utimbuf times{info.st_atime, info.st_mtime + 100};
    ASSERT_EQ(utime(dataPath.c_str(), &times), 0);
    OpenDataSource* again = Open(definition);
    ASSERT_TRUE(again);
    EXPECT_FALSE(GetProgressSteps().empty()) << "a newer data file rebuilds the index";
    FetchRequest request;
    const P keyText("a");
    request.key = keyText;
    request.extraction = Extract("Name");
    EXPECT_EQ(Fetch(again, request).text, "new");

    // A forced open rebuilds even when nothing changed.
    InitProgressState();
    OpenDataSource* forced = nullptr;
    int16 answer = 0;
    DataSourceOpenOptions forcedOpen;
    forcedOpen.noDialog = true;
    forcedOpen.force = true;
    ASSERT_EQ(OpenDefinitionDataSource(definition, forcedOpen, &forced, &answer, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(forced);
    EXPECT_FALSE(GetProgressSteps().empty());
}

// A data file replaced by a pipe after its index was built (with a date no later than the index's)
// is not opened: the open does not wait for a writer, and the rebuild refuses the pipe by name.
TEST_F(DataSourceOpen, ADataFileReplacedByAPipeIsRefusedWithoutWaiting) {
    const std::string dataPath = WriteData("stock.csv", "a,apple,S\n");
    RecordDefinition* definition = Define("Stock", dataPath);
    ASSERT_TRUE(Open(definition));
    ASSERT_EQ(CloseAllDataSources(0), 0);
    struct stat info {};
    ASSERT_EQ(stat(dataPath.c_str(), &info), 0);
    ASSERT_EQ(::unlink(dataPath.c_str()), 0);
    ASSERT_EQ(::mkfifo(dataPath.c_str(), 0600), 0);
    utimbuf times{info.st_atime, info.st_mtime};
    ASSERT_EQ(utime(dataPath.c_str(), &times), 0);

    unsigned char param[256] = {0};
    unsigned char* const engineParam = gEngineState.MessageParamText;
    gEngineState.MessageParamText = param;
    OpenDataSource* source = nullptr;
    int16 answer = 0;
    DataSourceOpenOptions options;
    options.storedDataPath = definition->CString(kDefDatabaseFullPath);
    EXPECT_EQ(OpenDefinitionDataSource(definition, options, &source, &answer, nullptr, nullptr, 0), kFileReadOpenError);
    gEngineState.MessageParamText = engineParam;
    EXPECT_NE(testing_helpers::Str(param).find("not a regular file"), std::string::npos) << testing_helpers::Str(param);
}

// A data file that has gone after its index was built, and that the user does not choose again
// (the chooser cancelled), gives no source: the index left from before has no data behind it.
// Choosing the file again opens it.
TEST_F(DataSourceOpen, AGoneDataFileNotChosenAgainGivesNoSource) {
    const std::string dataPath = WriteData("stock.csv", "a,apple,S\n");
    RecordDefinition* definition = Define("Stock", dataPath);
    ASSERT_TRUE(Open(definition));
    ASSERT_EQ(CloseAllDataSources(0), 0);
    ASSERT_TRUE(fs::remove(dataPath));

    DataSourceOpenOptions options;
    options.alerts = true;
    OpenDataSource* source = nullptr;
    int16 answer = 0;
    FileChoosers::QueueCancel();
    EXPECT_EQ(OpenDefinitionDataSource(definition, options, &source, &answer, nullptr, nullptr, 0), 0);
    EXPECT_EQ(answer, kOpenAnswerNothing);
    EXPECT_EQ(source, nullptr);
    ASSERT_EQ(FileChoosers::Shown().size(), 1u);

    WriteData("again.csv", "b,banana,M\n");
    FileChoosers::QueueChoice((fRoot / "Data" / "again.csv").string());
    EXPECT_EQ(OpenDefinitionDataSource(definition, options, &source, &answer, nullptr, nullptr, 0), 0);
    EXPECT_EQ(answer, kOpenAnswerNormal);
    ASSERT_NE(source, nullptr);
    FetchRequest request;
    const P key("b");
    request.key = key;
    request.extraction = Extract("Name");
    EXPECT_EQ(Fetch(source, request).text, "banana");
}

// An index file whose header is sound but whose tables are damaged on disk is no index: the next
// open builds it again, and fetches by key and by number find their records.
TEST_F(DataSourceOpen, DamagedIndexTablesAreRebuiltAtTheNextOpen) {
    RecordDefinition* definition = Define("Stock", WriteData("stock.csv", "a,apple,S\nb,banana,M\n"));
    ASSERT_TRUE(Open(definition));
    const std::string indexPath = definition->CString(kDefDatabasePath);
    EXPECT_EQ(CloseAllDataSources(0), 0);

    struct Case {
        const char* name;
        ByteInt32 section;  // the header field with the section's file offset
        int32 offset;       // in the section
        int32 value;
    };
    // Key directory entry 1 (key "b"): its key record one byte on. The first record entry (three
    // fields, 40 bytes): one field more than its length.
    const Case cases[] = {{"key directory entry", kIdxKeyDirectoryOffset, 8, 11},
                          {"record entry", kIdxRecordTableOffset, 20, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fstream file(indexPath, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(file.good());
        std::vector<uint8> header(kIndexHeaderSize);
        file.read(reinterpret_cast<char*>(header.data()), kIndexHeaderSize);
        uint8 bytes[4];
        WriteLittleEndian(bytes, ByteInt32{0}, c.value);
        file.seekp(ReadLittleEndian(header.data(), c.section) + c.offset);
        file.write(reinterpret_cast<const char*>(bytes), 4);
        file.close();
        ASSERT_EQ(ProbeRecordIndexFile(indexPath.c_str()), kIndexValid) << "the header stays sound";

        InitProgressState();
        OpenDataSource* source = Open(definition);
        ASSERT_TRUE(source);
        EXPECT_FALSE(GetProgressSteps().empty()) << "the damaged index is built again";
        EXPECT_EQ(definition->CString(kDefDatabasePath), indexPath);
        FetchRequest byKey;
        const P key("b");
        byKey.key = key;
        byKey.extraction = Extract("Name");
        EXPECT_EQ(Fetch(source, byKey).text, "banana");
        FetchRequest byNumber;
        byNumber.recordNumber = 0;
        byNumber.extraction = Extract("Name");
        EXPECT_EQ(Fetch(source, byNumber).text, "apple");
        EXPECT_EQ(CloseAllDataSources(0), 0);
    }
}

// Two definitions whose names read alike ("a/b", "a_b") get index files of their own, and each
// reads its own data file; opened again, neither index is rebuilt.
TEST_F(DataSourceOpen, DefinitionsWhoseNamesReadAlikeKeepTheirOwnIndexes) {
    RecordDefinition* slash = Define("a/b", WriteData("slash.csv", "k,slash,S\n"));
    RecordDefinition* underscore = Define("a_b", WriteData("underscore.csv", "k,underscore,S\n"));
    EXPECT_EQ(FetchNameOfK(slash), "slash");
    EXPECT_EQ(FetchNameOfK(underscore), "underscore");
    EXPECT_STRNE(slash->CString(kDefDatabasePath), underscore->CString(kDefDatabasePath));
    EXPECT_EQ(fs::path(slash->CString(kDefDatabasePath)).filename(), "a_b~2f");
    EXPECT_EQ(fs::path(underscore->CString(kDefDatabasePath)).filename(), "a_b");

    InitProgressState();
    EXPECT_EQ(FetchNameOfK(slash), "slash");
    EXPECT_EQ(FetchNameOfK(underscore), "underscore");
    EXPECT_TRUE(GetProgressSteps().empty()) << "both indexes are current";
}

// Definitions that share one index file, as older file names let them: the index holds the data
// file of the one that built it last. The other finds another data file in its header, builds an
// index file of its own for its own data file and leaves the shared one to its owner; from then on
// both are current.
TEST_F(DataSourceOpen, SharedIndexFileIsNotTakenForAnotherDefinitionsData) {
    RecordDefinition* first = Define("First", WriteData("first.csv", "k,first,S\n"));
    RecordDefinition* second = Define("Second", WriteData("second.csv", "k,second,S\n"));
    EXPECT_EQ(FetchNameOfK(first), "first");
    const std::string shared = first->CString(kDefDatabasePath);
    second->SetCString(kDefDatabasePath, shared.c_str());
    EXPECT_EQ(CloseAllDataSources(0), 0);

    EXPECT_EQ(FetchNameOfK(second), "second");
    EXPECT_NE(second->CString(kDefDatabasePath), shared);
    EXPECT_EQ(FetchNameOfK(first), "first");
    EXPECT_EQ(first->CString(kDefDatabasePath), shared);

    InitProgressState();
    EXPECT_EQ(CloseAllDataSources(0), 0);
    EXPECT_EQ(FetchNameOfK(second), "second");
    EXPECT_EQ(FetchNameOfK(first), "first");
    EXPECT_TRUE(GetProgressSteps().empty()) << "nothing is rebuilt once each has its own index";

    // A definition pointed at another data file: its index is built again for that file.
    first->SetCString(kDefDatabaseFullPath, WriteData("third.csv", "k,third,S\n").c_str());
    EXPECT_EQ(FetchNameOfK(first), "third");
    EXPECT_FALSE(GetProgressSteps().empty());
    EXPECT_EQ(first->CString(kDefDatabasePath), shared);
}

TEST_F(DataSourceOpen, ModuleModeWithoutItsModuleOpensTheDataFile) {
    // No outside modules are loaded here: an ODBC definition is used as a text-file definition.
    RecordDefinition* definition = Define("Either", WriteData("either.csv", "a,file,S\n"));
    definition->Set(kDefDataAccessMode, int16(kAccessODBC));
    definition->SetText(kDefOdbcDataSourceName, P("Somewhere"));
    ASSERT_EQ(GetDataAccessMode(definition), kAccessTextFile);
    OpenDataSource* source = Open(definition);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->index);
    EXPECT_FALSE(source->odbcConnection);
    FetchRequest request;
    const P keyText("a");
    request.key = keyText;
    request.extraction = Extract("Name");
    EXPECT_EQ(Fetch(source, request).text, "file");
}

TEST_F(DataSourceOpen, NothingToOpenWithoutIdentity) {
    RecordDefinition* definition = Define("Empty", "");
    OpenDataSource* source = reinterpret_cast<OpenDataSource*>(1);
    int16 answer = 0;
    DataSourceOpenOptions noDialog;
    noDialog.noDialog = true;
    ASSERT_EQ(OpenDefinitionDataSource(definition, noDialog, &source, &answer, nullptr, nullptr, 0), 0);
    EXPECT_EQ(answer, kOpenAnswerNothing);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(CountOpenDataSources(), 0);
    // A running status comes back untouched.
    EXPECT_EQ(OpenDefinitionDataSource(definition, noDialog, &source, &answer, nullptr, nullptr, 7), 7);
}

TEST_F(DataSourceOpen, ScheduledDeletionClosesTheSourceFirst) {
    RecordDefinition* definition = Define("Gone", WriteData("gone.csv", "a,1,2\n"));
    RecordDefinition* other = Define("Kept", WriteData("kept.csv", "a,1,2\n"));
    ASSERT_TRUE(Open(definition));
    ASSERT_TRUE(Open(other));
    EXPECT_EQ(CountOpenDataSources(), 2);
    const std::string indexPath = definition->CString(kDefDatabasePath);
    ASSERT_TRUE(FileExists(indexPath.c_str()));

    ASSERT_EQ(ScheduleIndexFileDeletion(indexPath.c_str(), 0), 0);
    EXPECT_EQ(CountOpenDataSources(), 2) << "nothing happens before the idle tick";
    ASSERT_EQ(DeleteScheduledIndexFiles(0), 0);
    EXPECT_EQ(CountOpenDataSources(), 1);
    EXPECT_FALSE(FileExists(indexPath.c_str()));
    EXPECT_TRUE(FileExists(other->CString(kDefDatabasePath)));
    EXPECT_TRUE(gIndexScanState.pendingDeletions.empty());
}

TEST_F(DataSourceOpen, RingHeaderBufferAndShutDown) {
    RecordDefinition* one = Define("One", WriteData("one.csv", "a,1,2\n"));
    RecordDefinition* two = Define("Two", WriteData("two.csv", "b,1,2\n"));
    OpenDataSource* first = Open(one);
    OpenDataSource* second = Open(two);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(Open(one), first);
    EXPECT_EQ(CountOpenDataSources(), 2);

    ASSERT_EQ(AllocateIndexHeaderBuffer(0), 0);
    EXPECT_TRUE(gDataSourceState.indexHeaderBufferAllocated);
    EXPECT_EQ(GetMemoryBlockSize(gDataSourceState.indexHeaderBuffer), kIndexHeaderSize);

    // The probe reads the header through the buffer: the index is current.
    bool configured = false, usable = false;
    char dataPath[kPathBufferSize];
    ASSERT_EQ(ProbeDataSource(one, &configured, &usable, dataPath, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(configured);
    EXPECT_TRUE(usable);
    EXPECT_STREQ(dataPath, one->CString(kDefDatabaseFullPath));
    two->Set(kDefFileType, int16(kFieldDelimiterTab));
    ASSERT_EQ(ProbeDataSource(two, &configured, &usable, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(configured);
    EXPECT_FALSE(usable) << "the delimiter kind differs from the index's";

    EXPECT_EQ(ShutDownDataSources(5), 5);
    EXPECT_EQ(CountOpenDataSources(), 0);
    EXPECT_FALSE(gDataSourceState.indexHeaderBufferAllocated);
    EXPECT_EQ(gDataSourceState.indexHeaderBuffer, nullptr);
}

TEST_F(DataSourceFetch, FieldNameLookups) {
    RecordDefinition* definition = Define("Names", "");
    int16 number = 0;
    EXPECT_EQ(FindFieldNumberByName(definition, P("Size")), 3);
    EXPECT_EQ(FindFieldNumberByName(definition, P("size")), -1);
    EXPECT_EQ(LookUpFieldNumber(definition, P("Name"), &number, 0), 0);
    EXPECT_EQ(number, 2);
    unsigned char name[256];
    bool beyond = false;
    struct Case {
        int16 number;
        const char* name;
        bool beyond;
    };
    for (const Case& c : {Case{2, "Name", false}, Case{0, "", true}, Case{4, "", true}}) {
        ASSERT_EQ(GetFieldNameByNumber(definition, c.number, name, &beyond, 0), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), c.name) << c.number;
        EXPECT_EQ(beyond, c.beyond) << c.number;
    }
}

}  // namespace
