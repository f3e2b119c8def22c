// The test program's own copy of the merge engine, set up and taken down as the data-merge
// plug-in starts and stops its own (the data engine's pieces and the run's), and a translation
// table that does not load.
#pragma once

#include "EngineState.h"
#include "MergeRunState.h"
#include "RecordDefinition.h"
#include "RunFlags.h"
#include "TestHelpers.h"
#include "TransTables.h"
#include "data/DataEngineFixture.h"

#include <filesystem>
#include <fstream>

namespace merge_testing {

// The data engine's state fresh (no current definition) with the preferences every open needs,
// product mode `mode`, no run status, the run state and run flags reset. A test sets its own
// preferences after.
inline void StartEngine(int16 mode = kProductModeMerge) {
    data_engine_testing::InitDataEngineState();
    data_engine_testing::ResetIndexPrefs();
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
    data_engine_testing::FreeDataEngineState();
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
