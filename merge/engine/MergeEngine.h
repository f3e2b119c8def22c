// The merge engine's services that start-up, shut-down and the idle task call.
// Staged: the engine's build tables and runners do not exist yet; each
// service takes the running status and returns it unchanged, having nothing to do. The merge of
// one document runs the text pass and then the frame pass for the current record, in one undo
// step, without page rules, second sweep, fonts or run report.
#pragma once

#include "PMTypes.h"

class IDocument;

// Allocates the build-document mapping tables (nothing to allocate yet); returns the status.
[[nodiscard]] int16 AllocBuildDocumentTables(int16 status);
// Frees the build-document mapping tables (none are held yet); returns the status.
[[nodiscard]] int16 FreeBuildDocumentTables(int16 status);
// The catalog-mode runner: starts or advances a pending merge (none can be pending yet); returns
// the status.
[[nodiscard]] int16 RunPendingMerge(int16 status);
// One step of the merge-mode run state machine (no run can be set up yet); returns the status.
[[nodiscard]] int16 RunPostMergeSteps(int16 status);
// Merges the current record into `document` (may be null: message 94 is reported and returned):
// the text pass over every story, then the frame pass over every page item, in one command
// sequence that a failing pass rolls back. `*processed` (may be null) is 1 when the passes ran
// to a result that is not negative, else 0. `documentName` (length-prefixed) and `lastItem` name
// the batch item; a walker that asks the merge to stop sets `*stopFlag` (may be null). Returns
// a non-zero incoming status unchanged, else the passes' status.
[[nodiscard]] int16 RunMergeOnDocument(IDocument* document, const unsigned char* documentName, int16 lastItem,
                                       int16* stopFlag, int16* processed, int16 status);
