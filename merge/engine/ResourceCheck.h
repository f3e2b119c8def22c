// The document resource check and the document's fonts: what output-format modules and other
// plug-ins have the data-merge plug-in find out about a document before output (missing fonts,
// graphic links with problems, overset text), the inventory of the fonts the document uses
// (written out as PostScript font resources through an EPS of a scratch page), the copy of the
// "Document fonts" folder that travels with a job, and a few helpers of the merges around them.
// The findings go into the resource lists of core/ResourceLists.h.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

class IDocument;
struct FontResourceEntry;

// The names the font inventory and the fonts copy use.
constexpr const char* kFontInventoryLayerName = "PX_Font_Layer";
constexpr const char* kFontInventoryEpsName = "PXfontbox.eps";
constexpr const char* kDocumentFontsFolderName = "Document fonts";
// The side of the font inventory's text frame, in points.
constexpr int32 kFontBoxSide = 144;
// Informational message of the inventory's progress display.
constexpr int16 kFontInventoryProgressMessage = 217;
// The error shown, with the two texts of the copy, when the "Document fonts" folder cannot be
// copied.
constexpr const char* kCopyDocumentFontsErrorKey = "0x1B9E00kTGPXErrorCopyingDocumentFontsFolderKey";
// Progress texts of the check and of the group-picture deletion.
constexpr const char* kCheckingResourcesProgressKey = "0x1B9B00kTGPXCheckingDocumentResourcesMessageStringKey";
constexpr const char* kProcessingFramesProgressKey = "0x1B9B00kTGPXProcessingDocumentFramesMessageStringKey";

// The resource check of `document`. A non-zero status is returned at once; no document: 0.
// 1. With the count-before-passes preference on and `countFirst` set, the frames over the run's
//    page range (every page) are counted for the progress display.
// 2. The frame and text resource-check walkers walk the document over the page range, every page,
//    with the preferences' two walk options; the text walker also lists overset stories when
//    `checkOverset` is set. They fill the link-problem, missing-font and overset lists.
// 3. The document's used-font list is refreshed and every font it flags missing is listed with
//    value kMissingFontOfDocument (0) and kind kMissingFontKind (1) (the text's fonts first, then the styles').
// 4. The link counters: the document's graphic links, and those missing (or else modified) whose
//    page item carries variable links.
// Answers 0. A walker that cannot be made, or a count or walk that fails, ends the check with its
// status, and the three lists and both counters are left empty: a requester never reads half a
// check as a whole one. With `checkOverset` set, `*specialCharacter` (may be null) tells whether a
// story the text walker read holds an automatic page number or section marker character.
[[nodiscard]] int16 CheckDocumentResources(IDocument* document, int16 countFirst, int16 checkOverset, int16 status,
                                           int16* specialCharacter = nullptr);

// The font inventory: writes the document's fonts that the inventory does not hold yet into the
// PostScript font resources of `targetFolder` (one ".pfa" file each, ExtractFontResources of
// util/DocumentFonts.h), listing them in `*fontList`. A non-zero status is returned at once; no
// document or no target folder: 0, nothing done. When `*fontList` is empty and `progressText` (a
// 256-byte length-prefixed string, may be null) is empty, the inventory starts afresh.
// The fonts are set, one text run each, into a 144-point text frame on a new last page on the
// layer "PX_Font_Layer"; when at least one font was new, that page is exported as
// "PXfontbox.eps" in the TempFiles folder (with the fonts embedded whatever the user's EPS export
// settings say; they are back as they were afterwards) and the EPS is cut into font resources and
// deleted. Everything done to the document is rolled back at the end, so it is left as it was: no
// layer, no page, no font object and no undo step added. The progress display shows message 217
// when `showProgress` is set. 0, or the status of the first step that failed.
[[nodiscard]] int16 BuildDocumentFontInventory(IDocument* document, const char* targetFolder,
                                               FontResourceEntry** fontList, unsigned char* progressText,
                                               int16 showProgress, int16 status);

// With the copy-document-fonts preference on: the folder "Document fonts" beside the document's
// file (or, for a document never saved, beside its recovery file) is copied with its subfolders
// into "Document fonts" inside the plug-in's TempFiles folder. Without such a folder nothing
// happens and nothing is shown; a failed copy shows kCopyDocumentFontsErrorKey with the two texts
// the copy gave. A non-zero status is returned at once; else 0 (a failed copy is told, not
// returned: the job goes on without the fonts).
[[nodiscard]] int16 CopyDocumentFontsToTempFiles(IDocument* document, int16 status);

// Walks the frames of the document over the run's page range (every page, the walk options) with
// the group-picture deletion walker, which asks before it deletes. `*cancelFlag` (may be null)
// is the walk's status word: set, it ends the walk. The walk's answer; 0 for no document.
[[nodiscard]] int32 DeleteAllGroupPictures(IDocument* document, int16* cancelFlag);

// Empties the subfolder `name` of the plug-in's data folder (its files deleted, its subfolders
// removed whole), making it when it is missing. 0, or the data folder's status; 1 for no name or a
// name that is not one plain folder name.
[[nodiscard]] int16 ClearPluginDataSubfolder(const char* name);

// The answers of the missing-picture question.
enum MissingPictureAnswer : int16 {
    kMissingPictureKeep = 1,     // the frame keeps what it shows
    kMissingPictureDelete = 2,   // the default: the merge handles the missing picture as it would unasked
    kMissingPictureReplace = 3,  // the missing-picture text takes its place
};
// The question asked while a single set is merged (merging into the current document, the data
// preview) and a picture is missing: `fileText` names the file, `itemText` the frame. Outside a
// single-set run: 0, no answer. Otherwise 1 with `*answer`: kMissingPictureDelete without the
// ask-for-missing-pictures preference or in a data preview that undoes the previous one; else the
// answer given in this run, the question (dialog 280) asked once per run.
[[nodiscard]] int16 AskMissingPicture(int16* answer, const PMString& fileText, const PMString& itemText);
