// Run preparation of the frame merge walker: whether a frame's link is merged in this pass of a
// catalog processing, and the key of a link that takes the key of the first link on its page or
// spread (found by the first-on tracker, "<No Link>" when there is none), written back into the
// document as the frame's link.
#pragma once

#include "FirstOnLinkTracker.h"
#include "LinkSteps.h"

class ITextModel;
class ITGPXDataTagTextAttr;

// The key of a link whose source gives none.
constexpr const char* kNoLinkKey = "<No Link>";

// Where a link's search key comes from in catalog processing: the kind, the first number of its
// extraction record's magicKey. A kind above the last has no source: its key is "<No Link>".
enum LinkKeyKind : int16 {
    kLinkKeyOwn = 0,                             // the link's own key
    kLinkKeyFirstOnPage = kFirstOnKindPage,      // the key of the first link on the item's page
    kLinkKeyFirstOnSpread = kFirstOnKindSpread,  // the key of the first link on the item's spread
    kLinkKeyPreviousRunText = 3,                 // the text of the tag run before
    kLinkKeyNextRunText = 4,                     // the text of the tag run after
    kLinkKeyRunText = 5,                         // the text of the tag run itself
    kLinkKeyPreviousRunKey = 6,                  // the key of the tag run before
    kLinkKeyNextRunKey = 7,                      // the key of the tag run after
};

// Whether a frame takes its link's value as text rather than as a file to place: a text frame
// does unless its link names a file (extraction record type 2 or 3), and a barcode frame of the
// 2D-barcode module does whatever the link names, while the module's flag of the main preferences
// is on; a graphic frame never does; a frame without content does for a plain data link (type 0).
[[nodiscard]] bool FrameTakesText(const UIDRef& frame, const ExtractionRecord* extraction);

// Finds the link's extraction record (a failure status ends the step and is returned). In
// catalog processing a link that takes the first link's key on its page (kLinkKeyFirstOnPage) or
// spread (kLinkKeyFirstOnSpread) is counted and left out in the first pass, and only such links are merged in
// the second pass (a link without an extraction record is merged in both); every other kind counts
// as the link's own key. In the second pass the link's key becomes the first link's key, or
// "<No Link>", and is written back to the frame. While a merge-mode job collects assets with the
// asset-links-only option of the main preferences on, only frames that take their value as an
// asset (not as text) are merged. *process tells whether the frame is merged now.
[[nodiscard]] int16 PrepareFrameLinkRun(LinkStepState& state, FirstOnLinkTracker& tracker, bool* process,
                                        int16 status);

// The tag run a text merge walker prepares: [start, start + length) of its story, `atThreadEnd` 1
// when its last character is its thread's closing character (never moved nor counted), and its
// tag, applied again when the run is narrowed. The preparation may narrow the run.
struct TextLinkRun {
    int32 start = 0;
    int32 length = 0;
    int32 atThreadEnd = 0;
    const ITGPXDataTagTextAttr* tag = nullptr;
};

// The same for a tag run of `story` in the text walker. First, with the smart-tags option of the
// main preferences on while the run has not passed the document through the smart-tags walker,
// the tabs, returns and line feeds at the run's two ends are moved out of its tag (a run with no
// tag given is taken as it stands); a run left without text is not merged. Then the extraction
// record's magicKey kind (LinkKeyKind) names where the key comes from; the first-on kinds are
// merged in the second pass only, every other kind in the first pass only. A neighbour qualifies
// when it is a tag of this product with a link whose extraction record the definition has, and,
// when the magicKey text is not empty, of that extraction record; a forward search also passes
// over runs whose own record takes its key from elsewhere. The text kinds take the run's text
// (CutTextToLinkKey), the key kinds its key. A new key is written back as the run's tag.
// While a merge-mode job collects assets with the asset-links-only option of the main preferences
// on, only links whose value names a file (extraction record type 2) are merged.
[[nodiscard]] int16 PrepareTextLinkRun(LinkStepState& state, ITextModel* story, TextLinkRun& run,
                                       FirstOnLinkTracker& tracker, bool* process, int16 status);
