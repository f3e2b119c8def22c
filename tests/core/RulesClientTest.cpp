// The rules client and rule evaluation, in this test program's own copy of the engine, against
// the test plug-in's module on the rules route (AQMw): it logs every request and answers what the
// test sets per opcode through ITestModuleControl (5000 + the opcode otherwise).
#include "BuildTables.h"
#include "DataSource.h"
#include "CurrentDefinitionState.h"
#include "EngineState.h"
#include "HostFixture.h"
#include "IndexScan.h"
#include "IDocument.h"
#include "LayoutUtils.h"
#include "MainPrefs.h"
#include "MergeRunState.h"
#include "MemoryShims.h"
#include "Progress.h"
#include "RecordDefinition.h"
#include "RequestRecords.h"
#include "RuleEvaluation.h"
#include "RulesClient.h"
#include "TestHelpers.h"
#include "../host/testplugin/TestPlugInInterfaces.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Writes a length-prefixed string: byte 0 holds the length and the characters follow without a
// terminator, so "Price" becomes 5, then five letters. Nothing is bounds-checked here. The field
// needs one byte more than the text, and the text may have at most 255 characters, because the
// length has to fit in one byte.
void SetPStr(unsigned char* field, const std::string& text) {
    field[0] = static_cast<unsigned char>(text.size());
    std::memcpy(field + 1, text.data(), text.size());
}
using testing_helpers::Str;

// The tests script the module with Answer, call the engine, and then check three things: the
// returned status, the module's request log, and the rule context record the engine filled for the
// evaluation. The engine state, the context record and the preferences are global to the process,
// so SetUp puts what these tests depend on into a known state.
class RulesClientTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // The resets come after the base SetUp and before the current definition is set, so a test
        // starts with no run result and no rule context from an earlier one.
        ResetRuleEvaluationState();
        ResetMergeRunState();
        EngineState& state = gEngineState;
        state.RequestRunActive = 0;
        state.RequesterWantsAlerts = 0;
        {
            unsigned char name[kDefinitionNameSize] = {0};
            SetPStr(name, "Catalog");
            // "Catalog" is the definition name that the page rule test later expects to find in
            // the context record.
            SetCurrentDefinitionName(name);
        }
        MainPrefs.Set(kPrefRulesDialogOption, uint8(0));
        // What start-up sent (its own rule-set hand-over) is not this test's.
        if (InterfacePtr<ITestService> service(Session(), UseDefaultIID()); service) service->Log().clear();
    }
    void TearDown() override {
        ClearCurrentDefinition();
        gEngineState.RequestRunActive = 0;
        gEngineState.RequesterWantsAlerts = 0;
        HostFixture::TearDown();
    }

    // An answer stays in force for later requests of the same opcode until it is set again, so one
    // call can cover a whole run over several pages. ASSERT_TRUE leaves only this helper when it
    // fails; the calling test carries on with the failure recorded.
    void Answer(int32 opcode, int32 answer) {
        InterfacePtr<ITestModuleControl> control(Session(), UseDefaultIID());
        ASSERT_TRUE(control);
        control->SetRulesAnswer(opcode, answer);
    }
    std::vector<std::string> Requests(int32 opcode) const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        // The space after the number keeps a shorter opcode from matching a longer one that begins
        // with the same digits: 200 must not count the lines of 2002.
        const std::string prefix = "AQMw request " + std::to_string(opcode) + " ";
        std::vector<std::string> lines;
        for (const std::string& line : service->Log())
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    // Returns a copy, so requests made afterwards do not change what the caller holds.
    std::vector<std::string> Log() const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        return service->Log();
    }

    // A front document whose spreads hold the given numbers of pages (the first spread is the one
    // a new document has, with one page).
    IDocument* MakeDocument(const std::vector<int32>& laterSpreads) {
        IDocument* document = DocumentManager::NewDocument(PMString("Rules"));
        // EXPECT rather than ASSERT, because the ASSERT macros can only be used in functions that
        // return void.
        EXPECT_NE(document, nullptr);
        for (int32 pages : laterSpreads) LayoutUtils::AddSpread(document->GetDocDataBase(), pages);
        return document;
    }

    // Reads the one global context record, which holds the values of the latest evaluation. Check
    // it before the next evaluation overwrites it.
    static int32 ContextInt(std::size_t offset) { return RecordBytes::Get<int32>(GetRuleContextRecord(), offset); }
    // A reference is stored as two parts: the database pointer at the offset and the 32-bit UID 8
    // bytes further on.
    static UIDRef ContextUIDRef(std::size_t offset) {
        return UIDRef(RecordBytes::Get<IDataBase*>(GetRuleContextRecord(), offset),
                      UID(RecordBytes::Get<uint32>(GetRuleContextRecord(), offset + 8)));
    }
};

