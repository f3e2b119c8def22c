// Staged: see JobDocuments.h (the module requests that open and close the job document).
#include "JobDocuments.h"

namespace {

struct JobDocumentState {
    std::string file;  // empty while no job document is open
};

JobDocumentState& State() {
    static JobDocumentState state;
    return state;
}

}  // namespace

void SetJobDocumentFile(const std::string& path) { State().file = path; }

void ClearJobDocument() { State().file.clear(); }

const std::string& GetJobDocumentFile() { return State().file; }
