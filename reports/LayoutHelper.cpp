/*
 * Answers each document request with that operation's failure value, without reading the document,
 * path or interface arguments; only the optional out-parameters are written.
 */
#include "LayoutHelper.h"

// TODO: over the host's document services.
IDocument* VLMLayoutHelper::OpenDocument(const std::string&, LayoutHelperUI, bool, ErrorCode* error) const {
    if (error) *error = kFailure;
    return nullptr;
}
int32 VLMLayoutHelper::OpenDocumentWindow(const UIDRef&) const { return 1; }
bool VLMLayoutHelper::HasDocumentWindow(const UIDRef&) const { return false; }
ErrorCode VLMLayoutHelper::SaveDocumentAs(IDocument*, const std::string&, LayoutHelperUI) const { return kFailure; }
int32 VLMLayoutHelper::SaveModifiedDocument(const UIDRef&, LayoutHelperUI, int16* canSave) const {
    // A caller that passes a pointer gets 0 here together with the result 1.
    if (canSave) *canSave = 0;
    return 1;
}
ErrorCode VLMLayoutHelper::CloseDocument(IDocument*, LayoutHelperUI) const { return kFailure; }