// Only the real plug-ins: nothing answers on the rules route.
class RulesAbsentTest : public RulesClientTest {
protected:
    // Leaves the test plug-in's folder out of the list. Answer, Requests and Log need its
    // services, so tests on this fixture can check only return values and alerts.
    std::vector<std::string> PlugInFolders() const override { return {VRQ_PLUGINS_DIR}; }
};

}  // namespace

TEST_F(RulesClientTest, RequestsReachTheRulesPlugInWithTheAbsentPreset) {
    // Without this the module would answer 5000 plus the opcode, which would not show that its own
    // 0 had replaced the preset. The preset -1018 is the result that remains when nobody handles a
    // request.
    Answer(kRulesEnginePresentOp, 0);
    EXPECT_EQ(RulesEnginePresent(), 0);
    ASSERT_EQ(Requests(kRulesEnginePresentOp).size(), 1u);
    // A bare request: no records.
    EXPECT_NE(Requests(kRulesEnginePresentOp)[0].find("args (nil) extra (nil) preset -1018"), std::string::npos);

    // The rule-set hand-over: the module reads the name at +48 and the length through +8.
    void* block = AllocateMemoryBlock(12);
    ASSERT_NE(block, nullptr);
    unsigned char name[32] = {0};
    SetPStr(name, "Catalog");
    // The test still owns the block after the call and frees it itself. The length 12 matches the
    // allocation and is what the log line must repeat.
    EXPECT_EQ(RulesSendRuleSetBlock(name, block, 12), 0);
    FreeMemoryBlock(block);
    EXPECT_EQ(RulesSendRuleSetBlock(nullptr, nullptr, 0), 0);
    const std::vector<std::string> log = Log();
    // Hand-over lines have a prefix of their own, so Requests would not find them. Comparing the
    // whole vector checks the number and the order of the hand-overs as well as their text.
    std::vector<std::string> handOvers;
    for (const std::string& line : log)
        if (line.rfind("AQMw rule set ", 0) == 0) handOvers.push_back(line);
    EXPECT_EQ(handOvers, (std::vector<std::string>{"AQMw rule set Catalog length 12", "AQMw rule set <none> length 0"}));

    // Evaluation requests carry the extended record; the answer is the low 16 bits of the result.
    Answer(kRulesEvaluatePageRuleOp, 0x12345);
    // The answer 0x12345 loses its upper half when it is narrowed to 16 bits, which leaves 0x2345.
    // The top bit of that is clear, so the value stays positive.
    EXPECT_EQ(RulesEvaluatePageRule(nullptr, GetRuleContextRecord(), 0), 0x2345);
    ASSERT_EQ(Requests(kRulesEvaluatePageRuleOp).size(), 1u);
    EXPECT_EQ(Requests(kRulesEvaluatePageRuleOp)[0].find("extra (nil)"), std::string::npos);
}

