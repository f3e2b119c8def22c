// The overset report's walker; see OversetReportCallback.h.
#include "OversetReportCallback.h"

#include "DocumentLayout.h"
#include "EngineState.h"
#include "MergePasses.h"
#include "ModuleClients.h"
#include "OversetReport.h"
#include "PageItemInfo.h"

// Adds an overset report entry for a walked frame whose story is overset, while the shared run
// status is zero. The constructor hands the base walker its setup; the per-item method then finds
// the story, checks it and gathers the entry's details.
TGPXOversetTxtRptFrameCallback::TGPXOversetTxtRptFrameCallback(int16 show, int32 total, PMString text,
                                                               int32 frameKind)
    : TGPXFrameWalker(show, total, text,
                      FrameWalkerSetup{false, true, true, FrameWalkerSetup::DataHook::kEveryItem, kFrameLinkTagKey,
                                       frameKind}) {}

int32 TGPXOversetTxtRptFrameCallback::ProcessFrameData() {
    UIDRef story;
    GetStoryOfPageItem(&story, item, kStoryOfFrameText, nullptr);
    if (!story.IsValid()) return 0;
    int16 overset = 0;
    const int16 asked = CheckStoryOverset(story, 0, &overset);
    // A failed check passes its own status on; the other two cases return 0 and add nothing.
    if (asked != 0 || !overset || gEngineState.RunStatus != 0) return asked;
    OversetReportEntry entry;
    entry.frame = item;
    GetFrameStoryText(item, &entry.text, 0, 0);
    if (entry.text.CharCount() > kOversetReportTextLength) {
        // A character of two UTF-16 units is kept whole or not at all.
        int32 keep = kOversetReportTextLength;
        // A high surrogate as the last kept unit would lose its partner to the cut.
        if (entry.text[keep - 1] >= 0xD800 && entry.text[keep - 1] <= 0xDBFF) --keep;
        entry.text = entry.text.Substring(0, keep);
    }
    // A non-zero status here still lets this entry in, but blocks later frames while it stays set.
    gEngineState.RunStatus = PageItemHasLinks(item, &entry.linked);
    entry.copyFit = CopyFitIsFitFrame(item) ? 1 : 0;
    entry.pageNumber = PageIndexOfItem(item) + 1;
    AddOversetReportEntry(entry);
    return 0;
}
