// Helpers shared by the tag-layer tests: a record definition file written where the data-merge
// plug-in reads it and loaded as the current definition, a text link record made from a key and
// an extraction-record name, and a command interceptor that makes one command fail.
#pragma once

#include "DefinitionSet.h"
#include "DocumentDefinitions.h"
#include "ErrorUtils.h"
#include "ICommand.h"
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

// Fails the `nth` command of `cls` after its Do, as a command that goes wrong would.
class FailNthCommand : public ICommandInterceptor {
public:
    FailNthCommand(ClassID cls, int32 nth) : fClass(cls), fLeft(nth) { CmdUtils::InstallInterceptor(this); }
    ~FailNthCommand() override { CmdUtils::RemoveInterceptor(this); }
    Result InterceptCommand(ICommand* cmd, Phase phase) override {
        if (phase == kAfterDo && ::GetClass(cmd) == fClass && --fLeft == 0)
            ErrorUtils::PMSetGlobalErrorCode(kFailure);
        return kNotHandled;
    }

private:
    ClassID fClass;
    int32 fLeft;
};

}  // namespace tag_testing
