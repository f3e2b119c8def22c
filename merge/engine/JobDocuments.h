// The job documents of a module-requested run: the job copy of a document that the run saves into
// the plug-in's "TempFiles" folder, opens to work on and closes again, and the source document the
// requester saved, which the run opens again for each pass when it owns its documents. Each
// operation takes the running status and passes a non-zero one through; a failure tells the
// requester (the completion request with -1) and answers its code, which the idle task shows.
// A success is told to the requester by the document watch when the host has done the save, open
// or close. Asset references of the run resolve against the source document's folder while a job
// document is set (GetAssetBaseFolder). Main thread only.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

#include <string>

class IDataBase;
class IDocument;

// Codes of the document operations.
constexpr int16 kSaveForRequestFailed = 320;
constexpr int16 kSourceDocumentNotOpened = 321;
constexpr int16 kJobCopyNotSaved = 322;
constexpr int16 kJobDocumentNotOpened = 323;
constexpr int16 kJobDocumentNotClosed = 324;

// The reference of a document's root (empty for none), and the open document a reference names
// (null when it names none; the reference's database is only compared with the open documents).
UIDRef DocumentRootRef(IDocument* document);
IDocument* OpenDocumentOf(const UIDRef& ref);

// Back to no job document, no files, no job copy (start-up, shut-down, tests).
void ResetJobDocuments();

// Saves `document` under its file name into "TempFiles": that file becomes the job document's,
// the document the job document, and the job copy exists. kJobCopyNotSaved when the document has no
// file, the folder cannot be made or the save fails.
[[nodiscard]] int16 SaveJobDocumentCopy(IDocument* document, int16 status);
// The request to save the job copy: the document's fonts copied into "TempFiles" first when
// `copyFonts` asks for it, then SaveJobDocumentCopy and a snapshot of the build tables.
[[nodiscard]] int16 SaveJobCopyForRequest(IDocument* document, int16 copyFonts, int16 status);

// Opens the job document's file (without user interface, marked as opened by the plug-in itself,
// with a layout window unless the preferences say otherwise); it becomes the job document and goes
// into *document. With a job document open already only the requester is told.
// kJobDocumentNotOpened when the file cannot be opened.
[[nodiscard]] int16 OpenJobDocument(UIDRef* document, int16 status);
// The request to open the job document: OpenJobDocument, then the build tables restored from
// their snapshot when it opened one.
[[nodiscard]] int16 OpenJobDocumentForRequest(UIDRef* document, int16 status);
// Closes the job document without saving; the job document and *document (may be null) become
// empty. Without a job document only the requester is told. kJobDocumentNotClosed when the host
// refuses the close.
[[nodiscard]] int16 CloseJobDocument(UIDRef* document, int16 status);

// Saves `document` for a requester: in a module-requested run to its own file (save as), else when
// it has changes. Its file becomes the source document file, and whether it has a layout window is
// kept for OpenDocumentForRequest. kSaveForRequestFailed when there is no document, the document has
// no file or cannot be saved, or the save fails.
[[nodiscard]] int16 SaveDocumentForRequest(IDocument* document, int16 status);
// Opens the source document file as OpenJobDocument opens the job document's, with a window when
// the saved document had one; the reference goes into *document. kSourceDocumentNotOpened on failure.
[[nodiscard]] int16 OpenDocumentForRequest(UIDRef* document, int16 status);

// The document of a pass of the record-set loop: the run's target document reset for the pass
// while it is open; else the run owns the pass's document and opens the job document (after the
// first pass, restoring the build tables) or the source document.
[[nodiscard]] int16 OpenSetDocument(int16 status);

// The folder relative asset references of a run resolve against (UTF-8, no trailing "/") into
// `buffer` of `size` bytes: while a job document is set, the source document file's folder; else
// the folder of the file of `database`'s document. False, with `buffer` empty, when there is none
// or it does not fit.
[[nodiscard]] bool GetAssetBaseFolder(IDataBase* database, char* buffer, int32 size);

// The job document state.
UIDRef GetJobDocument();
const std::string& GetJobDocumentFile();
const std::string& GetSourceDocumentFile();
// The job copy exists (op 530 saved it); the run's finish clears it.
bool HasJobCopy();
void ClearJobCopyFlag();
