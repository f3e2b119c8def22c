// The build table requests an output-format module sends, served by this test program's own copy
// of the engine (its dispatcher, the families registered as at start-up) over build tables a test
// lays out: what the read requests answer without a job document, the counts from a first set,
// an empty listing, record numbers with and without the header record, marking and excluding
// pages at the last row and one past it, a set's frame text, and the tables reloaded from their
// saved copy.
#include "JobRunFixture.h"

#include "BuildTableRequests.h"
#include "BuildTableRows.h"
#include "EngineState.h"
#include "JobDocuments.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "ModuleRequestService.h"
#include "RequestSender.h"
#include "RequesterBookkeeping.h"
#include "TextUtils.h"
#include "WideString.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The requests come from the test plug-in's module, which receives their completions.
using Request = request_sender::TestModuleRequest;
using request_sender::Dispatch;
using request_sender::RefOf;

class BuildTableRequestsTest : public JobRunFixture {
protected:
    void SetUp() override {
        JobRunFixture::SetUp();
        MainPrefs.Set(kPrefCountOnlyUsedSets, uint8(0));
        MainPrefs.Set(kPrefSkipFlaggedSets, uint8(0));
        // Three record sets over five pages: rows 0 and 1 of set 0, 2 and 3 of set 1, 4 of set 2.
        ScopedBuildTables::Install({0, 0, 1, 1, 2}, 2);
    }
    void TearDown() override {
        (void)FreeBuildDocumentTables(0);  // answers the status it is given
        JobRunFixture::TearDown();
    }
    // The document saved and its job copy taken: the job document the read requests need.
    void OpenJob() {
        ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, (fRoot / "Built.pmd").string()), kSuccess);
        ASSERT_EQ(SaveJobDocumentCopy(fDoc, 0), 0);
        ASSERT_TRUE(GetJobDocument().IsValid());
    }
    // A run that is set up, over `records` records after `header` header records.
    static MergeRunRecord& RunOver(int32 records, int32 header) {
        MergeRunRecord& run = EditMergeRunState();
        run.runState = kMergeRunRecordSets;
        run.sequencingMode = kSequenceCopies;
        run.recordsPerPage = 1;
        run.totalRecords = records;
        run.stackSubsetLast = records;
        run.firstRecordOffset = header;
        return run;
    }
    static int32 Send(Request& request) {
        Dispatch(request);
        return request.Status();
    }
};

}  // namespace

TEST_F(BuildTableRequestsTest, WithoutAJobDocumentTheReadRequestsAnswer1) {
    int32* rows = nullptr;
    int32* flags = nullptr;
    char* text = nullptr;
    int32 value = 0;
    for (const int32 opcode : {kReqCountBuildRows, kReqListBuildPages, kReqGetRecordSetInfo, kReqGetBuildPageInfo,
                               kReqGetBuildPageText}) {
        SCOPED_TRACE(opcode);
        Request request(opcode);
        request.SetSlot(1, opcode == kReqListBuildPages ? static_cast<void*>(&rows)
                           : opcode == kReqGetBuildPageText ? static_cast<void*>(&text)
                                                             : static_cast<void*>(&value));
        request.SetSlot(2, &flags);
        EXPECT_EQ(Send(request), 1);
        EXPECT_EQ(rows, nullptr);
        EXPECT_EQ(flags, nullptr);
        EXPECT_EQ(text, nullptr);
    }
}

// The requests that name their row or set in N0 cannot be served without the argument record: the
// frame answers -1 and no handler runs, a job document being open or not.
TEST_F(BuildTableRequestsTest, WithoutTheArgumentRecordARequestNamingARowAnswersMinusOne) {
    OpenJob();
    for (const int32 opcode : {kReqCountBuildRows, kReqListBuildPages, kReqMarkBuildPage, kReqGetRecordSetInfo,
                               kReqGetBuildPageInfo, kReqGetBuildPageText}) {
        SCOPED_TRACE(opcode);
        Request request(opcode, false);
        EXPECT_EQ(Send(request), -1);
    }
}