TEST_F(RulesAbsentTest, WithoutTheRulesPlugInEveryRequestAnswersAbsentAndEvaluationsDoNothing) {
    // Each request is wrapped in a callable without arguments so that one loop can check them all.
    // Output buffers live inside the lambdas, and only the status matters: with nobody to handle
    // the request, the preset -1018 has to come back unchanged.
    const std::vector<std::pair<const char*, std::function<int16()>>> requests = {
        {"present", [] { return RulesEnginePresent(); }},
        {"select", [] { return RulesSelectRuleSet(nullptr, nullptr); }},
        {"hand-over", [] { return RulesSendRuleSetBlock(nullptr, nullptr, 0); }},
        {"name", [] {
             unsigned char name[256] = {0};
             return RulesGetRuleNameAt(nullptr, 0, name, nullptr);
         }},
        {"frame record", [] {
             unsigned char record[RuleRecord::kSize] = {0};
             return RulesGetFrameRuleRecord(kInvalidUIDRef, record, nullptr);
         }},
        {"refresh", [] { return RulesRequestRefresh(); }},
        {"palette", [] { return RulesShowPalette(); }},
        {"export", [] {
             void* block = nullptr;
             int32 length = 0;
             return RulesExportRuleSetBlock(&block, &length);
         }},
    };
    for (const auto& [what, request] : requests) {
        SCOPED_TRACE(what);
        EXPECT_EQ(request(), -1018);
    }
    // The yes/no helpers turn the absent status into false, so their callers need no special case
    // for a missing module.
    EXPECT_FALSE(RulesIsPaletteVisible());
    EXPECT_FALSE(CurrentDefinitionHasRules());
    unsigned char name[32] = {0};
    SetPStr(name, "Price");
    EXPECT_FALSE(RuleNameExists(name));

    IDocument* document = MakeDocument({2});
    const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(document->GetDocDataBase(), 0),
                                                  PMRect(10, 10, 100, 100));
    alignas(8) unsigned char buffer[RuleActionBlock::kSize] = {};  // the frame rule's action list
    // Unlike the bare requests above, the evaluations answer 0 and not -1018, so a merge goes on
    // as if there were no rules. The empty alert log at the end shows that the user is not asked
    // about it either.
    EXPECT_EQ(EvaluateFrameRule(frame, 0, nullptr, buffer, 0), 0);
    EXPECT_EQ(EvaluatePageRules(document, 1, 2, 0, 0, 0, nullptr, 0), 0);
    int16 length = 0, flag = 0;
    void* data = nullptr;
    EXPECT_EQ(EvaluateLinkRule(frame, name, &data, &length, &flag, nullptr, 4, 0, LinkRuleTexts(), 0), 0);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// Without the rules plug-in no frame and no page carries an action of any kind.
TEST_F(RulesAbsentTest, RuleCodeQueriesAnswerFalse) {
    IDocument* document = MakeDocument({});
    const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(document->GetDocDataBase(), 0),
                                                  PMRect(10, 10, 100, 100));
    EXPECT_FALSE(FrameRulesHaveCode29(frame));
    EXPECT_FALSE(FrameRulesHaveCodes14To18(frame));
    EXPECT_FALSE(PageRulesHaveCode23Or24(document, 0));
    EXPECT_FALSE(PageRulesHaveLayerCodes(document, 0));
}

// A page's action codes come back with its rule record (2002, asked for by page number = index
// + 1); each query takes its own range, bounds included, and a page without rules has none.
TEST_F(RulesClientTest, PageRuleCodesAreReadByRange) {
    IDocument* document = MakeDocument({2});  // pages 1 | 2 3
    InterfacePtr<ITestModuleControl> control(Session(), UseDefaultIID());
    control->KeepRuleRecords(true);
    const std::vector<uint8> record(RuleRecord::kSize, 0);
    // The last row shows that 29 and 30 belong to neither query, so in {28, 30} it is 28 that
    // makes the layer query true. In {29, 24} the matching code comes second, which a query
    // looking only at the first code would miss.
    const struct {
        std::vector<int16> codes;
        bool parentPage, layers;
    } cases[] = {
        {{22, 25}, false, true},
        {{29, 24}, true, false},
        {{23}, true, false},
        {{28, 30}, false, true},
        {{14, 18, 29, 30}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.codes));
        control->SetPageRuleRecord(document, 2, record);
        control->SetPageRuleCodes(document, 2, c.codes);
        EXPECT_EQ(PageRulesHaveCode23Or24(document, 1), c.parentPage);
        EXPECT_EQ(PageRulesHaveLayerCodes(document, 1), c.layers);
        // The first page has no rule record: no codes, whatever the second holds.
        EXPECT_FALSE(PageRulesHaveCode23Or24(document, 0));
        EXPECT_FALSE(PageRulesHaveLayerCodes(document, 0));
    }
    // A refused request reads as no codes.
    Answer(kRulesGetPageRuleRecordOp, kRuleErrorNoPageRule);
    EXPECT_FALSE(PageRulesHaveLayerCodes(document, 1));
}

