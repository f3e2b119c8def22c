/*
 * Turns each call to the rules plug-in into one module message. A call builds a RulesRequest on
 * the stack, puts its arguments at fixed offsets of a zeroed record and sends it synchronously, so
 * pointers put in the record need to stay valid only until the send returns. The answer is the
 * plug-in's own status, or kModuleAbsentResult when no module took the message, and callers tell
 * the two apart. The functions further down build yes/no questions on these requests by reading
 * action codes, rule names or the status. Apart from a pair of scratch action lists, nothing is
 * kept here between calls.
 */
#include "RulesClient.h"

#include "CurrentDefinitionState.h"
#include "EngineState.h"
#include "IDocument.h"
#include "IPageList.h"
#include "LayoutUtils.h"
#include "ModuleRouter.h"
#include "PStrings.h"
#include "RequestRecords.h"

#include <cstring>
#include <vector>

namespace {

using RecordBytes::Set;

// Which extended record a rules request carries: none; a zeroed one for the caller's own field
// (the rule-record reads); or one with the addresses of the request-run flags (evaluations and
// actions).
enum class Extended { None, Plain, WithRunFlags };

// The argument record of one rules request, zeroed, and the extended record when the request
// carries one.
class RulesRequest {
public:
    // The extended record is sized once, here, and not resized afterwards, so the address
    // Extended() hands out stays good for the life of the request.
    explicit RulesRequest(int32 opcode, Extended extended = Extended::None) : fOpcode(opcode) {
        if (extended == Extended::None) return;
        fExtended.assign(LargeRequestArgs::kSize, 0);
        if (extended == Extended::Plain) return;
        EngineState& state = gEngineState;
        // The record gets the addresses of the two flags in gEngineState, not their values, so the
        // plug-in reads them as they stand while it works. The flags are global and outlast the
        // request.
        Set<uint8*>(fExtended.data(), RulesExtended::kRequestRunActive, &state.RequestRunActive);
        Set<uint8*>(fExtended.data(), RulesExtended::kRequesterWantsAlerts, &state.RequesterWantsAlerts);
    }

    // Call sites spell out T because it decides how many bytes are written at the offset: an
    // option passed as int16 and one passed as int16* fill different fields. Returning the request
    // lets a whole call be one expression, and the temporary lives until the Send at its end.
    template <class T>
    RulesRequest& Put(std::size_t offset, T value) {
        Set<T>(fArgs, offset, value);
        return *this;
    }
    RulesRequest& PutUIDRef(std::size_t offset, const UIDRef& ref) {
        RecordBytes::SetUIDRef(fArgs, offset, ref);
        return *this;
    }
    // An empty vector stands for a request without an extended record, and the message then
    // carries a null pointer in that place.
    unsigned char* Extended() { return fExtended.empty() ? nullptr : fExtended.data(); }

    // Sends with the preset -1018; the low 16 bits of the result.
    [[nodiscard]] int16 Send() {
        // The preset is what makes an absent module visible, since nobody overwrites it. A plug-in
        // that itself answers -1018 looks the same, so code that reports errors has to test for
        // kModuleAbsentResult first, as TakeRulesAnswer does.
        TGPXModuleRequest block(kModuleAbsentResult, fOpcode, fArgs, Extended());
        // An absent module leaves the preset in the block's result.
        (void)SendModuleMessage(kCodexaModuleCode, 0, &block);
        return block.GetStatus();
    }
    // A request without records.
    [[nodiscard]] static int16 SendBare(int32 opcode) {
        TGPXModuleRequest block(kModuleAbsentResult, opcode);
        // An absent module leaves the preset in the block's result.
        (void)SendModuleMessage(kCodexaModuleCode, 0, &block);
        return block.GetStatus();
    }

private:
    int32 fOpcode;
    // Fields a request does not put read as 0 or null to the plug-in, so optional arguments can
    // simply be left out. The alignment suits the pointers stored among the fields.
    alignas(8) unsigned char fArgs[RulesArgs::kSize] = {};
    std::vector<unsigned char> fExtended;
};

// The character and paragraph style actions send the same fields and differ only in the opcode.
// The record index travels in the general index field and the item in the frame field, which other
// requests use for a rule index and a frame.
[[nodiscard]]
int16 ApplyStyleAction(int32 opcode, void* textModel, int32 start, int32 end, const char* styleName,
                       int32 recordIndex, const unsigned char* ruleName, const UIDRef& item) {
    return RulesRequest(opcode, Extended::WithRunFlags)
        .Put<void*>(RulesArgs::kTextModel, textModel)
        .Put<int32>(RulesArgs::kTextStart, start)
        .Put<int32>(RulesArgs::kTextEnd, end)
        .Put<const char*>(RulesArgs::kStyleName, styleName)
        .Put<int32>(RulesArgs::kIndex, recordIndex)
        .Put<const unsigned char*>(RulesArgs::kRuleName, ruleName)
        .PutUIDRef(RulesArgs::kFrame, item)
        .Send();
}

}  // namespace

