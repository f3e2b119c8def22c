#include "BuildTables.h"

// TODO: the tables are declared; their operations follow.
int16 ResetBuildTables(const UIDRef&, int16 status) { return status; }
int16 EmptyBuildTables(int16 status) { return status; }
int16 SnapshotBuildTables(int16 status) { return status; }
int16 RestoreBuildTables(int16 status) { return status; }
int16 RestoreBuildTablesForDocument(const UIDRef&, int16 status) { return status; }
int16 GetBuildSnapshotTaken() { return 0; }
void SetBuildSnapshotTaken(int16) {}
int16 AppendRecordSetRow(int16 status) { return status; }
int16 AppendPageRow(int32, int32, int16 status) { return status; }
bool RemovePageRow(int32) { return false; }
int32 GetRecordSetRowCount() { return 0; }
int32 GetPageRowCount() { return 0; }
int32 GetBuildTemplatePageCount() { return 0; }
int32 GetTemplatePagesUsed() { return 0; }
void CountTemplatePageUsed() {}
bool GetRecordSetRow(int32, RecordSetRow*) { return false; }
bool GetPageRow(int32, PageRow*) { return false; }
int32 CountUsedRecords(int32) { return 0; }
int16 RegisterPageRecord(int32, int32, uint8**, int32*, int16*, int16 status) { return status; }
int16 NoteSetFrameAsset(int32, const UIDRef&, int32, const uint8*, int32, int16 status) { return status; }
int16 NoteSetMissingFrameAsset(int32, const UIDRef&, int32, const uint8*, int32, int16 status) { return status; }
int16 NoteSetTextAsset(int32, const UIDRef&, int32, int16 status) { return status; }
int16 NoteFrameAsset(const UIDRef&, int32, const uint8*, int32, int16 status) { return status; }
int16 NoteTextAsset(const UIDRef&, int32, int16 status) { return status; }
void OrPadFlags() {}
int16 CountPageGraphics(const UIDRef&, int16 status) { return status; }
void AccumulateCopies() {}
int32 CountBuildRecordSets(const UIDRef&, int32, int32, int32*, int32*, int32*) { return kBuildRequestRefused; }
int32 ListBuildPagesForSets(const UIDRef&, int32, int32, int32**, int32**, int32*, UIDRef*) { return kBuildRequestRefused; }
int32 MarkBuildPageRow(const UIDRef&, const UIDRef&, int32, int16, int16) { return kBuildRequestRefused; }
int32 GetBuildRecordSetInfo(const UIDRef&, int32, uint8*, int32*, int32*, int32*, int32*, int32*, int32*) {
    return kBuildRequestRefused;
}
int32 GetBuildPageRowInfo(const UIDRef&, int32, int32*, int32*, int32*, int32*) { return kBuildRequestRefused; }
int32 GetSetItemText(const UIDRef&, int32, int32, uint8**, int32*, int16*, UIDRef*) { return kBuildRequestRefused; }
int32 FlagBuildPageRow(const UIDRef&, int32) { return kBuildRequestRefused; }
int32 StartSectionAfterPageRow(const UIDRef&, int32) { return 1; }
