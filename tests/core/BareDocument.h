// A new document without the setup that the data-merge plug-in's document watch stores with every
// new document, for tests that give a document the setup records they are about (or let the
// engine they drive store its own).
#pragma once

#include "EngineState.h"
#include "ICommand.h"
#include "IDocument.h"
#include "ItemDataBlocks.h"
#include "MemoryShims.h"
#include "PStrings.h"
#include "TagBlocks.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace testing_helpers {

inline IDocument* NewBareDocument() {
    IDocument* document = DocumentManager::NewDocument();
    if (!document) {
        ADD_FAILURE() << "no new document";
        return nullptr;
    }
    const UIDRef workspace(document->GetDocDataBase(), document->GetDocWorkSpace());
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    EXPECT_NE(sequence, nullptr);
    if (!sequence) return document;
    for (uint32 key : {kCurrentSetupTagKey, kRecordDefinitionTagKey})
        for (int16 mode : {kProductModeMerge, kProductModeCatalog})
            (void)SetItemDataBlock(workspace, kItemDataDocument, key, nullptr, 0, mode);  // none may be there
    EXPECT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);
    return document;
}

// Gives `document` a setup record naming `name` and, when given, the definition text `text`, as
// another user's session would have left them: one command sequence, as a command's Do would.
inline void GiveDocumentSetup(IDocument* document, const std::string& name, const std::string& text = std::string()) {
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    ASSERT_NE(sequence, nullptr);
    [&] {
        unsigned char record[kSetupRecordSize] = {};
        PStrCopyLimited(record + kSetupRecordDefinitionName, P(name), kSetupRecordDefinitionNameSize);
        EXPECT_TRUE(AccessDocumentSetupRecord(document, kItemDataWrite, record, kProductModeMerge));
        if (text.empty()) return;
        MemoryHandle handle = AllocateMemoryHandle(0);
        ASSERT_EQ(AppendToMemoryHandle(text.data(), handle, int32(text.size())), 0);
        EXPECT_TRUE(AccessDocumentDefinitionText(document, kItemDataWrite, &handle, kProductModeMerge));
        FreeMemoryHandle(handle);
    }();
    ASSERT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);
}

}  // namespace testing_helpers
