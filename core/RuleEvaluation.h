// Rule evaluation during a merge: the rule context record that tells the rules plug-in which
// record, page, item, definition and rule an evaluation is about, the evaluations of link, frame
// and page rules, and what a rule error does to the merge.
//
// The context record (RuleContext in RequestRecords.h) is module-level: every evaluation clears
// and refills it, and the rules plug-in may read it back through requests 566 and 1203 while it
// evaluates.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

class IDocument;
struct OpenDataSource;

// How the merge finds the record of an item.
constexpr int16 kRuleLookupByKey = 1;        // the record whose key equals the rule record's key text
constexpr int16 kRuleLookupBuildDocument = 2;  // the first record of the item's page plus the slot offset
constexpr int16 kRuleLookupNoRules = 3;      // every evaluation answers 0 at once

// Rule types of ReportRuleError.
constexpr int16 kRuleTypeLink = 1;
constexpr int16 kRuleTypeFrame = 2;
constexpr int16 kRuleTypePage = 3;

// The answer of the rule-context request in merge mode while no merge run is set up.
constexpr int16 kRuleContextNoRun = -6022;

// The module-level rule context record (RuleContext::kSize bytes).
unsigned char* GetRuleContextRecord();
// Clears the context record and the state of the evaluations (start-up and tests).
void ResetRuleEvaluationState();

// The record number (index + 1) of the first record whose key is `key` (length-prefixed) in the
// open source's record index; 0 without a source, an index, a key or such a record. A failed
// index read leaves its status in RunStatus when nothing else is pending.
int32 RuleRecordNumberByKey(OpenDataSource* source, const unsigned char* key);

// The page's position within the template pages of a build document: the page number modulo the
// template page count, the count itself for a remainder of 0; the page number itself without
// template pages.
int32 RulePagePosition(int32 pageNumber, int32 templatePages);

// What a rule error means for the merge: 0 to go on, -2000 to stop. 0 and -2000 are returned as
// they are; the rules' own stop reasons (-1060, -1064 to -1068) become the run's result code and
// stop without an alert; any other status is shown with the rule's name and type and a
// Continue/Abort question (no question, and a stop, while a requested run suppresses alerts).
[[nodiscard]] int16 ReportRuleError(const unsigned char* ruleName, int16 ruleType, int16 ruleStatus);

// Evaluates the rule of a frame; a frame without a rule, or no rules plug-in, answers 0.
[[nodiscard]]
int16 EvaluateFrameRule(const UIDRef& frame, int16 lookupMode, OpenDataSource* source, unsigned char* buffer,
                        int16 option);

// Evaluates the rule `ruleName` of a variable link for `recordNumber`. The four texts may be
// null; the search key is also read as the slot number. `actions` (a RuleActionBlock, may be
// null) receives the link and style actions the rule leaves to the merge.
struct LinkRuleTexts {
    const unsigned char* callerText = nullptr;
    const unsigned char* searchKey = nullptr;
    const unsigned char* criteriaName = nullptr;
    const unsigned char* styleName = nullptr;
};
[[nodiscard]]
int16 EvaluateLinkRule(const UIDRef& item, const unsigned char* ruleName, void** data, int16* dataLength,
                       int16* flagWord, unsigned char* actions, int32 recordNumber, int16 lookupMode,
                       const LinkRuleTexts& texts, int16 option);

// Evaluates the page rules of spreads firstSpread to lastSpread (1-based), limited to pages
// firstPage to lastPage when either is not 0. -2000 ends both loops at once and is returned;
// otherwise the last page's result.
[[nodiscard]]
int16 EvaluatePageRules(IDocument* document, int32 firstSpread, int32 lastSpread, int32 firstPage, int32 lastPage,
                        int16 lookupMode, OpenDataSource* source, int16 option);

// The outputs of the rule-context requests 566 and 1203; each is filled when given.
struct RuleContextOutputs {
    PMString* recordNumber = nullptr;  // as the rules see it (offset 560)
    PMString* pagePosition = nullptr;
    int32* spreadNumber = nullptr;
    unsigned char* ruleName = nullptr;  // 256-byte length-prefixed field
    PMString* pageNumber = nullptr;
    PMString* ordinal = nullptr;
    int32* runMode = nullptr;
    UIDRef* item = nullptr;
    int32* slotNumber = nullptr;
    unsigned char* callerText = nullptr;  // 256-byte fields
    unsigned char* keyText = nullptr;
    unsigned char* criteriaName = nullptr;
    unsigned char* styleName = nullptr;
};
// Fills the outputs from the context record; answers -6022 in merge mode while no merge run is
// set up (the outputs are filled all the same), else 0.
[[nodiscard]] int16 GetRuleContextValues(const RuleContextOutputs& outputs);

// Request 2024: after the user edited rules in the rules plug-in, the current definition takes
// the rule set the rules plug-in holds (request 2014) as its rule-set block and is marked as using
// rules; request 2021 marks it as using rules and keeps the rule-set block it has. Both store the
// definition through the definition edit (a get, then an add or replace under its own name), which
// marks the definition set changed, so that the next idle tick writes the definitions file. Each
// answers 0, or what failed: kRequestNoCurrentDefinition (-6002) without a current definition
// (the rules plug-in is not asked); the rules plug-in's own answer when it hands no rule set;
// kRequestArgumentMissing (-1) when the block it hands does not hold the length it states; 41,
// 317, 43, 44 or 98 when memory for the new copy of the definition runs short (also left in
// RunStatus, to be shown as a numbered message). A failure changes neither the definition nor the
// file.
//
// A stored change also stores the setup with the front document (SaveSetupToFrontDocument,
// DocumentSetup.h): its current-setup record and the definition's text without passwords.
[[nodiscard]] int16 StoreRulesFromRulesPlugIn();
[[nodiscard]] int16 UpdateDefinitionWithoutRules();
