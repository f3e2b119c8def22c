// The process-document batch callback; see ProcessDocCallback.h.
#include "ProcessDocCallback.h"

#include "EngineState.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "MainPrefsBlock.h"
#include "CatalogRunner.h"
#include "PStrings.h"
#include "Reports.h"
#include "SessionScripts.h"

#include <algorithm>

namespace {

// The running status a failed save of a processed copy leaves: the run reports it at its end.
constexpr int16 kProcessedCopyNotSaved = 118;

}  // namespace

std::string ProcessedCopyPath(const std::string& path, const std::string& suffix) {
    const std::string::size_type slash = path.rfind('/');
    const std::string::size_type nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string::size_type dot = path.rfind('.');
    if (dot == std::string::npos || dot <= nameStart) return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

int32 TGPXProcessDocCallback::ProcessItem(std::string file, const UIDRef* document, int16 lastItem,
                                          int16* stopFlag) {
    const std::string::size_type slash = file.rfind('/');
    PMString fileName;
    fileName.SetUTF8String(slash == std::string::npos ? file : file.substr(slash + 1));
    unsigned char documentName[256] = {};
    PMStringToPStrLimited(fileName, documentName, 255);
    IDocument* doc = document && document->GetDataBase() ? document->GetDataBase()->GetDocument() : nullptr;

    // A preprocessing script that refuses the document skips it; the batch goes on.
    if (RunPreprocessingScript() != 0) return 0;

    const int16 selected = SelectLinkReportDocument(documentName, 0);
    if (selected != 0) return selected;

    // A document the batch could not open is reported as such.
    const int16 noDocumentReason = 1;
    int16 processed = 0;
    const int16 merged = RunMergeOnDocument(doc, documentName, lastItem, &noDocumentReason, &processed, 0);

    // With one link report for the whole batch, it stays until the last document is merged.
    if (MainPrefs.Get(kPrefCatalogMergeOption) == 0 || lastItem) ClearLinkReport();

    if (merged != 0) return merged;
    if (MainPrefs.Get(kPrefBatchOutputNameOption) == 0 || !processed || !doc) return 0;

    unsigned char suffixText[256] = {};
    MainPrefs.GetText(kPrefBatchOutputSuffix, suffixText);
    PMString suffix;
    PStrToPMString(suffix, suffixText, 0);
    const std::string suffixUTF8 = suffix.GetUTF8String();
    // A suffix is part of a file name: one that names a folder would save the copy elsewhere.
    ErrorCode saved = kFailure;
    if (suffixUTF8.find('/') == std::string::npos)
        saved = DocumentManager::SaveAsDocument(doc, ProcessedCopyPath(file, suffixUTF8));
    if (saved == kSuccess) return 0;
    gEngineState.RunStatus = kProcessedCopyNotSaved;
    if (stopFlag) *stopFlag = 1;
    return saved;
}
