// A module of the test plug-in on the rules plug-in's route (interface 0xE6306, module code AQMw),
// so that the router tests reach a module on the session without loading the real rules plug-in.
//
// It records every request in ITestService's log as
//   "AQMw request <opcode> block <address> args <address> extra <address> preset <result>"
// (a completion request 402 also as "AQMw completion status <s> opcode <o> flag <f>")
// and answers 5000 + the opcode it finds in the block when it is done (opcode 0, a presence query,
// gets no answer: the block's preset stays). A request whose extra record is set hands the module
// a hook, TestModuleHook, that it calls before answering, so that a test can send a nested request
// while this one is being served; the module then logs "AQMw answered <opcode>". The rule-set
// hand-over (2015) answers 0 unless a test sets another answer through ITestModuleControl, which
// also drives the stand-in of the copy-fit module below.
#include "TestPlugInInterfaces.h"

#include "../../../core/ModuleClients.h"
#include "../../../core/RequestRecords.h"
#include "../../../core/RulesClient.h"
#include "../../../core/RunStateHelpers.h"
#include "../../../admin/IVLMMemoryAlloc.h"
#include "../../../util/ModuleRequest.h"
#include "CAlert.h"
#include "IIdleTask.h"
#include "ISession.h"
#include "ITextModel.h"
#include "PlugIn.h"
#include "TextUtils.h"
#include "WorkspaceUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr InterfaceID IID_ITESTRULESROUTEMODULE{0xE6306};
constexpr ImplementationID kTestRulesRouteModuleImpl{0x7E0230};
constexpr InterfaceID IID_ITESTCOPYFITMODULE{0xF4B06};
constexpr ImplementationID kTestCopyFitModuleImpl{0x7E0232};
constexpr ImplementationID kTestOutputPhaseImpl{0x7E0234};
constexpr InterfaceID kDataMergeIdleTaskIID{0x1B9B04};

// The rule-set hand-over of the data-merge plug-in: its argument record keeps the definition's
// name (a pointer to a length-prefixed string) and the block's length (a pointer to an int32).
constexpr int32 kRuleSetHandOverOpcode = kRulesSendRuleSetBlockOp;