// Op 539 with neither counting option: every set counts, and from N0 on as many as N1 allows; N0
// at the number of sets is refused.
TEST_F(BuildTableRequestsTest, SetsAreCountedFromTheFirstOneAskedUpToTheLimit) {
    OpenJob();
    struct Case {
        int32 first, limit;
        int32 status, total, counted, taken;
    };
    for (const Case& c : {Case{0, 9, 0, 3, 3, 3}, Case{1, 1, 0, 3, 1, 1}, Case{2, 9, 0, 3, 1, 1},
                          Case{0, 0, 0, 3, 0, 0}, Case{3, 9, 1, 0, 0, 0}}) {
        SCOPED_TRACE(::testing::Message() << "from " << c.first << " limit " << c.limit);
        Request count(kReqCountBuildRows);
        count.SetNumber(0, c.first);
        count.SetNumber(1, c.limit);
        int32 total = -1, counted = -1, taken = -1;
        count.SetSlot(1, &total);
        count.SetSlot(2, &counted);
        count.SetSlot(3, &taken);
        EXPECT_EQ(Send(count), c.status);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(counted, c.counted);
        EXPECT_EQ(taken, c.taken);
    }
}

// Op 540 over no sets: two blocks of size 0 for the sender to free, and the job document; a
// sender without a place for the second block is refused.
TEST_F(BuildTableRequestsTest, AnEmptyListingComesAsTwoBlocksOfSizeZero) {
    OpenJob();
    Request list(kReqListBuildPages);
    int32* rows = nullptr;
    int32* flags = nullptr;
    UIDRef job;
    list.SetSlot(0, &job);
    list.SetSlot(1, &rows);
    list.SetSlot(2, &flags);
    EXPECT_EQ(Send(list), 0);
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(GetMemoryBlockSize(rows), 0);
    EXPECT_EQ(GetMemoryBlockSize(flags), 0);
    EXPECT_EQ(job, GetJobDocument());
    FreeMemoryBlock(rows);
    FreeMemoryBlock(flags);

    Request oneSlot(kReqListBuildPages);
    rows = nullptr;
    oneSlot.SetSlot(1, &rows);
    EXPECT_EQ(Send(oneSlot), 1);
    EXPECT_EQ(rows, nullptr);
}

// Ops 543 and 542 report a set's records one-based and past the header record: a set stored as
// records 0 to 9 is 0 and 9 with the header, 1 and 10 without.
TEST_F(BuildTableRequestsTest, RecordsAreReportedOneBasedPastTheHeader) {
    OpenJob();
    for (const int32 header : {1, 0}) {
        SCOPED_TRACE(header);
        ScopedBuildTables::Install({0, 0, 1, 1, 2}, 2);
        RunOver(20, header);
        for (const int32 record : {4, 0, 9}) ASSERT_EQ(RegisterPageRecord(1, record, nullptr, nullptr, nullptr, 0), 0);
        Request page(kReqGetBuildPageInfo);
        page.SetNumber(0, 1);
        int32 set = -1, templatePage = -1, first = -1, last = -1;
        page.SetSlot(1, &set);
        page.SetSlot(2, &templatePage);
        page.SetSlot(3, &first);
        page.SetSlot(4, &last);
        EXPECT_EQ(Send(page), 0);
        EXPECT_EQ(set, 0);
        EXPECT_EQ(templatePage, 1);
        EXPECT_EQ(first, header == 1 ? 0 : 1);
        EXPECT_EQ(last, header == 1 ? 9 : 10);

        Request info(kReqGetRecordSetInfo);
        int32 setFirst = -1, setLast = -1;
        info.SetSlot(2, &setFirst);
        info.SetSlot(3, &setLast);
        EXPECT_EQ(Send(info), 0);
        EXPECT_EQ(setFirst, first);
        EXPECT_EQ(setLast, last);
        Request beyond(kReqGetBuildPageInfo);
        beyond.SetNumber(0, 5);
        EXPECT_EQ(Send(beyond), 1) << "one past the last row";
    }
}