int16 RulesEnginePresent() { return RulesRequest::SendBare(kRulesEnginePresentOp); }

int16 RulesSelectRuleSet(const unsigned char* ruleSetName, const unsigned char* ruleName) {
    return RulesRequest(kRulesSelectRuleSetOp)
        .Put<const unsigned char*>(RulesArgs::kRuleSetName, ruleSetName)
        .Put<const unsigned char*>(RulesArgs::kRuleName, ruleName)
        .Send();
}

int16 RulesGetFrameRuleRecord(const UIDRef& frame, unsigned char* ruleRecord, void* callerPointer) {
    RulesRequest request(kRulesGetFrameRuleRecordOp, Extended::Plain);
    // Slot 0 of the extended record tells the plug-in where to write the action codes. Callers
    // that want only the rule record or the status pass null.
    Set<void*>(request.Extended(), LargeRequestArgs::SlotOffset(0), callerPointer);
    return request.PutUIDRef(RulesArgs::kFrame, frame).Put<unsigned char*>(RulesArgs::kRuleRecord, ruleRecord).Send();
}

namespace {

// Whether an action-code list the rules plug-in filled holds a code from `low` to `high`. The
// count is the plug-in's word: it is held to the list's room.
bool ActionCodesHoldCodeIn(const unsigned char* codes, int16 low, int16 high) {
    // A count of 0 or below skips the loop and answers false.
    const int16 count = RecordBytes::Get<int16>(codes, RuleActionCodes::kCount);
    for (int32 i = 0; i < count && i < RuleActionCodes::kMaxCodes; ++i) {
        // Codes are stored as packed 2-byte values, so code 3 is read at kCodes + 6.
        const int16 code = RecordBytes::Get<int16>(codes, RuleActionCodes::kCodes + 2 * static_cast<std::size_t>(i));
        // Both ends of the range count, so passing the same value as low and high tests for a
        // single code.
        if (code >= low && code <= high) return true;
    }
    return false;
}

// Whether the frame's rules carry a code from `low` to `high`.
bool FrameRulesHaveCodeIn(const UIDRef& frame, int16 low, int16 high) {
    alignas(8) unsigned char record[RuleRecord::kSize] = {};
    alignas(8) unsigned char codes[RuleActionCodes::kSize] = {};
    // Any status but 0 means no codes, whether the frame has no rule, the plug-in is absent or the
    // read failed. The rule record is needed for the request, though only the code list is looked
    // at.
    if (RulesGetFrameRuleRecord(frame, record, codes) != 0) return false;
    return ActionCodesHoldCodeIn(codes, low, high);
}

// Whether the rules of page `pageIndex` (0-based) carry a code from `low` to `high`.
bool PageRulesHaveCodeIn(IDocument* document, int32 pageIndex, int16 low, int16 high) {
    alignas(8) unsigned char record[RuleRecord::kSize] = {};
    alignas(8) unsigned char codes[RuleActionCodes::kSize] = {};
    // The request numbers pages from 1, so page index 0 is asked for as page 1.
    if (RulesGetPageRuleRecord(document, pageIndex + 1, record, codes) != 0) return false;
    return ActionCodesHoldCodeIn(codes, low, high);
}

}  // namespace

bool IsFrameRuleStatusOk(const UIDRef& frame) {
    alignas(8) unsigned char record[RuleRecord::kSize] = {};
    // Only 0 passes: an absent plug-in, a frame without a rule and a positive answer all give
    // false.
    return RulesGetFrameRuleRecord(frame, record, nullptr) == 0;
}

bool FrameRulesHaveCode29(const UIDRef& frame) {
    return FrameRulesHaveCodeIn(frame, kRuleActionMoveFrameToLayer, kRuleActionMoveFrameToLayer);
}

