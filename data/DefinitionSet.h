// The definition set: every record definition of the user, held in memory from start-up to
// shut-down, loaded from and saved to the "Record Definitions" file in the plug-in's folder
// ("Velmora/PX Tag Display"). Saving writes "rds.tmp" beside the file, flushes it to the disk and
// exchanges the two names (in one step where the file system can), so that a failed save never
// damages the file; a save cut between the renames of the slower exchange is recovered at the next
// load.
//
// A set is a node of a ring of sets kept in name order; the global ring holds exactly one set
// after start-up, "the set" of every other part of the engine. Short-lived sets (a definition
// text a document carries, always named "Temporary RDS"; a file being imported) live in rings of
// their own or beside it for the length of one operation.
//
// Inside a set the definitions form a circular doubly linked ring of nodes in byte order of their
// names; the head is the node with the smallest name, and a definition whose name equals existing
// ones goes after them. Lookups by name ignore the case of ASCII letters and find the first match
// in ring order. Every definition, node, sub-record, rule-set block and text of a set comes from
// the set's allocation pool, and freeing the set frees them all at once. New, built-in and
// duplicated definitions are built whole before they enter the set (DefinitionBuilder.h).
//
// Every function taking a status takes it last and returns it unchanged when it is not 0.
// Length-prefixed strings (`const unsigned char*`) hold at most 255 characters; definition names
// at most 31.
#pragma once

#include "../merge/EngineMemory.h"
#include "MemoryShims.h"
#include "PMTypes.h"
#include "PluginFolders.h"

struct RecordDefinition;

// Statuses of the definition set (numbered messages). The allocation statuses of definitions and
// sub-records (41, 317, 43, 44, 98) are those of RecordDefinition.h, and the reader's (108, 314,
// ...) those of DefinitionsReader.h.
constexpr int16 kDefSetNoMemoryForSet = 38;        // a set or its name
constexpr int16 kDefSetNoMemoryForName = 42;       // the new name of an imported set
constexpr int16 kDefSetFileOpenFailed = 45;        // a definitions file could not be opened
constexpr int16 kDefSetTempCreateFailed = 46;      // "rds.tmp" could not be created
constexpr int16 kDefSetExportDeleteFailed = 48;    // the export target could not be deleted
constexpr int16 kDefSetExportCreateFailed = 49;    // the export target could not be created
constexpr int16 kDefSetFileCreateFailed = 54;      // the user's "Record Definitions" file
constexpr int16 kDefSetExchangeFailed = 106;       // "rds.tmp" could not be exchanged with the target
constexpr int16 kDefSetTextCopyFailed = 134;       // a document's definition text could not be copied

// Names and files.
constexpr const char* kPlugInFolderName = kPluginDataFolderName;
constexpr const char* kRecordDefinitionsFileName = "Record Definitions";
constexpr const char* kDefinitionsTempFileName = "rds.tmp";
constexpr const char* kTemporaryDefinitionSetName = "Temporary RDS";
// A user's file that was loaded with a damaged place is kept under this name beside it before the
// set is ever saved over it.
constexpr const char* kDamagedDefinitionsSuffix = ".damaged";
// Informational messages naming the built-in definition and its default sub-records.
constexpr int16 kBuiltInDefinitionNameMessage = 18;
constexpr int16 kDefaultCriteriaNameMessage = 19;
constexpr int16 kDefaultExtractionNameMessage = 20;
constexpr int16 kDefaultStyleNameMessage = 32;
// Titles and the proposed name of the export and import choosers.
constexpr int16 kImportChooserTitleMessage = 15;
constexpr int16 kExportChooserTitleMessage = 37;
constexpr int16 kExportProposedNameMessage = 38;

constexpr int32 kDefinitionSetPathSize = 1024;

// One node of a set's definition ring (from the set's pool). In memory only: native pointers.
struct DefinitionNode {
    DefinitionNode* next;
    DefinitionNode* previous;
    unsigned char* name;           // the definition's own name field
    RecordDefinition* definition;
};
static_assert(sizeof(DefinitionNode) == 32, "a node is four pointers");

// A definition set (one zeroed memory block). In memory only: native pointers.
struct DefinitionSet {
    DefinitionSet* next;       // ring of sets, in name order
    DefinitionSet* previous;
    unsigned char* name;       // length-prefixed, from the pool: the file's name or "Temporary RDS"
    TrackedBlockPool pool;     // every block of the set
    char path[kDefinitionSetPathSize];  // the file the set is saved to; empty for none
    uint8 dirty;               // changed since the last successful save
    uint8 saveFailureReported; // a failed save was reported, and nothing has changed since
    DefinitionNode* definitions;  // the first node, or null
};

// ---- Module state ------------------------------------------------------------------------------

