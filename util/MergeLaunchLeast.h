// Merge launch helpers that the idle task calls, in the form they take before the host has
// document views.
#pragma once

// Redraws the views of every open document (the host has no views to redraw yet).
void RefreshAllDocumentViews();
