// The layout helper: the document open, layout window, save and close wrappers over the host's
// document services that the batch processor and the merge engine's document requests use.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

#include <string>

class IDocument;

// How much user interface an operation may show.
enum class LayoutHelperUI : int32 {
    kSuppress = 0,  // no dialogs or alerts; failures come back as results only
    kFull = 1,      // a failure is also told to the user in an alert
};

class VLMLayoutHelper {
public:
    // Opens the document file at `path`; with `openWindow` it comes to front in a layout window,
    // else it stays behind without one. Null, with *error (may be null) set, when it cannot be
    // opened.
    [[nodiscard]] IDocument* OpenDocument(const std::string& path, LayoutHelperUI ui, bool openWindow,
                                          ErrorCode* error = nullptr) const;
    // Opens a layout window for the open document: 0 when it has one afterwards, 1 otherwise.
    [[nodiscard]] int32 OpenDocumentWindow(const UIDRef& document) const;
    // Whether the open document has a layout window.
    [[nodiscard]] bool HasDocumentWindow(const UIDRef& document) const;
    // Saves the document to `path` (it becomes the document's file). The host's error, else kSuccess.
    [[nodiscard]] ErrorCode SaveDocumentAs(IDocument* document, const std::string& path, LayoutHelperUI ui) const;
    // Saves the document to its own file when it can be saved; *canSave (may be null) receives
    // whether it can be (it has a file). 0 when the save ran and succeeded, else 1 (also when there
    // was nothing to save).
    [[nodiscard]] int32 SaveModifiedDocument(const UIDRef& document, LayoutHelperUI ui, int16* canSave) const;
    // Closes the document without saving it. The host's error, else kSuccess.
    [[nodiscard]] ErrorCode CloseDocument(IDocument* document, LayoutHelperUI ui) const;
};
