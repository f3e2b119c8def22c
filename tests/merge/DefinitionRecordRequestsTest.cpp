// The definition and record requests as the rules plug-in and scripts send them to the data-merge
// plug-in's module interfaces: the data-source open of 503 with a data file the requester names,
// the link-data fetch of 525 by record number and by key, the large-form fetches 1208 and 1242 and
// the value list of 1258; and, in this program's own engine, the request-run flag those requests
// leave, the bound on a requested data-file path, a document's definition taken over, and the
// record a preview position stands for.
#include "HostFixture.h"

#include "CurrentDefinitionState.h"
#include "DefinitionRecordRequests.h"
#include "EngineState.h"
#include "FileChoosers.h"
#include "IDocument.h"
#include "IndexScan.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "RequestRecords.h"
#include "RequestSender.h"
#include "RecordRanges.h"
#include "RunRange.h"
#include "TestHelpers.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace request_sender;

void PutPStr(unsigned char* field, const std::string& text) {
    field[0] = static_cast<unsigned char>(text.size());
    std::memcpy(field + 1, text.data(), text.size());
}

// Five records keyed k0 to k4, in a definition's default form: fields split by tabs, records
// ended by CR.
const char kShopData[] = "k0\tAnn\t9.90\rk1\tBob\t1.00\rk2\tCy\t2.00\rk3\tDi\t2.00\rk4\tEd\t4.00\r";

class DefinitionRecordRequestsTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }

    // The user's definition "Acme" names a data file that is gone; the session starts with it
    // current (it sorts before the built-in definition).
    void SetUp() override {
        HostFixture::SetUp();
        StopSession();
        fs::create_directories(fRoot / "Data");
        fData = (fRoot / "Data" / "shop.csv").string();
        std::ofstream(fData, std::ios::binary) << kShopData;
        const fs::path folder = fRoot / "UserData" / "Velmora" / "PX Tag Display";
        fs::create_directories(folder);
        std::ofstream(folder / "Record Definitions", std::ios::binary)
            << "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t\""
            << (fRoot / "Data" / "gone.csv").string()
            << "\" databaseFullPath;\r\n"
               "\t1:\"Key\" 2:\"Name\" 3:\"Price\" fieldName;\r\n\t\"Key\" keyField;\r\n"
               "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
               "\t\"Price\" extractionRecord;\r\n\t\t\"Price\" field;\r\n";
        const fs::path prefsFile = fRoot / "UserData" / "Velmora" / "Config" / "VRQ PX Tag Display.prf";
        fPrefs = testing_helpers::ReadFile(prefsFile);
        ASSERT_EQ(fPrefs.size(), 30616u);
        fPrefs[3129] = 0;  // start-up selects the first definition of the set
        std::ofstream(prefsFile, std::ios::binary | std::ios::trunc) << fPrefs;
        RestartSession();
    }

    // 503 with `path` in its field; the status.
    int32 OpenData(const std::string& path, Request* out = nullptr) {
        Request local(kReqOpenDataSource, false);
        Request& request = out ? *out : local;
        std::memcpy(request.status + 56, path.c_str(), path.size() + 1);
        Send(request);
        return request.Status();
    }

    struct Fetched {
        int32 status = 0;
        std::string data;
        bool hasData = false;
    };
    // 525 for record `number` (0: by `key` under `criteria`).
    Fetched Fetch525(const std::string& extraction, int32 number, const std::string& key = "",
                     const std::string& criteria = "") {
        Request request(kReqFetchLinkData);
        PutPStr(request.status + 56, extraction);
        RecordBytes::Set<int32>(request.args.data(), LargeRequestArgs::NumberOffset(1), number);
        PutPStr(request.args.data() + LargeRequestArgs::kKeyText, key);
        PutPStr(request.args.data() + LargeRequestArgs::kCriteriaText, criteria);
        Send(request);
        Fetched fetched;
        fetched.status = request.Status();
        auto* data = RecordBytes::Get<char*>(request.args.data(), LargeRequestArgs::SlotOffset(0));
        const int32 length = RecordBytes::Get<int32>(request.args.data(), LargeRequestArgs::NumberOffset(0));
        if (data) {
            fetched.hasData = true;
            fetched.data.assign(data, static_cast<size_t>(length));
            FreeMemoryBlock(data);
        }
        return fetched;
    }

    std::string fData;
    std::string fPrefs;
};

}  // namespace

