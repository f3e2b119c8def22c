// The engine set-up the data tests share: a host session with the data-merge plug-in and the
// memory-block service, and the engine compiled into the test program started as its plug-in
// starts it — module state fresh (index scan, progress, data sources, data connections), no
// current definition, the preferences block cleared and given what index builds need, the default
// texts of a merge set, no queued chooser answers and no alerts. Teardown shuts the data sources
// down before the blocks they were given are freed.
//
// The pieces of that set-up are free functions too, for fixtures of other kinds (a layout
// fixture whose merge reads a data file) that start and stop the same engine state.
#pragma once

#include "CAlert.h"
#include "CurrentDefinitionState.h"
#include "DataConnection.h"
#include "DataSource.h"
#include "DefinitionSet.h"
#include "FileChoosers.h"
#include "HostFixture.h"
#include "IndexScan.h"
#include "MainPrefsBlock.h"
#include "Progress.h"
#include "TestHelpers.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace data_engine_testing {

// Module state fresh (index scan, progress, data sources, data connections) and no current
// definition.
inline void InitDataEngineState() {
    InitIndexScanState();
    InitProgressState();
    InitDataSourceState();
    InitDataConnectionState();
    ClearCurrentDefinition();
}

// The data sources shut down, the record definitions freed and none current, the connections and
// the index scan's state freed.
inline void FreeDataEngineState() {
    FreeDataSourceState();
    (void)FreeRecordDefinitions(0);  // given 0 it answers 0
    ClearCurrentDefinition();
    FreeDataConnectionState();
    FreeIndexScanState();
}

// The preferences block cleared, then room for 100 index files, the record-number table on and
// no encoding check of data files: what index builds need.
inline void ResetIndexPrefs() {
    MainPrefs.Clear();
    MainPrefs.Set(kPrefMaxIndexFiles, uint32(100));
    MainPrefs.Set(kPrefIndexNumberTable, uint8(1));
    MainPrefs.Set(kPrefEncodingCheckBytes, int32(-1));
}

// Writes `bytes` to `path` (its folder made) and makes `definition` read it as its comma data file
// (a record a line, in `dataType`).
inline void WriteCommaDataFile(RecordDefinition* definition, const std::filesystem::path& path, const std::string& bytes,
                               int16 dataType = kDataSingleByte) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    definition->Set(kDefFileType, int16(kFieldDelimiterComma));
    definition->Set(kDefRecordDelimiter, int16(kRecordDelimiterLF));
    definition->Set(kDefDataType, dataType);
    definition->SetCString(kDefDatabaseFullPath, path.string().c_str());
}

// Opens the source of the data file `definition` names, as the user opens it, which indexes the
// file; answers the open's status (the source in `*source`).
inline int16 OpenDefinitionData(RecordDefinition* definition, OpenDataSource** source, int16* opened = nullptr) {
    DataSourceOpenOptions options;
    options.storedDataPath = definition->CString(kDefDatabaseFullPath);
    int16 answer = 0;
    return OpenDefinitionDataSource(definition, options, source, &answer, opened, nullptr, 0);
}

// Writes `bytes` to `path` (its folder made), makes `definition` read it as its comma data file
// (a record a line, in `dataType`) and opens its source, which indexes the file; answers the
// open's status.
inline int16 OpenCommaDataFile(RecordDefinition* definition, const std::filesystem::path& path, const std::string& bytes,
                               OpenDataSource** source, int16 dataType = kDataSingleByte, int16* opened = nullptr) {
    WriteCommaDataFile(definition, path, bytes, dataType);
    return OpenDefinitionData(definition, source, opened);
}

}  // namespace data_engine_testing

class DataEngineFixture : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }

    void SetUp() override {
        HostFixture::SetUp();
        data_engine_testing::InitDataEngineState();
        ResetEnginePrefs();
        FileChoosers::Reset();
        AlertLog::Clear();
    }
    void TearDown() override {
        FreeDataSourceState();
        FreeAllTrackedBlocks(&fPool);
        FreeDataConnectionState();
        FreeIndexScanState();
        HostFixture::TearDown();
    }

    // The preferences block cleared, then room for 100 index files, the record-number table on, no
    // encoding check of data files, and the texts a merge puts where there is no data, no match
    // or a bad tag.
    static void ResetEnginePrefs() {
        data_engine_testing::ResetIndexPrefs();
        SetDefaultText(kDefaultTextNoData, "NODATA");
        SetDefaultText(kDefaultTextNoMatch, "NOMATCH");
        SetDefaultText(kDefaultTextBadTag, "BADTAG");
    }
    static void SetDefaultText(int32 entry, const char* text) {
        MainPrefs.Set(DefaultTextUsedFlag(0, entry), uint8(1));
        MainPrefs.SetText(DefaultText(0, entry), testing_helpers::P(text));
    }

    // The user's vendor folder and the data-merge plug-in's folder in it.
    std::filesystem::path VendorFolder() const { return fRoot / "UserData" / "Velmora"; }
    std::filesystem::path PlugInFolder() const { return VendorFolder() / "PX Tag Display"; }

    // Writes a data file under the session's root; answers its path.
    std::string WriteData(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path path = fRoot / "Data" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path.string();
    }

    // Writes `text` as the plug-in's record definitions file and loads it as start-up does;
    // answers the load's status and puts the name of the definition it made current in `current`.
    int16 LoadDefinitionsFile(const std::string& text, std::string& current) const {
        std::filesystem::create_directories(PlugInFolder());
        std::ofstream(PlugInFolder() / "Record Definitions", std::ios::binary | std::ios::trunc) << text;
        unsigned char name[32] = {};
        uint8 flag = 0;
        const int16 status = LoadRecordDefinitions(false, &flag, name, 0);
        current = testing_helpers::Str(name);
        return status;
    }

    // Makes `definition` read `bytes` as its comma data file `name` (a record a line, in
    // `dataType`) and opens its source, which indexes the file; answers the open's status.
    int16 OpenCommaData(RecordDefinition* definition, const std::string& name, const std::string& bytes,
                        OpenDataSource** source, int16 dataType = kDataSingleByte, int16* opened = nullptr) const {
        return data_engine_testing::OpenCommaDataFile(definition, fRoot / "Data" / name, bytes, source, dataType,
                                                      opened);
    }

    // Blocks the engine calls of a case track; freed after the data sources are shut down.
    TrackedBlockPool fPool = nullptr;
};
