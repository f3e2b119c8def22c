// File and folder choosers. With no screen, the host takes the user's choices from a queue that
// tests and host scripts fill, and records every chooser it shows; a chooser that finds the queue
// empty is cancelled.
//
// Rules of the headless choosers, as a user at the screen would meet them:
// - A queued answer may carry a filter index (0-based); one outside the chooser's filters cancels
//   the chooser (the record says why). Without one the chooser keeps the index it was given.
// - An open chooser with must-exist refuses a path that does not exist or is a folder: it
//   cancels, and the record says why.
// - A save chooser given a bare name (no folder part) saves into the folder it starts in: the
//   folder of the last file or folder chosen in this session, else the user data folder. Given a
//   folder (an existing one, or a path ending in '/'), it takes the proposed name in that folder.
//   A name without an extension takes the chosen filter's, when that filter has exactly one
//   pattern of the form "*.ext". An existing file is taken without a replace question: the
//   queued answer stands for a user who already agreed.
#pragma once

#include "HostAPI.h"
#include "PMString.h"

#include <string>
#include <vector>

// Options of the save chooser, kept in its record. A name given without an extension takes the
// chosen type's only with kSaveChooserAddExtension; kSaveChooserConfirmReplace asks before an
// existing file is replaced, which the queued answer stands for (a user who agreed).
constexpr uint32 kSaveChooserAddExtension = 0x0002;
constexpr uint32 kSaveChooserConfirmReplace = 0x8000;
constexpr uint32 kSaveChooserStandardOptions = kSaveChooserAddExtension | kSaveChooserConfirmReplace;

// One entry of a file chooser's type menu: what the user reads and the patterns it lets through,
// separated by ';' ("Data Files", "*.txt;*.csv").
struct FileFilter {
    std::string description;
    std::string patterns;
    bool operator==(const FileFilter& o) const { return description == o.description && patterns == o.patterns; }
};

// What a chooser showed and how it ended.
struct ChooserRecord {
    enum class Kind { kFolder, kOpen, kSave };
    Kind kind = Kind::kFolder;
    std::string title;  // translated, UTF-8
    std::vector<FileFilter> filters;
    std::string proposedName;  // save choosers only
    bool chosen = false;
    std::string path;         // the path handed back when chosen
    int32 offeredFilterIndex = -1;  // the filter the chooser showed first (-1 for a folder chooser)
    int32 filterIndex = -1;   // the filter in force when the chooser closed (-1 for a folder chooser)
    uint32 options = 0;       // save choosers only
    std::string why;          // when cancelled: "cancelled by the user", "no answer queued", or the refusal
};

class FileChoosers {
public:
    // Shows the folder chooser with `title`; true with the chosen folder in `path`, false when
    // the user cancelled.
    HOST_API static bool ChooseFolder(const PMString& title, std::string& path);
    // Shows the open chooser. `filterIndex` is the filter shown first on entry and the one the
    // user left it at on return. True with the chosen file in `path`.
    HOST_API static bool ChooseFileToOpen(const PMString& title, const std::vector<FileFilter>& filters,
                                          int32& filterIndex, bool mustExist, std::string& path);
    // Shows the save chooser with `proposedName` in its name field. True with the chosen file's
    // full path in `path`.
    HOST_API static bool ChooseFileToSave(const PMString& title, const std::vector<FileFilter>& filters,
                                          int32& filterIndex, const PMString& proposedName, std::string& path,
                                          uint32 options = kSaveChooserStandardOptions);

    // The next chooser picks `path`; an empty path cancels it. `filterIndex` -1 leaves the
    // chooser's filter as it was offered.
    HOST_API static void QueueChoice(const std::string& path, int32 filterIndex = -1);
    HOST_API static void QueueCancel();
    HOST_API static int32 PendingChoices();
    // Every chooser shown so far in this session, oldest first.
    HOST_API static const std::vector<ChooserRecord>& Shown();
    // Titles of the choosers shown so far (translated, UTF-8).
    HOST_API static std::vector<std::string> ShownTitles();
    // Forgets the records (the queue stays).
    HOST_API static void ClearShown();
    HOST_API static void Reset();
};
