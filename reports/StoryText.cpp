// Story text edits; see StoryText.h.
#include "StoryText.h"

#include "EngineState.h"
#include "FileChoosers.h"
#include "IAttrImportExport.h"
#include "MainPrefsBlock.h"
#include "Messages.h"
#include "ModuleRequest.h"
#include "TaggedText.h"
#include "TextUtils.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// The title of the chooser that picks a missing linked text file.
constexpr const char* kChooseLinkedFileTitle = "Choose the linked text file";

// A null resolver means that no name can be resolved; ImportTextFileIntoStory then treats each
// name as not found.
struct LinkedTextFileState {
    LinkedTextFileResolver resolver = nullptr;
};

LinkedTextFileState& LinkedFiles() {
    static LinkedTextFileState state;
    return state;
}

// The missing-file question about a linked text file; the file the user chose, or empty when
// nothing is to be imported. Continue imports nothing either: the name was not resolved, and as it
// stands it would be opened in the working folder.
std::string AskForMissingFile(const std::string& name, const LinkedTextFileImport& options,
                              const AssetInfo& fetch) {
    // Three conditions silence the question, and each gives the empty answer that Continue gives:
    // the preference, the caller's switch, and a requested run whose requester wants no alerts.
    if (MainPrefs.Get(kPrefWarnMissingPlacedFiles) == 0) return std::string();
    if (options.promptSwitch && *options.promptSwitch == 0) return std::string();
    if (gEngineState.RequestRunActive && !gEngineState.RequesterWantsAlerts) return std::string();
    PMString file(name.c_str());
    file.SetTranslatable(false);
    // A length byte of 0 is an empty length-prefixed string, passed when the link has no name.
    static const unsigned char kNoName[1] = {0};
    const int16 answer = ShowMissingFilePrompt(kMissingLinkedFileMessageKey, file,
                                               options.linkName ? options.linkName : kNoName, &fetch);
    switch (answer) {
        case kPromptAbort:
            // Abort imports nothing, just like Continue; only this flag lets the caller tell the
            // two apart and end its run.
            if (options.abortFlag) *options.abortFlag = 1;
            return std::string();
        case kPromptNoPrompt:
            // Later imports that are given the same switch return at the check above without
            // asking.
            if (options.promptSwitch) *options.promptSwitch = 0;
            return std::string();
        case kPromptChooseFile: {
            std::string chosen;
            int32 filterIndex = 0;
            const std::vector<FileFilter> filters = {{"Text Files", "*.txt;*.tag;*.rtf"}, {"All Files", "*"}};
            PMString title(kChooseLinkedFileTitle);
            title.SetTranslatable(false);
            // Leaving the chooser without a file counts as importing nothing.
            if (!FileChoosers::ChooseFileToOpen(title, filters, filterIndex, true, chosen))
                return std::string();
            return chosen;
        }
        default:
            return std::string();
    }
}

// Compares `length` with what remains instead of adding it to `start`, as the sum could overflow.
// With 100 characters and start 90, length 10 passes and 11 fails; start 100 with length 0 is
// still inside.
bool InsideText(ITextModel* story, int32 start, int32 length) {
    const int32 total = story->TotalLength();
    return start >= 0 && length >= 0 && start <= total && length <= total - start;
}

}  // namespace

ErrorCode InsertStoryText(ITextModel* story, int32 index, const std::string& text) {
    if (!story) return 1;
    // The index is not checked here, unlike the ranges of the delete and replace functions; the
    // command's status is the answer.
    return TextUtils::InsertText(::GetUIDRef(story), index, WideString(text));
}

ErrorCode DeleteStoryText(ITextModel* story, int32* position, int32 length) {
    if (!story || !position) return 1;
    // Tested before the range, so an empty deletion succeeds even at a position outside the text.
    if (length <= 0) return 0;
    if (!InsideText(story, *position, length)) return 1;
    return TextUtils::DeleteText(::GetUIDRef(story), *position, length);
}

ErrorCode ReplaceStoryText(ITextModel* story, int32* start, int32 length, const WideString& text) {
    if (!story || !start || !InsideText(story, *start, length)) return 1;
    // In a story of 50 characters, start 40 and length 10 replace only 9. Start 49 and length 1
    // become length 0, a plain insertion before the final return. A length that is already 0 must
    // not drop to -1.
    if (*start + length == story->TotalLength() && length > 0) --length;
    return TextUtils::ReplaceText(::GetUIDRef(story), *start, length, text);
}

