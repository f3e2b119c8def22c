// Merge launch helpers that the idle task calls.
// Staged: the host has no document views yet, so there is nothing to redraw.
#pragma once

// Redraws the views of every open document (the host has no views to redraw yet).
void RefreshAllDocumentViews();
