// The batch item callback of the catalog-mode process-document command: for each document the
// batch processor opens, it runs the merge of the current record set and, when the preferences
// ask for it, saves the merged document as a copy beside its file, the processed-copy suffix
// before the file name's extension. The document's own file is never written.
#pragma once

#include "IVLMBatchProcessor.h"

#include <string>

class TGPXProcessDocCallback : public IVLMBatchItemCallback {
public:
    int32 ProcessItem(std::string file, const UIDRef* document, int16 lastItem, int16* stopFlag) override;
};

// The path of a document's processed copy: `suffix` (UTF-8) goes before the last '.' of the file
// name, or after the name when it has no extension (no '.', or only a leading one). The folders
// of the path are left as they are, dots and all.
std::string ProcessedCopyPath(const std::string& path, const std::string& suffix);