bool FrameRulesHaveCodes14To18(const UIDRef& frame) {
    // This is a range test, so each code numbered between the two constants counts as well.
    // Renumbering the action codes or adding one in between changes the answer.
    return FrameRulesHaveCodeIn(frame, kRuleActionFrameColor, kRuleActionStrokeWidth);
}

bool PageRulesHaveCode23Or24(IDocument* document, int32 pageIndex) {
    return PageRulesHaveCodeIn(document, pageIndex, kRuleActionApplyParentPage, kRuleActionApplyAndResizeParentPage);
}

bool PageRulesHaveLayerCodes(IDocument* document, int32 pageIndex) {
    return PageRulesHaveCodeIn(document, pageIndex, kRuleActionHideLayer, kRuleActionShowAllLayers);
}

bool AnyPageRulesHaveLayerCodes(IDocument* document) {
    InterfacePtr<IPageList> pages(document, UseDefaultIID());
    // A document that yields no page list counts as having no such rules.
    if (!pages) return false;
    // Each page costs one request to the plug-in; the search ends at the first page that matches.
    for (int32 i = 0; i < pages->GetPageCount(); ++i)
        if (PageRulesHaveLayerCodes(document, i)) return true;
    return false;
}

int16 RulesGetPageRuleRecord(IDocument* document, int32 pageNumber, unsigned char* ruleRecord, void* callerPointer) {
    RulesRequest request(kRulesGetPageRuleRecordOp, Extended::Plain);
    // As for a frame, slot 0 carries the address for the action codes, or null when the caller
    // does not want them.
    Set<void*>(request.Extended(), LargeRequestArgs::SlotOffset(0), callerPointer);
    return request.Put<IDocument*>(RulesArgs::kDocument, document)
        .Put<int32>(RulesArgs::kPageNumber, pageNumber)
        .Put<unsigned char*>(RulesArgs::kRuleRecord, ruleRecord)
        .Send();
}

int16 RulesSetFrameRuleRecord(const UIDRef& frame, const unsigned char* ruleRecord) {
    return RulesRequest(kRulesSetFrameRuleRecordOp)
        .PutUIDRef(RulesArgs::kFrame, frame)
        .Put<const unsigned char*>(RulesArgs::kRuleRecord, ruleRecord)
        .Send();
}

int16 RulesSetPageRuleRecord(IDocument* document, int32 pageNumber, const unsigned char* ruleRecord) {
    return RulesRequest(kRulesSetPageRuleRecordOp)
        .Put<IDocument*>(RulesArgs::kDocument, document)
        .Put<int32>(RulesArgs::kPageNumber, pageNumber)
        .Put<const unsigned char*>(RulesArgs::kRuleRecord, ruleRecord)
        .Send();
}

namespace {
// The action lists an evaluation fills that nobody here reads (the first list of a link rule, the
// second of a frame rule, both of a page rule): whole lists all the same, since the rules plug-in
// writes up to a list's full size into each. Evaluations do not nest, so one pair serves them all.
struct UnreadActionLists {
    alignas(8) unsigned char first[RuleActionBlock::kSize] = {};
    alignas(8) unsigned char second[RuleActionBlock::kSize] = {};
};
// Nothing clears these lists between evaluations, so they hold leftovers of earlier ones and must
// not be read as the result of the latest.
UnreadActionLists gUnreadLists;
}  // namespace

int16 RulesEvaluateLinkRule(unsigned char* context, void** data, int16* dataLength, int16* flagWord,
                            unsigned char* actions, int16* option) {
    // The caller's list is the second one here, and a null is replaced by a scratch list so that
    // the plug-in has somewhere to write. The option goes by address, so the plug-in can change
    // the caller's variable.
    return RulesRequest(kRulesEvaluateLinkRuleOp, Extended::WithRunFlags)
        .Put<unsigned char*>(RulesArgs::kRuleContext, context)
        .Put<void**>(RulesArgs::kDataAddress, data)
        .Put<int16*>(RulesArgs::kLengthAddress, dataLength)
        .Put<int16*>(RulesArgs::kFlagWordAddress, flagWord)
        .Put<unsigned char*>(RulesArgs::kFirstActionList, gUnreadLists.first)
        .Put<unsigned char*>(RulesArgs::kSecondActionList, actions ? actions : gUnreadLists.second)
        .Put<int16*>(RulesArgs::kEvaluationModeAddress, option)
        .Send();
}

