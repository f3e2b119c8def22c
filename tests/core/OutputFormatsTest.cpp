// The output-format table as output-format modules fill it (requests 302 and 305 to the
// data-merge plug-in, read back from the preferences file each registration saves), and the
// hand-off of a job to the module that serves a format, with a stand-in module on a route of the
// output-format modules ("AQMf").
#include "OutputFormats.h"

#include "EngineState.h"
#include "HostFixture.h"
#include "IActionManager.h"
#include "MainPrefs.h"
#include "MergeRunState.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "ModuleRouter.h"
#include "RecordRanges.h"
#include "RequestRecords.h"
#include "TestHelpers.h"
#include "../host/testplugin/TestOutsideModules.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_helpers::ReadFile;

namespace {

constexpr size_t kTable = 22628;
constexpr size_t kRowSize = 84;
const int32 kAQMf = static_cast<int32>(MakeModuleCode("AQMf"));

// The registration record a module sends.
struct Registration {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(OutputRegistration::kSize, 0);
    Registration(int32 code, const std::string& name, int32 module, int32 v16 = 16, int16 v22 = 22, int16 v24 = 24,
                 int16 v26 = 26) {
        RecordBytes::Set<int32>(bytes.data(), OutputRegistration::kFormatCode, code);
        RecordBytes::Set<int32>(bytes.data(), OutputRegistration::kValue16, v16);
        RecordBytes::Set<int16>(bytes.data(), OutputRegistration::kValue22, v22);
        RecordBytes::Set<int16>(bytes.data(), OutputRegistration::kValue24, v24);
        RecordBytes::Set<int16>(bytes.data(), OutputRegistration::kValue26, v26);
        bytes[OutputRegistration::kName] = static_cast<unsigned char>(name.size());
        std::copy(name.begin(), name.end(), bytes.begin() + OutputRegistration::kName + 1);
        RecordBytes::Set<int32>(bytes.data(), OutputRegistration::kModuleCode, module);
    }
};

// One row of the table as the file holds it (little-endian).
struct Row {
    int32 code, v4;
    int16 v8, v10, v12;
    std::string name;
    int32 module;
    std::string raw;
};

int32 Int32At(const std::string& b, size_t at) {
    uint32 v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return static_cast<int32>(v);
}
int16 Int16At(const std::string& b, size_t at) {
    return static_cast<int16>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

class OutputFormatTable : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), TestPlugIn("Test PlugIn")}; }
    fs::path PrefsFile() const { return fRoot / "UserData" / "Velmora" / "Config" / "VRQ PX Tag Display.prf"; }

    // Sends a small-form request to the plug-in's merge-mode face, as a module's router would.
    int32 Send(int32 opcode, void* args) {
        TGPXModuleRequest block(kModuleAbsentResult, opcode, args, nullptr);
        InterfacePtr<IModuleInterface> module(Session(), IID_ITGPXPLEXORAMODULE);
        EXPECT_TRUE(module);
        if (module) module->HandleRequest(block.Bytes());
        return block.GetResult();
    }
    void Register(Registration r, int32 opcode = kReqRegisterOutputModule) { EXPECT_EQ(Send(opcode, r.bytes.data()), 0); }

    std::vector<Row> Rows() const {
        const std::string file = ReadFile(PrefsFile());
        EXPECT_EQ(file.size(), 30616u);
        std::vector<Row> rows;
        for (size_t r = 0; r < 10 && file.size() == 30616u; ++r) {
            const size_t at = kTable + r * kRowSize;
            const auto length = static_cast<unsigned char>(file[at + 14]);
            rows.push_back({Int32At(file, at), Int32At(file, at + 4), Int16At(file, at + 8), Int16At(file, at + 10),
                            Int16At(file, at + 12), file.substr(at + 15, length), Int32At(file, at + 80),
                            file.substr(at, kRowSize)});
        }
        return rows;
    }
};

