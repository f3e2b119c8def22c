// Headless file and folder choosers answered from a queue.
#include "FileChoosers.h"

#include "HostSettings.h"

#include <deque>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// One scripted reply. Each chooser that is shown uses up one of these, in the order they were
// queued.
struct QueuedChoice {
    std::string path;  // empty: cancel
    // A negative index means the answer names no filter, so the one the caller offered stays in
    // force.
    int32 filterIndex = -1;
};

struct ChooserState {
    std::deque<QueuedChoice> queue;
    // Choosers that ended without a path are recorded here too, with the reason in their why
    // field.
    std::vector<ChooserRecord> shown;
    std::string lastFolder;  // where the next save chooser starts
};

ChooserState& State() {
    static ChooserState state;
    return state;
}

// Translates a copy, because the caller's string is const. Records therefore hold the text as
// shown, not the key.
std::string ShownText(const PMString& text) {
    PMString shown(text);
    if (shown.IsTranslatable()) shown.Translate();
    return shown.GetUTF8String();
}

// Opens the record of a chooser being shown and takes the next answer from the queue. False
// (with the record closed as cancelled) when there is none or the user cancelled.
bool TakeAnswer(ChooserRecord record, QueuedChoice& answer) {
    ChooserState& state = State();
    state.shown.push_back(std::move(record));
    ChooserRecord& shown = state.shown.back();
    if (state.queue.empty()) {
        shown.why = "no answer queued";
        return false;
    }
    // The answer leaves the queue before it is judged, so a cancel or a later refusal still uses
    // it up and the next chooser gets the next answer.
    answer = state.queue.front();
    state.queue.pop_front();
    if (answer.path.empty()) {
        shown.why = "cancelled by the user";
        return false;
    }
    return true;
}

// Applies the answer's filter index to a file chooser; false when it names no filter.
bool TakeFilter(ChooserRecord& record, const QueuedChoice& answer, int32& filterIndex) {
    if (answer.filterIndex < 0) return true;
    // With three filters, index 2 is accepted and index 3 is refused. The cast is sound because
    // negative values have already returned.
    if (static_cast<size_t>(answer.filterIndex) >= record.filters.size()) {
        record.why = "filter index " + std::to_string(answer.filterIndex) + " is not one of the " +
                     std::to_string(record.filters.size()) + " filters";
        return false;
    }
    filterIndex = answer.filterIndex;
    return true;
}

// Completes a successful file chooser. The folder of the path is remembered: after /out/a.txt, a
// later save answered with just b.txt goes to /out/b.txt.
bool Close(ChooserRecord& record, const std::string& path, int32 filterIndex, std::string& out) {
    record.chosen = true;
    record.path = path;
    record.filterIndex = filterIndex;
    out = path;
    State().lastFolder = fs::path(path).parent_path().string();
    return true;
}

// The extension of a filter of exactly one "*.ext" pattern, with its dot; else empty.
std::string SingleExtension(const std::vector<FileFilter>& filters, int32 index) {
    // The index may be the caller's own, which TakeFilter does not check, so both ends of the
    // range are tested here.
    if (index < 0 || static_cast<size_t>(index) >= filters.size()) return std::string();
    const std::string& patterns = filters[static_cast<size_t>(index)].patterns;
    if (patterns.size() < 3 || patterns.compare(0, 2, "*.") != 0) return std::string();
    const std::string ext = patterns.substr(1);
    // "*.txt" gives ".txt", while "*.jpg;*.png" and "*.*" give nothing, since neither settles on
    // one extension.
    if (ext.find_first_of(";*?") != std::string::npos || ext.size() < 2) return std::string();
    return ext;
}

}  // namespace

bool FileChoosers::ChooseFolder(const PMString& title, std::string& path) {
    ChooserRecord record;
    record.kind = ChooserRecord::Kind::kFolder;
    record.title = ShownText(title);
    QueuedChoice answer;
    if (!TakeAnswer(std::move(record), answer)) return false;
    // The local record was moved into the list, so from here on the stored copy at the back is the
    // one to fill in.
    ChooserRecord& shown = State().shown.back();
    shown.chosen = true;
    shown.path = answer.path;
    path = answer.path;
    // The answer is itself the folder, so it is kept whole, where Close keeps the parent of a file
    // path.
    State().lastFolder = answer.path;
    return true;
}

