// Merge launch helpers; see MergeLaunch.h.
#include "MergeLaunch.h"

#include "ICommand.h"
#include "IDocument.h"
#include "ILayoutView.h"
#include "MainPrefsBlock.h"

#include <vector>

namespace {

// One row serves both directions: FindResultKey goes from code to row,
// GetMergeResultsOptionFromKey from shown text back to code. GetMergeResultsKey hands out the key
// pointer itself, so keys must be string literals or live as long.
struct ResultKey {
    int32 code;
    const char* key;
    bool namesUndoStep;  // the run's undo step is named by the entry (GetMergeResultsPopupKey)
};

// In the order GetMergeResultsOptionFromKey compares them.
constexpr ResultKey kResultKeys[] = {
    {kMergeResultBuildDocument, "0x1B9D00kTGPXPlexoraMergeResultsFileBuildDocKey", true},
    {kMergeResultMergeCurrentDocument, "0x1B9D00kTGPXPlexoraMergeResultsMergeCurrentDocumentKey", true},
    {kMergeResultPreview, "0x1B9D00kTGPXPlexoraMergeResultsPreviewPopupItemKey", true},
    {kMergeResultProofLinks, "0x1B9D00kTGPXPlexoraMergeResultsProofLinksKey", true},
    {kMergeResultLinkReport, "0x1B9D00kTGPXPlexoraMergeResultsLinkReportKey", false},
    {kMergeResultShortestLineTest, "0x1B9D00kTGPXPlexoraMergeResultsShortestLineTestKey", true},
    {kMergeResultLongestLineTest, "0x1B9D00kTGPXPlexoraMergeResultsLongestLineTestKey", true},
    {kMergeResultPreflightReport, "0x1B9D00kTGPXPlexoraMergeResultsPreflightReportKey", false},
    {kMergeResultOversetTextReport, "0x1B9D00kTGPXPlexoraMergeResultsOversetTextReportKey", false},
    // Shown in the pop-up only; no run is chosen by its text.
    {kMergeResultTest, "0x1B9D00kTGPXPlexoraMergeResultsTestPopupItem8Key", true},
};

// The result points into the constant table and stays valid for good. kMergeResultOutputFormat has
// no row and gives null, like an unknown code.
const ResultKey* FindResultKey(int32 code) {
    for (const ResultKey& entry : kResultKeys)
        if (entry.code == code) return &entry;
    return nullptr;
}

PMString Translated(const char* key) {
    PMString text(key);
    (void)text.Translate();  // an untranslated key stays as it is, which is what the pop-up shows
    return text;
}

}  // namespace

const char* GetMergeResultsKey(int32 code) {
    const ResultKey* entry = FindResultKey(code);
    return entry ? entry->key : nullptr;
}

void GetMergeResultsOptionKey(int32 code, PMString& text) {
    text.Clear();
    const ResultKey* entry = FindResultKey(code);
    // This filter differs from the one in GetMergeResultsPopupKey: kMergeResultTest is empty here
    // and has a text there, while kMergeResultLinkReport has a text here and is empty there.
    if (entry && entry->code != kMergeResultTest) text = Translated(entry->key);
}

void GetMergeResultsPopupKey(int32 code, PMString& text) {
    text.Clear();
    const ResultKey* entry = FindResultKey(code);
    if (entry && entry->namesUndoStep) text = Translated(entry->key);
}

int32 GetMergeResultsOptionFromKey(const PMString& text) {
    for (const ResultKey& entry : kResultKeys) {
        if (entry.code == kMergeResultTest) continue;
        // Translations are compared, not keys, so the text must come from the language in use now.
        // If two keys translate alike, the earlier row wins.
        if (Translated(entry.key) == text) return entry.code;
    }
    return kMergeResultOutputFormat;
}

int32 UndoToNamedStep(PMString stepName, IDocument* document) {
    const PMString name = std::move(stepName);
    IDataBase* db = document ? document->GetDocDataBase() : nullptr;
    if (!db) return 1;
    // The names are copied into a list before anything is undone, so the position found stays
    // meaningful while the history shrinks.
    const std::vector<PMString> steps = UndoManager::UndoNames(db);  // newest first
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (!(steps[i] == name)) continue;
        ErrorCode result = kSuccess;
        // Undoing position i takes i + 1 steps: with the names C, B, A and a search for B, i is 1
        // and two undos remove C and B. A failing undo ends the loop, and the steps already undone
        // stay undone.
        for (std::size_t undone = 0; undone <= i && result == kSuccess; ++undone) result = UndoManager::Undo(db);
        // Returning at the first match leaves an older step of the same name alone.
        return result;
    }
    return 1;
}

// MapHostPdfCropToEngine reverses this for preferences 1 to 7: 2 becomes 7 and then 2 again, 5
// becomes 4 and then 5, and 1 falls to 0 and comes back as 1. Change the two tables together.
int32 MapPdfCropValue(uint32 preference) {
    switch (preference) {
    case 2: return 7;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    case 7: return 6;
    default: return 0;
    }
}

int32 MapHostPdfCropToEngine(int32 hostCrop) {
    switch (hostCrop) {
    case 0: return 1;
    case 7: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    // Host value 1 has no case and stays 1, the same result as for host value 0.
    default: return hostCrop;
    }
}

// The preference is read at each call, so a changed setting counts from the next call on.
int32 MapPdfCropSetting() { return MapPdfCropValue(MainPrefs.Get(kPrefPdfCropKind)); }

int32 GetLinkTypeIconID(int32 type, bool hasDataFormat) {
    switch (type) {
    // The data-format flag matters for this type alone; the other types ignore it.
    case 0: return hasDataFormat ? 20737 : 20730;
    case 1: return 20729;
    case 2: return 20731;
    case 3: return 20732;
    case 4: return 20736;
    default: return 0;
    }
}

void RefreshAllDocumentViews() {
    IDocumentList* documents = DocumentManager::GetDocumentList();
    if (!documents) return;
    // An entry that comes back null is harmless, because RefreshDocumentViews returns at once for
    // it.
    for (int32 n = 0; n < documents->GetDocCount(); ++n) RefreshDocumentViews(documents->GetNthDoc(n));
}

void RefreshDocumentViews(IDocument* document) {
    if (!document) return;
    IPMUnknown* view = LayoutViews::GetView(document->GetDocDataBase());
    // With no view, or one without the ILayoutView interface, the pointer is null and nothing is
    // redrawn.
    InterfacePtr<ILayoutView> layoutView(view, UseDefaultIID());
    if (layoutView) layoutView->Invalidate();
}

bool IsDocumentShownInWindow(IDocument* document) {
    if (!document) return false;
    // Any view counts here; unlike RefreshDocumentViews, this does not ask it for ILayoutView.
    return LayoutViews::GetView(document->GetDocDataBase()) != nullptr;
}