// The global ring of sets (its head is "the set"), or null before loading and after freeing.
DefinitionSet** GetDefinitionSetRing();
// The set, or null.
DefinitionSet* GetDefinitionSet();
// While set, the definitions text reader ignores the `databasePath` and `databaseFullPath`
// statements: an import of a definitions file sets it, loading the user's file clears it.
bool GetSkipDatabasePaths();
void SetSkipDatabasePaths(bool skip);
// Sets the dirty flag of a set (null is ignored); the next idle tick saves it, and reports a
// failure of that save even when the one before failed too.
void MarkDefinitionSetDirty(DefinitionSet* set);
// Whether the set (null: none) holds that very definition, as against a copy or a definition made
// outside it.
bool SetHoldsDefinition(const DefinitionSet* set, const RecordDefinition* definition);

// ---- Set and ring ------------------------------------------------------------------------------

// A zeroed set with a pool copy of the name, inserted into the ring in name order (byte order,
// after sets of equal name). 38 when memory is short; the out set is then null.
[[nodiscard]]
int16 CreateDefinitionSet(const unsigned char* name, DefinitionSet** ring, DefinitionSet** outSet, int16 status);
// Frees the set's pool, unlinks the set from the ring (the head moves on, or becomes null) and
// frees it. A null set is ignored; a null ring only frees the set.
void FreeDefinitionSet(DefinitionSet* set, DefinitionSet** ring);
// Frees every set of the global ring (shut-down) and forgets the current definition pointer.
// Returns the status.
[[nodiscard]] int16 FreeRecordDefinitions(int16 status);

// Inserts the node into the ring in name order and returns the new head.
DefinitionNode* InsertDefinitionNode(DefinitionNode* head, DefinitionNode* node);
// A node for the definition (from the set's pool, 41 when short) inserted in name order.
[[nodiscard]]
int16 AddDefinitionToSet(DefinitionSet* set, RecordDefinition* definition, DefinitionNode** outNode, int16 status);

// A node for the definition (from the set's pool, 41 when short) linked in at the end of the ring,
// out of name order: a reader that adds many definitions appends them and then puts the ring in
// order once with SortDefinitionRing, so that loading stays close to linear in their number.
[[nodiscard]]
int16 AppendDefinitionToSet(DefinitionSet* set, RecordDefinition* definition, DefinitionNode** outNode,
                            int16 status);
// Puts the set's ring in name order (byte order), names that compare equal in the order they
// joined it; the head becomes the first node.
void SortDefinitionRing(DefinitionSet* set);

// The first node / definition whose name equals `name` without regard to ASCII case; null for
// an empty or missing name or no match.
[[nodiscard]]
int16 FindDefinitionNode(DefinitionNode* ring, const unsigned char* name, DefinitionNode** outNode, int16 status);
[[nodiscard]]
int16 FindDefinitionInRing(DefinitionNode* ring, const unsigned char* name, RecordDefinition** outDefinition,
                           int16 status);
// The definition at `position` counted from the head; null past the end or for a negative one.
[[nodiscard]]
int16 GetDefinitionInRing(DefinitionNode* ring, int32 position, RecordDefinition** outDefinition, int16 status);
// The position of that very definition; -1 when it is not in the ring.
[[nodiscard]]
int16 GetDefinitionPosition(DefinitionNode* ring, const RecordDefinition* definition, int32* outPosition,
                            int16 status);
// The same three on the global set; with no set they return the status and leave the outputs.
[[nodiscard]] int16 GetDefinitionByIndex(int32 position, RecordDefinition** outDefinition, int16 status);
[[nodiscard]] int16 FindDefinitionByName(const unsigned char* name, RecordDefinition** outDefinition, int16 status);
// Looks the current definition up again by its name (GetCurrentDefinitionName) and stores it as
// the current one (CurrentDefinitionState.h): the pointer is never trusted across a change of the set. Null when no
// definition has the name.
RecordDefinition* RefreshCurrentDefinition();
[[nodiscard]] int16 GetDefinitionIndex(const RecordDefinition* definition, int32* outPosition, int16 status);

// Frees the definition's sub-records, rule-set blocks and the definition, unlinks the node and
// frees it. Nothing for a null set or node.
void RemoveDefinition(DefinitionSet* set, DefinitionNode* node);
// Removes the named definition of the set, then adds the built-in definition again when it is
// missing. Nothing when the name is not found.
[[nodiscard]] int16 DeleteDefinitionByName(const unsigned char* name, int16 status);

// ---- Load, save and files ----------------------------------------------------------------------

