// The build table requests of the module request service: an output-format module that takes over
// a job reads the record-set and page tables of the built document (core/BuildTables.h), marks
// pages to leave out of print or to remove after the next record range, reads the text of a
// set's frames, and has the tables reloaded from the copy saved with the job. The read requests
// need the job document open (merge/engine/JobDocuments.h) and answer 1 without it; a row or set
// outside its table answers 1 and changes nothing.
#pragma once

#include "PMTypes.h"

constexpr int32 kReqCountBuildRows = 539;
constexpr int32 kReqListBuildPages = 540;
constexpr int32 kReqMarkBuildPage = 541;
constexpr int32 kReqGetRecordSetInfo = 542;
constexpr int32 kReqGetBuildPageInfo = 543;
constexpr int32 kReqGetBuildPageText = 547;
constexpr int32 kReqExcludeBuildPage = 579;
constexpr int32 kReqReloadBuildTables = 586;

// Hands the family's ops to the request frame (RegisterRequestOps); the engine's start-up calls it.
void RegisterBuildTableRequests();
