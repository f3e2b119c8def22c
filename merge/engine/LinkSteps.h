// The steps in which both merge walkers get a link's data for the current record and finish it:
// the data fetch (a merge-mode slot key turned into the page's record), the data finishing
// (trimmed spaces, keyword value, prefix and suffix, placeholders), the link rule and its outcome,
// and the status analysis that decides what the walker does with the item. The walkers keep the
// link's state in a LinkStepState and call the steps in order; a step does nothing when it is
// given a non-zero status and returns the running status.
//
// The search key of a link that takes another run's text (catalog processing) is cut to the key
// field here too (CutTextToLinkKey).
#pragma once

#include "DataSource.h"
#include "LinkRecord.h"
#include "LinkStepState.h"
#include "PMTypes.h"
#include "RecordDefinition.h"
#include "UIDRef.h"

#include <string>

class ITextModel;

// Frees the state's data.
void FreeLinkStepData(LinkStepState& state);

// The record of a merge-mode slot key on built page `pageIndex`: the page's first record plus the
// slot's record offset, less one. A key that is no slot number (empty, 0, negative or not a
// number) has no record: kFetchNoMatch is returned then, as for a page without a first record or
// a layout that gives the slot no record offset.
// Otherwise 0 with the record in *record.
[[nodiscard]] int16 SlotKeyRecord(int32 pageIndex, const unsigned char* key, int32* record);

// Fetches the link's data for the current record: in a merge-mode job the record of its slot key
// on the item's page (noted for the page), in a line test the record the test chose for the
// link's extraction record (FindLineTestRecord; the first record when it chose none), otherwise
// the record its key finds. With the no-data handling option off, a key without a match merges
// the no-match text like data.
[[nodiscard]] int16 FetchLinkStepData(LinkStepState& state, int16 status);

// The finishing of the fetched data. Without data nothing is done; without an extraction record
// the data is copied into a new block. With one: the trim preference's spaces go (data left empty
// makes a found link a no-data link), a keyword link takes its keyword's value (which makes a
// no-data link found), the prefix and suffix are added when their flags are on, the link was
// found and either the preference to add them with a style record is on or no style record
// applies (converted to UTF-8 for a UTF-8 source). Either way the placeholders the data holds are
// then expanded for the record. A keyword that fails leaves the link empty and is no failure of
// the step. kLinkValueMemoryError when memory for the finished data runs out; the data is then as
// the step before left it.
[[nodiscard]] int16 FinishLinkStepData(LinkStepState& state, int16 status);

// The link's rule, when the walk updates content, rules are on and the link names a rule; not for
// a bad tag or a key without a match: ApplyLinkRule, then the placeholders of the result are
// expanded.
[[nodiscard]] int16 RunLinkRuleStep(LinkStepState& state, int16 status);

// The link's rule over the state's data, for every fetch that applies rules (the walkers' rule
// step and the descriptor fetch): only when rules are on, the link names a rule and the link is
// neither a bad tag nor a key without a match. The rules plug-in is given a copy of the data
// (none for a no-data link) in the data's encoding with its UTF-8 flag, the data also as the
// caller text, the record number counted from 1, the link's key, criteria and style names, and
// the state's rule-action block, which the rule fills with the link and style actions it leaves
// to the walker; the data it gives back goes through ApplyLinkRuleOutcome, so a rule that leaves
// the data alone keeps it.
// Data longer than kLinkRuleDataMax (the rule's 16-bit length word) is not given to the rule: the
// link keeps it and the user is told.
constexpr int32 kLinkRuleDataMax = 32767;
[[nodiscard]] int16 ApplyLinkRule(LinkStepState& state, int16 status);

// What a link rule gave back, applied to the state: `ruleData` (may be null) of `ruleLength`
// bytes, or the rule's error `ruleError`. -1014 makes the link a bad tag; any other error sets the
// stop flag. Data a rule emptied makes the link a no-data link, with the extraction record's
// no-data text when its `nodata` asks for it, else the text no-data default when that is on. Data
// a rule made for a no-data link makes it found.
[[nodiscard]] int16 ApplyLinkRuleOutcome(LinkStepState& state, int16 ruleError, const uint8* ruleData,
                                         int32 ruleLength, int16 status);