int16 RulesEvaluateFrameRule(unsigned char* context, unsigned char* buffer, int16* option) {
    // For a frame rule the caller's buffer takes the first list, not the second. It is passed on
    // as it is, so it must have room for a full RuleActionBlock.
    return RulesRequest(kRulesEvaluateFrameRuleOp, Extended::WithRunFlags)
        .Put<unsigned char*>(RulesArgs::kRuleContext, context)
        .Put<unsigned char*>(RulesArgs::kFirstActionList, buffer)
        .Put<unsigned char*>(RulesArgs::kSecondActionList, gUnreadLists.second)
        .Put<int16*>(RulesArgs::kEvaluationModeAddress, option)
        .Send();
}

int16 RulesEvaluatePageRule(IDocument* document, unsigned char* context, int16 option) {
    // Unlike the link and frame evaluations, this one passes the option by value in a field of its
    // own, and both action lists go to scratch space.
    return RulesRequest(kRulesEvaluatePageRuleOp, Extended::WithRunFlags)
        .Put<IDocument*>(RulesArgs::kDocument, document)
        .Put<unsigned char*>(RulesArgs::kRuleContext, context)
        .Put<unsigned char*>(RulesArgs::kFirstActionList, gUnreadLists.first)
        .Put<unsigned char*>(RulesArgs::kSecondActionList, gUnreadLists.second)
        .Put<int16>(RulesArgs::kPageRuleOption, option)
        .Send();
}

int16 RulesExportRuleSetBlock(void** block, int32* length) {
    // The plug-in writes the block's address and its length through these two pointers. The block
    // then belongs to the caller, which frees it even after a failure and checks the length
    // against the block's real size before copying, as StoreRulesFromRulesPlugIn does.
    return RulesRequest(kRulesExportRuleSetBlockOp)
        .Put<void**>(RulesArgs::kDataAddress, block)
        .Put<int32*>(RulesArgs::kLengthAddress, length)
        .Send();
}

int16 RulesSendRuleSetBlock(const unsigned char* definitionName, void* block, int32 length) {
    // The rules plug-in reads the block and its length through their addresses.
    void* blockVar = block;
    // Both variables live only for this call, and whatever the plug-in writes back into them is
    // dropped.
    int32 lengthVar = length;
    return RulesRequest(kRulesSendRuleSetBlockOp)
        .Put<const unsigned char*>(RulesArgs::kRuleSetName, definitionName)
        .Put<void**>(RulesArgs::kDataAddress, &blockVar)
        .Put<int32*>(RulesArgs::kLengthAddress, &lengthVar)
        .Send();
}

int16 RulesGetRuleNameAt(const unsigned char* ruleSetName, int32 index, unsigned char* ruleName, int16* outWord) {
    // Indexes start at 0. The name field is an output here, so ruleName needs room for a 256-byte
    // length-prefixed name; outWord may be null, as in RuleNameExists.
    return RulesRequest(kRulesGetRuleNameAtOp)
        .Put<const unsigned char*>(RulesArgs::kRuleSetName, ruleSetName)
        .Put<unsigned char*>(RulesArgs::kRuleName, ruleName)
        .Put<int16*>(RulesArgs::kRuleTypeOut, outWord)
        .Put<int32>(RulesArgs::kIndex, index)
        .Send();
}

int16 RulesApplyCharStyleAction(void* textModel, int32 start, int32 end, const char* styleName, int32 recordIndex,
                                const unsigned char* ruleName, const UIDRef& item) {
    return ApplyStyleAction(kRulesApplyCharStyleActionOp, textModel, start, end, styleName, recordIndex, ruleName,
                            item);
}

int16 RulesApplyParaStyleAction(void* textModel, int32 start, int32 end, const char* styleName, int32 recordIndex,
                                const unsigned char* ruleName, const UIDRef& item) {
    return ApplyStyleAction(kRulesApplyParaStyleActionOp, textModel, start, end, styleName, recordIndex, ruleName,
                            item);
}

int16 RulesShowPalette() { return RulesRequest::SendBare(kRulesShowPaletteOp); }
int16 RulesHidePalette() { return RulesRequest::SendBare(kRulesHidePaletteOp); }

