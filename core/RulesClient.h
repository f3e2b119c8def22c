// The rules client: every request the data-merge plug-in sends to the rules plug-in (module code
// "AQMw"). The plug-in keeps none of the rules' logic; it hands over rule sets, asks for the rule
// records of frames and pages and has rules evaluated during a merge.
//
// Each request is sent with the result preset to -1018, so a missing rules plug-in makes every
// function answer -1018 (kModuleAbsentResult). Each answers the low 16 bits of the request's
// result unless it says otherwise. The argument record (RulesArgs in RequestRecords.h) is built
// zeroed for each request; the evaluation and action requests add an extended record whose slots
// 0 and 1 carry the addresses of RequestRunActive and RequesterWantsAlerts.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

#include <array>
#include <string>
#include <vector>

class IDocument;

// Opcodes of the rules plug-in.
constexpr int32 kRulesEnginePresentOp = 401;
constexpr int32 kRulesSelectRuleSetOp = 2000;
constexpr int32 kRulesGetFrameRuleRecordOp = 2001;
constexpr int32 kRulesGetPageRuleRecordOp = 2002;
constexpr int32 kRulesSetFrameRuleRecordOp = 2003;
constexpr int32 kRulesSetPageRuleRecordOp = 2004;
constexpr int32 kRulesEvaluateLinkRuleOp = 2005;
constexpr int32 kRulesEvaluateFrameRuleOp = 2006;
constexpr int32 kRulesEvaluatePageRuleOp = 2007;
constexpr int32 kRulesExportRuleSetBlockOp = 2014;
constexpr int32 kRulesSendRuleSetBlockOp = 2015;
constexpr int32 kRulesGetRuleNameAtOp = 2017;
constexpr int32 kRulesApplyCharStyleActionOp = 2022;
constexpr int32 kRulesApplyParaStyleActionOp = 2023;
constexpr int32 kRulesShowPaletteOp = 2028;
constexpr int32 kRulesHidePaletteOp = 2029;
constexpr int32 kRulesIsPaletteVisibleOp = 2030;
constexpr int32 kRulesRequestRefreshOp = 2031;
constexpr int32 kRulesRemoveFrameRuleOp = 2032;
constexpr int32 kRulesRemovePageRuleOp = 2033;
constexpr int32 kRulesShowPrefsOp = 2034;
constexpr int32 kRulesGetRuleRefsOp = 2035;
constexpr int32 kRulesGetRuleStatusListOp = 2036;

// Answers of the rules plug-in the callers tell apart.
constexpr int16 kRuleErrorNoFrameRule = -1004;
constexpr int16 kRuleErrorNoPageRule = -1005;
constexpr int16 kRulesStopMerge = -2000;

// The presence query: a bare request.
int16 RulesEnginePresent();
// Opens the rules editor on the rule set `ruleSetName` at `ruleName` (null: at the start).
[[nodiscard]] int16 RulesSelectRuleSet(const unsigned char* ruleSetName, const unsigned char* ruleName);
// Fills `ruleRecord` (332 bytes) with the frame's rule record; `callerPointer` may be null.
[[nodiscard]] int16 RulesGetFrameRuleRecord(const UIDRef& frame, unsigned char* ruleRecord, void* callerPointer);
// Fills `ruleRecord` with the rule record of page `pageNumber` (1-based) of the document.
[[nodiscard]]
int16 RulesGetPageRuleRecord(IDocument* document, int32 pageNumber, unsigned char* ruleRecord, void* callerPointer);
[[nodiscard]] int16 RulesSetFrameRuleRecord(const UIDRef& frame, const unsigned char* ruleRecord);

// The action codes of a frame's or a page's rules, which the rules plug-in writes through the
// caller pointer of the rule-record request (2001, 2002): an int16 count, then up to 32 int16
// codes.
namespace RuleActionCodes {
constexpr std::size_t kCount = 0;
constexpr std::size_t kCodes = 2;
constexpr int32 kMaxCodes = 32;
constexpr std::size_t kSize = kCodes + 2 * kMaxCodes;
}  // namespace RuleActionCodes
// The action kinds of the rules plug-in that the merge asks about.
enum RuleActionCode : int16 {
    kRuleActionFrameColor = 14,                 // "Set Frame Color to:"
    kRuleActionFrameShade = 15,                 // "Set Frame Shade to:"
    kRuleActionStrokeColor = 16,                // "Set Stroke Color to:"
    kRuleActionStrokeShade = 17,                // "Set Stroke Shade to:"
    kRuleActionStrokeWidth = 18,                // "Set Stroke Width to:"
    kRuleActionApplyParentPage = 23,            // "Apply Parent Page:"
    kRuleActionApplyAndResizeParentPage = 24,   // "Apply and Resize Parent Page:"
    kRuleActionHideLayer = 25,                  // "Hide Layer:"
    kRuleActionShowLayer = 26,                  // "Show Layer:"
    kRuleActionHideAllLayers = 27,              // "Hide All Layers"
    kRuleActionShowAllLayers = 28,              // "Show All Layers"
    kRuleActionMoveFrameToLayer = 29,           // "Move Frame to Layer:"
};
// True when the rules plug-in answers the frame's rule record (2001) with status 0.
bool IsFrameRuleStatusOk(const UIDRef& frame);
// True when the frame's rules carry action code 29, or one of 14 to 18; false when the request
// fails (the rules plug-in absent too).
bool FrameRulesHaveCode29(const UIDRef& frame);
bool FrameRulesHaveCodes14To18(const UIDRef& frame);
// True when the rules of page `pageIndex` (0-based; asked for as page index + 1 by 2002) carry an
// action that applies a parent page (23, 24), or one that hides or shows layers (25 to 28); false
// when the request fails (the rules plug-in absent too).
bool PageRulesHaveCode23Or24(IDocument* document, int32 pageIndex);
bool PageRulesHaveLayerCodes(IDocument* document, int32 pageIndex);
// True when any document page's rules carry a layer action: the merge passes then walk hidden
// layers too, which those actions may show.
bool AnyPageRulesHaveLayerCodes(IDocument* document);
[[nodiscard]] int16 RulesSetPageRuleRecord(IDocument* document, int32 pageNumber, const unsigned char* ruleRecord);
// Evaluates the link rule the context names over the link's data (the rules plug-in may replace
// the data block, its length and the flag word). `actions` (a RuleActionBlock of the caller, may
// be null) receives the link and style actions the merge carries out itself; the other list the
// evaluation fills is the client's own and read by nobody.
[[nodiscard]]
int16 RulesEvaluateLinkRule(unsigned char* context, void** data, int16* dataLength, int16* flagWord,
                            unsigned char* actions, int16* option);
