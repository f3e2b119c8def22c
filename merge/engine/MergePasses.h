// The merge-mode passes, the proof passes and the document utilities that walk a document. Each is
// one walk of the document (reports/walk/DocumentWalk.h) with the walkers of its task; all follow
// one pattern: with the count-before-passes preference on (and the caller allowing it) a walk
// without walkers first counts the items for the walkers' progress display; a walker that is not
// ready ends the pass; otherwise the document is walked over the run's page range with the pass's
// scope and the two walk options of the preferences (skip hidden layers, skip pasteboard items).
//
// A walk that fails without the walkers saying why leaves its answer as the running status, so
// that the run reports it.
#pragma once

#include "FrameCallback.h"
#include "PMTypes.h"
#include "StoryCallback.h"
#include "UIDRef.h"

class IDocument;

// ---- The shared walk -------------------------------------------------------------------------

// How a pass walks: the page range (1-based; 0 and 0 for the whole document), the scope
// (WalkScope) and the walk filters.
struct PassWalkOptions {
    int32 firstPage = 0;
    int32 lastPage = 0;
    int32 scope = 0;
    int16 skipHiddenLayers = 0;
    int16 skipPasteboardItems = 0;
    int16 includeHiddenLayers = 0;
};

// The walk of a merge pass: the run's page range, `scope` and the preferences' two walk options.
PassWalkOptions MergePassWalkOptions(int32 scope);
// Whether the passes count the document before they walk it (the count-before-passes preference).
bool CountsBeforePasses();
// Counts the frames (and the stories' text, `textCount`, when asked) that a walk with `options`
// visits. The walk's answer.
[[nodiscard]] int32 CountPassItems(IDocument* document, const PassWalkOptions& options, int32* frameCount,
                                   int32* textCount);
// Walks with the walkers (either may be null); `abortFlag` is the walk's status word. A failing
// walk's answer becomes the running status when none is pending; the walk's answer.
[[nodiscard]] int32 WalkPass(IDocument* document, const PassWalkOptions& options, IFrameCallback* frames,
                             IStoryCallback* stories, int16* abortFlag);

// ---- Merge-mode passes -----------------------------------------------------------------------

// The scope of the merge-mode passes: document pages alone (0) when the run has two or more
// record sets; every page (2) for the proof, report, line-test and pre-flight modes (0x20002 to
// 0x20006); else document pages and the master pages in use (3).
int32 MergePassScope();

// The frame pass of a merge-mode run: the merge walker over the frames that are not text frames.
// Progress and counting only when `countFlag` is set, the count-before-passes preference is on and
// no assets are being collected. `*outcome` and `outcomeText` (length-prefixed, 256 bytes) receive
// the outcome of the data-source open the walker made. A walker that is not ready sets
// `*abortFlag` and its status is the answer; else one walk with MergePassScope, hidden layers
// included when the document has layer-rule pages and assets are being collected.
[[nodiscard]] int32 RunMergeFramesPass(IDocument* document, int16* outcome, unsigned char* outcomeText,
                                       int16 countFlag, int16* abortFlag);
// The text pass of a merge-mode run: the merge walker over the text frames and the story merge
// walker, as RunMergeFramesPass (the story walker's outcome replaces the frame walker's). When the
// document survey found text-pass parameters on text frames, the text is walked twice (the pass
// repeat counter is 2 in the first walk, 1 in the second), else once (counter 0). After each walk
// the document is recomposed when a walker asked for it, and the action frames are evaluated. The
// counter is 0 again afterwards. A walk that fails or is aborted ends the repeats.
[[nodiscard]] int32 RunMergeTextPass(IDocument* document, int16* outcome, unsigned char* outcomeText,
                                     int16 countFlag, int16* abortFlag);

// ---- Proof passes --------------------------------------------------------------------------

// The proof walkers over the page range, every page (scope 2): the frames that are not text
// frames, or the text frames and their stories.
[[nodiscard]] int32 RunFrameProofPass(IDocument* document, int16* abortFlag);
[[nodiscard]] int32 RunTextProofPass(IDocument* document, int16* abortFlag);

