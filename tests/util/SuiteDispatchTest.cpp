// The abstract side of the selection suites: the order concrete suites are called in, where the
// loop stops, the caller's outputs shared between suites, the one sequence that rolls a failed
// call back, and what an empty selection answers.
#include "SuiteDispatch.h"

#include "ErrorUtils.h"
#include "HostFixture.h"
#include "IDocument.h"
#include "ISelectionManager.h"
#include "LayoutUtils.h"
#include "host/testplugin/TestPlugInInterfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A concrete suite stand-in: answers a fixed value, logs its call, and may change the document
// (a spread) or an output of the caller.
struct FakeSuite {
    int32 answer = 0;
    IDataBase* changes = nullptr;
    std::string name;
    std::vector<std::string>* log = nullptr;

    int32 Slot(int32& shared) {
        log->push_back(name + " sees " + std::to_string(shared));
        shared += 1;
        if (changes) (void)LayoutUtils::AddSpread(changes);
        return answer;
    }
};

class SuiteDispatchTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }

    void SetUp() override {
        HostFixture::SetUp();
        IDocument* doc = DocumentManager::NewDocument(PMString("Dispatch"));
        ASSERT_NE(doc, nullptr);
        fDB = doc->GetDocDataBase();
    }

    // Three suites, first to last in the host's list, answering `answers`.
    std::vector<FakeSuite*> Suites(std::vector<int32> answers, bool change) {
        fSuites.clear();
        for (size_t i = 0; i < answers.size(); ++i)
            fSuites.push_back({answers[i], change ? fDB : nullptr, "s" + std::to_string(i), &fLog});
        std::vector<FakeSuite*> list;
        for (FakeSuite& s : fSuites) list.push_back(&s);
        return list;
    }

    IDataBase* fDB = nullptr;
    std::vector<FakeSuite> fSuites;
    std::vector<std::string> fLog;
};

TEST_F(SuiteDispatchTest, StatusFormCallsLastToFirstSharesOutputsAndStopsAtTheFirstFailure) {
    const int32 spreads = LayoutUtils::GetSpreadCount(fDB);
    int32 shared = 10;
    const std::vector<FakeSuite*> suites = Suites({0, 7, 0}, /*change=*/true);
    const int16 result = DispatchStatus(suites, 0, [&](FakeSuite* s) { return s->Slot(shared); });

    EXPECT_EQ(result, 7);
    // The last suite first; each sees what the one before wrote; the first is never called.
    EXPECT_EQ(fLog, (std::vector<std::string>{"s2 sees 10", "s1 sees 11"}));
    EXPECT_EQ(shared, 12);
    // One sequence around the loop: the failure rolled back the change of the suite that
    // succeeded before it as well, and the ended sequence left no error pending.
    EXPECT_EQ(LayoutUtils::GetSpreadCount(fDB), spreads);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
}

TEST_F(SuiteDispatchTest, AllSucceedingSuitesMakeOneUndoStep) {
    const int32 spreads = LayoutUtils::GetSpreadCount(fDB);
    const size_t steps = UndoManager::UndoNames(fDB).size();
    int32 shared = 0;
    const std::vector<FakeSuite*> suites = Suites({0, 0}, /*change=*/true);
    EXPECT_EQ(DispatchErrorCode(suites, [&](FakeSuite* s) { return s->Slot(shared); }), 0);
    EXPECT_EQ(LayoutUtils::GetSpreadCount(fDB), spreads + 2);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(LayoutUtils::GetSpreadCount(fDB), spreads);
}

TEST_F(SuiteDispatchTest, InsideAnOuterSequenceTheFailureStaysPendingSoTheOuterOneFailsToo) {
    const int32 spreads = LayoutUtils::GetSpreadCount(fDB);
    ICommandSequence* outer = CmdUtils::BeginCommandSequence();
    ASSERT_NE(outer, nullptr);
    (void)LayoutUtils::AddSpread(fDB);
    int32 shared = 0;
    EXPECT_EQ(DispatchStatus(Suites({4}, false), 0, [&](FakeSuite* s) { return s->Slot(shared); }), 4);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), 4);
    EXPECT_EQ(CmdUtils::EndCommandSequence(outer), 4);
    EXPECT_EQ(LayoutUtils::GetSpreadCount(fDB), spreads);
}

TEST_F(SuiteDispatchTest, EmptySelectionAnswersByForm) {
    const std::vector<FakeSuite*> none;
    int32 shared = 0;
    auto call = [&](FakeSuite* s) { return s->Slot(shared); };
    // A status chained into a slot comes back as it was: a failure is not turned into success.
    for (int16 status : {int16{0}, int16{1}, int16{-108}, int16{375}}) {
        SCOPED_TRACE(status);
        EXPECT_EQ(DispatchStatus(none, status, call), status);
    }
    EXPECT_EQ(DispatchErrorCode(none, call), 0);
    EXPECT_EQ(DispatchAnyTrue(none, call), 0);
    DispatchEach(none, call);
    EXPECT_TRUE(fLog.empty());
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
}

TEST_F(SuiteDispatchTest, AnyTrueAndCallEachOpenNoSequenceAndSetNoCode) {
    const int32 spreads = LayoutUtils::GetSpreadCount(fDB);
    const size_t steps = UndoManager::UndoNames(fDB).size();
    int32 shared = 0;
    // Any-true: last to first, the first non-zero answer ends it.
    EXPECT_EQ(DispatchAnyTrue(Suites({3, 2, 0}, false), [&](FakeSuite* s) { return s->Slot(shared); }), 2);
    EXPECT_EQ(fLog, (std::vector<std::string>{"s2 sees 0", "s1 sees 1"}));
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);

    // Call-each: every suite, last to first, whatever they answer; each change its own step.
    fLog.clear();
    DispatchEach(Suites({5, 5}, true), [&](FakeSuite* s) { (void)s->Slot(shared); });
    EXPECT_EQ(fLog, (std::vector<std::string>{"s1 sees 2", "s0 sees 3"}));
    EXPECT_EQ(LayoutUtils::GetSpreadCount(fDB), spreads + 2);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps + 2);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
}

TEST_F(SuiteDispatchTest, TargetListHoldsTheConcreteSuiteOfTheSelectedKindOnly) {
    ISelectionManager* manager = GetSelectionManager();
    ASSERT_NE(manager, nullptr);
    InterfacePtr<ITestSelectionSuite> abstract(manager, IID_ITESTSELECTIONSUITE);
    ASSERT_TRUE(abstract);
    const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), PMRect(10, 10, 90, 90));
    ASSERT_TRUE(frame.IsValid());

    AbstractSuiteCall<ITestSelectionSuite> nothing(abstract);
    EXPECT_EQ(nothing.ErrorCodeResult([](ITestSelectionSuite* s) { return s->CountSelectedItems(); }), 0);
    EXPECT_EQ(nothing.Status(9, [](ITestSelectionSuite*) { return int16{0}; }), 9);

    UIDList items(fDB);
    items.Append(frame.GetUID());
    ASSERT_TRUE(manager->SelectPageItems(items));
    AbstractSuiteCall<ITestSelectionSuite> layout(abstract);
    // One concrete suite: the abstract slot answers exactly what it answered.
    EXPECT_EQ(layout.ErrorCodeResult([](ITestSelectionSuite* s) { return s->CountSelectedItems(); }), 1);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
}

}  // namespace
