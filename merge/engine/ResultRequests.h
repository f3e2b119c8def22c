// The result and report requests of the module request service: what a requester reads of a run
// while it runs and after it ended (its status and counters, the resource lists, the result
// journal, the pre-flight rows and issue codes, the rule context), the report entries requesters
// add themselves, and the requests that update linked files and open the label-sort and copies
// dialogs.
//
// Every request reads and writes the one run state (core/MergeRunState.h) and the resource lists
// (core/ResourceLists.h) that the engine fills; none keeps a copy.
#pragma once

#include "PMTypes.h"

constexpr int32 kReqGetRuleContextCatalog = 566;
constexpr int32 kReqGetRuleContext = 1203;
constexpr int32 kReqGetCatalogResults = 567;
constexpr int32 kReqLabelSortSettings = 611;
constexpr int32 kReqSetCopies = 613;
constexpr int32 kReqGetMergeResults = 1206;
constexpr int32 kReqUpdateLinkedFilesCatalog = 1264;
constexpr int32 kReqUpdateLinkedFiles = 1220;
constexpr int32 kReqAddIssueCode = 1223;
constexpr int32 kReqNextResultEntry = 1235;
constexpr int32 kReqGetPreflightRow = 1241;
constexpr int32 kReqGetReportEntry = 1251;
constexpr int32 kReqAddReportEntry = 1252;
constexpr int32 kReqGetResultCounts = 1253;

// The journal holds no further entry of the kind asked for, or the entry it names is gone.
constexpr int16 kRequestNoSuchResultEntry = -6052;
// The report entry asked for is not below the number of entries.
constexpr int16 kRequestNoSuchReportEntry = -6070;
// Answer of a request that found nothing to work on (no document, no pre-flight row).
constexpr int16 kRequestNothingToDo = 1;

// Hands the family's ops to the request frame (RegisterRequestOps); the engine's start-up calls it.
void RegisterResultRequests();
