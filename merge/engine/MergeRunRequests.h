// The merge run requests of the module request service: how a module or script sets up and starts
// runs without the dialogs. In catalog mode it names a document, sets the page range and options
// and asks for the document to be processed (the idle task's catalog runner does it); in merge mode
// it begins a job on a document, sets the record range and run options and starts a run of a
// kind (the idle task's merge run state machine carries it). Also the catalog-mode process-document
// command of the menus (SetUpMergeFromMenu) and a few requests about record ranges and
// placeholders.
//
// Every request sets and reads the one run state of the engine (core/MergeRunState.h, the catalog
// runner's fields of util/EngineState.h) and the main preferences; none keeps a copy.
#pragma once

#include "PMTypes.h"

// Catalog-mode ops.
constexpr int32 kReqBeginCatalogMerge = 550;
constexpr int32 kReqSetCatalogRange = 560;
constexpr int32 kReqSetCatalogOptions = 561;
constexpr int32 kReqRequestMerge = 562;
constexpr int32 kReqSelectDocumentDefinitionCatalog = 558;
constexpr int32 kReqOpenCurrentDataSourceCatalog = 559;
constexpr int32 kReqSetCatalogFlags = 1272;
constexpr int32 kReqMergeFrontDocument = 1273;
// Merge-mode ops.
constexpr int32 kReqSetRecordRange = 506;
constexpr int32 kReqBeginJob = 508;
constexpr int32 kReqSetStackSubset = 576;
constexpr int32 kReqSetRecordRangeText = 610;
constexpr int32 kReqSelectDocumentDefinition = 1207;
// 1209, the merge-mode twin of 559, is named by the request frame (kReqOpenCurrentDataSourceMerge),
// which clears the request-run flag after it.
constexpr int32 kReqSetMergeRun = 1205;
constexpr int32 kReqRunOutput11001 = 1210;
constexpr int32 kReqRunMergeDocument = 1211;
constexpr int32 kReqRunBuildDocument = 1212;
constexpr int32 kReqRunToFiles = 1240;
constexpr int32 kReqRunOutput11007 = 1246;
constexpr int32 kReqRunOutput11010 = 1248;
constexpr int32 kReqRunOutput11011 = 1250;
constexpr int32 kReqResolveRecordRange = 1293;
constexpr int32 kReqGetDuplicationList = 1294;
// Ops of the current mode.
constexpr int32 kReqRedrawViews = 1274;
constexpr int32 kReqExpandPlaceholders = 1275;

// Answers of the family.
constexpr int16 kRunNoDocument = -6005;
constexpr int16 kRunNoControlBoxes = -6019;   // the control boxes were refused or not found
constexpr int16 kRunNoOutputModule = -6021;
constexpr int16 kRunStateRefuses = -6022;     // a run in progress, no job begun
constexpr int16 kRunNoLinks = -6024;
constexpr int16 kRunRangeOutside = -6026;     // a range with a negative end or its last before its first
constexpr int16 kRunPassOrderOutside = -6038;
constexpr int16 kRunCopyFitOutside = -6039;
constexpr int16 kRunSequencingOutside = -6081;

// The catalog-mode process-document command (`choice` -1 asks the user; 0 merges the front
// document now, 1 opens the single-document merge dialog, 2 the batch merge dialog, 3 runs the
// variable-link report). A non-zero `status` is returned unchanged; else 0.
[[nodiscard]] int16 SetUpMergeFromMenu(int16 status, int16 choice);

// Hands the family's ops to the request frame (RegisterRequestOps); the engine's start-up calls it.
void RegisterMergeRunRequests();
