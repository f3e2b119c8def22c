// Merging a record range into a document, and the merge-mode runs that other plug-ins drive by
// module requests: the range's passes and bookkeeping (ProcessRecordRange), the set-up of a
// module-requested run (PrepareModuleMergeRun) and a pre-flight over a record range.
#pragma once

#include "PMTypes.h"

class IDocument;

// What PrepareModuleMergeRun answers besides 0.
constexpr int32 kModuleRunNoDefinition = -6002;
constexpr int32 kModuleRunReindexFailed = -6003;
constexpr int32 kModuleRunTransTablesFailed = -6015;
constexpr int32 kModuleRunCountFailed = -6017;
constexpr int32 kModuleRunNoDataSource = -6018;
constexpr int32 kModuleRunRangeBeyondData = -6020;
constexpr int32 kModuleRunLabelSortFailed = -6082;
constexpr int32 kModuleRunDuplicationFailed = -6083;
constexpr int32 kModuleRunCopiesFailed = -6084;

// The status a record-set loop ends with when a range advanced no record and its walkers' outcome
// names no message of its own.
constexpr int16 kRangeNotAdvancedMessage = 121;

// Merges the run's current record range into `document`. With `merge`: the page rules (when
// `abortFlag` is given), the merge-mode passes in `passOrder` (0 both, 1 text, 2 frames), the
// ungrouping of marked created groups, the removal of the pages flagged for deletion, the linked
// graphics per page, the document's fonts and a redraw. Then the run advances: records processed
// and (unless in preview) the current record. A non-zero `status` is returned at once; no document
// answers 0. A range stopped by the page rules or a cancel answers 0 and does not advance. None of
// the following advances either: a walker that could not start answers the failure the walkers
// left in the running status, else, when the data could not be opened, RefusedRangeStatus, else
// the walk's answer; a failing pass or step answers its status (a failure a walker left in the
// running status first); a negative outcome of passes that ran answers 0 (GetLastRangeOutcome
// tells it).
[[nodiscard]] int16 ProcessRecordRange(IDocument* document, int16 passOrder, int16 merge, int16 count,
                                       int16* abortFlag, int16 status);
// The outcome of the passes of the last range ProcessRecordRange merged (0 when none was merged)
// and its text (length-prefixed): a negative outcome left the range unadvanced.
int16 GetLastRangeOutcome();
const unsigned char* GetLastRangeOutcomeText();
// The status a run ends with when its walkers' outcome refused a range: the outcome's message
// (MergeOutcomeMessage; kRangeNotAdvancedMessage when it names none), with the outcome's text as
// the message's parameter. Taking the range again would refuse it again.
[[nodiscard]] int16 RefusedRangeStatus();

// Removes the build pages whose page-table row is flagged for deletion (FlagBuildPageRow), last
// row first, with their rows; only when the document has as many pages as the table has rows.
// The host's delete command's error, else kSuccess.
[[nodiscard]] ErrorCode DeleteFlaggedBuildPages(IDocument* document);

// Sets up a module-requested run from the current definition (data source, range, translation
// tables, duplication and copies, label order, date stamps). 0, or one of the kModuleRun codes,
// the run state untouched by a failure before its range is settled.
[[nodiscard]] int32 PrepareModuleMergeRun();

// A pre-flight over records `first` to `last` (1-based) of the run's data in `document`, laid out
// with `recordsPerPage` and `layoutKind`; afterwards the run's counters are back at rest. When the
// range held records, every one was processed and nothing failed or was cancelled, the pre-flight
// results dialog is shown modally as the run of the request, and its Cancel sets *cancelled.
[[nodiscard]] int16 RunPreflightForRecordRange(IDocument* document, int32 first, int32 last, int32 recordsPerPage,
                                               int32 layoutKind, int16* cancelled);
