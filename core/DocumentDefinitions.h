// The record definition a document uses: its setup record names one, and it may carry the text of
// that definition ("AQMg"). These operations keep the user's definition set in step with it when a
// document is opened or comes to front, when an action or a request needs the document's
// definition, and when the user imports a definition from another document: the named definition
// is selected, or the one the document carries is installed, under its own name or under the
// built-in definition's name (option 3129). Stored text is always read through a short-lived set
// named "Temporary RDS".
//
// A definition taken from a document comes from whoever made the document: it is installed
// without its index and data paths, always, and marked so that its ODBC or HTTP statements run
// only after the user agreed to them (ImportDocumentDefinitionText, DefinitionSet.h).
//
// Names are length-prefixed strings. The front document's setup record is read into and written
// from CurrentSetupRecord (EngineState.h).
#pragma once

#include "IDocument.h"
#include "MemoryShims.h"
#include "PMString.h"
#include "PMTypes.h"

// Results of the operations below.
constexpr int16 kDocumentDefinitionStop = -1;        // the caller should stop (declined, missing)
constexpr int16 kDocumentDefinitionNoText = -6002;   // the source document carries no definition text
constexpr int16 kImportFromDocumentFailed = 1;       // ImportDDFFromDocument failed or was cancelled

// The name of the definition at `index` (0 first) of a definition text a document carries, read
// through a short-lived set. A non-zero status is returned at once; no handle or no output gives
// 0. 134 when the text cannot be copied; a text that does not read leaves the name empty and its
// status returned.
[[nodiscard]] int16 GetStoredDefinitionName(MemoryHandle text, int32 index, unsigned char* name, int16 status);

// True when the front document carries a definition text; `name` (may be null) receives the first
// definition's name while RunStatus is 0 (empty when the text does not read).
bool GetDocumentStoredDDFName(unsigned char* name);

// Makes sure the definition the front document names is installed: a document without a setup
// record gets one naming the current definition; a missing definition the document carries is
// installed after the user agreed (or silently under the built-in name, option 3129) and
// selected, setting bit 0 of `*redraw` (may be null). 0 to go on, -1 to stop.
[[nodiscard]] int16 EnsureDocumentDDF(int16* redraw);

// Writes `name` as the definition name of `document`'s setup record (the record the document holds,
// or CurrentSetupRecord for one that holds none), in a command sequence of its own; when the
// document is the front one, CurrentSetupRecord takes the record written. True when stored.
[[nodiscard]] bool StoreDocumentSetupName(IDocument* document, const unsigned char* name);

// Loads the document's setup when it is opened or comes to front: selects the definition its
// record names, or installs the one it carries under the built-in name (the record names the
// built-in definition, or option 3129). Nothing while a merge runs.
void LoadDocumentMergeSetup(IDocument* document);
// As LoadDocumentMergeSetup for a document that came to front: a named definition that is not
// installed is not reported and the rules plug-in keeps its rule set.
void FollowFrontDocumentDefinition(IDocument* document);

// Installs the definition `source` carries (merge-mode records) and selects it; with `target`
// its setup record is written there. Only when no definition of its name is installed, or with a
// non-zero `*force`. `outName` (may be null) receives the stored name. 0 done or nothing to do,
// -6002 no text, -1 no source or the record cannot be written into the target.
[[nodiscard]] int16 ImportDocumentStoredDefinition(IDocument* source, IDocument* target, const int16* force,
                                                   PMString* outName);

// Option 3129 (use the built-in definition) was just turned on: the definition the front document
// carries is installed under the built-in definition's name, without its paths and with its
// statements unconfirmed, and selected, the setup record naming it. A front document without a
// definition text selects the built-in definition, named in the record; without a front document
// the built-in definition is selected and the record's name emptied. Failures stay in RunStatus.
void InstallFrontDocumentDefinitionAsBuiltIn();

// The user's import of the definition a document file carries: the document is used when it is
// open (and left open), else opened and closed again once read. `storeFlag` stores the setup with
// the front document when the name is the built-in one. `outName` (may be null, 32 bytes)
// receives the name imported under. 0 done (also when the user declined to replace), 1 failed or
// cancelled.
[[nodiscard]] int16 ImportDDFFromDocument(const char* file, int16 storeFlag, unsigned char* outName);

// The name of the definition in effect for the document walkers (a 256-byte length-prefixed
// buffer of the module, overwritten by every call): the current definition's name; during a
// catalog batch run the name the front document's setup record gives when option 19662 is set,
// else the name at 19663.
const unsigned char* GetActiveDDFName();

// True while the data preview dialog is open (after the warning alert when `warn` is set): the
// current definition must not change under the preview.
[[nodiscard]] bool WarnIfDataPreviewActive(int16 warn);

// Writes the user's saved definitions (the "Record Definitions" file as it is on disk, not the
// set in memory) to `path`, which a requester gives: -1 for an empty or missing path; 48 when
// something other than a regular file is there (a folder, a link, a device: never replaced); 49
// when the file cannot be created; the reader's or the writer's status. The text is written to a
// temporary file of a unique name beside the target and takes its name only once complete.
[[nodiscard]] int16 SaveRecordDefinitionsToPath(const char* path);

// True while the catalog runner works through a batch of documents: a run is in progress and the
// batch preference, which the batch merge dialog sets, is on.
bool IsCatalogBatchRun();
