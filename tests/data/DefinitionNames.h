// The names of the definition set's definitions, read the way a caller walks the set.
#pragma once

#include "DefinitionSet.h"
#include "RecordDefinition.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The set's definitions in ring order, by index until the first index that holds none.
inline std::vector<std::string> DefinitionNames() {
    std::vector<std::string> names;
    for (int32 i = 0;; ++i) {
        RecordDefinition* definition = nullptr;
        EXPECT_EQ(GetDefinitionByIndex(i, &definition, 0), 0);
        if (!definition) return names;
        names.push_back(testing_helpers::Str(definition->Name()));
    }
}
