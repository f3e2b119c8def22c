// The front document's name; see FrontDocument.h.
#include "FrontDocument.h"

#include "IDocument.h"
#include "TextEncoding.h"

namespace {

// The front document's name as GetFrontDocumentName hands it out.
struct FrontDocumentNameState {
    unsigned char name[256] = {};
};
FrontDocumentNameState gFrontDocumentName;

}  // namespace

unsigned char* GetFrontDocumentName() {
    unsigned char* name = gFrontDocumentName.name;
    name[0] = 0;
    IDocument* document = DocumentManager::GetFrontDocument();
    if (document) PMStringGetPString(document->GetName(), name, sizeof(gFrontDocumentName.name), kPStrSystemEncoding);
    return name;
}

IDocument* DocumentOrFront(const UIDRef& ref) {
    IDataBase* db = ref.GetDataBase();
    return db ? GetDocument(db) : DocumentManager::GetFrontDocument();
}