// The definition's data file is gone: 503 naming another opens that one without asking anybody,
// and answers its record count, the skip-first option and the data type.
TEST_F(DefinitionRecordRequestsTest, OpenDataSourceTakesTheRequestedFileWithoutAPrompt) {
    Request request(kReqOpenDataSource, false);
    ASSERT_EQ(OpenData(fData, &request), 0);
    EXPECT_EQ(RecordBytes::Get<int32>(request.status, 344), 5);
    EXPECT_EQ(RecordBytes::Get<int16>(request.status, 352), int16(static_cast<unsigned char>(fPrefs[22130])));
    EXPECT_EQ(RecordBytes::Get<int16>(request.status, 354), 0) << "a single-byte text file";
    EXPECT_TRUE(FileChoosers::ShownTitles().empty());
    EXPECT_TRUE(AlertLog::Entries().empty());

    // The file taken is the definition's from now on: a fetch finds its records.
    const Fetched second = Fetch525("Name", 2);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.data, "Bob");

    // A path that fills its field without its terminating zero is refused, nothing opened.
    Request unterminated(kReqOpenDataSource, false);
    std::memset(unterminated.status + 56, 'a', 344 - 56);
    Send(unterminated);
    EXPECT_EQ(unterminated.Status(), -1);
    EXPECT_EQ(RecordBytes::Get<int32>(unterminated.status, 344), 0);
}

// 525 by record number and, with number 0, by the key at +904 under the criteria at +1160; the
// answers for what cannot be fetched.
TEST_F(DefinitionRecordRequestsTest, FetchLinkDataByNumberAndByKey) {
    ASSERT_EQ(OpenData(fData), 0);
    struct Case {
        const char* extraction;
        int32 number;
        const char* key;
        const char* criteria;
        int32 status;
        const char* data;  // null: no data handed out
    };
    const Case cases[] = {
        {"Name", 3, "", "", 0, "Cy"},
        {"Price", 5, "", "", 0, "4.00"},
        {"Name", 0, "k4", "", 0, "Ed"},
        {"Name", -3, "k1", "", 0, "Bob"},
        {"Name", 0, "k9", "", -6042, nullptr},         // a key no record holds
        {"Name", 0, "k1", "Nowhere", -6029, nullptr},  // criteria the definition lacks
        {"Nothing", 2, "", "", -6006, nullptr},        // an unknown extraction record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.extraction << " " << c.number << " " << c.key << " " << c.criteria);
        const Fetched fetched = Fetch525(c.extraction, c.number, c.key, c.criteria);
        EXPECT_EQ(fetched.status, c.status);
        EXPECT_EQ(fetched.hasData, c.data != nullptr);
        if (c.data) {
            EXPECT_EQ(fetched.data, c.data);
        }
    }

    // Without the argument record there is no record to fetch.
    Request bare(kReqFetchLinkData, false);
    PutPStr(bare.status + 56, "Name");
    Send(bare);
    EXPECT_EQ(bare.Status(), -1);
}

