// The run state of the data-merge engine: the module-level state that lives from start-up to
// shut-down. It is one struct, `gEngineState`, so that start-up (InitEngineState), shut-down
// (FreeEngineState, both in core/EngineStateReset) and tests reset it in one place.
//
// The struct and its one instance live in the utility library, the lowest library that every
// reader links: each plug-in (and each test program) that compiles the engine in gets exactly one
// copy, defined in EngineState.cpp. The current definition is not part of it: the definition set
// owns it (data/CurrentDefinitionState.h).
#pragma once

#include "MemoryShims.h"
#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <vector>

// The front document's data-source setup, kept in host byte order while it is in memory.
constexpr int32 kCurrentSetupRecordSize = 620;
// Length-prefixed strings of the run state: a length byte and at most 255 characters.
constexpr int32 kEnginePStrSize = 256;

// The options of a catalog run (CatalogRunOptions), which the merge dialogs set: the run puts the
// data into the documents (off: the walkers only fetch and report); the run writes a report; the
// batch report mode, which also keeps the setup from being stored with documents.
constexpr int32 kCatalogUpdateOption = 0;
constexpr int32 kCatalogReportsOption = 1;
constexpr int32 kStoreSuppressedOption = 2;

// What asked for a catalog run (EngineState::CatalogRequestKind).
constexpr int32 kCatalogRequestNone = 0;
constexpr int32 kCatalogRequestBeginMerge = 1;  // module op 550
constexpr int32 kCatalogRequestMerge = 2;       // module op 562

// Product modes.
constexpr int16 kProductModeMerge = 0;    // Plexora
constexpr int16 kProductModeCatalog = 1;  // Tarrigo

// The palette layout the variable-link palette uses: the plug-in that owns the layout and the
// palette height of the current mode.
struct PaletteLayoutIDRecord {
    int32 pluginID = 0x1B9B00;
    int16 height = 120;
};

// The overhang parameters the record-range request sets, 16.16 fixed point: the offsets that grow
// an item's page on each side, and the size of a box centred on the page.
enum OverhangParam : int32 {
    kOverhangTop = 0,
    kOverhangLeft = 1,
    kOverhangBottom = 2,
    kOverhangRight = 3,
    kOverhangBoxWidth = 4,
    kOverhangBoxHeight = 5,
    kOverhangParamCount = 6,
};

struct EngineState {
    // ---- The running status ----------------------------------------------------------------
    // The status every engine call passes on; a pending non-zero value is shown once as a
    // numbered message (with MessageParamText as "^1") and then cleared (ShowPendingRunStatus).
    int16 RunStatus = 0;
    unsigned char CurrentSetupRecord[kCurrentSetupRecordSize] = {};

    // Parameter text of the next status message: a 256-byte memory block holding a
    // length-prefixed string, or null when it could not be allocated.
    unsigned char* MessageParamText = nullptr;

    // Work handles, allocated empty at start-up; the first carries the field names that the
    // variable-link dialogs and palette list.
    MemoryHandle FieldListHandle = nullptr;
    MemoryHandle WorkHandle2 = nullptr;
    MemoryHandle WorkHandle3 = nullptr;

    // ---- A run requested by a module request ------------------------------------------------
    // While RequestRunActive is set, error alerts are suppressed unless RequesterWantsAlerts is
    // set, and every error text is appended to ErrorFilePath (a heap path, or null).
    uint8 DataSourceRequestFlag = 0;  // the data-source engine's own flag for such a run
    uint8 RequestRunActive = 0;
    uint8 RequesterWantsAlerts = 0;
    char* ErrorFilePath = nullptr;

    // ---- The catalog runner -----------------------------------------------------------------
    // 1 while one document is merged (the document watcher leaves the run alone meanwhile).
    uint8 MergeOnDocumentRunning = 0;
    // A catalog run is in progress: a single document within one idle tick, a batch across ticks.
    uint8 MergeRunning = 0;
    // A catalog run waits for the next idle tick.
    uint8 MergePending = 0;
    // Options of a catalog run, indexed by kCatalogUpdateOption, kCatalogReportsOption and
    // kStoreSuppressedOption: set by the merge dialogs, cleared when the run ends.
    uint8 CatalogRunOptions[3] = {};
    // Open the definition's data source before each document is merged (and let the page rules
    // run): set by the requests that ask for a merge now, cleared when the run ends.
    uint8 CatalogOpenDataFirst = 0;
    // A walker noted a problem instead of alerting; the end of the run tells the user once.
    uint8 CatalogProblemNoted = 0;
    // What asked for the run (kCatalogRequest...), the document a module named (none: the front
    // document) and the percent done, which the results request reports.
    int32 CatalogRequestKind = kCatalogRequestNone;
    UIDRef CatalogRequestedDocument;
    int32 CatalogProgress = 0;
    // The tagged-text conversion option of a catalog run, which a module request sets and the
    // tagged-text converter reads.
    uint8 CatalogTaggedTextOption = 0;
    // The page range of the merge passes, 1-based; 0 and 0 mean the whole document.
    int32 MergeFirstPage = 0;
    int32 MergeLastPage = 0;

    // ---- Fields of the merge run ------------------------------------------------------------
    // Only what the engine reads lives here; a field of the run comes with the code that reads it
    // (the job parameters of the output-module request are the output hand-off's,
    // core/OutputFormats).
    // Counts added to the record-set sums for the text pass and for the frame pass.
    int32 PagePassOffset = 0;
    int32 FramePassOffset = 0;
    // Overhang parameters (OverhangParam), zero until the record-range request sets them.
    int32 OverhangParams[kOverhangParamCount] = {};
    int16 VarLinkReportPass = 0;  // the variable-link report's passes: 0 both, 1 text, 2 frames

    // ---- Settings of the session ------------------------------------------------------------
    int16 ProductMode = kProductModeMerge;
    // 1 when the host's user-interface language is "English" (start-up decides it).
    int16 UIIsEnglish = 1;
    // Translated month names, January first, for the keyword links.
    std::vector<PMString> MonthNames;
    // Indices of the host's import providers; -1 when the host has no such provider.
    int32 RTFImportProviderIndex = -1;
    int32 TaggedTextImportProviderIndex = -1;
    int32 TextImportProviderIndex = -1;
    // 1 when the vendor folder lies in the application's "Plug-Ins" folder (DetectConfigFolder).
    int16 VendorFolderInPlugIns = 0;
    // 1 when a dialog asked the idle task to redraw all document views.
    int16 RedrawViewsPending = 0;
    // 1 when the variable-link palette is to reload its lists at its next update (it clears it).
    uint8 PaletteReloadPending = 0;
    // Kind of the last merge run a module request asked for; -1 when none.
    int32 LastRunKind = -1;
    PaletteLayoutIDRecord PaletteLayoutID;
};

extern EngineState gEngineState;