// The switchboard between tests and the modules below: tests set answers, the modules look them up
// while serving a request. A finder returns whether its value was ever set, so a test can set an
// empty list and still have it count as an answer. The flags behind the rule-set, export,
// link-rule and action finders are only ever raised, so such an answer can be replaced but not
// withdrawn.
class TestModuleControl : public CPMUnknown<ITestModuleControl> {
public:
    explicit TestModuleControl(BossObject* boss) : CPMUnknown<ITestModuleControl>(boss) {
        // The environment variable replaces the default answer of 0 when the control is made; text
        // that is not a number gives 0 through atoi. A later SetRulesAnswer for the same opcode
        // replaces either.
        if (const char* answer = std::getenv("VRQ_TEST_RULESET_ANSWER")) fRules[kRuleSetHandOverOpcode] = std::atoi(answer);
    }
    void SetRulesAnswer(int32 opcode, int32 answer) override { fRules[opcode] = answer; }
    // The answer argument is left untouched when nothing is set for the opcode. HandleRequest
    // relies on this to keep the answer it has worked out.
    bool FindRulesAnswer(int32 opcode, int32& answer) const override {
        auto it = fRules.find(opcode);
        if (it == fRules.end()) return false;
        answer = it->second;
        return true;
    }
    // The stated length is stored apart from the bytes and is not compared with them, so a test
    // can report a length that differs from the block's real size.
    void SetExportedRuleSet(const std::vector<uint8>& bytes, int32 statedLength) override {
        fExport = bytes;
        fExportLength = statedLength;
        fExporting = true;
    }
    // Both outputs are overwritten even when the result is false; before the first set they become
    // an empty vector and 0.
    bool FindExportedRuleSet(std::vector<uint8>& bytes, int32& statedLength) const override {
        bytes = fExport;
        statedLength = fExportLength;
        return fExporting;
    }
    void SetCopyFitAnswer(bool answers, int16 status) override {
        fCopyFitAnswers = answers;
        fCopyFitStatus = status;
    }
    bool CopyFitAnswers() const override { return fCopyFitAnswers; }
    int16 CopyFitStatus() const override { return fCopyFitStatus; }
    void SetCopyFitNestedTick(bool nested) override { fCopyFitNestedTick = nested; }
    bool CopyFitNestedTick() const override { return fCopyFitNestedTick; }
    // A negative stated length stands for the real one: five bytes with -1 are stated as 5, while
    // five bytes with 9 are stated as 9.
    void SetLinkRuleData(const std::string& bytes, int16 statedLength) override {
        fLinkRuleData = bytes;
        fLinkRuleLength = statedLength < 0 ? static_cast<int16>(bytes.size()) : statedLength;
        fLinkRuleAnswers = true;
    }
    bool FindLinkRuleData(std::string& bytes, int16& statedLength) const override {
        bytes = fLinkRuleData;
        statedLength = fLinkRuleLength;
        return fLinkRuleAnswers;
    }
    // While this is off, the record requests get the general answer of the module and nothing is
    // stored or looked up.
    void KeepRuleRecords(bool keep) override { fKeepRules = keep; }
    bool KeepsRuleRecords() const override { return fKeepRules; }
    // Records are keyed by database and UID together, as the same UID can occur in two databases.
    // An empty vector means that none is kept.
    std::vector<uint8> FrameRuleRecord(IDataBase* db, uint32 uid) const override {
        auto it = fFrameRules.find({db, uid});
        return it == fFrameRules.end() ? std::vector<uint8>() : it->second;
    }
    // The document pointer serves only as part of the key and is never followed here.
    std::vector<uint8> PageRuleRecord(const void* document, int32 page) const override {
        auto it = fPageRules.find({document, page});
        return it == fPageRules.end() ? std::vector<uint8>() : it->second;
    }
    void SetFrameRuleRecord(IDataBase* db, uint32 uid, const std::vector<uint8>& record) override {
        fFrameRules[{db, uid}] = record;
    }
    void SetPageRuleRecord(const void* document, int32 page, const std::vector<uint8>& record) override {
        fPageRules[{document, page}] = record;
    }
    // Only the record goes; codes set for the same frame stay in their own map. They are not
    // delivered without a record, because KeepRuleRecord checks the record first.
    void RemoveFrameRuleRecord(IDataBase* db, uint32 uid) override { fFrameRules.erase({db, uid}); }
    void SetFrameRuleCodes(IDataBase* db, uint32 uid, const std::vector<int16>& codes) override {
        fFrameCodes[{db, uid}] = codes;
    }
    std::vector<int16> FrameRuleCodes(IDataBase* db, uint32 uid) const override {
        auto it = fFrameCodes.find({db, uid});
        return it == fFrameCodes.end() ? std::vector<int16>() : it->second;
    }
    void SetPageRuleCodes(const void* document, int32 page, const std::vector<int16>& codes) override {
        fPageCodes[{document, page}] = codes;
    }
    std::vector<int16> PageRuleCodes(const void* document, int32 page) const override {
        auto it = fPageCodes.find({document, page});
        return it == fPageCodes.end() ? std::vector<int16>() : it->second;
    }
    void SetFrameRuleActions(const std::vector<std::pair<int16, std::string>>& actions) override {
        fFrameRuleActions = actions;
        fFrameRuleAnswers = true;
    }
    bool FindFrameRuleActions(std::vector<std::pair<int16, std::string>>& actions) const override {
        actions = fFrameRuleActions;
        return fFrameRuleAnswers;
    }
    void SetLinkRuleActions(const std::vector<std::pair<int16, std::string>>& actions) override {
        fLinkRuleActions = actions;
        fLinkRuleActionAnswers = true;
    }
    bool FindLinkRuleActions(std::vector<std::pair<int16, std::string>>& actions) const override {
        actions = fLinkRuleActions;
        return fLinkRuleActionAnswers;
    }
    void SetRuleSet(const std::vector<TestRule>& rules, const std::vector<TestRuleTag>& tags) override {
        fRuleSet = rules;
        fRuleTags = tags;
        fRuleSetAnswers = true;
    }
    bool FindRuleSet(std::vector<TestRule>& rules, std::vector<TestRuleTag>& tags) const override {
        rules = fRuleSet;
        tags = fRuleTags;
        return fRuleSetAnswers;
    }

private:
    // The hand-over is the one opcode with an answer from the start, so it gets 0 instead of the
    // general 5000 + opcode.
    std::map<int32, int32> fRules{{kRuleSetHandOverOpcode, 0}};
    std::vector<uint8> fExport;
    int32 fExportLength = 0;
    bool fExporting = false;
    bool fCopyFitAnswers = false;
    int16 fCopyFitStatus = 0;
    bool fCopyFitNestedTick = false;
    std::string fLinkRuleData;
    int16 fLinkRuleLength = 0;
    bool fLinkRuleAnswers = false;
    bool fKeepRules = false;
    std::map<std::pair<IDataBase*, uint32>, std::vector<uint8>> fFrameRules;
    std::map<std::pair<const void*, int32>, std::vector<uint8>> fPageRules;
    std::map<std::pair<const void*, int32>, std::vector<int16>> fPageCodes;
    std::map<std::pair<IDataBase*, uint32>, std::vector<int16>> fFrameCodes;
    std::vector<std::pair<int16, std::string>> fFrameRuleActions;
    bool fFrameRuleAnswers = false;
    std::vector<std::pair<int16, std::string>> fLinkRuleActions;
    bool fLinkRuleActionAnswers = false;
    std::vector<TestRule> fRuleSet;
    std::vector<TestRuleTag> fRuleTags;
    bool fRuleSetAnswers = false;
};