// 1208 hands the data out through its slots and refuses a record past the record count; 1242
// fetches by key; 1258 lists a field's values over the records another field matches.
TEST_F(DefinitionRecordRequestsTest, LargeFormFetchesAndTheValueList) {
    ASSERT_EQ(OpenData(fData), 0);
    const auto name = PStr("Name");
    for (const int32 number : {5, 6}) {
        SCOPED_TRACE(number);
        Request request(kReqFetchLinkDataForRecord);
        char* data = reinterpret_cast<char*>(1);
        int32 length = -1;
        request.SetSlot(0, &number);
        request.SetSlot(1, name.data());
        request.SetSlot(3, &data);
        request.SetSlot(4, &length);
        Send(request);
        if (number == 5) {
            EXPECT_EQ(request.Status(), 0);
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(std::string(data, static_cast<size_t>(length)), "Ed");
            FreeMemoryBlock(data);
        } else {
            EXPECT_EQ(request.Status(), -6042) << "one past the record count";
            EXPECT_EQ(data, nullptr) << "the outputs are cleared first";
            EXPECT_EQ(length, 0);
        }
    }

    Request byKey(kReqFetchLinkDataByKey);
    const auto key = PStr("k3");
    char* data = nullptr;
    int32 length = 0;
    byKey.SetSlot(0, key.data());
    byKey.SetSlot(1, name.data());
    byKey.SetSlot(5, &data);
    byKey.SetSlot(6, &length);
    Send(byKey, IID_ITGPXTARRIGOMODULE);
    EXPECT_EQ(byKey.Status(), 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, static_cast<size_t>(length)), "Di");
    FreeMemoryBlock(data);

    // The names whose price is "2.00", each once, with their record numbers.
    struct ListCase {
        bool unique;
        std::vector<std::pair<std::string, int32>> expected;
    };
    const auto price = PStr("Price");
    const PMString match("2.00");
    for (const ListCase& c : {ListCase{false, {{"Cy", 3}, {"Di", 4}}}, ListCase{true, {{"Cy", 3}, {"Di", 4}}}}) {
        Request list(kReqListExtractionRecordValues);
        std::vector<FieldValueEntry> entries;
        const uint8 unique = c.unique ? 1 : 0;
        list.SetSlot(0, price.data());
        list.SetSlot(1, &match);
        list.SetSlot(2, name.data());
        list.SetSlot(5, &unique);
        list.SetSlot(6, &entries);
        Send(list);
        EXPECT_EQ(list.Status(), 0);
        std::vector<std::pair<std::string, int32>> got;
        for (const FieldValueEntry& e : entries) got.emplace_back(e.value.GetUTF8String(), e.recordNumber);
        EXPECT_EQ(got, c.expected);
    }
    // The same price field listed for every record, distinct values only.
    Request distinct(kReqListExtractionRecordValues);
    std::vector<FieldValueEntry> prices;
    const uint8 unique = 1;
    distinct.SetSlot(0, name.data());
    distinct.SetSlot(2, price.data());
    distinct.SetSlot(5, &unique);
    distinct.SetSlot(6, &prices);
    Send(distinct);
    EXPECT_EQ(distinct.Status(), 0);
    std::vector<std::string> values;
    for (const FieldValueEntry& e : prices) values.push_back(e.value.GetUTF8String());
    EXPECT_EQ(values, (std::vector<std::string>{"9.90", "1.00", "2.00", "4.00"}));
    // No key field name: -6072.
    Request noName(kReqListExtractionRecordValues);
    noName.SetSlot(6, &prices);
    Send(noName);
    EXPECT_EQ(noName.Status(), -6072);
}

// In this program's engine: 503 gives back the request-run flag it found (a run another request
// started keeps its alert suppression), while the fetches and the value list clear it at their end.
TEST_F(DefinitionRecordRequestsTest, RequestRunFlagAfterTheRequests) {
    EngineState& state = gEngineState;
    for (const uint8 before : {uint8(0), uint8(1)}) {
        SCOPED_TRACE(int(before));
        state.RequestRunActive = before;
        Request open(kReqOpenDataSource, false);
        EXPECT_EQ(DispatchModuleRequest(open.block.Bytes()), before);
        EXPECT_EQ(state.RequestRunActive, before);
        EXPECT_EQ(open.Status(), -6002) << "this program has no definition current";

        state.RequestRunActive = before;
        const int32 number = 1;
        const auto name = PStr("Name");
        LinkDataOutputs none;
        EXPECT_EQ(FetchLinkDataByNumber(&number, name.data(), nullptr, nullptr, nullptr, none), -6002);
        EXPECT_EQ(state.RequestRunActive, 0);
        state.RequestRunActive = before;
        EXPECT_EQ(FetchLinkDataByKey(name.data(), name.data(), nullptr, nullptr, nullptr, nullptr, none), -6002);
        EXPECT_EQ(state.RequestRunActive, 0);
        state.RequestRunActive = before;
        FieldValueQuery query;
        query.keyField = name.data();
        EXPECT_EQ(CollectFieldValues(query, nullptr), -6002);
        EXPECT_EQ(state.RequestRunActive, 0);
    }
}

