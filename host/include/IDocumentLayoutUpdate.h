// Interface 595 of a document: lets the document update its layout as a whole, as the host does
// after a batch of page operations. The stand-in recomposes every story of the document completely
// (TextComposer::RecomposeDocument), so that overset states and line breaks are current on every
// page. It is no command: it changes nothing that undo would restore and leaves no step.
#pragma once

#include "IPMUnknown.h"

constexpr InterfaceID IID_IDOCUMENTLAYOUTUPDATE{595};

class IDocumentLayoutUpdate : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IDOCUMENTLAYOUTUPDATE;
    // Recomposes every story of the document; returns the number of stories composed.
    virtual int32 UpdateLayout() = 0;
};
