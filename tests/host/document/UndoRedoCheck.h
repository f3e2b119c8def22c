// The undo check the document tests share: every step undone back to the start and redone again.
#pragma once

#include "ICommand.h"
#include "IDataBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Undoes every step of `db` back to the first state, then redoes them, checking `describe` at each
// step against what it gave when the step was first made (`states[0]` before the first step).
template <class F>
void ExpectUndoRedoRestores(IDataBase* db, const std::vector<std::string>& states, F describe) {
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_EQ(UndoManager::Undo(db), kSuccess) << "undoing step " << i;
        EXPECT_EQ(describe(), states[i - 1]) << "after undoing step " << i;
    }
    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_EQ(UndoManager::Redo(db), kSuccess) << "redoing step " << i;
        EXPECT_EQ(describe(), states[i]) << "after redoing step " << i;
    }
}