// The overset report: empties it, then lists every overset text frame over the page range, every
// page (scope 2).
[[nodiscard]] int32 RunOversetReportPass(IDocument* document, int16* abortFlag);

// ---- Document utilities --------------------------------------------------------------------

// `*flag` becomes 1 when `item` or anything inside it carries links or frame rules (the link-check
// walkers over the item and its text, reports/walk/PageItemLinks.h), else 0. 1 (the flag 0) for no
// item or no output; else the answer of the question.
[[nodiscard]] int16 PageItemHasLinks(const UIDRef& item, int16* flag);

// Empties the linked text of the document's text frames and links over the page range (scope 2)
// and lets the document recompose. Does nothing when the pass order is the frames pass alone (2).
// The walk's answer (0 when nothing was done).
[[nodiscard]] int32 OptimizeDocument(IDocument* document);

// The first page item in walk order whose object name (core/ObjectNameRecord.h) is `name`, on page
// `page` (1-based; 0 for every page), document pages and the master pages in use, hidden layers
// and pasteboard items left out. `*item` is invalid when none is found. 1 for no document, no name
// or no output; else the walk's answer.
[[nodiscard]] int32 FindNamedObject(IDocument* document, const unsigned char* name, int32 page, UIDRef* item);

// The smart-tags walker over every story of the document. 0, or the walker's or the walk's status.
[[nodiscard]] int32 RunSmartTagsPass(IDocument* document);
// How many frames of the whole document (document pages, scope 0) carry a frame link to the
// extraction record `extractionName` (length-prefixed), and how many text links of all stories
// name it. 1 for no document or no output; else the walker's or the walk's status.
[[nodiscard]] int32 CountTarrigoFrameLinks(IDocument* document, const unsigned char* extractionName, int32* count);
[[nodiscard]] int32 CountTarrigoTextLinks(IDocument* document, const unsigned char* extractionName, int32* count);
// The frames over pages `firstPage` to `lastPage` (every page, hidden layers left out, pasteboard
// items taken) whose chart tag is `chartTag`; `clear` also removes their chart tag. The count of
// frames, 0 when the walker cannot be made or the walk fails.
int32 CountChartTagFrames(IDocument* document, const PMString& chartTag, int32 firstPage, int32 lastPage,
                          int16 clear);
// Whether `item` is a control box (`*isBox`, 0 or 1) and its kind (`*kind`, left alone when the
// box's record holds none); either output may be null.
void GetControlBoxInfo(const UIDRef& item, int16* isBox, int32* kind);
// Whether the master spread `item` holds variable links or a control box, as the master-spread link
// table of the last build holds it (MasterPageHelpers.h): `*flag` 1 or 0, 0 when the table has no
// entry for it; a missing output is skipped.
void GetMasterTableValue(const UIDRef& item, int16* flag);
// Joins the consecutive length-prefixed strings of the memory block `block` into `*text`,
// separated by ", ". A string that runs past the end of the block ends the list before it.
// -1 for no block or no output; else 0.
[[nodiscard]] int16 JoinPascalStringList(const void* block, PMString* text);
// For a text frame (as the host tells), whether any frame of its story's thread, or anything inside
// one, carries links: `*flag` is 1 at the first such frame, else 0. Not a text frame: 0. The
// status of the first question that failed, 1 for a thread whose frames cannot all be reached
// (the frames reached are asked), else 0.
[[nodiscard]] int16 ThreadedFramesHaveLinks(const UIDRef& frame, int16* flag);
// The extraction record that the item's frame link names, in the active record definition: its
// type code and its name (length-prefixed, 256 bytes). 1 when the item has no link, there is no
// active definition or it has no such record, or an output is missing; else 0.
[[nodiscard]] int16 GetFrameExtractionRecordInfo(const UIDRef& item, int16* kind, unsigned char* name);
