// Merge validation and start: before a merge-mode run the front document is surveyed for its
// links, checked against the modules, settings and data that they need, the record range and any
// record duplication or control-frame copies are settled, and the run is marked as set up (run
// state 1) for the idle task's run state machine. Every early exit leaves the run idle.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

class IDocument;
struct OpenDataSource;
struct RecordDefinition;

// The output variant of the processing modes (util/MergeLaunch.h has the others): an output
// format run through a module request.
constexpr int32 kProcessingModeOutputVariant = 0x10003;

// Statuses the validation returns for its caller to show as numbered messages.
constexpr int16 kRangeBeyondDataMessage = 191;
constexpr int16 kCopiesFieldUnreachableMessage = 196;
// Shown at once when the pass order finds nothing to merge: no links at all, no text links (text
// pass only), no frame links (frames pass only).
constexpr int16 kNoLinksMessage = 331;
constexpr int16 kNoTextLinksMessage = 332;
constexpr int16 kNoFrameLinksMessage = 333;

constexpr const char* kNoOpenDocumentKey = "0x1B9E00kTGPXNoOpenDocumentMessageKey";
constexpr const char* kDocumentNotSavedKey = "0x1B9B00kTGPXDocumentNotSavedMsgKey";
constexpr const char* kNoBarcodeModuleKey = "0x1B9B00kTGPXNoBarCodeModuleWarningKey";
constexpr const char* kNoGroupPictureModuleKey = "0x1B9B00kTGPXNoGroupPictureModuleWarningKey";
constexpr const char* kRead2DBarcodeMisuseKey =
    "0x1DB400kTGPXRead2DBarcodeDataFuncAssignedToNon2DBarcodeFrameWarningKey";
constexpr const char* kRulesDisabledKey = "0x1B9B00kTGPXRulesDisabledWarningKey";
constexpr const char* kCopyFitDisabledKey = "0x1B9B00kTGPXCopyFitDisabledWarningKey";
constexpr const char* kBuildDocWithPageRulesKey = "0x1B9E00kPXBuildDocWithPageRulesWarning";
constexpr const char* kDuplicationWithControlFrameKey = "0x1B9C00kTGPXRecordDuplicationAndCopiesControlFrameErrorKey";
constexpr const char* kDuplicationInvalidDataKey = "0x1B9E00kTGPXRecordDuplicationInvalidDataErrorKey";
constexpr const char* kControlFrameInvalidDataKey = "0x1B9E00kTGPXControlFrameCopiesInvalidDataErrorKey";
constexpr const char* kControlFrameMultipleLinksKey = "0x1B9E00kTGPXControlFrameCopiesMultipleVariableLinksErrorKey";
constexpr const char* kControlFrameLinkAndTextKey = "0x1B9E00kTGPXControlFrameCopiesBothLinkAndStaticTextError";
constexpr const char* kControlFrameRuleKey = "0x1B9E00kTGPXControlFrameCopiesRuleErrorKey";
constexpr const char* kControlFrameInvalidNumberKey = "0x1B9E00kTGPXControlFrameCopiesInvalidNumberErrorKey";

// What the document survey found (CollectDocumentMergeParams).
struct DocumentMergeSurvey {
    int32 allLinks = 0;
    int32 frameLinks = 0;
    int32 textLinks = 0;
    int32 highestSlot = 1;  // the highest numeric link key, at least 1: records per page of layout kind 1
    int32 kind2Links = 0;
    int16 consecutiveNumbers = 0;   // a link uses the consecutive-number keyword
    int16 barcodeModuleNeeded = 0;  // a barcode the engine does not draw itself
    int16 groupPictures = 0;        // a frame link of kind 3
    int32 textFrameParameter = 0;   // the action frames the walked stories run through
    int32 rule29Frames = 0;
    PMString twoDBarcodeMisuse;     // the first link reading 2D-barcode data on another frame
    int16 insideSpline = 0;
    int16 ruleCodes14To18 = 0;
    int16 textFrameWithoutColumn = 0;
    int32 copyFitItems = 0;
};
const DocumentMergeSurvey& GetDocumentMergeSurvey();

// Starts a merge-mode run of `mode` (a MergeResultOption or kProcessingModeOutputVariant); mode 1
// stores `outputCode` as the output format. Without a front document an information alert says so
// and nothing starts (0). Otherwise the validation's status.
[[nodiscard]] int16 StartMergeWithOutput(int32 mode, int32 outputCode);

// Validates the front document for the processing mode of the preferences and sets the run up
// (run state 1). With `showDialog` the main merge dialog is asked first. A non-zero `status` is
// returned at once. 0 also for the early exits that told the user why (their alert or message);
// else the failing step's status, or kRangeBeyondDataMessage, kTransTablesNotLoaded, 1.
[[nodiscard]] int16 ValidateMergeSetup(int16 status, int16 showDialog);

// Surveys `document` (GetDocumentMergeSurvey) and fills the run's slot-number table. 1 for no
// document; else the first failing walk's status, or 0.
[[nodiscard]] int16 CollectDocumentMergeParams(IDocument* document);
// The links the survey finds in `document` (frame links, text links and kind-2 links together),
// leaving the stored survey and slot-number table as they were; 0 when the survey fails or there
// is no document.
int32 CountDocumentLinks(IDocument* document);

// The slot-number table: the entry at `index`, 0 outside it; and the count of its entries into
// *count (may be null), true when the slot numbers are not consecutive.
int32 GetRecordSelectionEntry(int32 index);
bool CountRecordSelection(int32* count);

// Settles the run range against the run record's record count (the data's records after the
// skipped header): 0 to 0 is every record; without a record-number list the first record must lie
// inside the data (else kRangeBeyondDataMessage) and the last is clipped to it. With a list the
// range's first entry must exist and name a record of the data (else kRangeBeyondDataMessage);
// entries past the data are dropped and the record count becomes the list's length. The range then
// goes to the run range and the run record.
[[nodiscard]] int16 SettleRecordRange();

// Loads the definition's import and export translation tables (primary, then secondary).
// kTransTablesNotLoaded when either fails.
[[nodiscard]] int16 LoadDefinitionTables(RecordDefinition* definition);

// Record duplication: repeats each record of the run's record-number list (filled from the run
// range when empty) `copies` times, or for copies 0 or less as often as the record's value of
// `fieldName` says. A value that is no whole number of 1 or more, and a list that would pass the
// record lists' bound, show the invalid-data alert (field name, record number) and answer 1 with
// the list and range unchanged. On success the range becomes 1 through the new list's length.
[[nodiscard]] int16 DuplicateRecords(RecordDefinition* definition, OpenDataSource* source, int32 copies,
                                     const PMString& fieldName);

// Control-frame copies: the copies count of the control box `box` (a whole number as its text),
// or the field and slot of its frame link. 1 with an error alert for a box that says neither.
[[nodiscard]] int16 ReadCopiesControlBox(const UIDRef& box, int32* copies, PMString* fieldName, int32* slot);

// The copies of each record set of the run (the run record's copies list): `copies` for every set
// when above 0, else each set's value of `fieldName` at its slot. 1 with its alert (or message
// kCopiesFieldUnreachableMessage) when a value cannot be read or is no whole number of 1 or more.
[[nodiscard]] int16 BuildCopiesList(RecordDefinition* definition, OpenDataSource* source, int32 layoutKind,
                                    int32 copies, const PMString& fieldName, int32 slot);
