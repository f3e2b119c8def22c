// The catalog-mode runner: the one-document merge and the idle step that runs a pending
// process-document command, for one target document within one tick or for every document of a
// batch through the batch processor, one document per idle step.
//
// RunMergeOnDocument merges the current data into one open document: it finds the active record
// definition, opens its data source when the run asks for it, lets the page rules run and runs the
// text pass and the frame pass in the preferences' order, once, or twice when the first sweep
// deferred links that take the key of the first link on their page or spread, all in one command
// sequence (one undo step). The passes' outcome becomes a numbered message that reaches the user
// through the run report. The state of the run is the engine state's (util/EngineState.h, the
// catalog runner's fields) and the run flags' (merge/RunFlags.h).
#pragma once

#include "PMTypes.h"

class FirstOnLinkTracker;
class IDataBase;
class IDocument;
class UIDList;
class UIDRef;

// Messages of a one-document merge (numbers of the error message table).
constexpr int32 kMergeNoDocumentMessage = 94;         // no document to merge
constexpr int32 kMergeDocumentNotOpenedMessage = 307;  // the batch could not open the document
constexpr int32 kMergeNoDefinitionMessage = 109;       // the active definition is not installed
constexpr int16 kBatchDefinitionMissingMessage = 64;   // shown at once in a batch that checks
constexpr int16 kSingleRunEndedMessage = 357;
constexpr int16 kBatchRunEndedMessage = 358;

// The idle step of the catalog runner: starts a pending run or advances a batch. A non-zero
// status is returned unchanged.
[[nodiscard]] int16 RunPendingMerge(int16 status);

// Merges into `document` (may be null: the run report gets message 307 when `*noDocumentReason`
// is non-zero, else 94). `documentName` is length-prefixed (the front document's name or the batch
// item's file name); `lastItem` is 1 for a single document and the batch's last-item flag in a
// batch. `*result` (may be null) becomes 1 when the merge's outcome is 0 or positive, or when the
// user cancelled a chart dialog (the document is then left unchanged), else 0. Returns a non-zero
// incoming status at once; otherwise the running status when it is non-zero, else the report
// writers' status.
[[nodiscard]] int16 RunMergeOnDocument(IDocument* document, const unsigned char* documentName, int16 lastItem,
                                       const int16* noDocumentReason, int16* result, int16 status);

// One pass each: the frame pass merges the page items that are not text frames, the text pass the
// stories and text frames. `*outcome` and `outcomeText` (length-prefixed, 256 bytes) receive the
// outcome of the data-source open the pass's walker made; `*abortFlag` stops the walk, and the
// walkers set it to stop the merge. The walk's status, or the walker's when it could not be made.
[[nodiscard]] int32 RunFramesPass(IDocument* document, int16* outcome, unsigned char* outcomeText, int16* abortFlag);
[[nodiscard]] int32 RunTextPass(IDocument* document, int16* outcome, unsigned char* outcomeText, int16* abortFlag);

// The outcome of a merge from the last outcomes of its frame and text passes (0 for a pass that
// did not run): with a text outcome the smaller of the two, else the frame outcome. `*fromText`
// (may be null) tells whether the text pass's outcome text goes with it (also on a tie).
int16 MergeOutcomeOfPasses(int16 frameOutcome, int16 textOutcome, bool* fromText);
// The message of a merge's outcome (0: none): -3 gives 120; -2 gives 122 with the batch
// missing-data mode 1, else 124; -1 gives 123 when the batch missing-data switch is on and the
// mode is not 1, else 122; -4 and 1 give 125; any other non-zero outcome 121.
int32 MergeOutcomeMessage(int16 outcome);

// After a merged document: drops the first-on tracker, clears the chart selection and adds the
// document's fonts to the document font list.
void CollectDocumentFonts(IDocument* document, const unsigned char* documentName);

// What a merge publishes for its walkers while one document is merged (null otherwise): the
// first-on tracker of the document and the lists of the page items the merge replaced and created.
FirstOnLinkTracker* GetMergeFirstOnLinkTracker();
UIDList* GetMergeReplacedItems();
UIDList* GetMergeCreatedItems();
// Appends a page item the merge created or placed to the created items, which every walk of the
// document then visits in a pass of their own. False outside a merge or for another document.
[[nodiscard]] bool AddMergeCreatedItem(const UIDRef& item);
// Makes the two empty item lists of a merge of the document of `db` and publishes them (the
// created items on the host's item list utility), as a merge does before its passes; and drops
// them again with the publication, as it does at its end.
void PublishMergeItemLists(IDataBase* db);
void UnpublishMergeItemLists(IDataBase* db);
// Takes apart, among the merge's created items, every group whose pre-flight clone group carries a
// non-zero ungroup mark, with the groups inside it (UngroupRecursively), unless the host's lock
// utility reports it locked (its own lock, an ancestor's or its layer's) or another plug-in holds
// it in the host's item list (the merge's own publication of its created items tells nothing about
// them). The list itself is not changed. kSuccess, also outside a merge; else the error of the
// first ungroup that failed (the other groups are still taken apart).
[[nodiscard]] ErrorCode UngroupCreatedGroups();

// How many sweeps of passes the last merge ran (0, 1 or 2).
int32 GetLastMergeSweepCount();