// The link rule's style actions carried out on the merged text from `start` for `length`
// characters of `story` (an ITextModel), in the order the rule filed them in the state's
// rule-action block: a paragraph style action (kActionParagraphStyle) and a character style
// action (kActionCharacterStyle) each through the rules plug-in with the action's argument, the
// link's record and its rule name; other codes are not the walker's and are skipped. Only while
// the walk updates content and collects no assets, and only given status 0 (which is returned).
// An action that fails sets bit 0 of the state's stop flag; the later ones still run.
[[nodiscard]] int16 ApplyRuleStyleActions(LinkStepState& state, ITextModel* story, int32 start, int32 length,
                                          int16 status);

// Decides from the fetch status what the walker does with the item: counts unmatched links,
// links without data and definition errors, and sets fetchedData, deleteLink, deleteLineMode,
// linkLocked, associated and the stop flag.
[[nodiscard]] int16 AnalyseLinkStatus(LinkStepState& state, int16 status);

// The most characters a key taken from a run's text keeps.
constexpr int32 kRunTextKeyCharacters = 64;
// Puts the UTF-8 text `text` into the key field `key` (kLinkKeySize bytes, length-prefixed) in the
// encoding of the link's data source, whose keys it is compared with byte for byte: UTF-8 when
// `utf8` is not 0, else the platform's single-byte encoding. Cut to kRunTextKeyCharacters
// characters, then to what the field holds without splitting a character, and stripped of angle
// codes.
void CutTextToLinkKey(const std::string& text, int16 utf8, unsigned char* key);

// What a merge walker made without a definition or a data source reads from: the active
// definition, and, when the run updates content, or looks keys up (the key-search flag) with the
// preference that reports unassigned keys on, its data source opened (or refreshed) with
// PullWalkerSourceOptions and the state word, UTF-8 flag and text the opening gave back; then the
// definition's import and export translation tables are loaded. A walker handed both borrows them
// and only the tables' load is skipped. False, with the running status (gEngineState.RunStatus)
// set, when the definition or source cannot be had (their status), or a table cannot be loaded
// (kTransTablesNotLoaded for the import table, kExportTransTableFailed for the export table).
constexpr int16 kExportTransTableFailed = 264;
struct WalkerSource {
    RecordDefinition* definition = nullptr;
    OpenDataSource* dataSource = nullptr;
    int16 sourceState = 0;
    int16 sourceIsUTF8 = 0;
    unsigned char* sourceText = nullptr;  // 256 bytes, length-prefixed; filled by an opening
};
[[nodiscard]] bool OpenWalkerDefinitionAndSource(WalkerSource& source);
// The source a merge walker opens from what its caller handed it: the given definition, source,
// open outcome and encoding, and the given outcome text (length-prefixed, may be null) copied into
// the walker's own 256-byte `sourceText`, which the source then names.
WalkerSource GivenWalkerSource(RecordDefinition* definition, OpenDataSource* dataSource, int16 sourceState,
                               const unsigned char* givenText, int16 sourceIsUTF8, unsigned char* sourceText);

// A merge walker's link state set up over the source it reads (after OpenWalkerDefinitionAndSource):
// the link record's auxiliary-key handle and the state's rule-action block (RuleActionBlock::kSize
// bytes, cleared) allocated, and the state filled for `linkKind` (0 a text run, 1 a frame) with the
// run's flags (update content, collecting assets, merge kind). The walker frees both blocks. False
// when memory runs out.
[[nodiscard]] bool PrepareWalkerLinkState(const WalkerSource& source, int16 linkKind, dbLinkRec& linkRecord,
                                          LinkStepState& state);

// How a walker that finds its definition itself opens the definition's source: with dialogs and
// alerts; in a catalog batch run as the batch preferences say (no dialogs when the preference at
// 19662 is set and the one at 20026 is above 1, alerts when the one at 20028 is set).
DataSourceOpenOptions PullWalkerSourceOptions(bool batchRun);
