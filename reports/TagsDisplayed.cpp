#include "TagsDisplayed.h"

#include "DocDataBlock.h"
#include "IDocument.h"
#include "IPMUnknown.h"
#include "Messages.h"
#include "WorkspaceUtils.h"

int16 GetTagsDisplayed() {
    IDocument* document = GetFrontDocument();
    if (!document) return 0;
    InterfacePtr<ITGPXDocPrefs> prefs(
        static_cast<ITGPXDocPrefs*>(WorkspaceUtils::QueryDocWorkspace(document->GetDocDataBase(), IID_ITGPXDOCPREFS)));
    return prefs && prefs->GetTagDisplayValue() ? 1 : 0;
}