// 11011 takes row 0 (the placeholder, then itself again); 11005 brings the database-mode row of
// the VIPP driver after its own; a 2001 after that keeps only its code; 3000 becomes the
// PrintStreamer row. Both opcodes register, and each registration is in the file at once.
TEST_F(OutputFormatTable, RegistrationsFillTheRowsTheirFormatsAsk) {
    ASSERT_EQ(Rows()[0].code, 1000);

    Registration first(11011, "PDF Output", kAQMf, 7, 8, 9, 10);
    const std::vector<unsigned char> sent = first.bytes;
    EXPECT_EQ(Send(kReqRegisterOutputModule, first.bytes.data()), 0);
    EXPECT_EQ(first.bytes, sent) << "nothing is written into the sender's record";
    std::vector<Row> rows = Rows();
    EXPECT_EQ(rows[0].code, 11011);
    EXPECT_EQ(rows[0].v4, 7);
    EXPECT_EQ(rows[0].v8, 8);
    EXPECT_EQ(rows[0].v10, 9);
    EXPECT_EQ(rows[0].v12, 10);
    EXPECT_EQ(rows[0].name, "PDF Output");
    EXPECT_EQ(rows[0].module, kAQMf);
    EXPECT_EQ(rows[1].code, 0);

    Register(Registration(11011, "PDF", kAQMf), kReqRegisterOutputModule2);
    rows = Rows();
    EXPECT_EQ(rows[0].name, "PDF");
    EXPECT_EQ(rows[0].v4, 16);
    EXPECT_EQ(rows[1].code, 0) << "11011 never takes a second row";

    Register(Registration(11005, "VIPP", kAQMf, 5, 6, 7, 8));
    rows = Rows();
    EXPECT_EQ(rows[1].code, 11005);
    EXPECT_EQ(rows[1].name, "VIPP");
    EXPECT_EQ(rows[1].module, kAQMf);
    EXPECT_EQ(rows[2].code, 1003);
    EXPECT_EQ(rows[2].name, "Xerox VIPP (Database Mode)");
    EXPECT_EQ((std::vector<int32>{rows[2].v4, rows[2].v8, rows[2].v10, rows[2].v12}), (std::vector<int32>{5, 6, 7, 8}));
    EXPECT_EQ(rows[2].module, 0);

    Register(Registration(2001, "Driver", kAQMf));
    rows = Rows();
    EXPECT_EQ(rows[3].raw, std::string("\xD1\x07\0\0", 4) + std::string(kRowSize - 4, '\0')) << "code 2001 and nothing else";
    EXPECT_EQ(rows[4].code, 0);

    Register(Registration(3000, "Streamer", kAQMf, 1, 2, 3, 4));
    rows = Rows();
    EXPECT_EQ(rows[4].code, 1009);
    EXPECT_EQ(rows[4].name, "Xeikon PrintStreamer");
    EXPECT_EQ(rows[4].v4, 1);
    EXPECT_EQ(rows[4].module, 0);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// Without a database-mode row, 2001 becomes it (with the registration's values, no module).
TEST_F(OutputFormatTable, DriverWithoutDatabaseRowBecomesIt) {
    Register(Registration(2001, "Driver", kAQMf, 3, 4, 5, 6));
    const Row row = Rows()[1];
    EXPECT_EQ(row.code, 1003);
    EXPECT_EQ(row.name, "Xerox VIPP (Database Mode)");
    EXPECT_EQ((std::vector<int32>{row.v4, row.v8, row.v10, row.v12}), (std::vector<int32>{3, 4, 5, 6}));
    EXPECT_EQ(row.module, 0);
}

// Ten rows: an eleventh registration is dropped, yet the preferences are saved (the deleted file
// comes back with the table as it was); 11011 still takes row 0. 11005 in the last row has no
// row left for the database-mode row.
TEST_F(OutputFormatTable, FullTableDropsFurtherRegistrations) {
    for (int32 i = 1; i <= 8; ++i) Register(Registration(5000 + i, "F" + std::to_string(i), kAQMf));
    Register(Registration(11005, "VIPP", kAQMf));
    std::vector<Row> rows = Rows();
    EXPECT_EQ(rows[9].code, 11005);
    for (const Row& row : rows) EXPECT_NE(row.code, 1003);

    const std::string before = ReadFile(PrefsFile()).substr(kTable, 10 * kRowSize);
    fs::remove(PrefsFile());
    Register(Registration(6000, "Eleventh", kAQMf));
    ASSERT_TRUE(fs::exists(PrefsFile()));
    EXPECT_EQ(ReadFile(PrefsFile()).substr(kTable, 10 * kRowSize), before);

    Register(Registration(11011, "PDF", kAQMf));
    rows = Rows();
    EXPECT_EQ(rows[0].code, 11011);
    EXPECT_EQ(rows[9].code, 11005);
}

// The name is outside input: a row keeps at most 64 characters and the module code behind the
// name field stays whole, whatever length byte the module sends.
TEST_F(OutputFormatTable, NamesAreCutAtSixtyFourCharacters) {
    struct Case {
        size_t length;
        size_t kept;
    };
    const Case cases[] = {{64, 64}, {65, 64}, {131, 64}};
    int32 row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Registration r(7000 + row, std::string(c.length, 'N'), kAQMf);
        if (c.length > 64) r.bytes[OutputRegistration::kName] = 255;  // a length past the field, too
        Register(r);
        const Row got = Rows()[row++];
        EXPECT_EQ(got.name, std::string(c.kept, 'N'));
        EXPECT_EQ(got.raw[79], '\0');
        EXPECT_EQ(got.module, kAQMf);
    }
}

