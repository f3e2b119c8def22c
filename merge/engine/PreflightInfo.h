// The pre-flight information a document keeps, put to use before a module requester merges it:
// whether it still holds for the document, its data, its assets and the records about to be
// merged (request 618), frames cloned in advance holding the assets the merge will place (616),
// and those clones put over the frames they were made for (617).
//
// The information is the pre-flight results text (core/PreflightResults.h) stored with the
// document (core/ItemMarks.h); loading it fills the pre-flight item and asset tables
// (reports/PreflightAssets.h), which the cloning extends with clone groups. UIDs and indexes in
// those tables come from the document's text: a UID that names none of the document's page items,
// or an index outside its table, is passed over, and nothing is moved, duplicated or read for it.
// Each move, copy and clone is an undo step of its own, so that a step the host refuses leaves
// the others standing (one sequence would roll them all back with it).
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

class IDocument;

// The validation's answers (every one has a message key, kPreflightInfoMessageKeys).
constexpr int16 kPreflightInfoReadError = -6090;
constexpr int16 kPreflightInfoParseError = -6091;
constexpr int16 kPreflightInfoMissing = -6092;
constexpr int16 kPreflightInfoOtherVersion = -6093;
constexpr int16 kPreflightInfoOtherDatabase = -6094;
constexpr int16 kPreflightInfoDatabaseModified = -6095;
constexpr int16 kPreflightInfoDocumentModified = -6096;
constexpr int16 kPreflightInfoRecordsNotPreflighted = -6097;
constexpr int16 kPreflightInfoAssetsMissing = -6098;  // a warning

// The message key of a validation answer; null for any other value.
const char* GetPreflightInfoMessageKey(int16 code);
// The validation answer of a LoadPreflightResults result (0 stays 0).
int16 PreflightInfoCodeOfLoadResult(int16 loadResult);

// The pre-flight issue codes the requests add to the run's (AddPreflightIssueCode).
constexpr int32 kPreflightIssueInfoInvalid = 4;
constexpr int32 kPreflightIssueCloneFailed = 5;

// Request 618. Checks the pre-flight information of `document` for the records *first to *last:
// 0 when it holds, else one of the codes above (a document whose last survey found no variable
// links holds without a look: *issueFlag 1). Unless a module-requested run is active without the
// requester asking for alerts, a failure is put to the user, whose Yes runs the pre-flight again
// over the records with *option1 and *option2 (*rerunFlag its completion flag, *issueFlag 0); a
// set *issueFlag adds issue code 4. The first code is answered also after a re-run. rerunFlag and
// issueFlag may be null.
[[nodiscard]] int16 ValidatePreflightInfo(const UIDRef& document, const int32* first, const int32* last,
                                          const int32* option1, const int32* option2, uint8* rerunFlag,
                                          uint8* issueFlag);

// Request 617. Moves each clone and second item of the loaded pre-flight over its object (fitting
// a second item that asks for it), when the tables were loaded from this document's results; with *mode 3 also *result := DocumentPagesUseRuleCode23Or24 and
// *pageRulesFlag := 1 when no page of the document carries page rules, else 0 (each when given).
// Always 0.
int16 AlignPreflightClones(const UIDRef& document, int16* result, const int32* mode, int16* pageRulesFlag);
constexpr int32 kAlignPreflightClonesReportMode = 3;

// 1 when a page of the document has page rules with an action applying a parent page (23, 24).
int16 DocumentPagesUseRuleCode23Or24(IDocument* document);

// Request 616. Loads the document's pre-flight information and, for each object that may be
// cloned, parks a copy of its frame on the pasteboard without its link, and makes the clones of
// the assets it shows (FindOrMakeAssetClone). A clone that cannot be made is put to the user (No
// sets *stop, when given, and ends the walk) and adds issue code 5. Answers
// kPreflightCloneNoDocument without a document; 0 when there is no information or it is of
// another version, missing members or unparsable; else the load's result.
constexpr int16 kPreflightCloneNoDocument = -1;
[[nodiscard]] int16 ClonePreflightInfoFrames(const UIDRef& document, int16* stop);

// The clone of asset `asset` shown by `frame` with the placement values (PDF page, crop,
// transparency) `page`, `crop`, `transparent`, `useCount` times: with sharing allowed (preference
// kPrefSharedCloneEntries) a clone group of an equivalent frame with the same values is used and
// its count raised, else a new group is made. A group's shared clone is made once its count
// reaches 2, and every frame after the first gets its own copy of it, stacked right above the
// frame. *group and *pair receive the group's index and the frame's pair (-1 while the count is
// below 2 in a shared group). 0 or the failing clone step's status.
[[nodiscard]] int16 FindOrMakeAssetClone(const UIDRef& frame, int32 asset, int32 page, int32 crop, int16 transparent,
                                         int32 useCount, int32* group, int32* pair);

// Duplicates `frame` and places the asset into the copy as the frame's link would (a group picture
// through the group-picture module, else the file with the link's placement and the values given),
// then removes the copy's link and parks it (and the second item the placement brought, unless the
// copy is a text frame) on the pasteboard. *clone and *second (0 when none) receive the UIDs.
// 0; kCloneFrameUnavailable when the frame cannot be duplicated or carries no link;
// kCloneGroupPictureFailed when the group picture could not be placed; else the file import's
// status (the copy deleted on failure).
constexpr int16 kCloneFrameUnavailable = -1;
constexpr int16 kCloneGroupPictureFailed = 1000;
[[nodiscard]] int16 MakeAssetCloneFrame(const UIDRef& frame, int32 asset, int32 page, int32 crop, int16 transparent,
                                        UID* clone, UID* second);

// Hands the pre-flight checks of reports/PreflightAssets the engine's services (frame rules,
// asset frames, asset resolution); ClearPreflightEngineServices takes them back.
void RegisterPreflightEngineServices();
void ClearPreflightEngineServices();
