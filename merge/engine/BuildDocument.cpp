#include "BuildDocument.h"

// TODO: the loop is declared; its steps follow.
int16 BuildDocumentFromRecords(const UIDRef&, const BuildDocumentOptions&, int16 status) { return status; }
int16 DuplicateTemplatePage(const UIDRef&, bool, int16 status) { return status; }
int16 PrepareSetDocument(bool, int16 status) { return status; }
int16 RemoveUnusedBuildPages(const UIDRef&, int16 status) { return status; }
int16 FinishSetDocument(int16 status) { return status; }