// A registration without its record enters nothing and saves nothing.
TEST_F(OutputFormatTable, RegistrationWithoutRecordDoesNothing) {
    fs::remove(PrefsFile());
    for (int32 opcode : {kReqRegisterOutputModule, kReqRegisterOutputModule2}) EXPECT_EQ(Send(opcode, nullptr), 0);
    EXPECT_FALSE(fs::exists(PrefsFile()));
    Register(Registration(5001, "Later", kAQMf));
    EXPECT_EQ(Rows()[0].code, 1000);
    EXPECT_EQ(Rows()[1].code, 5001);
}

// In merge mode a format with an item of its own adds it to the plug-in's internal pop-up menu;
// in catalog mode it does not. 11011 (row 0) adds no item.
TEST_F(OutputFormatTable, MergeModeAddsTheFormatsMenuItem) {
    IActionManager* actions = GetActionManager();
    ASSERT_NE(actions, nullptr);
    // The formats' merge items are the data-merge plug-in's own actions.
    for (uint32 id : {0x1B9D30u, 0x1B9D31u, 0x1B9D32u}) ASSERT_TRUE(actions->IsValidAction(ActionID(id)));
    Register(Registration(11011, "PDF", kAQMf));
    Register(Registration(11007, "PPML", kAQMf));
    Register(Registration(5000, "Other", kAQMf));
    // The pop-up's items (its Options submenu aside).
    const auto items = [] {
        std::vector<MenuEntryInfo> found;
        for (const MenuEntryInfo& entry : GetMenuManager()->GetMenuEntries(PMString(kInternalPopupMenuName)))
            if (entry.kind == MenuEntryInfo::Kind::kItem) found.push_back(entry);
        return found;
    };
    const std::vector<MenuEntryInfo> entries = items();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].action, ActionID(0x1B9D31));
    EXPECT_EQ(entries[0].position, 9.0);

    alignas(8) unsigned char status[ModuleStatusRecord::kSize] = {};
    std::vector<unsigned char> args(LargeRequestArgs::kSize, 0);
    TGPXModuleRequest toCatalog(kModuleAbsentResult, kReqSelectCatalogMode, status, args.data());
    InterfacePtr<IModuleInterface> module(Session(), IID_ITGPXPLEXORAMODULE);
    module->HandleRequest(toCatalog.Bytes());
    ASSERT_EQ(RecordBytes::Get<int32>(status, ModuleStatusRecord::kStatus), 0);
    Register(Registration(11001, "PostScript", kAQMf));
    EXPECT_EQ(items().size(), 1u);
    EXPECT_EQ(Rows()[3].code, 11001) << "the format is registered all the same";
}

// ---- The hand-off, from the engine in this program --------------------------------------------

class OutputHandOff : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override {
        return {std::string(VRQ_TEST_PLUGINS_DIR) + "/outside"};
    }
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }
    void SetUp() override {
        HostFixture::SetUp();
        const unsigned char placeholder[] = {3, 'P', 'S', '!'};
        ResetOutputFormatTable(MainPrefs, placeholder);
        ResetMergeRunState();
        ResetRunRange();
    }
    void TearDown() override {
        ClearOutputJobParameters();
        ResetMergeRunState();
        ResetRunRange();
        gEngineState.RequestRunActive = 0;
        gEngineState.RequesterWantsAlerts = 0;
        HostFixture::TearDown();
    }
    InterfacePtr<ITestOutsideModules> Modules() const { return InterfacePtr<ITestOutsideModules>(Session(), UseDefaultIID()); }
    std::vector<std::string> TakeLog() const {
        std::vector<std::string> log;
        log.swap(Modules()->Log());
        return log;
    }
};

TEST_F(OutputHandOff, JobGoesToTheServingModuleWithTheRunState) {
    RegisterOutputFormatModule(Registration(11011, "PDF", kAQMf).bytes.data());
    MergeRunRecord& run = EditMergeRunState();
    run.currentRecordIndex = 4;
    run.runRecordCount = 10;
    run.recordsPerPage = 2;
    run.sequencingMode = kSequenceStackSubset;
    run.firstRecordOffset = 1;
    run.stackSubsetFirst = 3;
    run.stackSubsetLast = 8;
    run.recordSets = 6;
    for (int32 record : {2, 5, 9}) ASSERT_TRUE(RunSelectedRecords().Append(record));
    gEngineState.RequestRunActive = 1;
    MainPrefs.Set(kPrefHandOffOptionInverted, uint8(1));

    EXPECT_EQ(HandOffOutputJob(11011), 0);
    const std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "AQMf 306 preset -1 args 112,120,128,136,160 extra 120");
    // current 5, count + current 15, copies 2, mode 5, offset 1, subset 3..8, 6 sets; flags.
    EXPECT_EQ(log[1], "AQMf job 5 15 2 5 1 3 8 6 0 1 0 0 1 selected 3");

    Modules()->SetAnswer(306, 12, 0);
    EXPECT_EQ(HandOffOutputJob(11011), 12) << "the module's own answer";
}

