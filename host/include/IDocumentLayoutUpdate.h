// Interface 595 of a document, by the name of what the merge asks of it: update the layout as a
// whole. It is the document's view refresh (IDocumentViewRefresh, ILayoutView.h), whose
// UpdateLayout recomposes every story of the document and then has its views drawn afresh.
#pragma once

#include "ILayoutView.h"

constexpr InterfaceID IID_IDOCUMENTLAYOUTUPDATE = IID_IDOCUMENTVIEWREFRESH;
using IDocumentLayoutUpdate = IDocumentViewRefresh;