bool RulesIsPaletteVisible() {
    // The rules plug-in sets the first byte of the record it is handed.
    std::vector<unsigned char> record(LargeRequestArgs::kSize, 0);
    // The plug-in answers into the record passed as the argument record, so this request bypasses
    // RulesRequest and its smaller set of named fields.
    TGPXModuleRequest block(kModuleAbsentResult, kRulesIsPaletteVisibleOp, record.data());
    (void)SendModuleMessage(kCodexaModuleCode, 0, &block);  // an absent module leaves the preset, read next
    // A result other than 0, including the untouched preset, reads as not visible; the byte is
    // looked at only after a 0.
    if (block.GetResult() != 0) return false;
    return record[0] != 0;
}

int16 RulesRequestRefresh() { return RulesRequest::SendBare(kRulesRequestRefreshOp); }

int16 RulesRemoveFrameRule(const UIDRef& frame) {
    return RulesRequest(kRulesRemoveFrameRuleOp).PutUIDRef(RulesArgs::kFrame, frame).Send();
}

int16 RulesRemovePageRule(IDocument* document, int32 pageNumber) {
    return RulesRequest(kRulesRemovePageRuleOp)
        .Put<IDocument*>(RulesArgs::kDocument, document)
        .Put<int32>(RulesArgs::kPageNumber, pageNumber)
        .Send();
}

int16 RulesShowPrefs() { return RulesRequest::SendBare(kRulesShowPrefsOp); }

int16 RulesGetRuleRefs(const unsigned char* ruleSetName, void* ruleNameOut, void* criteriaLinkNamesOut,
                       void* actionLinkNamesOut) {
    // The three outputs are untyped addresses handed straight to the plug-in, so the compiler
    // cannot catch a pointer to the wrong kind of object.
    return RulesRequest(kRulesGetRuleRefsOp)
        .Put<const unsigned char*>(RulesArgs::kRuleSetName, ruleSetName)
        .Put<void*>(RulesArgs::kRuleName, ruleNameOut)
        .Put<void*>(RulesArgs::kCriteriaLinkNames, criteriaLinkNamesOut)
        .Put<void*>(RulesArgs::kActionLinkNames, actionLinkNamesOut)
        .Send();
}

int16 RulesGetRuleStatusList(IDocument* document, void* list) {
    return RulesRequest(kRulesGetRuleStatusListOp)
        .Put<IDocument*>(RulesArgs::kDocument, document)
        .Put<void*>(RulesArgs::kRuleStatusList, list)
        .Send();
}

// ---- Helpers ---------------------------------------------------------------------------------

bool RuleNameExists(const unsigned char* name) {
    if (!name) return false;
    // The search covers only the rule set stored under the current definition's name.
    const unsigned char* ruleSet = GetCurrentDefinitionName();
    // A rule set holds fewer rules than this; the bound only keeps a misbehaving answer from
    // looping for ever.
    constexpr int32 kMostRules = 32767;
    for (int32 index = 0; index < kMostRules; ++index) {
        // The buffer is cleared on each pass, so an answer that writes nothing reads as an empty
        // name and not as the previous rule's.
        unsigned char found[256] = {0};
        // The end of the list shows as a status other than 0 or as an empty name. With three
        // rules, indexes 0 to 2 give names and index 3 ends the search; an absent plug-in ends it
        // at index 0.
        if (RulesGetRuleNameAt(ruleSet, index, found, nullptr) != 0 || found[0] == 0) return false;
        // Case is ignored, so "Title" and "TITLE" count as the same rule name.
        if (PStrCompareNoCase(found, name) == 0) return true;
    }
    return false;
}

bool CurrentDefinitionHasRules() {
    unsigned char found[256] = {0};
    return RulesGetRuleNameAt(GetCurrentDefinitionName(), 0, found, nullptr) != kModuleAbsentResult;
}

// Without the rules plug-in there is nothing to refresh.
void RequestRulesRefresh() { (void)RulesRequestRefresh(); }

int16 RulesRemoveAllPageRules(IDocument* document) {
    // A null document, like one without pages, answers 0 without sending a request.
    if (!document) return 0;
    int16 status = 0;
    const int32 pages = LayoutUtils::GetPageCount(document->GetDocDataBase());
    for (int32 index = 0; index < pages; ++index) status = RulesRemovePageRule(document, index);
    return status;
}
