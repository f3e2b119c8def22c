// Build tables as the build-document loop leaves them, for tests of what reads them: page row i
// belongs to record set setOfRow[i] (sets numbered from 0, one record-set row each up to the
// highest), with `templatePages` template pages. The tables are memory blocks of the session's
// memory service, so they are freed when the object goes, before its session ends.
#pragma once

#include "BuildTables.h"
#include "MergeRunState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

class ScopedBuildTables {
public:
    explicit ScopedBuildTables(const std::vector<int32>& setOfRow = {}, int32 templatePages = 0) {
        Install(setOfRow, templatePages);
    }
    ~ScopedBuildTables() { (void)FreeBuildDocumentTables(0); }  // answers the status it is given
    ScopedBuildTables(const ScopedBuildTables&) = delete;
    ScopedBuildTables& operator=(const ScopedBuildTables&) = delete;

    static void Install(const std::vector<int32>& setOfRow, int32 templatePages) {
        ASSERT_EQ(EmptyBuildTables(0), 0);
        SetBuildTemplatePageCount(templatePages);
        const int32 sets = setOfRow.empty() ? 0 : *std::max_element(setOfRow.begin(), setOfRow.end()) + 1;
        for (int32 i = 0; i < sets; ++i) ASSERT_EQ(AppendRecordSetRow(0), 0);
        for (size_t i = 0; i < setOfRow.size(); ++i)
            ASSERT_EQ(AppendPageRow(setOfRow[i], static_cast<int32>(i) % std::max(templatePages, 1), 0), 0);
    }
};

// Layout kind 1 with `recordsPerPage` records a page set, from record `currentRecord`, without a
// header record: page row r of set k starts at record recordsPerPage x k + currentRecord.
inline void UsePageLayout(int32 recordsPerPage, int32 currentRecord) {
    MergeRunRecord& run = EditMergeRunState();
    run.sequencingMode = kSequenceCopies;
    run.recordsPerPage = recordsPerPage;
    run.currentRecordIndex = currentRecord;
    run.firstRecordOffset = 0;
}
