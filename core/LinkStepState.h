// The link state of a merge walker for one item (the merge engine's link data steps,
// merge/engine/LinkSteps.h, keep it), here in the core because the core's own fetch of a link's
// text for a record fills one too, to run the link's rule as the walkers run it.
#pragma once

#include "DataSource.h"
#include "LinkRecord.h"
#include "MemoryShims.h"
#include "PMTypes.h"
#include "RecordDefinition.h"
#include "UIDRef.h"

// Merge kinds of a walk.
constexpr int16 kMergeKindCatalog = 1;   // catalog processing and palette pulls
constexpr int16 kMergeKindMerge = 2;     // a merge-mode (build-document) job
constexpr int16 kMergeKindLineTest = 3;  // a line test

// The link state of a walker for one item.
struct LinkStepState {
    RecordDefinition* definition = nullptr;
    OpenDataSource* dataSource = nullptr;
    dbLinkRec* linkRecord = nullptr;
    int16 sourceIsUTF8 = 0;
    int16 mergeKind = 0;
    int16 linkKind = 0;  // 0 a text run, 1 a frame
    UIDRef item = kInvalidUIDRef;
    MemoryHandle labelTree = nullptr;
    bool updateContent = false;     // the walk puts data into the document: the link's rule runs
    bool collectingAssets = false;  // the run only collects the assets of a merge-mode job

    ExtractionRecord* extractionRecord = nullptr;
    StyleRecord* styleRecord = nullptr;
    uint8* data = nullptr;  // a memory block the state owns (FreeLinkStepData)
    int32 dataLength = 0;
    int16 fetchStatus = kFetchFound;
    int32 recordNumber = -1;
    // The walker's rule-action block (RuleActionBlock, RequestRecords.h): the link rule files in
    // it the link and style actions it leaves to the walker. Null where nobody carries them out
    // (the core's fetch of a link's text).
    unsigned char* ruleActions = nullptr;

    bool fetchedData = false;
    bool deleteLink = false;
    int16 deleteLineMode = 0;
    bool linkLocked = false;
    bool associated = false;
    int16 stopFlag = 0;
};