// Op 579 flags the last row and refuses the row one past it; op 541 ORs its bits into the row
// mark, bit 0 when the sender gives none, and refuses the row one past the last.
TEST_F(BuildTableRequestsTest, PagesAreMarkedAndExcludedUpToTheLastRow) {
    OpenJob();
    const int32 last = 4, pastLast = 5;
    Request exclude(kReqExcludeBuildPage);
    exclude.SetSlot(1, &last);
    EXPECT_EQ(Send(exclude), 0);
    PageRow row;
    ASSERT_TRUE(GetPageRow(last, &row));
    EXPECT_EQ(row.rowFlag, 1);
    Request excludePast(kReqExcludeBuildPage);
    excludePast.SetSlot(1, &pastLast);
    EXPECT_EQ(Send(excludePast), 1);

    const UIDRef doc = RefOf(fDoc);
    for (const uint8 bits : {uint8(0), uint8(4)}) {
        Request mark(kReqMarkBuildPage);
        mark.SetSlot(0, &doc);
        mark.SetNumber(0, last);
        mark.SetFlag(0, bits);
        EXPECT_EQ(Send(mark), 0);
    }
    ASSERT_TRUE(GetPageRow(last, &row));
    EXPECT_EQ(row.rowMark, 5);
    Request markPast(kReqMarkBuildPage);
    markPast.SetNumber(0, pastLast);
    EXPECT_EQ(Send(markPast), 1);
}

// Op 547: the first frame's story as a C string while a run is set up (none between runs); the
// second frame replaced by the record duplication's copies gives an empty text and S2 1.
TEST_F(BuildTableRequestsTest, ASetsFrameTextComesAsACString) {
    OpenJob();
    const UIDRef box = LayoutUtils::CreateFrame(Page(0), PMRect(0, 0, 100, 50));
    ASSERT_TRUE(TextUtils::CreateTextFrame(box, TextUtils::CreateStory(fDB, WideString("file-7")), 1, kUnlimitedCapacity)
                    .IsValid());
    MergeRunRecord& run = RunOver(10, 0);
    ASSERT_EQ(SetLinkUsageItem(2, box, 0, 0), 0);
    auto ask = [this](int32 which, char** text, int16* noText, UIDRef* job) {
        Request request(kReqGetBuildPageText);
        request.SetNumber(0, 2);
        request.SetNumber(1, which);
        request.SetSlot(0, job);
        request.SetSlot(1, text);
        request.SetSlot(2, noText);
        return Send(request);
    };
    char* text = nullptr;
    int16 noText = 9;
    UIDRef job;
    run.runState = kMergeRunIdle;
    EXPECT_EQ(ask(0, &text, &noText, &job), 1) << "no run is set up";
    EXPECT_EQ(text, nullptr);

    run.runState = kMergeRunRecordSets;
    EXPECT_EQ(ask(0, &text, &noText, &job), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "file-7");
    EXPECT_EQ(noText, 0);
    EXPECT_EQ(job, GetJobDocument());
    FreeMemoryBlock(text);
    EXPECT_EQ(ask(1, &text, &noText, &job), 1) << "the set has no second frame";

    run.copiesFromDialog = true;
    EXPECT_EQ(ask(1, &text, &noText, &job), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "");
    EXPECT_EQ(noText, 1);
    FreeMemoryBlock(text);
}

// Op 586 puts the saved copy of the tables back for an open document, and does nothing without one.
TEST_F(BuildTableRequestsTest, TheTablesAreReloadedFromTheirSavedCopy) {
    ASSERT_EQ(SnapshotBuildTables(0), 0);
    ASSERT_EQ(EmptyBuildTables(0), 0);
    Request none(kReqReloadBuildTables);
    EXPECT_EQ(Send(none), 0);
    EXPECT_EQ(GetPageRowCount(), 0);
    Request reload(kReqReloadBuildTables);
    const UIDRef doc = RefOf(fDoc);
    reload.SetSlot(0, &doc);
    EXPECT_EQ(Send(reload), 0);
    EXPECT_EQ(GetPageRowCount(), 5);
    EXPECT_EQ(GetRecordSetRowCount(), 3);
}
