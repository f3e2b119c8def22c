// Helpers shared by the tag-layer tests: a record definition file written where the data-merge
// plug-in reads it and loaded as the current definition, and a text link record made from a key
// and an extraction-record name.
#pragma once

#include "DefinitionSet.h"
#include "DocumentDefinitions.h"
#include "LinkRecordForm.h"
#include "TestHelpers.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace tag_testing {

// Writes `text` as the session's "Record Definitions" file below the session folder `root`,
// loads it and makes its first definition the current one. Null when the load or the current
// definition fails (the caller asserts).
inline RecordDefinition* LoadDefinitionsText(const std::filesystem::path& root, const char* text) {
    const std::filesystem::path folder = root / "UserData" / "Velmora" / "PX Tag Display";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Record Definitions", std::ios::binary | std::ios::trunc) << text;
    unsigned char name[32] = {};
    uint8 flag = 0;
    if (LoadRecordDefinitions(false, &flag, name, 0) != 0) return nullptr;
    return RefreshCurrentDefinition();
}

// A link record with search key `key` and extraction record `extraction`, everything else zero.
inline dbLinkRec MakeLink(const char* key, const char* extraction) {
    dbLinkRec link;
    std::memset(&link, 0, sizeof link);
    std::memcpy(link.searchKey, testing_helpers::P(key), testing_helpers::P(key)[0] + 1);
    std::memcpy(link.extractionRecord, testing_helpers::P(extraction), testing_helpers::P(extraction)[0] + 1);
    return link;
}

}  // namespace tag_testing
