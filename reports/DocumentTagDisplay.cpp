// The front document's tag display setting; see DocumentTagDisplay.h.
#include "DocumentTagDisplay.h"

#include "DocDataBlock.h"
#include "IDocument.h"
#include "Messages.h"
#include "WorkspaceUtils.h"

// Looks the preferences up through the front document's workspace on each call, so the answer
// follows a change of front document; nothing is cached between calls.
int16 GetTagsDisplayed() {
    IDocument* document = GetFrontDocument();
    if (!document) return 0;
    InterfacePtr<ITGPXDocPrefs> prefs(
        static_cast<ITGPXDocPrefs*>(WorkspaceUtils::QueryDocWorkspace(::GetDataBase(document), IID_ITGPXDOCPREFS)));
    return prefs ? static_cast<int16>(prefs->GetTagDisplayValue()) : int16(0);
}