TEST_F(RulesClientTest, RulesStopReasonsBecomeRunResultCodesWithoutAnAlert) {
    const struct {
        int16 status;
        int16 runResult;
    } cases[] = {{-1060, -6104}, {-1064, -6101}, {-1065, -6099}, {-1066, -6100}, {-1067, -6103}, {-1068, -6102}};
    unsigned char name[32] = {0};
    SetPStr(name, "Price");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Clears the run result of the previous row, so the code checked below can only come from
        // this row's status.
        ResetMergeRunState();
        EXPECT_EQ(ReportRuleError(name, kRuleTypeLink, c.status), -2000);
        EXPECT_EQ(GetRunResult(), c.runResult);
    }
    // Two statuses pass straight through: 0 is no error, and -2000 means that the merge has
    // already been stopped, so asking again would be pointless.
    EXPECT_EQ(ReportRuleError(name, kRuleTypePage, 0), 0);
    EXPECT_EQ(ReportRuleError(name, kRuleTypePage, -2000), -2000);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(RulesClientTest, OtherRuleErrorsAskWhetherToContinue) {
    unsigned char name[32] = {0};
    SetPStr(name, "Price");
    // The rows also cover the fallbacks of the message. Type 9 is no known kind of rule, so the
    // text names no kind; status -1500 has no text of its own and gets the unknown-error sentence;
    // a null name gives "A rule" without quotes. Continue comes back as 0 and Abort as -2000.
    const struct {
        const unsigned char* name;
        int16 type;
        int16 status;
        int32 button;  // 1 Continue, 2 Abort
        int16 answer;
        const char* text;
    } cases[] = {
        {name, kRuleTypeFrame, -1001, 1, 0,
         "The rule \"Price\" of a frame could not be applied.\rThe record was not found.\rContinue the merge?"},
        {name, kRuleTypeLink, -1071, 2, -2000,
         "The rule \"Price\" of a variable link could not be applied.\rAn outside script of the rule could not be "
         "run.\rContinue the merge?"},
        {name, 9, -1500, 1, 0,
         "The rule \"Price\" could not be applied.\rThe rules module reported an unknown error.\rContinue the merge?"},
        {nullptr, kRuleTypePage, -1020, 2, -2000,
         "A rule could not be applied.\rThe page is not valid for rules.\rContinue the merge?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Clearing the log lets the size check below count this row's alert alone. The button has
        // to be queued before the call, because the question is asked and answered inside
        // ReportRuleError.
        AlertLog::Clear();
        AlertLog::QueueAnswer(c.button);
        EXPECT_EQ(ReportRuleError(c.name, c.type, c.status), c.answer);
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kQuestion);
        EXPECT_EQ(AlertLog::Entries()[0].text, c.text);
        EXPECT_EQ(AlertLog::Entries()[0].buttons, (std::vector<std::string>{"Continue", "Abort"}));
    }
}

TEST_F(RulesClientTest, SuppressedAlertsOfARequestedRunStopWithoutAsking) {
    // Both halves of this test report the same status, -1013, and differ only in the requester's
    // alert flag. With the flag off nobody can be asked, so the error counts as an abort.
    gEngineState.RequestRunActive = 1;
    EXPECT_EQ(ReportRuleError(nullptr, kRuleTypeFrame, -1013), -2000);
    EXPECT_TRUE(AlertLog::Entries().empty());

    // The requester asked for alerts: the question is asked.
    gEngineState.RequesterWantsAlerts = 1;
    AlertLog::QueueAnswer(1);
    EXPECT_EQ(ReportRuleError(nullptr, kRuleTypeFrame, -1013), 0);
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
}

