// The attached data source and the document setup: keeps what a record definition says, what was
// actually opened for it and what the front document remembers in step.
//
// - A text-file definition whose index file is gone while its data file is still there gets a new
//   index built from that data file (ReindexAttachedDataIfNeeded).
// - After an open, what was opened (the index and data file of a text source, the login of an
//   ODBC or HTTP source, which the module's login prompt may have changed) is written back into
//   the stored definition (SyncDefinitionWithDataSource).
// - The current-setup record ("AQMs") names the current definition and is stored with a document,
//   and with it, when the preferences ask for it, the definition's text ("AQMg"), always without
//   the ODBC and HTTP passwords: a document travels (SaveSetupToFrontDocument,
//   StoreSetupWithDocument).
//
// Every function taking a status returns it at once when it is not 0. Names are length-prefixed
// strings. Document changes run inside a command sequence of their own (or the caller's).
#pragma once

#include "IDocument.h"
#include "PMTypes.h"

struct OpenDataSource;
struct RecordDefinition;

// Builds a new index for a text-file definition whose `databasePath` names no existing file while
// its `databaseFullPath` names one: the source is opened with the data file as the one to use,
// forced, without alerts, and what was opened is synchronised into the stored definition. Nothing
// (0) for no definition, a module definition, a present index or a missing data file. `definition`
// is looked up again afterwards (the write-back replaces it).
[[nodiscard]] int16 ReindexAttachedDataIfNeeded(const unsigned char* name, RecordDefinition** definition,
                                                int16 status);

// Switches a text-file definition whose index is there but whose data file is gone to its stored
// data file: when the data file the index was built from (the path in the index header) names no
// existing file, or the header cannot be read, while `databaseFullPath` names an existing file
// other than it, the source is opened forced, without alerts or dialogs, with that file as the one
// to use (a new index is built for it), and what was opened is synchronised into the stored
// definition. Nothing (0) for no definition, a module definition, a missing index (that is
// ReindexAttachedDataIfNeeded's), a data file that is there or a stored data file that is not.
// `definition` is looked up again afterwards (the write-back replaces it).
[[nodiscard]] int16 UseAlternateDataFileIfMissing(const unsigned char* name, RecordDefinition** definition,
                                                  int16 status);

// Writes back into the named stored definition what `source` opened: for a text source the index
// path and the engine's current data-file path when either differs, or when the open before it
// rewrote the definition's paths itself (a file chosen, an index built anew); for an ODBC or HTTP source the
// data-source name, user id and password when any of them differs. A write-back also stores the
// setup with the front document. `definition` (may be null) receives the definition of that name
// as it is now. 0 with nothing done for no name, no source, or a definition the store does not hold
// or cannot be read through (no current definition).
[[nodiscard]] int16 SyncDefinitionWithDataSource(const unsigned char* name, OpenDataSource* source,
                                                 RecordDefinition** definition, int16 status);

// Opens the current definition's data source as the user asked for it (forced, with alerts, so
// that the user chooses the data file or logs in; `dataPath` proposes a data file), synchronises
// the definition and stores the setup with the front document, telling the user when that fails.
// `failed` is set to 1 when nothing was opened (the open's status is returned then).
[[nodiscard]] int16 OpenCurrentDataSource(int16* failed, int16 status, const char* dataPath);

// The record count of the current definition's data source: the source is opened (not forced,
// with alerts; `noDialog` keeps the chooser and the login prompt away), what was opened is
// synchronised into the stored definition, and the records are counted without the trailing ones
// that lack the valid flag. `answer` is required (set to 0, then the open's answer); without a
// `count` nothing is done. A failed open, or no source (no current definition, an open the user
// or a definition's statements declined), leaves the count 0 and returns the open's status.
// `dataType` (may be null) receives the source's data type.
[[nodiscard]] int16 GetDataSourceRecordCount(bool noDialog, int32* count, int16* answer, int16* dataType);

// Stores the setup record naming the current definition with the front document, then the
// definition's text. Silent: a record that cannot be stored ends it with 0. The export's status is
// left in RunStatus. 0 without a front document.
[[nodiscard]] int16 SaveSetupToFrontDocument(int16 status);

// Stores the setup with `document` when it names the current definition or none, unless a batch
// run suppresses stores: the record, then (preference "store the definition text") the definition
// text; when no text can be exported, a stored text of the definition the record names is kept and
// any other removed. Tells the user when the record cannot be stored.
void StoreSetupWithDocument(IDocument* document);

// Sets the record delimiter kind of the named definition (the current one for a missing or empty
// name) and stores the setup with the front document. A definition that cannot be read (none of
// that name, or no current definition to edit through) changes nothing, the front document
// included (0).
[[nodiscard]] int16 SetDefinitionRecordDelimiter(const unsigned char* name, int16 code);

// Imports the record definitions of the file at the UTF-8 path (as the user's import does) and
// asks the variable-link palette to reload; the import's status.
[[nodiscard]] int16 ImportRecordDefinitionsFromPath(const char* path);

// Asks the variable-link palette to reload its lists the next time it is updated.
void RequestPaletteReload();