ErrorCode InsertTaggedTextData(ITextModel* story, int32* start, int32 length, const WideString& text, int16 filter,
                               int16* inserted, int32* insertedLength, int16* addedReturn, std::string* message) {
    // The outputs are zeroed before the first check, so each failure below reads as nothing
    // inserted.
    if (inserted) *inserted = 0;
    if (insertedLength) *insertedLength = 0;
    if (addedReturn) *addedReturn = 0;
    if (!story || !start) return 1;
    if (filter != kImportFilterTaggedTextData) {
        if (message) *message = "no import reads data of filter " + std::to_string(filter);
        return 1;
    }
    // The data is text already, handed over as UTF-16: a header that names a single-byte encoding
    // names the UTF-16 one of its platform instead.
    std::u16string units(text.GetUTF16String());
    // rfind from position 0 tests the start of the text only. The five letters after "<" are
    // replaced and the platform stays: "<ASCII-WIN>" becomes "<UNICODE-WIN>".
    if (units.rfind(u"<ASCII-", 0) == 0) units.replace(1, 5, u"UNICODE");
    // Two bytes per unit, copied in the machine's own byte order. The copy is skipped for empty
    // text, where data() may be null.
    std::vector<uint8> bytes(units.size() * sizeof(char16_t));
    if (!units.empty()) std::memcpy(bytes.data(), units.data(), bytes.size());
    int32 count = 0;
    const ErrorCode err = TaggedTextUtils::ImportTextOver(::GetUIDRef(story), *start, length, TextImportFormat::kTaggedText,
                                                          bytes, kTaggedTextUnicode, &count, message);
    if (err != kSuccess) return err;
    if (inserted) *inserted = 1;
    if (insertedLength) *insertedLength = count;
    return 0;
}

// Null takes the resolver away again.
void SetLinkedTextFileResolver(LinkedTextFileResolver resolver) { LinkedFiles().resolver = resolver; }

ErrorCode ImportTextFileIntoStory(ITextModel* story, int32* start, int32 length, const std::string& name,
                                  const LinkedTextFileImport& options, int16* inserted, int32* insertedLength,
                                  std::string* message) {
    if (inserted) *inserted = 0;
    if (insertedLength) *insertedLength = 0;
    if (!story || !start) return 1;
    // A zero inside the name is refused as well, since code that reads the name as a C string
    // would stop there and see a different name.
    if (name.empty() || name.size() > kLinkedTextPathMax || name.find('\0') != std::string::npos) {
        if (message) *message = "the linked text file's name is empty or longer than 1,023 bytes";
        return 1;
    }
    LinkedTextFileFound found;
    int16 resolved = static_cast<int16>(kModuleAbsentResult);  // no engine registered: nothing can be found
    if (LinkedFiles().resolver) {
        LinkedTextFileSearch search = options.search;
        // Works on a copy because the options are constant. A check never records its outcome,
        // even when the caller asked for it.
        search.remember = search.remember && !options.checkOnly;
        resolved = LinkedFiles().resolver(::GetUIDRef(story).GetDataBase(), name, search, found);
    }
    // Handed out before the missing-file question, so the caller gets the download's status and
    // the table index even when the import fails below.
    if (options.fetch) *options.fetch = found.fetch;
    if (options.tableIndex) *options.tableIndex = found.tableIndex;
    std::string path = found.path;
    // A failed resolution and a file not found are treated alike: the resolver's path is dropped,
    // and only a file the user picks can take its place.
    if (resolved != 0 || !found.found) {
        path = AskForMissingFile(name, options, found.fetch);
        if (path.empty()) {
            if (message) *message = "the linked text file " + name + " was not found";
            return 1;
        }
    }
    // Placed after the question, so a file picked by the user counts as found when only checking.
    // `*inserted` stays 0, as the story was not touched.
    if (options.checkOnly) return 0;
    int32 count = 0;
    // Whatever error the import gives, the caller gets 1; the details are in `*message`.
    if (TaggedTextUtils::ImportTextFile(::GetUIDRef(story), *start, length, path, &count, message) != kSuccess)
        return 1;
    if (inserted) *inserted = 1;
    if (insertedLength) *insertedLength = count;
    return 0;
}
