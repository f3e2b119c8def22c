#include "JobDocuments.h"

#include "MergeAssets.h"

namespace {

struct JobDocumentState {
    std::string file;  // empty while no job document is open
    std::string sourceFile;
};

JobDocumentState& State() {
    static JobDocumentState state;
    return state;
}

}  // namespace

// TODO: the operations.
void ResetJobDocuments() { State() = JobDocumentState(); }
int16 SaveJobDocumentCopy(IDocument*, int16 status) { return status; }
int16 SaveJobCopyForRequest(IDocument*, int16, int16 status) { return status; }
int16 OpenJobDocument(UIDRef*, int16 status) { return status; }
int16 OpenJobDocumentForRequest(UIDRef*, int16 status) { return status; }
int16 CloseJobDocument(UIDRef*, int16 status) { return status; }
int16 SaveDocumentForRequest(IDocument*, int16 status) { return status; }
int16 OpenDocumentForRequest(UIDRef*, int16 status) { return status; }
int16 OpenSetDocument(int16 status) { return status; }
bool GetAssetBaseFolder(IDataBase* database, char* buffer, int32 size) {
    return GetMergeBaseFolder(database, buffer, size);
}
UIDRef GetJobDocument() { return UIDRef(); }
const std::string& GetJobDocumentFile() { return State().file; }
const std::string& GetSourceDocumentFile() { return State().sourceFile; }
bool HasJobCopy() { return false; }
void ClearJobCopyFlag() {}
void SetJobDocumentFile(const std::string& path) { State().file = path; }
void ClearJobDocument() { State().file.clear(); }
