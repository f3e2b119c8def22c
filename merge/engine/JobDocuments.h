// Staged: the job document of a module-requested run (the copy of the document the run saves into
// "TempFiles" and opens to work on). The module requests that save, open and close it do not
// exist yet; until they do, SetJobDocumentFile and ClearJobDocument stand in for their open and
// close (tests call them). Asset references of the run resolve against the job document's folder
// while one is open (GetMergeBaseFolder, MergeAssets.h). Main thread only.
#pragma once

#include <string>

// The job document's file (a UTF-8 POSIX path) is open for the run.
void SetJobDocumentFile(const std::string& path);
// No job document is open any more.
void ClearJobDocument();
// The open job document's file; empty when none is open.
const std::string& GetJobDocumentFile();
