// Run preparation of the frame merge walker: whether a frame's link is merged in this pass of a
// catalog processing, and the key of a link that takes the key of the first link on its page or
// spread (found by the first-on tracker, "<No Link>" when there is none), written back into the
// document as the frame's link.
#pragma once

#include "FirstOnLinkTracker.h"
#include "LinkSteps.h"

// The key of a link whose source gives none.
constexpr const char* kNoLinkKey = "<No Link>";

// Finds the link's extraction record (a failure status ends the step and is returned). In
// catalog processing a link that takes the first link's key on its page (magicKey kind 1) or
// spread (kind 2) is counted and left out in the first pass, and only such links are merged in
// the second pass (a link without an extraction record is merged in both); every other kind counts
// as the link's own key. In the second pass the link's key becomes the first link's key, or
// "<No Link>", and is written back to the frame. *process tells whether the frame is merged now.
[[nodiscard]] int16 PrepareFrameLinkRun(LinkStepState& state, FirstOnLinkTracker& tracker, bool* process,
                                        int16 status);
