// Helpers shared by the tag-layer tests: a record definition file written where the data-merge
// plug-in reads it and loaded as the current definition, a text link record made from a key and
// an extraction-record name, a text tag carrying a link and applied to a range of a story, and a
// command interceptor that makes one command fail.
#pragma once

#include "DataTagManager.h"
#include "DataTagTextAttr.h"
#include "DefinitionSet.h"
#include "DocumentDefinitions.h"
#include "ErrorUtils.h"
#include "ICommand.h"
#include "ITextModel.h"
#include "LinkRecordForm.h"
#include "TagCommands.h"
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

// A text tag of product mode `mode` carrying `link`, made as the plug-in makes one: the mode's
// slug names and the link serialized into its block. Null, and the test failed, when the link
// does not serialize or the tag cannot be made.
inline InterfacePtr<ITGPXDataTagTextAttr> MakeTextTag(const dbLinkRec& link, int16 mode) {
    void* block = nullptr;
    if (SerializeLinkRecord(&link, &block, 0) != 0) {
        ADD_FAILURE() << "the link record does not serialize";
        return InterfacePtr<ITGPXDataTagTextAttr>();
    }
    tagDataRec names;
    GetSlugNames(names.table, names.key, names.field, names.value, mode);
    InterfacePtr<ITGPXDataTagTextAttr> tag(
        CreateTagRecord(names.table, names.key, names.field, names.value, block, mode));
    if (!tag) ADD_FAILURE() << "no text tag of mode " << mode;
    return tag;
}

// Tags [start, start + length) of `story` with a text tag of product mode `mode` carrying `link`
// (through the tag apply, which leaves out a story's final return).
inline testing::AssertionResult TagStoryRange(const UIDRef& story, int32 start, int32 length, const dbLinkRec& link,
                                              int16 mode) {
    const InterfacePtr<ITGPXDataTagTextAttr> tag = MakeTextTag(link, mode);
    if (!tag) return testing::AssertionFailure() << "no tag to apply";
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    const ErrorCode applied = ApplyTagAttributeToRange(model, start, length, tag.get());
    if (applied != kSuccess) return testing::AssertionFailure() << "the tag apply answered " << applied;
    return testing::AssertionSuccess();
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