// The full path of the user's file (vendor folder / "PX Tag Display" / "Record Definitions");
// with `createFolders` the two folders are made when missing. False when there is no vendor
// folder or a folder cannot be made.
[[nodiscard]] bool GetRecordDefinitionsPath(char* path, int32 pathSize, bool createFolders);
// Reads the user's file into a new set of the ring (the file is created empty when missing or
// when `createNew` is set; an empty file is accepted as a new one), adds the built-in definition
// and stores the file's path in the set. When the file is missing but a save was cut between the
// renames of its exchange, the newest complete text that save left beside it ("rds.tmp" or the
// exchange's temporary name) becomes the file first. A text damaged in places (314, 315) keeps
// everything else once the file has been copied to "Record Definitions.damaged"; the set is then
// left and the damage status returned. On any other failure no set is left: 54, 45 or the reader's status.
[[nodiscard]] int16 OpenRecordDefinitionsFile(bool createNew, DefinitionSet** ring, int16 status);
// Start-up load into the global ring (a set loaded before is replaced once the new one is read):
// opens the file, gives the first definition its default records and selects the definition to
// start with (the built-in one when the preferences fix it, else the first), leaving its name in
// `outName` (32 bytes) and as the current definition (CurrentDefinitionState.h). `outFlag`
// is always left clear. A damage status of the file is returned after all of this was done.
[[nodiscard]] int16 LoadRecordDefinitions(bool createNew, uint8* outFlag, unsigned char* outName, int16 status);
// SaveDefinitionSet on the set (the idle task calls it every tick). A failure is returned once;
// while it lasts, later ticks try again quietly until a save succeeds or the set is marked dirty
// again (MarkDefinitionSetDirty). When "rds.tmp" cannot be made because the folder cannot be
// written, the report is the folder warning of the write test (naming the folder and the
// system's reason) instead of the status.
[[nodiscard]] int16 SaveRecordDefinitionsIfDirty(int16 status);
// When the set is dirty: writes it to its own path and clears the flag on success.
[[nodiscard]] int16 SaveDefinitionSet(DefinitionSet* set, int16 status);
// Writes every definition of the set into "rds.tmp" beside the existing target, flushes it to the
// disk and exchanges the two files; "rds.tmp" is deleted in every case. 46, 45, the writer's
// status, 47 when the text or the folder cannot be flushed, 106.
[[nodiscard]] int16 WriteRecordDefinitionsFile(DefinitionSet* set, const char* targetPath, int16 status);
// Asks for a file (save chooser) and writes every definition of the set to it. Cancel: the flag
// set and status 0. 48, 49 and the statuses of WriteRecordDefinitionsFile.
[[nodiscard]] int16 ExportRecordDefinitionsFile(bool* outCancelled, int16 status);
// Replaces the set by the definitions of `file` (asked for with the open chooser when null): the
// definitions come in without paths; the set's built-in definition is kept when the file has
// none; the new set is written to the user's file before it replaces the old one, and a failure
// leaves the old set in place. Leaves the selected definition's name in `outName` (32 bytes).
[[nodiscard]]
int16 ImportRecordDefinitionsFile(bool* outCancelled, unsigned char* outName, const char* file, int16 status);
// A new memory handle holding the text of the named definition of the set; no handle (null) and
// the status when there is no such definition. 135 when no handle can be had.
[[nodiscard]] int16 ExportDefinitionText(const unsigned char* name, MemoryHandle* outHandle, int16 status);
// Installs into the set, under `newName`, the definition named `nameInText` of a definitions text
// (the caller keeps its handle: a copy is read). Its index and data paths are emptied when
// `clearPaths` is set or either of them is not a path of this system's form. Nothing when the
// text has no such definition. 134, the reader's status, or the copy's status. On this system a
// path of this system's form is an absolute POSIX path; drive-letter and volume:folder:file paths
// (and any path not beginning at the root) are foreign.
[[nodiscard]]
int16 ImportDefinitionText(const unsigned char* nameInText, const unsigned char* newName, MemoryHandle handle,
                           int16 status, bool clearPaths);
// The text a document carries of the named definition: as ExportDefinitionText, but without the
// ODBC and HTTP passwords, which must not travel with the document.
[[nodiscard]] int16 ExportDefinitionTextForDocument(const unsigned char* name, MemoryHandle* outHandle, int16 status);
// ImportDefinitionText of a definition text a document carried: its paths are always emptied (they
// name files of whoever made the document), and it is marked kDefStatementsUnconfirmed, so that
// its ODBC or HTTP statements run only once the user has agreed (OpenDefinitionDataSource). When
// it replaces a definition of the same name, it takes that definition's index and data paths.
[[nodiscard]] int16 ImportDocumentDefinitionText(const unsigned char* nameInText, const unsigned char* newName,
                                                 MemoryHandle handle, int16 status);
// Removes every definition of the set and adds the built-in definition and the defaults; the file
// is left to the next save.
[[nodiscard]] int16 ResetRecordDefinitions(int16 status);
