// The build-document loop: the pages of each record set of a merge-mode run are made by
// duplicating the template's spreads at the end of the document, one copy of each template spread
// per record set after the first (which the template pages serve themselves), and the build
// tables (core/BuildTables.h) remember which page belongs to which set. The set-document steps
// wrap each pass of the run's record-set loop: prepare (open or reset the pass's document and
// build its pages), remove the pages no record reached, finish (empty the tables, close a job
// document the run opened).
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

// How BuildDocumentFromRecords builds.
struct BuildDocumentOptions {
    // Watch each set's time: once sets become markedly slower than the first ones, the progress
    // display is shown less often. No set is ever left out.
    bool timingGuard = false;
    bool showProgress = true;        // the display is modal with more than one set
    bool recreateSections = true;    // duplicated spreads start the template's sections again
    bool deleteGroupPictures = false;  // delete the frames' group pictures before building
    bool detachMasters = false;      // with one set too, detach the pages from their masters
};

// The status when the pages of a record set cannot be made (the host refused to duplicate a
// template spread, to detach the pages from their masters or to thread their frames again): the
// set is not built, no row names a page that does not exist, and the loop stops.
constexpr int16 kSetPagesNotBuilt = 325;

// Builds the pages of the run's record sets into `document` (every set's spreads, page rows and
// record-set row). A non-zero status is returned at once; no document: 0.
[[nodiscard]] int16 BuildDocumentFromRecords(const UIDRef& document, const BuildDocumentOptions& options,
                                             int16 status);
// Makes the pages of the next template page: nothing but the count while the document still
// holds pages not yet counted (the template pages, or further pages of a spread just duplicated),
// else a copy of the template spread that holds it at the end of the document.
[[nodiscard]] int16 DuplicateTemplatePage(const UIDRef& document, bool recreateSections, int16 status);
// Opens or resets the pass's document and builds its pages; after the first pass that built, the
// job copy is saved and the tables with it.
[[nodiscard]] int16 PrepareSetDocument(bool firstPass, int16 status);
// Deletes the pages of sets that received no record inside the data, except set 0 and pages or
// sets an output module or the walkers marked; 326 when they cannot be collected or deleted.
[[nodiscard]] int16 RemoveUnusedBuildPages(const UIDRef& document, int16 status);
// Empties the tables and closes the pass's document when the run opened it (324 when that fails).
[[nodiscard]] int16 FinishSetDocument(int16 status);

// Status when the pages of unused sets cannot be collected or deleted.
constexpr int16 kUnusedPagesNotRemovable = 326;
