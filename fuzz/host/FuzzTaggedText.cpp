// Fuzz target: tagged text. The first byte picks the encoding (odd: the Unicode form, even: the
// platform form), the rest is imported into an empty story of a new document through the host's
// tagged-text import, with the real plug-ins and the test plug-in loaded (so the model plug-in's
// data tags are known by name). Then:
// - a refused import leaves the story exactly as it was;
// - undo of an accepted import gives back the empty story, redo the imported one;
// - the imported text exports, the export imports into a second empty story, and that story
//   exports the very same bytes and reads as the first one (compared through DescribeStory, all
//   but which runs share one attribute object, which tagged text does not carry; and not when a
//   data tag's names hold "_", which its value text cannot keep apart), for text without a header
//   line.
#include "FuzzSession.h"

#include "ErrorUtils.h"
#include "ICommand.h"
#include "TaggedText.h"
#include "TextUtils.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using fuzzhost::Trap;

// Whether a data tag's value text in `exported` holds other than the five separators of its six
// parts (table, key, field, value, id, block): a name holding "_" (the default names do) then
// regroups on the next import, as the value text's format has it, so the stories may differ.
bool NamesRegroup(const std::vector<uint8>& exported, int32 encoding) {
    // The Unicode form holds UTF-16 units as they lie in memory: their low bytes carry the ASCII
    // that tags and separators are made of.
    std::string text;
    if (encoding == kTaggedTextUnicode) {
        for (size_t i = 0; i + 1 < exported.size(); i += 2) {
            const uint16_t unit = static_cast<uint16_t>(exported[i] | (exported[i + 1] << 8));
            text += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
    } else {
        text.assign(exported.begin(), exported.end());
    }
    // The data tags' names and abbreviations, merge and catalog mode.
    for (const std::string tag : {"<pxdt:", "<tgdt:", "<PlexoraDataTag:", "<TarrigoDataTag:"}) {
        for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
            const size_t end = text.find('>', at);
            if (end == std::string::npos) return true;
            const std::string value = text.substr(at + tag.size(), end - at - tag.size());
            if (value.empty()) continue;  // a closing tag
            size_t separators = 0;
            for (size_t i = 0; i + 1 < value.size(); ++i) {
                if (value[i] == '\\') separators += value[++i] == '_';
            }
            if (separators != 5) return true;
        }
    }
    return false;
}

// Whether the imported bytes begin with a header line, as bytes (a byte-order mark included) or
// as UTF-16 units in memory.
bool HasHeaderLine(const std::vector<uint8>& bytes, int32 encoding) {
    if (TaggedTextUtils::DetectFormat(bytes) == TextImportFormat::kTaggedText) return true;
    if (encoding != kTaggedTextUnicode) return false;
    std::vector<uint8> low;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const uint16_t unit = static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8));
        low.push_back(unit < 0x80 ? static_cast<uint8>(unit) : uint8('?'));
    }
    return TaggedTextUtils::DetectFormat(low) == TextImportFormat::kTaggedText;
}

// A story's description without the numbers of its attribute objects ("#2 "), which tell which
// runs share one object.
std::string WithoutSharing(const std::string& description) {
    std::string out;
    for (size_t i = 0; i < description.size(); ++i) {
        if (description[i] == '#' && i + 1 < description.size() && std::isdigit(static_cast<unsigned char>(description[i + 1]))) {
            size_t end = i + 1;
            while (end < description.size() && std::isdigit(static_cast<unsigned char>(description[end]))) ++end;
            if (end < description.size() && description[end] == ' ') {
                i = end;
                continue;
            }
        }
        out += description[i];
    }
    return out;
}

std::vector<uint8> Export(const UIDRef& story, int32 length, int32 encoding) {
    std::vector<uint8> out;
    if (TaggedTextUtils::ExportText(story, 0, length, encoding, &out) != kSuccess) {
        Trap("the imported text does not export");
    }
    return out;
}

void Run(IDataBase* db, int32 encoding, const std::vector<uint8>& bytes) {
    const UIDRef story = TextUtils::CreateStory(db);
    if (!story.IsValid()) Trap("no story to import into");
    const std::string empty = TextUtils::DescribeStory(story);

    const size_t stepsBefore = UndoManager::UndoNames(db).size();
    int32 inserted = 0;
    if (TaggedTextUtils::ImportText(story, 0, bytes, encoding, &inserted) != kSuccess) {
        ErrorUtils::PMSetGlobalErrorCode(kSuccess);
        if (TextUtils::DescribeStory(story) != empty) Trap("a refused import changed the story");
        if (UndoManager::UndoNames(db).size() != stepsBefore) Trap("a refused import left an undo step");
        return;
    }
    const std::string imported = TextUtils::DescribeStory(story);

    if (UndoManager::UndoNames(db).size() == stepsBefore) {
        // An import of nothing is no step; it must then have changed nothing.
        if (inserted != 0 || imported != empty) Trap("an import changed the story without an undo step");
    } else {
        if (UndoManager::UndoNames(db).size() != stepsBefore + 1) Trap("one import made several undo steps");
        if (UndoManager::Undo(db) != kSuccess) Trap("the import does not undo");
        if (TextUtils::DescribeStory(story) != empty) Trap("undo of the import left the story changed");
        if (UndoManager::Redo(db) != kSuccess) Trap("the import does not redo");
        if (TextUtils::DescribeStory(story) != imported) Trap("redo of the import gave another story");
    }

    // Behind a header line the host's own tags (styles, sizes, fonts) come in too, and export
    // writes only plug-in tags: such a story is not expected to come back whole.
    if (HasHeaderLine(bytes, encoding)) return;
    const std::vector<uint8> exported = Export(story, inserted, encoding);
    const UIDRef again = TextUtils::CreateStory(db);
    if (!again.IsValid()) Trap("no second story to import into");
    int32 insertedAgain = 0;
    if (TaggedTextUtils::ImportText(again, 0, exported, encoding, &insertedAgain) != kSuccess) {
        Trap("exported tagged text does not import");
    }
    if (insertedAgain != inserted) Trap("the export imports as another number of characters");
    if (Export(again, insertedAgain, encoding) != exported) Trap("tagged text changed through export and import");
    // Tagged text writes each run's tags on their own, so an attribute object shared by several
    // runs comes back as equal objects, one per run: the stories compare without the numbers
    // that show sharing.
    const std::string second = TextUtils::DescribeStory(again);
    if (NamesRegroup(exported, encoding)) return;
    if (WithoutSharing(second) != WithoutSharing(imported)) {
        Trap("the story imported from the export differs from the first:\n" + imported + "-- the second:\n" + second +
             "-- the export:\n" + std::string(exported.begin(), exported.end()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::StartSession({{VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR}});
    if (size == 0) return 0;
    const int32 liveBefore = HostSession::GetLiveBossCount();
    IDocument* doc = DocumentManager::NewDocument();
    if (!doc) Trap("no new document");
    const int32 encoding = (data[0] & 1) ? kTaggedTextUnicode : kTaggedTextPlatform;
    Run(doc->GetDocDataBase(), encoding, std::vector<uint8>(data + 1, data + size));
    fuzzhost::CloseAllDocuments();
    fuzzhost::CheckSessionAtRest(liveBefore);
    return 0;
}