// The job parameters of the begin-job request go to the module unchanged: the two file references
// and the host string as pointers to the copies kept for the job (null when not given), and the
// three values. Cleared, they leave the fields empty.
TEST_F(OutputHandOff, TheJobCarriesItsParametersUnchanged) {
    RegisterOutputFormatModule(Registration(11011, "PDF", kAQMf).bytes.data());
    OutputJobParameters parameters;
    parameters.firstFile = std::filesystem::path("/jobs/Run 1.ps");
    parameters.firstValue = 7;
    parameters.secondValue = -8;
    parameters.jobString = PMString("Job \xC3\xA9t\xC3\xA9");
    parameters.thirdValue = 9;
    SetOutputJobParameters(parameters);
    parameters.firstFile = std::filesystem::path("/elsewhere");  // the hand-off reads its own copies

    EXPECT_EQ(HandOffOutputJob(11011), 0);
    std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "AQMf 306 preset -1 args 112,120,160,168,176,192,200,208 extra none");
    EXPECT_EQ(log[1], "AQMf job 1 1 1 0 0 0 0 0 0 0 0 0 0 selected 0 files /jobs/Run 1.ps <none> string Job \xC3\xA9t\xC3\xA9 "
                      "values 7 -8 9");

    ClearOutputJobParameters();
    EXPECT_EQ(HandOffOutputJob(11011), 0);
    log = TakeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "AQMf 306 preset -1 args 112,120,160 extra none");
    EXPECT_EQ(log[1], "AQMf job 1 1 1 0 0 0 0 0 0 0 0 0 0 selected 0");
}

// Formats that no module serves, or whose module cannot be reached, answer -1 and send nothing.
TEST_F(OutputHandOff, UnservedFormatsAnswerMinusOne) {
    RegisterOutputFormatModule(Registration(11005, "VIPP", static_cast<int32>(MakeModuleCode("ZazD"))).bytes.data());
    RegisterOutputFormatModule(Registration(2001, "Driver", kAQMf).bytes.data());
    RegisterOutputFormatModule(Registration(5000, "Unrouted", static_cast<int32>(MakeModuleCode("QQQQ"))).bytes.data());
    for (int32 format : {2001, 1003, 1000, 11005, 5000, 4444}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(HandOffOutputJob(format), -1);
        uint8 stop = 0;
        void* values[7] = {};
        EXPECT_EQ(PollOutputModule(format, &stop, values), -1);
    }
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_TRUE(IsOutputFormatRegistered(2001));
    EXPECT_FALSE(IsOutputFormatRegistered(0));
}

// A row of the format without a module does not end the search for one that has a module; the
// poll carries the module code alone and the eight addresses, and the module answers in the busy
// byte whether it still works.
TEST_F(OutputHandOff, PollFindsTheModuleBehindARowWithoutOne) {
    RegisterOutputFormatModule(Registration(3000, "Streamer", kAQMf).bytes.data());  // row 1009, no module
    RegisterOutputFormatModule(Registration(1009, "Streamer Module", kAQMf).bytes.data());
    Modules()->SetOutputBusyPolls(1);
    uint8 busy = 0;
    int32 counters[7] = {};
    void* values[7];
    for (int i = 0; i < 7; ++i) values[i] = &counters[i];
    EXPECT_EQ(PollOutputModule(1009, &busy, values), 0);
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(PollOutputModule(1009, &busy, values), 0);
    EXPECT_EQ(busy, 0);
    const std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "AQMf 307 preset -1 args 160 extra 584,592,600,608,616,624,632,640");

    unsigned char name[] = {20, 'X', 'e', 'i', 'k', 'o', 'n', ' ', 'P', 'r', 'i', 'n', 't',
                            'S', 't', 'r', 'e', 'a', 'm', 'e', 'r'};
    EXPECT_EQ(GetOutputFormatCodeByName(name), 1009);
    name[0] = 19;  // a prefix of the name is not the name
    EXPECT_EQ(GetOutputFormatCodeByName(name), 0);
}

}  // namespace
