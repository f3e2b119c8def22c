// Text walkers of the merge passes that look at a whole document's links: the optimize pass, which
// shrinks each link's text to one character before the data goes in, and the variable-link report,
// which lists where each link lies. Both take tags as acceptance variant B (see TextCallbacks.h) and
// need the active record definition: without one their status stays 1.
#pragma once

#include "TextCallbacks.h"

struct RecordDefinition;

// Cuts each product link of the walked text to its first character, so that a merge starts from
// short text. A link is left whole when its lk flag is set, when its extraction record is locked
// or keeps its text where there is no data (`nodata` 1), or when the definition lacks the
// extraction record. Text shown in a frame of the 2D-barcode module is left alone: the module
// reads it. A run ending at its thread's end keeps that closing character (a cell's last return).
class TGPXOptimizeStoryCallback : public TGPXTextCallback {
public:
    TGPXOptimizeStoryCallback(int16 show, int32 total, PMString text);
    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    // Always 0: a failed edit skips the rest of that link's change and the walk goes on.
    int32 ProcessTagRange(ITextModel* story) override;

};

// Adds an entry for each product link of the walked text to the variable-link report: the link,
// the page of the frame that shows it, and its start and length in the story.
class TGPXVarLnkRptTextCallback : public TGPXTextCallback {
public:
    TGPXVarLnkRptTextCallback(int16 show, int32 total, PMString text);
    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    int32 ProcessTagRange(ITextModel* story) override;
};
