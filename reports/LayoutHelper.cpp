#include "LayoutHelper.h"

#include "CAlert.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "ILayoutView.h"
#include "PMString.h"

namespace {

// With the full user interface the user hears why an operation failed, in the host's words.
void TellFailure(LayoutHelperUI ui) {
    if (ui != LayoutHelperUI::kFull) return;
    PMString text(DocumentManager::GetLastErrorText());
    text.SetTranslatable(false);  // the host's own words about a file, no key
    CAlert::ErrorAlert(text);
}

IDocument* OpenDocumentOf(const UIDRef& document) {
    IDataBase* db = document.GetDataBase();
    return db ? DocumentManager::FindDocument(db) : nullptr;
}

}  // namespace

IDocument* VLMLayoutHelper::OpenDocument(const std::string& path, LayoutHelperUI ui, bool openWindow,
                                         ErrorCode* error) const {
    ErrorCode opened = kSuccess;
    IDocument* document = DocumentManager::OpenDocument(path, &opened, openWindow);
    if (error) *error = document ? kSuccess : (opened != kSuccess ? opened : kFailure);
    if (!document) TellFailure(ui);
    return document;
}

int32 VLMLayoutHelper::OpenDocumentWindow(const UIDRef& document) const {
    IDocument* open = OpenDocumentOf(document);
    if (!open) return 1;
    // The host gives a document its layout window when it comes to front.
    DocumentManager::SetFrontDocument(open);
    return HasDocumentWindow(document) ? 0 : 1;
}

bool VLMLayoutHelper::HasDocumentWindow(const UIDRef& document) const {
    return OpenDocumentOf(document) && LayoutViews::GetView(document.GetDataBase()) != nullptr;
}

ErrorCode VLMLayoutHelper::SaveDocumentAs(IDocument* document, const std::string& path, LayoutHelperUI ui) const {
    const ErrorCode saved = document ? DocumentManager::SaveAsDocument(document, path) : kFailure;
    if (saved != kSuccess) TellFailure(ui);
    return saved;
}

int32 VLMLayoutHelper::SaveModifiedDocument(const UIDRef& document, LayoutHelperUI ui, int16* canSave) const {
    IDocument* open = OpenDocumentOf(document);
    // The host can save a document to its own file only once it has one.
    const bool savable = open && !open->GetFilePath().empty();
    if (canSave) *canSave = savable ? 1 : 0;
    if (!savable || !document.GetDataBase()->IsModified()) return 1;
    if (DocumentManager::SaveDocument(open) == kSuccess) return 0;
    TellFailure(ui);
    return 1;
}

ErrorCode VLMLayoutHelper::CloseDocument(IDocument* document, LayoutHelperUI ui) const {
    const ErrorCode closed = document ? DocumentManager::CloseDocument(document) : kFailure;
    if (closed != kSuccess) TellFailure(ui);
    return closed;
}
