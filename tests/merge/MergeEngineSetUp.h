// The test program's own copy of the merge engine, set up and taken down as the data-merge
// plug-in starts and stops its own, and the comma-delimited data file a test's definition reads.
#pragma once

#include "CurrentDefinitionState.h"
#include "DataConnection.h"
#include "DataSource.h"
#include "DefinitionSet.h"
#include "EngineState.h"
#include "IndexScan.h"
#include "MainPrefsBlock.h"
#include "MergeRunState.h"
#include "Progress.h"
#include "RecordDefinition.h"
#include "RunFlags.h"
#include "TestHelpers.h"
#include "TransTables.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace merge_testing {

// Fresh scan, progress, data-source and connection state, no current definition, the preferences
// cleared but for the index and encoding settings every open needs, product mode `mode`, no run
// status, the run state and run flags reset. A test sets its own preferences after.
inline void StartEngine(int16 mode = kProductModeMerge) {
    InitIndexScanState();
    InitProgressState();
    InitDataSourceState();
    InitDataConnectionState();
    ClearCurrentDefinition();
    MainPrefs.Clear();
    MainPrefs.Set(kPrefMaxIndexFiles, uint32(100));
    MainPrefs.Set(kPrefIndexNumberTable, uint8(1));
    MainPrefs.Set(kPrefEncodingCheckBytes, int32(-1));
    gEngineState.ProductMode = mode;
    gEngineState.RunStatus = 0;
    ResetMergeRunState();
    ResetRunFlags();
}

// What StartEngine set up and the test's run left, freed again.
inline void StopEngine() {
    ResetRunFlags();
    ResetMergeRunState();
    gEngineState.RunStatus = 0;
    FreeDataSourceState();
    (void)FreeRecordDefinitions(0);  // given 0 it answers 0
    ClearCurrentDefinition();
    FreeDataConnectionState();
    FreeIndexScanState();
}

// `rows` written to `path` (its folder made), and `definition` pointed at it as a comma-delimited,
// LF-ended single-byte file.
inline void WriteCommaData(RecordDefinition* definition, const std::filesystem::path& path, const std::string& rows) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << rows;
    definition->Set(kDefFileType, int16(kFieldDelimiterComma));
    definition->Set(kDefRecordDelimiter, int16(kRecordDelimiterLF));
    definition->Set(kDefDataType, int16(kDataSingleByte));
    definition->SetCString(kDefDatabaseFullPath, path.string().c_str());
}

// The data of `definition` opened as the user opens it (its record index built); the answer of
// the open, the source in `*source` when given.
inline int16 OpenDefinitionData(RecordDefinition* definition, OpenDataSource** source = nullptr) {
    DataSourceOpenOptions options;
    options.storedDataPath = definition->CString(kDefDatabaseFullPath);
    int16 answer = 0;
    OpenDataSource* opened = nullptr;
    const int16 status = OpenDefinitionDataSource(definition, options, &opened, &answer, nullptr, nullptr, 0);
    if (source) *source = opened;
    return status;
}

// `definition` names the translation table "Broken.txt" in its first slot, a file whose second
// line is no entry: the table does not load.
inline void NameBrokenTransTable(RecordDefinition* definition) {
    char path[1024] = {};
    bool made = false;
    ASSERT_EQ(GetTransTablePath("Broken.txt", path, &made), 0);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "65\t66\r\nnot an entry\r\n";
    definition->Set(kDefTransTableFlag1, uint8(1));
    definition->SetText(kDefTransTableName1, testing_helpers::P("Broken.txt"));
}

}  // namespace merge_testing