// What a test puts in the extra record of a request to this module.
struct TestModuleHook {
    // Null means there is nothing to call, and the request is then answered as usual.
    void (*call)(void* context);
    // Passed to the call unchanged; the module neither reads nor frees it.
    void* context;
};

// The characters of a length-prefixed string, "<none>" for a null one.
std::string Text(const unsigned char* pstr) {
    // The first byte is the count, so the bytes 3, 'a', 'b', 'c' give "abc". The count is passed
    // on to the string, so a zero byte inside the text does not end it.
    return pstr ? std::string(reinterpret_cast<const char*>(pstr + 1), pstr[0]) : "<none>";
}

// The form of %p is up to the C library, so the text is good for comparing addresses within one
// run, not against a fixed string.
std::string Address(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// Serves a request in three stages: it logs what arrived, runs the test's hook, then builds the
// answer. In the last stage a general answer is set first and the helpers for particular opcodes
// may replace it or fill in the records the arguments point to. The block's result is written
// once, at the end.
class TestRulesRouteModule : public CPMUnknown<IModuleInterface> {
public:
    explicit TestRulesRouteModule(BossObject* boss) : CPMUnknown<IModuleInterface>(boss) {}
    void HandleRequest(void* block) override {
        InterfacePtr<ITestService> service(GetExecutionContextSession(), UseDefaultIID());
        // Read before anything is written, so this is the value the sender put there beforehand.
        const int32 result = TGPXModuleRequest::GetResult(block);
        const int32 opcode = TGPXModuleRequest::GetOpcode(block);
        void* args = TGPXModuleRequest::GetArgs(block);
        void* extra = TGPXModuleRequest::GetExtra(block);
        // The rule-set line therefore comes before the request line of the same request.
        if (opcode == kRuleSetHandOverOpcode && args) LogRuleSet(service, args);
        service->Log().push_back("AQMw request " + std::to_string(opcode) + " block " + Address(block) + " args " +
                                 Address(args) + " extra " + Address(extra) + " preset " + std::to_string(result));
        // A completion request: what its notice says as it arrives (the notice is the sender's and
        // is reused by its next request).
        if (opcode == 402 && args)
            service->Log().push_back("AQMw completion status " +
                                     std::to_string(RecordBytes::Get<int32>(args, RequesterNotice::kStatus)) + " opcode " +
                                     std::to_string(RecordBytes::Get<int32>(args, RequesterNotice::kOpcode)) + " flag " +
                                     std::to_string(RecordBytes::Get<uint8>(args, RequesterNotice::kFlag)));
        if (extra) {
            // Working on a copy keeps the call and its context steady even if a nested request
            // changes the extra record.
            TestModuleHook hook;
            std::memcpy(&hook, extra, sizeof hook);
            if (hook.call) hook.call(hook.context);
        }
        // Tests the opcode as it arrived. A presence query has been logged and its hook has run by
        // now, but there is no "answered" line and the result is not written.
        if (opcode == 0) return;
        // The answer is taken from the block as it stands now, as a module that reads its block
        // again after doing its work would: a block shared with a nested request would show here.
        const int32 answeredOpcode = TGPXModuleRequest::GetOpcode(block);
        // The general answer: opcode 402 gives 5402. It stands unless one of the steps below
        // replaces it.
        int32 answer = 5000 + answeredOpcode;
        InterfacePtr<ITestModuleControl> control(GetExecutionContextSession(), UseDefaultIID());
        // The answer becomes 0 only when the block was really handed over; an export that is not
        // set, or that fails, keeps the general answer.
        if (control && answeredOpcode == kRulesExportRuleSetBlockOp && args && ExportRuleSet(control, args)) answer = 0;
        // Must come before AnswerLinkRuleData, which frees the very block that is logged here.
        if (answeredOpcode == kRulesEvaluateLinkRuleOp && args) LogLinkRuleData(service, args);
        if (control && answeredOpcode == kRulesEvaluateLinkRuleOp && args) AnswerLinkRuleData(control, args);
        // The record helper gets the answer by reference and changes it only for the record
        // opcodes it handles.
        if (control && control->KeepsRuleRecords() && args)
            KeepRuleRecord(control, answeredOpcode, args, extra, answer);
        const bool evaluation = answeredOpcode == kRulesEvaluateLinkRuleOp ||
                                answeredOpcode == kRulesEvaluateFrameRuleOp || answeredOpcode == kRulesEvaluatePageRuleOp;
        // Clearing comes before the writers, since they fill only the count and the entries in
        // use. It happens for all three kinds of evaluation, and also when no actions are set, so
        // the requester then finds empty lists.
        if (evaluation && args) ClearActionLists(args);
        if (control && answeredOpcode == kRulesEvaluateFrameRuleOp && args) WriteFrameRuleActions(control, args);
        if (control && answeredOpcode == kRulesEvaluateLinkRuleOp && args) WriteLinkRuleActions(control, args);
        const bool styleAction =
            answeredOpcode == kRulesApplyCharStyleActionOp || answeredOpcode == kRulesApplyParaStyleActionOp;
        // The style helper replaces the general answer in every case, with 0 or a negative code.
        if (styleAction && args) answer = ApplyStyleAction(service, answeredOpcode, args);
        if (control && args) AnswerRuleSet(control, answeredOpcode, args, answer);
        // Last, so that an answer set by a test wins over everything worked out above. For the
        // hand-over, the stored 0 replaces the general 7015.
        if (control) control->FindRulesAnswer(answeredOpcode, answer);
        TGPXModuleRequest::SetResult(block, answer);
        service->Log().push_back("AQMw answered " + std::to_string(answeredOpcode));
    }

private:
    // The rules plug-in's export: a new block of the shared memory-block service and its length,
    // through the pointers at +0 and +8 of the argument record.
    static bool ExportRuleSet(ITestModuleControl* control, void* args) {
        std::vector<uint8> bytes;
        int32 length = 0;
        // Each way out with false leaves the requester's pointer and length as they were.
        if (!control->FindExportedRuleSet(bytes, length)) return false;
        InterfacePtr<IVLMMemoryAlloc> memory(GetExecutionContextSession(), UseDefaultIID());
        // The argument record holds the addresses of the requester's variables, not the block or
        // the length themselves.
        auto** blockOut = RecordBytes::Get<void**>(args, RulesArgs::kDataAddress);
        auto* lengthOut = RecordBytes::Get<int32*>(args, RulesArgs::kLengthAddress);
        if (!memory || !blockOut || !lengthOut) return false;
        // The new block is not freed here: it passes to the requester through its pointer. The
        // size asked for is the real byte count, whatever length is stated.
        void* block = memory->Allocate(static_cast<int32>(bytes.size()));
        if (!block) return false;
        if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
        *blockOut = block;
        *lengthOut = length;
        return true;
    }
    // A link rule's data: the old block freed, the set bytes in a new block of the shared service
    // (none for empty bytes), through the pointers at +0 and +8 (an int16 length).
    static void AnswerLinkRuleData(ITestModuleControl* control, void* args) {
        std::string bytes;
        int16 statedLength = 0;
        // With no link-rule data set, the requester's own block and length stay as they are.
        if (!control->FindLinkRuleData(bytes, statedLength)) return;
        InterfacePtr<IVLMMemoryAlloc> memory(GetExecutionContextSession(), UseDefaultIID());
        auto** data = RecordBytes::Get<void**>(args, RulesArgs::kDataAddress);
        auto* length = RecordBytes::Get<int16*>(args, RulesArgs::kLengthAddress);
        if (!memory || !data || !length) return;
        // The old block is given back to the same service that makes the new one. Pointer and
        // length are then cleared before the allocation, so that empty bytes or a failed
        // allocation leave a null pointer with length 0 and not the address of a freed block.
        if (*data) memory->Free(*data);
        *data = nullptr;
        *length = 0;
        if (bytes.empty()) return;
        *data = memory->Allocate(static_cast<int32>(bytes.size()));
        if (!*data) return;
        std::memcpy(*data, bytes.data(), bytes.size());
        *length = statedLength;
    }
    // The rule set's names (2017), a rule's link names (2035) and the rule tags (2036), once set.
    static void AnswerRuleSet(ITestModuleControl* control, int32 opcode, void* args, int32& answer) {
        std::vector<ITestModuleControl::TestRule> rules;
        std::vector<ITestModuleControl::TestRuleTag> tags;
        // Until a test sets a rule set, these three opcodes are answered like any other.
        if (!control->FindRuleSet(rules, tags)) return;
        // Writes a length-prefixed string into a field of the given size, cutting the text to size
        // - 1 characters: 40 characters in a 32-byte field are stored as a count of 31 and the
        // first 31. Bytes after the text are not touched. The size may be at most 256, or the
        // count would not fit its byte.
        const auto pstr = [](unsigned char* field, std::size_t size, const std::string& text) {
            const std::size_t n = std::min(text.size(), size - 1);
            field[0] = static_cast<unsigned char>(n);
            std::memcpy(field + 1, text.data(), n);
        };
        if (opcode == kRulesGetRuleNameAtOp) {
            const auto index = RecordBytes::Get<int32>(args, RulesArgs::kIndex);
            auto* name = RecordBytes::Get<unsigned char*>(args, RulesArgs::kRuleName);
            auto* type = RecordBytes::Get<int16*>(args, RulesArgs::kRuleTypeOut);
            if (!name) return;
            // The index counts from 0. One outside the set is still answered with 0, but with an
            // empty name and type 0: with two rules, index 2 gives the empty name.
            const bool held = index >= 0 && index < static_cast<int32>(rules.size());
            pstr(name, 256, held ? rules[static_cast<std::size_t>(index)].name : std::string());
            if (type) *type = held ? rules[static_cast<std::size_t>(index)].type : int16(0);
            answer = 0;
        } else if (opcode == kRulesGetRuleRefsOp) {
            const auto* name = RecordBytes::Get<const unsigned char*>(args, RulesArgs::kRuleName);
            auto* criteria = RecordBytes::Get<RuleLinkNameList*>(args, RulesArgs::kCriteriaLinkNames);
            auto* actions = RecordBytes::Get<RuleLinkNameList*>(args, RulesArgs::kActionLinkNames);
            // Stands unless a rule of that name is found and both output lists are given.
            answer = -1014;
            // The search goes on after a match, so rules that share a name all add their links.
            for (const auto& rule : rules) {
                if (!name || Text(name) != rule.name || !criteria || !actions) continue;
                for (const auto& [from, to] : {std::make_pair(&rule.criteriaLinks, criteria),
                                               std::make_pair(&rule.actionLinks, actions)})
                    for (const std::string& link : *from) {
                        // Zeroed first, so the bytes after a short name are 0. A link name longer
                        // than 31 characters is cut.
                        std::array<unsigned char, 32> entry{};
                        pstr(entry.data(), entry.size(), link);
                        to->names.push_back(entry);
                    }
                answer = 0;
            }
        } else if (opcode == kRulesGetRuleStatusListOp) {
            auto* list = RecordBytes::Get<RuleStatusList*>(args, RulesArgs::kRuleStatusList);
            if (!list) return;
            // Entries are appended in the order the test gave them; what the list already holds is
            // kept. The status text is the same for each tag.
            for (const auto& tag : tags) {
                RuleStatusEntry entry;
                pstr(entry.name.data(), entry.name.size(), tag.name);
                entry.type = tag.type;
                entry.page = tag.page;
                entry.status = "ok";
                list->entries.push_back(entry);
            }
            answer = 0;
        }
    }
    // Both action lists of an evaluation cleared whole.
    static void ClearActionLists(void* args) {
        for (const std::size_t offset : {RulesArgs::kFirstActionList, RulesArgs::kSecondActionList})
            if (auto* list = RecordBytes::Get<unsigned char*>(args, offset)) std::memset(list, 0, RuleActionBlock::kSize);
    }
    // Frame rules put their actions in the first list and link rules in the second. The other list
    // keeps the zeros from ClearActionLists.
    static void WriteFrameRuleActions(ITestModuleControl* control, void* args) {
        std::vector<std::pair<int16, std::string>> actions;
        if (control->FindFrameRuleActions(actions))
            WriteActions(actions, RecordBytes::Get<unsigned char*>(args, RulesArgs::kFirstActionList));
    }
    static void WriteLinkRuleActions(ITestModuleControl* control, void* args) {
        std::vector<std::pair<int16, std::string>> actions;
        if (control->FindLinkRuleActions(actions))
            WriteActions(actions, RecordBytes::Get<unsigned char*>(args, RulesArgs::kSecondActionList));
    }
    // A style action: the named style of the range's document applied to the range.
    static int32 ApplyStyleAction(ITestService* service, int32 opcode, const void* args) {
        // The style name is a zero-terminated string, while the rule name is length-prefixed and
        // therefore goes through Text for the log.
        auto* model = RecordBytes::Get<ITextModel*>(args, RulesArgs::kTextModel);
        const auto start = RecordBytes::Get<int32>(args, RulesArgs::kTextStart);
        const auto end = RecordBytes::Get<int32>(args, RulesArgs::kTextEnd);
        const auto* name = RecordBytes::Get<const char*>(args, RulesArgs::kStyleName);
        const auto record = RecordBytes::Get<int32>(args, RulesArgs::kIndex);
        const auto* rule = RecordBytes::Get<const unsigned char*>(args, RulesArgs::kRuleName);
        const UIDRef item = RecordBytes::GetUIDRef(args, RulesArgs::kFrame);
        const std::string styleName = name ? name : "<none>";
        service->Log().push_back("AQMw style " + std::to_string(opcode) + " " + styleName + " " + std::to_string(start) +
                                 " " + std::to_string(end) + " record " + std::to_string(record) + " rule " +
                                 Text(rule) + " item " + std::to_string(item.GetUID().Get()));
        const bool paragraph = opcode == kRulesApplyParaStyleActionOp;
        // One code for each kind of style, used when the text model or the name is missing and
        // when the document has no style of that name.
        const int32 missing = paragraph ? -1066 : -1065;
        InterfacePtr<ITestModuleControl> control(GetExecutionContextSession(), UseDefaultIID());
        int32 answer = 0;
        // An answer set by a test returns here, after the log line but before the text is touched,
        // so no style is applied in that case.
        if (control && control->FindRulesAnswer(opcode, answer)) return answer;
        if (!model || !name) return missing;
        const UIDRef story = ::GetUIDRef(model);
        const StyleKind kind = paragraph ? StyleKind::kParagraph : StyleKind::kCharacter;
        // The style is looked up by name in the database that holds the story, so the same name in
        // another open document is not considered.
        const UID style = WorkspaceUtils::FindStyle(story.GetDataBase(), kind, PMString(name));
        if (!style.IsValid()) return missing;
        // The record gives start and end, but the text calls take a length: start 5 and end 12
        // apply the style to 7 characters.
        const ErrorCode err = paragraph ? TextUtils::ApplyParaStyle(story, start, end - start, style)
                                        : TextUtils::ApplyCharStyle(story, start, end - start, style);
        return err == kSuccess ? 0 : -1016;
    }
    // Actions written into a rule-action block, each an action code and its argument text, after
    // their count.
    static void WriteActions(const std::vector<std::pair<int16, std::string>>& actions, unsigned char* block) {
        if (!block) return;
        // Actions beyond the block's capacity are dropped, and the count written is the number
        // that fits, so it always agrees with the entries that follow.
        const int16 count =
            static_cast<int16>(std::min<std::size_t>(actions.size(), RuleActionBlock::kMaxEntries));
        std::memcpy(block + RuleActionBlock::kCount, &count, sizeof count);
        for (int32 i = 0; i < count; ++i) {
            unsigned char* entry = block + RuleActionBlock::EntryOffset(i);
            // With the whole entry zeroed and the argument cut to one byte less than its field,
            // the text is always followed by a zero.
            std::memset(entry, 0, RuleActionBlock::kEntrySize);
            std::memcpy(entry + RuleActionBlock::kEntryCode, &actions[i].first, sizeof actions[i].first);
            const std::string& argument = actions[i].second;
            std::memcpy(entry + RuleActionBlock::kEntryArgument, argument.data(),
                        std::min(argument.size(), RuleActionBlock::kArgumentSize - 1));
        }
    }
    // The action codes of a rule record, into the list the request's caller pointer names (when it
    // names one).
    static void WriteRuleCodes(const void* extra, const std::vector<int16>& list) {
        // The extra record's first slot holds the pointer to the caller's code list. Without an
        // extra record or with a null slot nothing is written, since the codes are optional.
        auto* codes = extra ? RecordBytes::Get<unsigned char*>(extra, LargeRequestArgs::SlotOffset(0)) : nullptr;
        if (!codes) return;
        // The list is cut to its capacity. Each code takes two bytes, so the third one lies at
        // kCodes + 4.
        const auto count = static_cast<int16>(std::min<std::size_t>(list.size(), RuleActionCodes::kMaxCodes));
        RecordBytes::Set<int16>(codes, RuleActionCodes::kCount, count);
        for (int16 i = 0; i < count; ++i)
            RecordBytes::Set<int16>(codes, RuleActionCodes::kCodes + 2 * static_cast<std::size_t>(i),
                                    list[static_cast<std::size_t>(i)]);
    }
    // What a link rule is given: its data (up to its int16 length) and the data's flag word.
    // The rule records a rules plug-in keeps: the frame's UIDRef is 16 bytes at kFrame (the
    // database pointer, then the UID), the record a pointer at kRuleRecord.
    static void KeepRuleRecord(ITestModuleControl* control, int32 opcode, const void* args, const void* extra,
                               int32& answer) {
        // The fields for frames and for pages are read together up front; each case below uses
        // only those of its own kind.
        auto* db = RecordBytes::Get<IDataBase*>(args, RulesArgs::kFrame);
        const auto uid = RecordBytes::Get<uint32>(args, RulesArgs::kFrame + 8);
        auto* record = RecordBytes::Get<unsigned char*>(args, RulesArgs::kRuleRecord);
        auto* document = RecordBytes::Get<const void*>(args, RulesArgs::kDocument);
        const auto page = RecordBytes::Get<int32>(args, RulesArgs::kPageNumber);
        const std::size_t size = RuleRecord::kSize;
        switch (opcode) {
            case kRulesGetFrameRuleRecordOp:
            case kRulesGetPageRuleRecordOp: {
                const bool frame = opcode == kRulesGetFrameRuleRecordOp;
                const std::vector<uint8> kept = frame ? control->FrameRuleRecord(db, uid) : control->PageRuleRecord(document, page);
                // An unkept record comes back as an empty vector, so the size check covers both a
                // missing record and one a test stored with the wrong size. The answer is then 1,
                // and neither the record nor the code list is written.
                if (kept.size() != size || !record) {
                    answer = 1;
                    return;
                }
                std::memcpy(record, kept.data(), size);
                // Reached only once a record has been delivered, so codes are never sent without
                // the record they belong to.
                WriteRuleCodes(extra, frame ? control->FrameRuleCodes(db, uid) : control->PageRuleCodes(document, page));
                answer = 0;
                return;
            }
            case kRulesSetFrameRuleRecordOp:
                if (!record) return;
                // The bytes are copied into the control, so the requester keeps its record and may
                // reuse it after the request.
                control->SetFrameRuleRecord(db, uid, std::vector<uint8>(record, record + size));
                answer = 0;
                return;
            case kRulesSetPageRuleRecordOp:
                if (!record) return;
                control->SetPageRuleRecord(document, page, std::vector<uint8>(record, record + size));
                answer = 0;
                return;
            case kRulesRemoveFrameRuleOp:
                // Removing a frame that has no record is also answered with 0, as erasing a
                // missing key does nothing.
                control->RemoveFrameRuleRecord(db, uid);
                answer = 0;
                return;
            default: return;
        }
    }
    // Shows the data as the requester sent it, before any answer is put in its place.
    static void LogLinkRuleData(ITestService* service, const void* args) {
        auto** data = RecordBytes::Get<void**>(args, RulesArgs::kDataAddress);
        const auto* length = RecordBytes::Get<const int16*>(args, RulesArgs::kLengthAddress);
        const auto* flag = RecordBytes::Get<const int16*>(args, RulesArgs::kFlagWordAddress);
        std::string bytes = "<none>";
        if (data && *data && length) bytes.assign(static_cast<const char*>(*data), static_cast<size_t>(*length));
        service->Log().push_back("AQMw link rule data " + bytes + " flag " + (flag ? std::to_string(*flag) : "<none>"));
    }
    static void LogRuleSet(ITestService* service, const void* args) {
        const auto* name = RecordBytes::Get<const unsigned char*>(args, RulesArgs::kRuleSetName);
        const auto* length = RecordBytes::Get<const int32*>(args, RulesArgs::kLengthAddress);
        service->Log().push_back("AQMw rule set " + Text(name) + " length " + (length ? std::to_string(*length) : "<none>"));
    }
};

// Unlike the rules module, this one has no general answer: unless a test has asked for answers,
// the request is logged and its block left alone. Its lines start with "AQMK", which tells the two
// modules apart in the shared log.
class TestCopyFitModule : public CPMUnknown<IModuleInterface> {
public:
    explicit TestCopyFitModule(BossObject* boss) : CPMUnknown<IModuleInterface>(boss) {}
    void HandleRequest(void* block) override {
        InterfacePtr<ITestService> service(GetExecutionContextSession(), UseDefaultIID());
        InterfacePtr<ITestModuleControl> control(GetExecutionContextSession(), UseDefaultIID());
        const int32 opcode = TGPXModuleRequest::GetOpcode(block);
        void* record = TGPXModuleRequest::GetArgs(block);
        // The number of alerts logged so far lets a test tell whether an alert came before or
        // after this request.
        service->Log().push_back("AQMK request " + std::to_string(opcode) + " after " +
                                 std::to_string(AlertLog::Entries().size()) + " alerts");
        // Runs the data-merge idle task while its own request is still being served, and logs what
        // the task returns. This happens before the answer is written and also when the module is
        // set not to answer.
        if (control && control->CopyFitNestedTick()) {
            InterfacePtr<IIdleTask> task(GetExecutionContextSession(), kDataMergeIdleTaskIID);
            if (task) service->Log().push_back("AQMK nested tick " + std::to_string(task->RunTask(0)));
        }
        // The result and the record then still hold what the sender put there.
        if (!control || !control->CopyFitAnswers()) return;
        // Without a record there is no place for a status, but the request is still answered with
        // 0.
        if (record) {
            const int16 status = control->CopyFitStatus();
            RecordBytes::Set<int16>(record, CopyFitRecord::kStatus, status);
            if (opcode == kCopyFitGetMethodNameOp) {
                static const char kName[] = "Fit Frame";
                unsigned char* name = RecordBytes::At(record, CopyFitRecord::kMethodName);
                // sizeof counts the closing zero, so "Fit Frame" has size 10 and is stored as the
                // count 9 and nine characters, with no zero after them.
                name[0] = sizeof kName - 1;
                std::memcpy(name + 1, kName, sizeof kName - 1);
            }
        }
        TGPXModuleRequest::SetResult(block, 0);
    }
};

// The application's output-phase interface, which the data-merge plug-in calls when a merge-mode
// run is set up and when it ends: logs "output begin" and "output end".
class TestOutputPhase : public CPMUnknown<ITGPXOutputPhase> {
public:
    explicit TestOutputPhase(BossObject* boss) : CPMUnknown<ITGPXOutputPhase>(boss) {}
    void BeginOutput() override { Log("output begin"); }
    void EndOutput() override { Log("output end"); }

private:
    // Both calls write to the log of the test service, so their lines fall in order with those of
    // the modules. Without the service on the session the line is dropped.
    static void Log(const std::string& line) {
        InterfacePtr<ITestService> service(GetExecutionContextSession(), UseDefaultIID());
        if (service) service->Log().push_back(line);
    }
};

}  // namespace

// Each implementation ID is used twice: once with the class that makes the object, once with the
// interface ID under which the session offers it. The two pairs have to agree. Both modules are
// built on IModuleInterface and are told apart only by their interface IDs, so a request reaches
// one or the other by the ID it is sent to.
void AddModuleTestTables(std::vector<ImplementationDef>& impls, PluginResources& res) {
    impls.push_back(Impl<TestRulesRouteModule>(kTestRulesRouteModuleImpl));
    impls.push_back(Impl<TestModuleControl>(kTestModuleControlImpl));
    impls.push_back(Impl<TestCopyFitModule>(kTestCopyFitModuleImpl));
    impls.push_back(Impl<TestOutputPhase>(kTestOutputPhaseImpl));
    res.addIns.push_back({kSessionBoss,
                          {{IID_ITESTRULESROUTEMODULE, kTestRulesRouteModuleImpl},
                           {IID_ITESTMODULECONTROL, kTestModuleControlImpl},
                           {IID_ITESTCOPYFITMODULE, kTestCopyFitModuleImpl},
                           {IID_ITGPXOUTPUTPHASE, kTestOutputPhaseImpl}}});
}