bool FileChoosers::ChooseFileToOpen(const PMString& title, const std::vector<FileFilter>& filters,
                                    int32& filterIndex, bool mustExist, std::string& path) {
    ChooserRecord record;
    record.kind = ChooserRecord::Kind::kOpen;
    record.title = ShownText(title);
    record.filters = filters;
    record.offeredFilterIndex = filterIndex;
    record.filterIndex = filterIndex;
    QueuedChoice answer;
    if (!TakeAnswer(std::move(record), answer)) return false;
    ChooserRecord& shown = State().shown.back();
    // Works on a local index so that a refused answer leaves the caller's filterIndex as it was.
    int32 index = filterIndex;
    if (!TakeFilter(shown, answer, index)) return false;
    if (mustExist) {
        std::error_code ec;
        // The error_code overload reports failure through the status instead of throwing. One
        // status serves both checks below.
        const fs::file_status status = fs::status(answer.path, ec);
        if (!fs::exists(status)) {
            shown.why = "the file " + answer.path + " does not exist";
            return false;
        }
        if (fs::is_directory(status)) {
            shown.why = answer.path + " is a folder, not a file";
            return false;
        }
    }
    filterIndex = index;
    return Close(shown, answer.path, index, path);
}

bool FileChoosers::ChooseFileToSave(const PMString& title, const std::vector<FileFilter>& filters,
                                    int32& filterIndex, const PMString& proposedName, std::string& path,
                                    uint32 options) {
    ChooserRecord record;
    record.kind = ChooserRecord::Kind::kSave;
    record.title = ShownText(title);
    record.filters = filters;
    record.proposedName = ShownText(proposedName);
    record.offeredFilterIndex = filterIndex;
    record.filterIndex = filterIndex;
    record.options = options;
    // Copied before the record is moved into TakeAnswer, because the name is needed again when the
    // answer is only a folder.
    const std::string proposed = record.proposedName;
    QueuedChoice answer;
    if (!TakeAnswer(std::move(record), answer)) return false;
    ChooserRecord& shown = State().shown.back();
    int32 index = filterIndex;
    if (!TakeFilter(shown, answer, index)) return false;

    fs::path chosen(answer.path);
    std::error_code ec;
    // back() is valid because TakeAnswer has already turned an empty path into a cancel. The
    // trailing slash marks a folder even when none exists there yet.
    if (answer.path.back() == '/' || fs::is_directory(chosen, ec)) {
        if (proposed.empty()) {
            shown.why = "no file name was given";
            return false;
        }
        // An answer of /out/ with the proposed name Doc.txt becomes /out/Doc.txt.
        chosen /= proposed;
    } else if (!chosen.has_parent_path()) {
        // Only a bare file name gets here; an answer such as sub/a.txt has a parent path and is
        // left relative.
        const std::string& start = State().lastFolder.empty() ? HostSettings::GetUserDataFolder() : State().lastFolder;
        chosen = fs::path(start) / chosen;
    }
    // Uses the filter just chosen, not the one offered: "report" under "*.txt" becomes
    // "report.txt". A filter without a single extension appends an empty string.
    if ((options & kSaveChooserAddExtension) && !chosen.has_extension()) chosen += SingleExtension(filters, index);
    filterIndex = index;
    // Folds "." and ".." by text alone, so /out/../a.txt becomes /a.txt without the disk being
    // consulted.
    return Close(shown, chosen.lexically_normal().string(), index, path);
}

// An empty path queued here acts exactly like QueueCancel.
void FileChoosers::QueueChoice(const std::string& path, int32 filterIndex) {
    State().queue.push_back({path, filterIndex});
}
void FileChoosers::QueueCancel() { State().queue.push_back({std::string(), -1}); }
int32 FileChoosers::PendingChoices() { return static_cast<int32>(State().queue.size()); }
// This is the live list, not a snapshot: later choosers add to it, and ClearShown and Reset empty
// it.
const std::vector<ChooserRecord>& FileChoosers::Shown() { return State().shown; }

std::vector<std::string> FileChoosers::ShownTitles() {
    std::vector<std::string> titles;
    for (const ChooserRecord& r : State().shown) titles.push_back(r.title);
    return titles;
}

// Forgets only the records; answers still queued and the last folder stay.
void FileChoosers::ClearShown() { State().shown.clear(); }

void FileChoosers::Reset() { State() = ChooserState(); }
