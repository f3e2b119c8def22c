// Staged: the document font list by document; see DocumentFontList.h.
#include "DocumentFontList.h"

#include "IDocument.h"

#include <algorithm>

namespace {

// Collects document names in first-added order in one list that the functions below share.
std::vector<PMString> gFontListDocuments;

}  // namespace

void AddDocumentFontsToList(IDocument* document) {
    if (!document) return;
    const PMString name = document->GetName();
    // Matching is by name alone, so two documents with equal names share one entry.
    if (std::find(gFontListDocuments.begin(), gFontListDocuments.end(), name) == gFontListDocuments.end())
        gFontListDocuments.push_back(name);
}

// The reference is to the live list, so later adds and clears show through it.
const std::vector<PMString>& GetDocumentFontListDocuments() { return gFontListDocuments; }

void ClearDocumentFontList() { gFontListDocuments.clear(); }
