// The job document requests of the module request service: output-format modules and scripts save
// the document they work on as a job copy in "TempFiles", open, close, save and reopen documents,
// check a document's resources and fonts before output, build a document from the run's record
// sets, merge one record range into it, and read where the job's files are.
//
// The document requests (530 to 534) and the checks 570 and 572 answer their sender twice: at once
// in the status record (0), and once more with the completion request 402 (core/
// RequesterBookkeeping.h): a failure at once with -1, a host operation that was started by the
// document watch when the host has done it, the checks at their end with their outcome. Every
// path sends exactly one. A failure's number goes to the running status and is shown after the
// request.
//
// Every request works on the one job state of merge/engine/JobDocuments.h; none keeps a copy.
#pragma once

#include "PMTypes.h"

constexpr int32 kReqDeleteGroupPictures = 59;
constexpr int32 kReqProcessRecordRange = 504;
constexpr int32 kReqSaveJobCopy = 530;
constexpr int32 kReqOpenJobDocument = 531;
constexpr int32 kReqCloseJobDocument = 532;
constexpr int32 kReqSaveDocument = 533;
constexpr int32 kReqOpenDocument = 534;
constexpr int32 kReqGetTempFilesPath = 537;
constexpr int32 kReqMakeOutputFileName = 538;
constexpr int32 kReqItemHasLinks = 548;
constexpr int32 kReqCheckDocumentResources = 570;
constexpr int32 kReqBuildFontInventory = 572;
constexpr int32 kReqBuildDocument = 573;
constexpr int32 kReqNoteSelfOpenedDocument = 614;
constexpr int32 kReqForgetSelfOpenedDocument = 615;
constexpr int32 kReqResetSetCounter = 621;
constexpr int32 kReqGetJobFilePath = 1277;
constexpr int32 kReqGetJobDocument = 1296;

// Op 1277 without a job document open and without a document saved for a requester.
constexpr int16 kRequestNoJob = -6022;
// Op 573: the number of record sets a pass may build when no sequence number is used.
constexpr int32 kNoSequencePagesLimit = 249;
// Op 504: a record range that stopped (the page rules, a cancel).
constexpr int16 kRequestRangeStopped = -1;

// Hands the family's ops to the request frame (RegisterRequestOps); the engine's start-up calls it.
void RegisterJobDocumentRequests();