// Evaluates the frame rule the context names; `buffer` (a RuleActionBlock of the caller) receives
// the frame's actions, such as the PDF page it places.
[[nodiscard]] int16 RulesEvaluateFrameRule(unsigned char* context, unsigned char* buffer, int16* option);
// Evaluates the page rule the context names.
[[nodiscard]] int16 RulesEvaluatePageRule(IDocument* document, unsigned char* context, int16 option);
// The rule set the rules plug-in holds, in a new memory block (*block, *length); the caller frees
// the block with FreeMemoryBlock.
[[nodiscard]] int16 RulesExportRuleSetBlock(void** block, int32* length);
// Hands the rules plug-in the rule set of the definition `definitionName` (length-prefixed, may
// be null): `block` and its `length` in bytes (null and 0 for an empty rule set).
[[nodiscard]] int16 RulesSendRuleSetBlock(const unsigned char* definitionName, void* block, int32 length);
// The name of rule `index` (0-based) of the rule set into `ruleName` (a 256-byte length-prefixed
// field); `outWord` may be null.
[[nodiscard]]
int16 RulesGetRuleNameAt(const unsigned char* ruleSetName, int32 index, unsigned char* ruleName, int16* outWord);
// Has the rules plug-in carry out a link rule's character (2022) or paragraph (2023) style action
// on the text from `start` to `end` of `textModel` (an ITextModel): `styleName` is the action's
// zero-terminated argument, whose placeholders the rules plug-in expands for `recordIndex`
// (0-based) and `item`; `ruleName` (length-prefixed) names the rule in its messages. 0, or the
// rules plug-in's status (-1065 or -1066 for a style the document lacks).
[[nodiscard]]
int16 RulesApplyCharStyleAction(void* textModel, int32 start, int32 end, const char* styleName, int32 recordIndex,
                                const unsigned char* ruleName, const UIDRef& item);
[[nodiscard]]
int16 RulesApplyParaStyleAction(void* textModel, int32 start, int32 end, const char* styleName, int32 recordIndex,
                                const unsigned char* ruleName, const UIDRef& item);
[[nodiscard]] int16 RulesShowPalette();
[[nodiscard]] int16 RulesHidePalette();
// The palette's visibility as the rules plug-in reports it; false when the request failed.
bool RulesIsPaletteVisible();
[[nodiscard]] int16 RulesRequestRefresh();
[[nodiscard]] int16 RulesRemoveFrameRule(const UIDRef& frame);
[[nodiscard]] int16 RulesRemovePageRule(IDocument* document, int32 pageNumber);
[[nodiscard]] int16 RulesShowPrefs();
// The lists the rules plug-in fills for the tags report, in memory of the sender. A link name is a
// 32-byte length-prefixed field (31 characters); one name appears once per use.
struct RuleLinkNameList {
    std::vector<std::array<unsigned char, 32>> names;
};
// A rule tag of a document: the rule's name (32-byte length-prefixed field), its type (1 link rule,
// 2 frame rule, 3 page rule), the page and status texts (UTF-8) and the page item that carries it.
struct RuleStatusEntry {
    std::array<unsigned char, 32> name{};
    int16 type = 0;
    std::string page;
    std::string status;
    UIDRef item;
};
struct RuleStatusList {
    std::vector<RuleStatusEntry> entries;
};

// The links one rule of a rule set uses, for the tags report: the rule is named at the rule-name
// field (length-prefixed); the rules plug-in fills the two RuleLinkNameList outputs with the links
// the rule's criteria use and those its actions name.
[[nodiscard]]
int16 RulesGetRuleRefs(const unsigned char* ruleSetName, void* ruleNameOut, void* criteriaLinkNamesOut,
                                     void* actionLinkNamesOut);
[[nodiscard]] int16 RulesGetRuleStatusList(IDocument* document, void* list);

// ---- Helpers over the requests -----------------------------------------------------------------

// True as soon as a rule of the current definition's rule set has `name` (ASCII case ignored);
// false when a request fails or answers an empty name.
bool RuleNameExists(const unsigned char* name);
// True when the rules plug-in answers the first rule name of the current definition at all.
bool CurrentDefinitionHasRules();
// Asks the rules plug-in to refresh (the product mode changed, or a palette asks).
void RequestRulesRefresh();
// Removes the page rule of every page of the document; returns the last request's status.
[[nodiscard]] int16 RulesRemoveAllPageRules(IDocument* document);
