// Command sequences: one undo step, named or not, and none while an operation fails.
#include "CommandSequences.h"

#include "ErrorUtils.h"
#include "HostFixture.h"
#include "IDocument.h"
#include "LayoutUtils.h"

#include <gtest/gtest.h>

#include <vector>

// The engine's strings and copies need the memory-block service alone.
class CommandSequencesTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }
};

TEST_F(CommandSequencesTest, NamedSequenceIsOneUndoStepUnderItsKey) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Seq"));
    ASSERT_NE(doc, nullptr);
    IDataBase* db = doc->GetDocDataBase();
    // The baseline is read from the new document, so the later checks compare against it and do
    // not depend on how many spreads a document starts with.
    const int32 spreads = LayoutUtils::GetSpreadCount(db);

    ICommandSequence* sequence = BeginNamedCommandSequence("0x1B9B00kTGPXAssignVariableLinksSequenceStringKey");
    ASSERT_NE(sequence, nullptr);
    LayoutUtils::AddSpread(db);
    LayoutUtils::AddSpread(db);
    EXPECT_EQ(EndCommandSequenceIfAny(sequence), kSuccess);
    EXPECT_EQ(LayoutUtils::GetSpreadCount(db), spreads + 2);
    // An empty list must stop the test here, because front() on an empty vector is undefined
    // behaviour.
    ASSERT_FALSE(UndoManager::UndoNames(db).empty());
    EXPECT_EQ(UndoManager::UndoNames(db).front().GetUTF8String(), "0x1B9B00kTGPXAssignVariableLinksSequenceStringKey");
    // A single Undo has to take the count from spreads + 2 back to spreads; if each AddSpread were
    // its own step, spreads + 1 would remain.
    ASSERT_EQ(UndoManager::Undo(db), kSuccess);
    EXPECT_EQ(LayoutUtils::GetSpreadCount(db), spreads);  // both changes were one step
}

TEST_F(CommandSequencesTest, SequenceForStringIsNamedOnlyWhenAsked) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Seq"));
    ASSERT_NE(doc, nullptr);
    IDataBase* db = doc->GetDocDataBase();

    // The second argument decides the naming: with 1 the given string becomes the undo name, with
    // 0 it is dropped.
    ICommandSequence* named = BeginCommandSequenceForString(PMString("Merge Results"), 1);
    ASSERT_NE(named, nullptr);
    LayoutUtils::AddSpread(db);
    EXPECT_EQ(EndCommandSequenceIfAny(named), kSuccess);
    EXPECT_EQ(UndoManager::UndoNames(db).front().GetUTF8String(), "Merge Results");

    // Unnamed: the step keeps the name of its first command, and undo still takes it whole.
    ICommandSequence* unnamed = BeginCommandSequenceForString(PMString("ignored"), 0);
    ASSERT_NE(unnamed, nullptr);
    LayoutUtils::AddSpread(db);
    EXPECT_EQ(EndCommandSequenceIfAny(unnamed), kSuccess);
    const std::vector<PMString> names = UndoManager::UndoNames(db);
    // Two sequences give exactly two entries, so leaving the second one unnamed neither loses its
    // step nor merges it into the first.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names.front().GetUTF8String(), "ignored");
    EXPECT_FALSE(names.front().IsEmpty());
}

TEST_F(CommandSequencesTest, NoSequenceWhileAnOperationFails) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Seq"));
    ASSERT_NE(doc, nullptr);
    // The error has to be set before the begin calls, since both forms check the global code and
    // return null while it is a failure.
    ErrorUtils::PMSetGlobalErrorCode(kFailure);
    EXPECT_EQ(BeginNamedCommandSequence("0x1B9B00kTGPXRemoveVariableLinksSequenceStringKey"), nullptr);
    EXPECT_EQ(BeginCommandSequenceForString(PMString("x"), 1), nullptr);
    // The result is kSuccess even though kFailure is pending, so with a null sequence the return
    // value says nothing about the global error.
    EXPECT_EQ(EndCommandSequenceIfAny(nullptr), kSuccess);  // ending none does nothing
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kFailure);
    // The code is global state and would still read kFailure after this body if it were not put
    // back.
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
}

TEST_F(CommandSequencesTest, SequenceEndingWithAPendingErrorReturnsIt) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Seq"));
    ASSERT_NE(doc, nullptr);
    IDataBase* db = doc->GetDocDataBase();
    const int32 spreads = LayoutUtils::GetSpreadCount(db);
    ICommandSequence* sequence = BeginNamedCommandSequence("0x1B9B00kTGPXAssignTolveTagSequenceStringKey");
    ASSERT_NE(sequence, nullptr);
    LayoutUtils::AddSpread(db);
    // The failure comes only after the sequence has begun, because beginning under a pending error
    // would give null.
    ErrorUtils::PMSetGlobalErrorCode(kFailure);
    EXPECT_EQ(EndCommandSequenceIfAny(sequence), kFailure);
    // Ending with the error also takes back the added spread: the count is spreads again, not
    // spreads + 1, without a call to Undo.
    EXPECT_EQ(LayoutUtils::GetSpreadCount(db), spreads);
}
