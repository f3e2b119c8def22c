// Merge launch helpers: the pieces the merge dialogs and the merge runs share. The table between
// the merge-result options of merge mode and their string keys (the main merge dialog's result
// pop-up, the undo-step names of preview and line-test runs), undoing a run's changes by the name
// of its undo step, the host's crop code for placed PDF pages, the icon of a variable-link type,
// the redraw of document views and whether a document is shown in a window.
#pragma once

#include "PMString.h"
#include "PMTypes.h"

class IDocument;

// Merge-result options of merge mode. kMergeResultOutputFormat stands for every result that an
// output-format module produces (the pop-up's other entries).
enum MergeResultOption : int32 {
    kMergeResultOutputFormat = 1,
    kMergeResultBuildDocument = 0x10001,
    kMergeResultMergeCurrentDocument = 0x10002,
    kMergeResultPreview = 0x20001,
    kMergeResultProofLinks = 0x20002,
    kMergeResultLinkReport = 0x20003,
    kMergeResultShortestLineTest = 0x20004,
    kMergeResultLongestLineTest = 0x20005,
    kMergeResultPreflightReport = 0x20006,
    kMergeResultTest = 0x20007,  // a pop-up text only
    kMergeResultOversetTextReport = 0x20009,
};

// The string key of an option's pop-up entry, or null for a code that has none.
const char* GetMergeResultsKey(int32 code);

// Clears `text` and, for every option of the table but the test entry, sets it to the
// translation of its key; any other code leaves it empty.
void GetMergeResultsOptionKey(int32 code, PMString& text);
// The same for the options whose runs make an undo step (build, merge into the current document,
// preview, proof links, the two line tests) and the test entry: the name of that step. Any other
// code gives an empty text.
void GetMergeResultsPopupKey(int32 code, PMString& text);
// The option whose translated key equals `text` (case counts), in the order of the table without
// the test entry; kMergeResultOutputFormat when none does.
int32 GetMergeResultsOptionFromKey(const PMString& text);

// Undoes the document's steps from the newest back to and including the newest one named
// `stepName` (case counts): the host's result of the last undo (0 when all were undone), or 1
// when no step has that name or the document has no history. The name is taken by value: the
// caller's copy is consumed whatever happens.
[[nodiscard]] int32 UndoToNamedStep(PMString stepName, IDocument* document);

// The host's crop code for placed PDF pages from the preference of the default crop kind
// (2 -> 7, 3 -> 2, 4 -> 3, 5 -> 4, 6 -> 5, 7 -> 6, anything else 0).
int32 MapPdfCropSetting();
int32 MapPdfCropValue(uint32 preference);
// The engine numbers the PDF crop kinds 1 to 7; the host's crop values 0, 7, 2, 3, 4, 5, 6 are
// those kinds in order. Any other host value is passed on unchanged.
int32 MapHostPdfCropToEngine(int32 hostCrop);

// Resource ID of the icon shown beside a variable link of `type`; a text link (type 0) that names
// a data format has its own. 0 for a type without an icon.
int32 GetLinkTypeIconID(int32 type, bool hasDataFormat);

// Asks the layout view of every open document to redraw.
void RefreshAllDocumentViews();
// The same for one document; nothing for none.
void RefreshDocumentViews(IDocument* document);
// True when the document has a window (a layout view).
[[nodiscard]] bool IsDocumentShownInWindow(IDocument* document);
