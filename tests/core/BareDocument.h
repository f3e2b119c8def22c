// A new document without the setup that the data-merge plug-in's document watch stores with every
// new document, for tests that give a document the setup records they are about (or let the
// engine they drive store its own).
#pragma once

#include "EngineState.h"
#include "ICommand.h"
#include "IDocument.h"
#include "ItemDataBlocks.h"
#include "TagBlocks.h"

#include <gtest/gtest.h>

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

}  // namespace testing_helpers