// A requested data-file path fits a 1,024-byte buffer with its zero: 1,023 bytes are taken whole,
// 1,024 are refused (-1) with nothing set, never cut.
TEST_F(DefinitionRecordRequestsTest, RequestedDataFilePathOf1024BytesIsRefused) {
    EngineState& state = gEngineState;
    state.RequestRunActive = 0;
    const std::string fits = "/" + std::string(1022, 'p');
    ASSERT_EQ(fits.size(), 1023u);
    EXPECT_EQ(OpenDataForRequest(fits.c_str()), -6002);
    EXPECT_EQ(gIndexScanState.requestDataPath, fits);
    EXPECT_EQ(state.RequestRunActive, 1);

    state.RequestRunActive = 0;
    const std::string tooLong = fits + "q";
    EXPECT_EQ(OpenDataForRequest(tooLong.c_str()), -1);
    EXPECT_EQ(gIndexScanState.requestDataPath, fits) << "the path set before stays";
    EXPECT_EQ(state.RequestRunActive, 0);
    state.RequestRunActive = 0;
}

// A document that stores no definition text cannot give one: -6003; a name not installed -6002;
// no document without a name -6005.
TEST_F(DefinitionRecordRequestsTest, SelectDefinitionForDocumentAnswers) {
    IDocument* document = DocumentManager::NewDocument(PMString("Plain"));
    ASSERT_NE(document, nullptr);
    const UIDRef ref(document->GetDocDataBase(), kInvalidUID);
    int16 flags = 0;
    const auto empty = PStr("");
    EXPECT_EQ(SelectDefinitionForDocument(ref, empty.data(), &flags), -6003);
    EXPECT_EQ(SelectDefinitionForDocument(ref, nullptr, &flags), -6003);
    EXPECT_EQ(SelectDefinitionForDocument(UIDRef(), nullptr, &flags), -6005);
    const auto nobody = PStr("Nobody");
    EXPECT_EQ(SelectDefinitionForDocument(ref, nobody.data(), &flags), -6002);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(DocumentManager::CloseDocument(document), kSuccess);
}

// A preview position on an empty slot of the selected records walks by the step to a record; at
// the last position with step +1, or with a step of 0, there is none: -1.
TEST_F(DefinitionRecordRequestsTest, ResolveRecordPositionWalksOverEmptySlots) {
    RecordNumberList& selected = RunSelectedRecords();
    selected.Clear();
    for (const int32 entry : {4, -2, 7, -2}) ASSERT_TRUE(selected.Append(entry));
    struct Case {
        int32 position;
        int32 step;
        bool noStepping;
        int32 expected;
    };
    const Case cases[] = {
        {1, 1, false, 5},    // entry 4: record 5
        {2, 1, false, 8},    // empty slot, on to entry 7
        {2, -1, false, 5},   // empty slot, back to entry 4
        {4, 1, false, -1},   // the last position, empty, nothing beyond
        {2, 0, false, -1},   // a step of 0 never leaves the slot
        {2, 1, true, -1},    // stepping forbidden
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.position << " step " << c.step);
        int32 position = c.position;
        const uint8 flag = c.noStepping ? 1 : 0;
        ResolveRecordPosition(&position, c.step, &flag);
        EXPECT_EQ(position, c.expected);
    }
    selected.Clear();
}
