// The document font list: the fonts of the documents a run merged, which the module requests and
// the run's results report.
// Staged: the documents' used-font lists are not read yet; AddDocumentFontsToList records the
// name of each document whose fonts it was asked to add (once per document name, as a font is
// listed once), read back through GetDocumentFontListDocuments and emptied by
// ClearDocumentFontList.
#pragma once

#include "PMString.h"

#include <vector>

class IDocument;

// Adds the document's fonts that are not yet listed; nothing for no document.
void AddDocumentFontsToList(IDocument* document);
const std::vector<PMString>& GetDocumentFontListDocuments();
void ClearDocumentFontList();