TEST_F(RulesClientTest, PageRulesStopAtMinus2000) {
    IDocument* document = MakeDocument({2, 1});  // pages 1 | 2 3 | 4
    // Evaluation takes two steps per page: fetch the rule record, then evaluate if the fetch
    // answered 0. In the last two rows the evaluation answer is -2000 although the expected result
    // is 0, so a page evaluated by mistake would show up at once. In the third row -1064 passes
    // through the error report, which sets -6101 and turns the status into -2000.
    struct {
        int32 recordAnswer;
        int32 evaluateAnswer;
        int16 result;
        size_t evaluations;
        int16 runResult;
        const char* why;
    } cases[] = {
        {0, 0, 0, 4, 0, "every page has a rule"},
        {0, -2000, -2000, 1, 0, "the first rule stops the merge"},
        {0, -1064, -2000, 1, -6101, "a stop reason of the rules"},
        {-1005, -2000, 0, 0, 0, "no page has a rule"},
        {-1018, -2000, 0, 0, 0, "the record request was not processed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        InterfacePtr<ITestService>(Session(), UseDefaultIID())->Log().clear();
        ResetMergeRunState();
        Answer(kRulesGetPageRuleRecordOp, c.recordAnswer);
        Answer(kRulesEvaluatePageRuleOp, c.evaluateAnswer);
        // A page range of 0 to 0 sets no limit, so all four pages are covered when nothing stops
        // the loop.
        EXPECT_EQ(EvaluatePageRules(document, 1, 3, 0, 0, 0, nullptr, 0), c.result);
        EXPECT_EQ(Requests(kRulesEvaluatePageRuleOp).size(), c.evaluations);
        EXPECT_EQ(GetRunResult(), c.runResult);
    }
    EXPECT_TRUE(AlertLog::Entries().empty());

    // A page range limits the pages asked about.
    InterfacePtr<ITestService>(Session(), UseDefaultIID())->Log().clear();
    Answer(kRulesGetPageRuleRecordOp, 0);
    Answer(kRulesEvaluatePageRuleOp, 0);
    // Pages 2 to 3 give two record requests. The log is not cleared before the no-rules call, so
    // the count must still be 2 after it.
    EXPECT_EQ(EvaluatePageRules(document, 1, 3, 2, 3, 0, nullptr, 0), 0);
    EXPECT_EQ(Requests(kRulesGetPageRuleRecordOp).size(), 2u);
    // The no-rules mode asks nothing.
    EXPECT_EQ(EvaluatePageRules(document, 1, 3, 0, 0, kRuleLookupNoRules, nullptr, 0), 0);
    EXPECT_EQ(Requests(kRulesGetPageRuleRecordOp).size(), 2u);
}

TEST_F(RulesClientTest, PageRuleContextInABuildDocumentOfThreeTemplatePages) {
    IDocument* document = MakeDocument({2, 2, 2});  // pages 1 | 2 3 | 4 5 | 6 7
    IDataBase* db = document->GetDocDataBase();
    SetBuildTemplatePageCount(3);
    MainPrefs.Set(kPrefRulesDialogOption, uint8(1));
    Answer(kRulesGetPageRuleRecordOp, 0);
    Answer(kRulesEvaluatePageRuleOp, 0);

    // With three template pages the position starts again every three pages: page 7 is (7 - 1) % 3
    // + 1 = 1, and pages 6 and 3 both give 3. The position's spread follows the layout with a
    // single first page, so position 1 is on spread 1 and position 3 on spread 2. The spread
    // counter still belongs to the real page: page 7 is on spread 4.
    const struct {
        int32 page;
        int32 spreadCounter;
        int16 mode;
        int32 position;
        int32 positionSpread;
    } cases[] = {
        {7, 4, kRuleLookupBuildDocument, 1, 1},
        {6, 4, kRuleLookupBuildDocument, 3, 2},
        {3, 2, kRuleLookupBuildDocument, 3, 2},
        {6, 4, 0, 6, 4},  // other runs: the page number is the position
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        std::memset(GetRuleContextRecord(), 0xEE, RuleContext::kSize);
        // The range is narrowed to one page because the context keeps only the last page
        // evaluated.
        ASSERT_EQ(EvaluatePageRules(document, 1, 4, c.page, c.page, c.mode, nullptr, 0), 0);
        const unsigned char* context = GetRuleContextRecord();
        EXPECT_EQ(ContextInt(RuleContext::kRecordNumber), 0);  // no page table: no record
        EXPECT_EQ(ContextInt(RuleContext::kPageNumber), c.page);
        EXPECT_EQ(ContextInt(RuleContext::kSecondPageValue), c.spreadCounter);
        // A page rule fills the page reference and leaves the item invalid; a frame rule does the
        // reverse.
        EXPECT_EQ(ContextUIDRef(RuleContext::kItem), kInvalidUIDRef);
        EXPECT_EQ(ContextUIDRef(RuleContext::kPage), LayoutUtils::GetNthPage(db, c.page - 1));
        EXPECT_EQ(Str(context + RuleContext::kDefinitionName), "Catalog");
        EXPECT_EQ(Str(context + RuleContext::kRuleName), "");
        EXPECT_EQ(ContextInt(RuleContext::kRulesRecordNumber), 0);
        EXPECT_EQ(ContextInt(RuleContext::kPagePosition), c.position);
        EXPECT_EQ(ContextInt(RuleContext::kSpreadNumber), c.positionSpread);
        EXPECT_EQ(context[RuleContext::kOptionByte], 1);
        EXPECT_EQ(ContextInt(RuleContext::kSlotNumber), 1);  // an empty slot text is slot 1
        // The record was cleared before it was filled: no byte of the 0xEE fill is left in the
        // texts nobody set.
        EXPECT_EQ(context[RuleContext::kCallerText], 0);
        EXPECT_EQ(context[RuleContext::kStyleName + 255], 0);
        EXPECT_EQ(context[RuleContext::kSize - 1], 0);
    }
}

TEST_F(RulesClientTest, FrameRulesWithAndWithoutARule) {
    IDocument* document = MakeDocument({2});  // pages 1 | 2 3
    IDataBase* db = document->GetDocDataBase();
    // GetNthPage counts from 0, so index 2 is page 3, the right-hand one of the second spread.
    const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(db, 2), PMRect(10, 10, 100, 100));
    alignas(8) unsigned char buffer[RuleActionBlock::kSize] = {};  // the frame rule's action list

    // No rule on the frame: nothing evaluated, nothing shown.
    Answer(kRulesGetFrameRuleRecordOp, -1004);
    EXPECT_EQ(EvaluateFrameRule(frame, 0, nullptr, buffer, 0), 0);
    EXPECT_TRUE(Requests(kRulesEvaluateFrameRuleOp).empty());

    Answer(kRulesGetFrameRuleRecordOp, 0);
    Answer(kRulesEvaluateFrameRuleOp, 3);
    EXPECT_EQ(EvaluateFrameRule(frame, 0, nullptr, buffer, 0), 3);  // a positive answer is passed on
    EXPECT_EQ(Requests(kRulesEvaluateFrameRuleOp).size(), 1u);
    EXPECT_EQ(ContextUIDRef(RuleContext::kItem), frame);
    EXPECT_EQ(ContextUIDRef(RuleContext::kPage), kInvalidUIDRef);
    EXPECT_EQ(ContextInt(RuleContext::kPageNumber), 3);
    // This field means something else for a frame rule than for a page rule. Here it is the place
    // of the page within its spread; for a page rule it holds the spread's number, such as 4 for
    // page 7.
    EXPECT_EQ(ContextInt(RuleContext::kSecondPageValue), 2);  // the second page of its spread
    EXPECT_EQ(ContextInt(RuleContext::kPagePosition), 3);
    EXPECT_EQ(ContextInt(RuleContext::kSpreadNumber), 2);
    EXPECT_EQ(ContextInt(RuleContext::kSlotNumber), 1);

    // Mode 3 asks nothing at all.
    EXPECT_EQ(EvaluateFrameRule(frame, kRuleLookupNoRules, nullptr, buffer, 0), 0);
    // The two requests are those of the calls answered -1004 and 0. The call in mode 3 has added
    // none.
    EXPECT_EQ(Requests(kRulesGetFrameRuleRecordOp).size(), 2u);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(RulesClientTest, LinkRuleContextCarriesTheLinksTexts) {
    IDocument* document = MakeDocument({});
    const UIDRef item = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(document->GetDocDataBase(), 0),
                                                 PMRect(10, 10, 100, 100));
    unsigned char rule[32] = {0}, caller[32] = {0}, key[32] = {0}, criteria[32] = {0}, style[32] = {0};
    SetPStr(rule, "Discount");
    SetPStr(caller, "from caller");
    SetPStr(key, "42");
    SetPStr(criteria, "ByCode");
    SetPStr(style, "Euro");
    // The struct holds only pointers to the buffers above, so these must stay alive until the
    // evaluation returns.
    LinkRuleTexts texts;
    texts.callerText = caller;
    texts.searchKey = key;
    texts.criteriaName = criteria;
    texts.styleName = style;
    int16 length = 0, flag = 0;
    void* data = nullptr;

    Answer(kRulesEvaluateLinkRuleOp, 0);
    EXPECT_EQ(EvaluateLinkRule(item, rule, &data, &length, &flag, nullptr, 17, 0, texts, 0), 0);
    const unsigned char* context = GetRuleContextRecord();
    EXPECT_EQ(ContextInt(RuleContext::kRecordNumber), 17);
    EXPECT_EQ(ContextInt(RuleContext::kRulesRecordNumber), 17);
    EXPECT_EQ(ContextUIDRef(RuleContext::kItem), item);
    EXPECT_EQ(Str(context + RuleContext::kRuleName), "Discount");
    EXPECT_EQ(Str(context + RuleContext::kCallerText), "from caller");
    EXPECT_EQ(Str(context + RuleContext::kKeyText), "42");
    EXPECT_EQ(Str(context + RuleContext::kCriteriaName), "ByCode");
    EXPECT_EQ(Str(context + RuleContext::kStyleName), "Euro");
    EXPECT_EQ(ContextInt(RuleContext::kSlotNumber), 42);  // the search key read as a number

    // The record number offset option makes the rules count from 0; an invalid item is on page 1.
    SetRecordNumberOffset(true);
    EXPECT_EQ(EvaluateLinkRule(kInvalidUIDRef, rule, &data, &length, &flag, nullptr, 17, 0, LinkRuleTexts(), 0), 0);
    // The context now holds 17 - 1 = 16 as the number the rules see, while the caller still passes
    // 17.
    EXPECT_EQ(ContextInt(RuleContext::kRulesRecordNumber), 16);
    EXPECT_EQ(ContextInt(RuleContext::kPageNumber), 1);
    EXPECT_EQ(ContextInt(RuleContext::kSecondPageValue), 1);
    // No search key was given, and for a link rule that reads as slot 0, whereas page and frame
    // rules without a slot text get slot 1.
    EXPECT_EQ(ContextInt(RuleContext::kSlotNumber), 0);

    // A rule error goes through the error report: the stop reasons end the merge quietly.
    Answer(kRulesEvaluateLinkRuleOp, -1066);
    EXPECT_EQ(EvaluateLinkRule(item, rule, &data, &length, &flag, nullptr, 17, 0, texts, 0), -2000);
    EXPECT_EQ(GetRunResult(), -6100);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(RulesClientTest, RuleContextValuesAndTheNoRunAnswer) {
    Answer(kRulesEvaluateLinkRuleOp, 0);
    unsigned char rule[32] = {0}, key[32] = {0};
    SetPStr(rule, "Discount");
    SetPStr(key, "K-7");
    LinkRuleTexts texts;
    texts.searchKey = key;
    int16 length = 0, flag = 0;
    void* data = nullptr;
    // GetRuleContextValues reports what the last evaluation left in the context, so this call has
    // to succeed before the outputs mean anything.
    ASSERT_EQ(EvaluateLinkRule(kInvalidUIDRef, rule, &data, &length, &flag, nullptr, 12, 0, texts, 0), 0);

    PMString record, position, page, ordinal;
    unsigned char ruleName[256] = {0}, keyText[256] = {0};
    int32 slot = -1;
    RuleContextOutputs out;
    out.recordNumber = &record;
    out.pagePosition = &position;
    out.pageNumber = &page;
    out.ordinal = &ordinal;
    out.ruleName = ruleName;
    out.keyText = keyText;
    out.slotNumber = &slot;
    // Merge mode without a merge run set up: -6022, and the outputs are filled all the same.
    EXPECT_EQ(GetRuleContextValues(out), -6022);
    EXPECT_EQ(record.GetUTF8String(), "12");
    EXPECT_EQ(position.GetUTF8String(), "1");
    EXPECT_EQ(page.GetUTF8String(), "1");
    EXPECT_EQ(ordinal.GetUTF8String(), "1");
    EXPECT_EQ(Str(ruleName), "Discount");
    EXPECT_EQ(Str(keyText), "K-7");
    // "K-7" does not read as a number, so the slot is 0. The variable started at -1, which proves
    // that the value was written.
    EXPECT_EQ(slot, 0);

    // With a run set up the answer is 0, and the run mode is the run's sequencing mode.
    SetRunState(kMergeRunSetUp);
    SetLayoutKind(3);
    int32 runMode = -1;
    // Outputs are optional: this request sets a single pointer and leaves the others at their
    // defaults.
    RuleContextOutputs withMode;
    withMode.runMode = &runMode;
    EXPECT_EQ(GetRuleContextValues(withMode), 0);
    EXPECT_EQ(runMode, 3);
}

TEST_F(RulesClientTest, RuleNameHelpersAndRemovingEveryPageRule) {
    unsigned char name[32] = {0};
    SetPStr(name, "Price");
    // The module answers 0 with an empty name: the list ends there, the name is not found, but the
    // definition's rules are reachable.
    Answer(kRulesGetRuleNameAtOp, 0);
    // One request is enough, since the empty name at the first position ends the search.
    // CurrentDefinitionHasRules looks at the status instead of the name, so the same answer makes
    // it true.
    EXPECT_FALSE(RuleNameExists(name));
    EXPECT_EQ(Requests(kRulesGetRuleNameAtOp).size(), 1u);
    EXPECT_TRUE(CurrentDefinitionHasRules());
    Answer(kRulesGetRuleNameAtOp, -1018);
    EXPECT_FALSE(CurrentDefinitionHasRules());

    IDocument* document = MakeDocument({2, 1});
    Answer(kRulesRemovePageRuleOp, 0);
    EXPECT_EQ(RulesRemoveAllPageRules(document), 0);
    // One removal request per page: the document has 1 + 2 + 1 = 4 pages.
    EXPECT_EQ(Requests(kRulesRemovePageRuleOp).size(), 4u);
}

TEST_F(RulesClientTest, KeyLookupRunsFindTheRecordInTheSourcesIndex) {
    InitIndexScanState();
    InitProgressState();
    InitDataSourceState();
    MainPrefs.Set(kPrefMaxIndexFiles, uint32(100));
    MainPrefs.Set(kPrefIndexNumberTable, uint8(1));
    MainPrefs.Set(kPrefEncodingCheckBytes, int32(-1));
    const std::filesystem::path data = fRoot / "Data" / "prices.csv";
    std::filesystem::create_directories(data.parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the source opens it. Binary mode keeps the bare line feeds that the definition names as
    // record delimiter.
    std::ofstream(data, std::ios::binary) << "k2,pear\nk1,apple\nk3,plum\nk1,again\n";

    TrackedBlockPool pool = nullptr;
    RecordDefinition* definition = nullptr;
    unsigned char name[32] = {0}, keyField[32] = {0}, valueField[32] = {0};
    SetPStr(name, "Prices");
    SetPStr(keyField, "Key");
    SetPStr(valueField, "Name");
    // The definition is allocated from the pool and is released with it at the end of the test,
    // not on its own.
    ASSERT_EQ(NewRecordDefinition(&pool, name, nullptr, &definition, 0), 0);
    definition->Set(kDefFileType, int16(kFieldDelimiterComma));
    definition->Set(kDefRecordDelimiter, int16(kRecordDelimiterLF));
    definition->Set(kDefDataType, int16(kDataSingleByte));
    definition->SetCString(kDefDatabaseFullPath, data.string().c_str());
    AddFieldEntry(definition, 1, keyField);
    AddFieldEntry(definition, 2, valueField);
    // The key field has to name one of the field entries added above. "Key" is entry 1, so the
    // lookup compares the first column, k1 to k3.
    definition->SetText(kDefKeyField, keyField);
    OpenDataSource* source = nullptr;
    int16 answer = 99;
    DataSourceOpenOptions options;
    options.storedDataPath = definition->CString(kDefDatabaseFullPath);
    ASSERT_EQ(OpenDefinitionDataSource(definition, options, &source, &answer, nullptr, nullptr, 0), 0);
    ASSERT_NE(source, nullptr);

    // The record number the rules see is the record's index + 1; the first of a key's records
    // counts; a key the source lacks, an empty key or no source give 0.
    const struct {
        const char* key;
        int32 record;
    } cases[] = {{"k1", 2}, {"k2", 1}, {"k3", 3}, {"k9", 0}, {"", 0}};
    // k1 stands in the second and fourth records, at index 1 and 3, and gives 1 + 1 = 2. k2 at
    // index 0 gives 1, which leaves 0 free to mean that no record was found.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        unsigned char key[32] = {0};
        SetPStr(key, c.key);
        EXPECT_EQ(RuleRecordNumberByKey(source, key), c.record);
    }
    unsigned char key[32] = {0};
    SetPStr(key, "k1");
    EXPECT_EQ(RuleRecordNumberByKey(nullptr, key), 0);
    EXPECT_EQ(RuleRecordNumberByKey(source, nullptr), 0);
    // A key that is missing, empty or null is an ordinary result and must not leave an error in
    // the run status.
    EXPECT_EQ(gEngineState.RunStatus, 0);

    // The open source goes before the pool, because it was opened from the definition that the
    // pool holds. All of this happens before TearDown ends the session.
    FreeDataSourceState();
    FreeAllTrackedBlocks(&pool);
    FreeIndexScanState();
}
