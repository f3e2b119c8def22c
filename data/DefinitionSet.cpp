// The definition set: rings, lookups, load, save, export and import.
#include "DefinitionSet.h"

#include "CurrentDefinitionState.h"
#include "DefinitionBuilder.h"
#include "EngineState.h"
#include "MainPrefsBlock.h"
#include "DefinitionsReader.h"
#include "DefinitionsWriter.h"
#include "FileChoosers.h"
#include "FileLayer.h"
#include "Messages.h"
#include "PMString.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "RecordIndex.h"
#include "VendorFolder.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The module state of the definition set; FreeRecordDefinitions empties it.
struct DefinitionSetState {
    DefinitionSet* ring = nullptr;     // the global ring of sets; its head is the set
    bool skipDatabasePaths = false;    // an import of a definitions file is reading
};
DefinitionSetState gDefs;

// Creator and file-type codes handed to FileCreate (kept for the record, not used by the system).
constexpr uint32 kDefinitionsCreator = 0x5652512A;  // 'VRQ*'
constexpr uint32 kDefinitionsFileType = 0x56444446;  // 'VDDF'

void Message(int16 number, unsigned char* name) {
    name[0] = 0;
    GetMessagePStr(name, number);
}

// The file part of a path as a length-prefixed string.
void FileNameOf(const char* path, unsigned char* name) {
    const char* slash = std::strrchr(path, '/');
    CStrToPStr(name, slash ? slash + 1 : path);
}

// The choosers of export and import offer the definitions files (".ddf"). Each returns false
// when the user cancelled.
const std::vector<FileFilter>& DefinitionsFilters() {
    static const std::vector<FileFilter> filters = {{"DDF Filter", "*.ddf"}};
    return filters;
}

PMString MessageText(int16 number) {
    unsigned char text[256];
    Message(number, text);
    PMString shown;
    PStrToPMString(shown, text, 0);
    return shown;
}

bool AskForDefinitionsFileToOpen(std::string& path) {
    path.clear();
    int32 filterIndex = 0;
    return FileChoosers::ChooseFileToOpen(MessageText(kImportChooserTitleMessage), DefinitionsFilters(), filterIndex,
                                          true, path) &&
           !path.empty();
}

bool AskForDefinitionsFileToSave(std::string& path) {
    path.clear();
    int32 filterIndex = 0;
    return FileChoosers::ChooseFileToSave(MessageText(kExportChooserTitleMessage), DefinitionsFilters(), filterIndex,
                                          MessageText(kExportProposedNameMessage), path) &&
           !path.empty();
}


// The definition to start with: the built-in one when the preferences fix it, else the first.
// It becomes the current definition; its name goes to `outName` (32 bytes, may be null).
[[nodiscard]] int16 SelectStartDefinition(unsigned char* outName, int16 status) {
    if (outName) outName[0] = 0;
    if (status != 0) return status;
    RecordDefinition* definition = nullptr;
    if (MainPrefs.Get(kPrefUseBuiltInDefinition) != 0) {
        unsigned char name[kRecordNameSize];
        GetBuiltInDefinitionName(name);
        status = FindDefinitionByName(name, &definition, status);
    } else {
        status = GetDefinitionByIndex(0, &definition, status);
    }
    SetCurrentDefinition(definition);
    if (definition) {
        SetCurrentDefinitionName(definition->Name());
        if (outName) PStrCopyLimited(outName, definition->Name(), kRecordNameSize);
    }
    return status;
}

// Keeps a copy of a damaged user's file beside it, so that the save that follows the load (which
// writes back only what could be read) never loses the damaged text.
[[nodiscard]] bool KeepDamagedCopy(const char* path) {
    std::error_code error;
    std::filesystem::copy_file(path, std::string(path) + kDamagedDefinitionsSuffix,
                               std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

// ---- Recovery of a save cut between renames ---------------------------------------------------
//
// Where the file system cannot exchange two names in one step, a save exchanges "rds.tmp" with the
// user's file through a third name (FileExchangeByRenames): "rds.tmp" (the new text) becomes the
// third name, the user's file becomes "rds.tmp", the third name becomes the user's file. A crash
// between the second and the third rename leaves no user's file, the previous text in "rds.tmp"
// and the new text under the third name. Both are candidates, as is any older temporary file of
// the kind. The one taken is the newest complete one:
// - complete: it reads to its end without damage, holds a `signature` statement and ends at a line
//   end, as every text the writer finishes does (a text cut while it was written most likely
//   ends inside a line);
// - newest: the latest modification time; renames keep a file's time, so the text the cut save
//   wrote is newer than the previous text it was exchanged with. On equal times the third name
//   wins over "rds.tmp", since in a cut exchange it holds the new text.

struct RecoveryCandidate {
    std::string path;
    std::filesystem::file_time_type time;
    bool exchangeName;  // the third name of an exchange, not "rds.tmp"
};

bool EndsAtLineEnd(FileDescriptor file) {
    int16 osError = 0;
    int32 length = 0;
    if (FileGetEOF(file, &length, &osError, 0) != 0 || length <= 0) return false;
    unsigned char last = 0;
    int32 count = 1;
    int16 status = FileSetPos(file, kFileFromStart, length - 1, &osError, 0);
    status = FileRead(file, &last, &count, &osError, status);
    const bool lineEnd = status == 0 && count == 1 && (last == '\r' || last == '\n');
    return FileSetPos(file, kFileFromStart, 0, &osError, 0) == 0 && lineEnd;
}

bool HoldsCompleteDefinitions(const std::string& path) {
    int16 osError = 0;
    FileDescriptor file = kNoFile;
    if (FileOpen(path.c_str(), kFileReadOnly, &file, &osError, 0) != 0) return false;
    bool complete = EndsAtLineEnd(file);
    if (complete) {
        // A trial read: the message parameter text that a damaged text would leave is not ours to
        // change here.
        unsigned char param[256] = {0};
        unsigned char* const engineParam = gEngineState.MessageParamText;
        if (engineParam) PStrCopy(param, engineParam);
        DefinitionSet* ring = nullptr;
        DefinitionSet* trial = nullptr;
        unsigned char name[256];
        CStrToPStr(name, kRecordDefinitionsFileName);
        bool signatureSeen = false;
        int16 status = CreateDefinitionSet(name, &ring, &trial, 0);
        status = ReadDefinitionText(file, nullptr, trial, &signatureSeen, nullptr, status);
        complete = status == 0 && signatureSeen;
        FreeDefinitionSet(trial, &ring);
        if (engineParam) PStrCopy(engineParam, param);
    }
    FileClose(file);
    return complete;
}

// With the user's file at `path` missing, puts the newest complete text a cut save left in the
// folder in its place. Older complete temporary files go (they hold nothing the chosen one lacks);
// a temporary file that does not read whole is left alone. True when a text was put in place.
[[nodiscard]] bool RecoverCutSave(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(path).parent_path();
    std::vector<RecoveryCandidate> complete;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const bool exchangeName = IsExchangeTempName(name.c_str());
        if (!exchangeName && name != kDefinitionsTempFileName) continue;
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || fileError) continue;
        const fs::file_time_type time = fs::last_write_time(it->path(), fileError);
        if (fileError || !HoldsCompleteDefinitions(it->path().string())) continue;
        complete.push_back(RecoveryCandidate{it->path().string(), time, exchangeName});
    }
    const RecoveryCandidate* newest = nullptr;
    for (const RecoveryCandidate& candidate : complete) {
        if (!newest || candidate.time > newest->time ||
            (candidate.time == newest->time && candidate.exchangeName && !newest->exchangeName))
            newest = &candidate;
    }
    if (!newest || std::rename(newest->path.c_str(), path.c_str()) != 0) return false;
    int16 osError = 0;
    for (const RecoveryCandidate& candidate : complete)
        // An older copy left behind is harmless: the recovered file has the name.
        if (&candidate != newest) (void)FileDelete(candidate.path.c_str(), &osError, 0);
    // The recovered name is made to last before anything is read from it.
    (void)FileSyncFolder(folder.string().c_str(), &osError, 0);  // the file is in place either way
    return true;
}

// Paths on this system are absolute POSIX paths. Anything else came from a system of another
// kind and cannot name the same file here: a drive-letter path ("C:\...", "C:/..."), a
// volume:folder:file path ("Disk:Folder:File"), and any other path that does not begin at the root.
bool IsForeignPath(const char* path) { return path[0] != 0 && path[0] != '/'; }

// The sets of a ring and the definition nodes of a set form the same kind of ring: circular,
// doubly linked through `next` and `previous`, in byte order of `name`.

// Links the item into the ring in name order, after items of an equal name; returns the new head.
// The search runs from the last item backwards: a definitions file is written in ring order, so
// while it is read every new definition belongs at the end and loading stays linear in its length.
template <class T>
T* InsertInNameOrder(T* head, T* item) {
    if (!head) {
        item->next = item->previous = item;
        return item;
    }
    // The last item whose name is not greater than the new one; the new one goes right after it.
    T* after = head->previous;
    while (PStrCompare(after->name, item->name) > 0) {
        if (after == head) {
            // Every name is greater: the new item goes before the head and becomes the head.
            item->next = head;
            item->previous = head->previous;
            head->previous->next = item;
            head->previous = item;
            return item;
        }
        after = after->previous;
    }
    item->previous = after;
    item->next = after->next;
    after->next->previous = item;
    after->next = item;
    return head;
}

// Takes the item out of its ring; the head moves on, or becomes null.
template <class T>
void UnlinkFromRing(T* item, T** head) {
    if (item->next && item->next != item) {
        item->previous->next = item->next;
        item->next->previous = item->previous;
        if (head && *head == item) *head = item->next;
    } else if (head && *head == item) {
        *head = nullptr;
    }
    item->next = item->previous = nullptr;
}

// Links the set into the ring in name order (a null ring: nothing).
void LinkSetIntoRing(DefinitionSet* set, DefinitionSet** ring) {
    if (ring) *ring = InsertInNameOrder(*ring, set);
}

}  // namespace

bool SetHoldsDefinition(const DefinitionSet* set, const RecordDefinition* definition) {
    if (!set) return false;
    int32 position = -1;
    (void)GetDefinitionPosition(set->definitions, definition, &position, 0);  // not held leaves the position at -1
    return position >= 0;
}

RecordDefinition* RefreshCurrentDefinition() {
    RecordDefinition* found = nullptr;
    // A name not found leaves no current definition.
    if (GetCurrentDefinitionName()[0] != 0) (void)FindDefinitionByName(GetCurrentDefinitionName(), &found, 0);
    SetCurrentDefinition(found);
    return found;
}

// ---- Module state ------------------------------------------------------------------------------

DefinitionSet** GetDefinitionSetRing() { return &gDefs.ring; }
DefinitionSet* GetDefinitionSet() { return gDefs.ring; }
bool GetSkipDatabasePaths() { return gDefs.skipDatabasePaths; }
void SetSkipDatabasePaths(bool skip) { gDefs.skipDatabasePaths = skip; }
void MarkDefinitionSetDirty(DefinitionSet* set) {
    if (!set) return;
    set->dirty = 1;
    // A change is news: a save that fails after it is reported again.
    set->saveFailureReported = 0;
}

// ---- Set and ring ------------------------------------------------------------------------------

int16 CreateDefinitionSet(const unsigned char* name, DefinitionSet** ring, DefinitionSet** outSet, int16 status) {
    if (outSet) *outSet = nullptr;
    if (status != 0) return status;
    auto* set = static_cast<DefinitionSet*>(AllocateClearedMemoryBlock(static_cast<int32>(sizeof(DefinitionSet))));
    if (!set) return kDefSetNoMemoryForSet;
    set->name = CopyTextToPool(name, &set->pool);
    if (!set->name) {
        FreeMemoryBlock(set);
        return kDefSetNoMemoryForSet;
    }

    LinkSetIntoRing(set, ring);
    if (outSet) *outSet = set;
    return status;
}

void FreeDefinitionSet(DefinitionSet* set, DefinitionSet** ring) {
    if (!set) return;
    if (GetCurrentDefinition() && SetHoldsDefinition(set, GetCurrentDefinition())) SetCurrentDefinition(nullptr);
    FreeAllTrackedBlocks(&set->pool);
    UnlinkFromRing(set, ring);
    FreeMemoryBlock(set);
}

int16 FreeRecordDefinitions(int16 status) {
    while (gDefs.ring) FreeDefinitionSet(gDefs.ring, &gDefs.ring);
    gDefs = DefinitionSetState{};
    SetCurrentDefinition(nullptr);
    return status;
}

DefinitionNode* InsertDefinitionNode(DefinitionNode* head, DefinitionNode* node) {
    return node ? InsertInNameOrder(head, node) : head;
}

namespace {
// A node of the set's pool naming `definition`, not linked yet; null when memory is short.
DefinitionNode* NewDefinitionNode(DefinitionSet* set, RecordDefinition* definition) {
    auto* node = static_cast<DefinitionNode*>(AllocTrackedBlock(static_cast<int32>(sizeof(DefinitionNode)), &set->pool));
    if (!node) return nullptr;
    node->name = definition->Name();
    node->definition = definition;
    return node;
}
}  // namespace

int16 AddDefinitionToSet(DefinitionSet* set, RecordDefinition* definition, DefinitionNode** outNode, int16 status) {
    if (outNode) *outNode = nullptr;
    if (status != 0 || !set || !definition) return status;
    DefinitionNode* node = NewDefinitionNode(set, definition);
    if (!node) return kDefinitionNoMemory;
    set->definitions = InsertDefinitionNode(set->definitions, node);
    if (outNode) *outNode = node;
    return status;
}

int16 AppendDefinitionToSet(DefinitionSet* set, RecordDefinition* definition, DefinitionNode** outNode,
                            int16 status) {
    if (outNode) *outNode = nullptr;
    if (status != 0 || !set || !definition) return status;
    DefinitionNode* node = NewDefinitionNode(set, definition);
    if (!node) return kDefinitionNoMemory;
    DefinitionNode* head = set->definitions;
    if (!head) {
        node->next = node->previous = node;
        set->definitions = node;
    } else {
        node->next = head;
        node->previous = head->previous;
        head->previous->next = node;
        head->previous = node;
    }
    if (outNode) *outNode = node;
    return status;
}

void SortDefinitionRing(DefinitionSet* set) {
    if (!set || !set->definitions) return;
    std::vector<DefinitionNode*> nodes;
    DefinitionNode* node = set->definitions;
    do {
        nodes.push_back(node);
        node = node->next;
    } while (node != set->definitions);
    // Stable: names that compare equal keep the order in which they joined the ring.
    std::stable_sort(nodes.begin(), nodes.end(), [](const DefinitionNode* a, const DefinitionNode* b) {
        return PStrCompare(a->name, b->name) < 0;
    });
    const size_t count = nodes.size();
    for (size_t i = 0; i < count; ++i) {
        nodes[i]->next = nodes[(i + 1) % count];
        nodes[i]->previous = nodes[(i + count - 1) % count];
    }
    set->definitions = nodes.front();
}

int16 FindDefinitionNode(DefinitionNode* ring, const unsigned char* name, DefinitionNode** outNode, int16 status) {
    if (outNode) *outNode = nullptr;
    if (status != 0 || !outNode || !ring || !name || name[0] == 0) return status;
    DefinitionNode* node = ring;
    do {
        if (PStrCompareNoCase(node->name, name) == 0) {
            *outNode = node;
            break;
        }
        node = node->next;
    } while (node != ring);
    return status;
}

int16 FindDefinitionInRing(DefinitionNode* ring, const unsigned char* name, RecordDefinition** outDefinition,
                           int16 status) {
    if (outDefinition) *outDefinition = nullptr;
    DefinitionNode* node = nullptr;
    status = FindDefinitionNode(ring, name, &node, status);
    if (node && outDefinition) *outDefinition = node->definition;
    return status;
}

int16 GetDefinitionInRing(DefinitionNode* ring, int32 position, RecordDefinition** outDefinition, int16 status) {
    if (outDefinition) *outDefinition = nullptr;
    if (status != 0 || !outDefinition || !ring || position < 0) return status;
    DefinitionNode* node = ring;
    for (int32 i = 0; i < position; ++i) {
        node = node->next;
        if (node == ring) return status;
    }
    *outDefinition = node->definition;
    return status;
}

int16 GetDefinitionPosition(DefinitionNode* ring, const RecordDefinition* definition, int32* outPosition,
                            int16 status) {
    if (outPosition) *outPosition = -1;
    if (status != 0 || !outPosition || !ring || !definition) return status;
    DefinitionNode* node = ring;
    int32 position = 0;
    do {
        if (node->definition == definition) {
            *outPosition = position;
            break;
        }
        node = node->next;
        ++position;
    } while (node != ring);
    return status;
}

int16 GetDefinitionByIndex(int32 position, RecordDefinition** outDefinition, int16 status) {
    DefinitionSet* set = GetDefinitionSet();
    if (!set) return status;
    return GetDefinitionInRing(set->definitions, position, outDefinition, status);
}

int16 FindDefinitionByName(const unsigned char* name, RecordDefinition** outDefinition, int16 status) {
    DefinitionSet* set = GetDefinitionSet();
    if (!set) return status;
    return FindDefinitionInRing(set->definitions, name, outDefinition, status);
}

int16 GetDefinitionIndex(const RecordDefinition* definition, int32* outPosition, int16 status) {
    DefinitionSet* set = GetDefinitionSet();
    if (!set) return status;
    return GetDefinitionPosition(set->definitions, definition, outPosition, status);
}

void RemoveDefinition(DefinitionSet* set, DefinitionNode* node) {
    if (!set || !node) return;
    ForgetCurrentDefinitionIf(node->definition);
    FreeRecordDefinition(node->definition, &set->pool);
    UnlinkFromRing(node, &set->definitions);
    FreeTrackedBlock(node, &set->pool);
}

int16 DeleteDefinitionByName(const unsigned char* name, int16 status) {
    if (status != 0) return status;
    DefinitionSet* set = GetDefinitionSet();
    if (!set) return status;
    DefinitionNode* node = nullptr;
    // A name not found leaves the node null, which is what is tested.
    (void)FindDefinitionNode(set->definitions, name, &node, status);
    if (!node) return status;
    RemoveDefinition(set, node);
    status = AddBuiltInDefinition(set, status);
    RefreshCurrentDefinition();
    return status;
}


// ---- Load, save and files ----------------------------------------------------------------------

bool GetRecordDefinitionsPath(char* path, int32 pathSize, bool createFolders) {
    std::string folder = GetVendorFolder();
    if (folder.empty() || !path) return false;
    std::error_code error;
    if (createFolders) std::filesystem::create_directory(folder, error);
    if (error) return false;
    folder += '/';
    folder += kPlugInFolderName;
    if (createFolders) std::filesystem::create_directory(folder, error);
    if (error) return false;
    const std::string file = folder + '/' + kRecordDefinitionsFileName;
    if (file.size() >= static_cast<size_t>(pathSize)) return false;
    std::memcpy(path, file.c_str(), file.size() + 1);
    return true;
}

int16 OpenRecordDefinitionsFile(bool createNew, DefinitionSet** ring, int16 status) {
    if (status != 0) return status;
    SetSkipDatabasePaths(false);
    char path[kDefinitionSetPathSize];
    if (!GetRecordDefinitionsPath(path, kDefinitionSetPathSize, true)) return kDefSetFileCreateFailed;

    // A file that holds nothing is as good as a new one: a first start that ended before its
    // first save leaves it so, and it has no definitions to lose.
    int16 osError = 0;
    bool isNew = false;
    // Without a recovered file the file is made anew below.
    if (!FileExists(path) && !createNew) (void)RecoverCutSave(path);
    if (!FileExists(path) || createNew) {
        (void)FileDelete(path, &osError, 0);  // the create below reports what is in the way
        if (FileCreate(path, kDefinitionsCreator, kDefinitionsFileType, &osError, 0) != 0)
            return kDefSetFileCreateFailed;
        isNew = true;
    } else if (FileGetSizeByPath(path, &osError) == 0 && osError == 0) {
        isNew = true;
    }

    FileDescriptor file = kNoFile;
    // Read only: the file is never written in place (a save goes through "rds.tmp"), and a folder
    // the user may not write still has definitions to load.
    if (FileOpen(path, kFileReadOnly, &file, &osError, 0) != 0) return kDefSetFileOpenFailed;
    unsigned char name[256];
    CStrToPStr(name, kRecordDefinitionsFileName);
    DefinitionSet* set = nullptr;
    status = CreateDefinitionSet(name, ring, &set, status);
    if (status == 0) status = ReadDefinitionText(file, nullptr, set, nullptr, status);
    FileClose(file);
    if (!set) return status;

    // One damaged place costs only its own statement: the rest of the file is kept, once a copy
    // of the file as it was is safe beside it.
    const bool damaged = IsDefinitionTextDamage(status) && KeepDamagedCopy(path);
    if (status == 0 || (status == kDefTextNoSignature && isNew) || damaged) {
        const int16 readStatus = damaged ? status : int16(0);
        status = AddBuiltInDefinition(set, 0);
        std::strcpy(set->path, path);
        return status != 0 ? status : readStatus;
    }
    FreeDefinitionSet(set, ring);
    return status;
}

int16 LoadRecordDefinitions(bool createNew, uint8* outFlag, unsigned char* outName, int16 status) {
    if (outFlag) *outFlag = 0;
    if (outName) outName[0] = 0;
    if (status != 0) return status;
    // A reload replaces whatever set was there, once the new one is read.
    DefinitionSet* ring = nullptr;
    const int16 openStatus = OpenRecordDefinitionsFile(createNew, &ring, status);
    DefinitionSet* set = ring;
    if (!set) return openStatus;
    while (gDefs.ring) FreeDefinitionSet(gDefs.ring, &gDefs.ring);
    UnlinkFromRing(set, &ring);
    LinkSetIntoRing(set, &gDefs.ring);
    // Temporary files that interrupted saves and exchanges left in the vendor folder go now: a
    // save of the definitions cut between its renames has just been recovered from them, and every
    // other one is of no use any more (the file it was for was kept, or is made again).
    RemoveStaleTempFiles(GetVendorFolder(), kStaleTempFileAge, static_cast<int64>(std::time(nullptr)));
    // A damaged place was reported; the set holds the rest and goes on loading.
    status = IsDefinitionTextDamage(openStatus) ? int16(0) : openStatus;
    status = EnsureDefaultSubRecords(set, status);
    status = SelectStartDefinition(outName, status);
    return status != 0 ? status : openStatus;
}

int16 SaveRecordDefinitionsIfDirty(int16 status) {
    DefinitionSet* set = GetDefinitionSet();
    if (status != 0 || !set || !set->dirty) return status;
    status = SaveDefinitionSet(set, status);
    if (status == 0) {
        set->saveFailureReported = 0;
        return 0;
    }
    // The idle task tries again every tick (the disk may get room, the folder may become
    // writable), but a failure that nothing has changed since was said already.
    if (set->saveFailureReported) return 0;
    set->saveFailureReported = 1;
    if (status != kDefSetTempCreateFailed) return status;
    // "rds.tmp" could not be made: when the folder itself cannot be written, that is what the
    // user has to know, with the folder and the system's reason.
    std::string folder = set->path;
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    const int16 code = WriteFolderTestFile(folder);
    if (code <= 0) return status;
    WarnFolderNotWritable(folder, code);
    return 0;
}

int16 SaveDefinitionSet(DefinitionSet* set, int16 status) {
    if (status != 0 || !set || !set->dirty) return status;
    status = WriteRecordDefinitionsFile(set, set->path, status);
    if (status == 0) set->dirty = 0;
    return status;
}

int16 WriteRecordDefinitionsFile(DefinitionSet* set, const char* targetPath, int16 status) {
    if (status != 0) return status;
    if (!targetPath || targetPath[0] == 0) return kDefSetFileOpenFailed;
    char folder[kPathBufferSize];
    GetPathFolderUTF8(targetPath, folder, kPathBufferSize);
    const std::string temp = std::string(folder) + kDefinitionsTempFileName;
    if (temp.size() >= static_cast<size_t>(kPathBufferSize)) return kDefSetTempCreateFailed;

    int16 osError = 0;
    (void)FileDelete(temp.c_str(), &osError, 0);  // the create below reports what is in the way
    if (FileCreate(temp.c_str(), kDefinitionsCreator, kDefinitionsFileType, &osError, 0) != 0) {
        (void)FileDelete(temp.c_str(), &osError, 0);  // the failed create is what is reported
        return kDefSetTempCreateFailed;
    }
    if (set && set->definitions) {
        FileDescriptor file = kNoFile;
        if (FileOpen(temp.c_str(), kFileWriteOnly, &file, &osError, 0) != 0) {
            (void)FileDelete(temp.c_str(), &osError, 0);  // the failed open is what is reported
            return kDefSetFileOpenFailed;
        }
        DefinitionNode* node = set->definitions;
        do {
            status = WriteDefinitionText(node->definition, file, nullptr, status);
            node = node->next;
        } while (status == 0 && node != set->definitions);
        // The text reaches the disk before it takes the target's name: a crash after the exchange
        // must not leave the name on a file whose contents never arrived.
        if (status == 0 && FileSync(file, &osError, 0) != 0) status = kDefTextWriteFailed;
        FileClose(file);
    }
    if (status == 0 && FileExchange(temp.c_str(), targetPath, 0) != 0) status = kDefSetExchangeFailed;
    if (status == 0 && FileSyncFolder(folder, &osError, 0) != 0) status = kDefTextWriteFailed;
    // After the exchange "rds.tmp" holds the previous contents; after a failure, the new ones.
    (void)FileDelete(temp.c_str(), &osError, 0);  // "rds.tmp" is scratch: the next save replaces one left behind
    return status;
}

int16 ExportRecordDefinitionsFile(bool* outCancelled, int16 status) {
    if (outCancelled) *outCancelled = false;
    if (status != 0) return status;
    DefinitionSet* set = GetDefinitionSet();
    if (!set) return status;
    // The save chooser: title message 37, proposed name message 38, one filter for ".ddf" files
    // ("DDF Filter", type 'VDDF', creator 'VRQ*').
    std::string path;
    if (!AskForDefinitionsFileToSave(path)) {
        if (outCancelled) *outCancelled = true;
        return status;
    }
    if (path.size() >= static_cast<size_t>(kPathBufferSize)) return kDefSetExportCreateFailed;
    int16 osError = 0;
    if (FileDelete(path.c_str(), &osError, 0) != 0) return kDefSetExportDeleteFailed;
    if (FileCreate(path.c_str(), kDefinitionsCreator, kDefinitionsFileType, &osError, 0) != 0)
        return kDefSetExportCreateFailed;
    return WriteRecordDefinitionsFile(set, path.c_str(), status);
}

int16 ImportRecordDefinitionsFile(bool* outCancelled, unsigned char* outName, const char* file, int16 status) {
    if (outCancelled) *outCancelled = false;
    if (outName) outName[0] = 0;
    if (status != 0) return status;

    // The set's own built-in definition survives an import of a file that has none.
    unsigned char builtInName[kRecordNameSize];
    GetBuiltInDefinitionName(builtInName);
    MemoryHandle builtInText = nullptr;
    status = ExportDefinitionText(builtInName, &builtInText, status);
    if (status != 0) return status;

    // Paths in an imported file name files on another machine or of another user.
    SetSkipDatabasePaths(true);
    std::string chosen;
    if (!file) {
        if (!AskForDefinitionsFileToOpen(chosen)) {
            SetSkipDatabasePaths(false);
            FreeMemoryHandle(builtInText);
            if (outCancelled) *outCancelled = true;
            return status;
        }
        file = chosen.c_str();
    }

    DefinitionSet* newRing = nullptr;
    DefinitionSet* newSet = nullptr;
    int16 osError = 0;
    FileDescriptor descriptor = kNoFile;
    if (FileOpen(file, kFileReadOnly, &descriptor, &osError, 0) != 0) {
        status = kDefSetFileOpenFailed;
    } else {
        unsigned char fileName[256];
        FileNameOf(file, fileName);
        status = CreateDefinitionSet(fileName, &newRing, &newSet, status);
        status = ReadDefinitionText(descriptor, nullptr, newSet, nullptr, status);
        FileClose(descriptor);
    }
    SetSkipDatabasePaths(false);
    if (status != 0) {
        FreeDefinitionSet(newSet, &newRing);
        FreeMemoryHandle(builtInText);
        return status;
    }

    DefinitionNode* fileBuiltIn = nullptr;
    // A name not found leaves the node null, which is what is tested.
    (void)FindDefinitionNode(newSet->definitions, builtInName, &fileBuiltIn, 0);
    if (fileBuiltIn) {
        FreeMemoryHandle(builtInText);
        builtInText = nullptr;
    }

    // The new set takes the place of the old one: its file and its name.
    DefinitionSet* oldSet = GetDefinitionSet();
    char targetPath[kDefinitionSetPathSize] = {0};
    unsigned char setName[256];
    if (oldSet) {
        std::strcpy(targetPath, oldSet->path);
        PStrCopy(setName, oldSet->name);
    } else {
        CStrToPStr(setName, kRecordDefinitionsFileName);
        if (GetRecordDefinitionsPath(targetPath, kDefinitionSetPathSize, true) && !FileExists(targetPath))
            // A file that cannot be made fails the write below.
            (void)FileCreate(targetPath, kDefinitionsCreator, kDefinitionsFileType, &osError, 0);
    }
    unsigned char* name = CopyTextToPool(setName, &newSet->pool);
    if (!name) {
        status = kDefSetNoMemoryForName;
    } else {
        FreeTrackedBlock(newSet->name, &newSet->pool);
        newSet->name = name;
        std::strcpy(newSet->path, targetPath);
        status = WriteRecordDefinitionsFile(newSet, targetPath, status);
    }
    if (status != 0) {
        FreeDefinitionSet(newSet, &newRing);
        FreeMemoryHandle(builtInText);
        return status;
    }

    FreeDefinitionSet(oldSet, GetDefinitionSetRing());
    UnlinkFromRing(newSet, &newRing);
    LinkSetIntoRing(newSet, GetDefinitionSetRing());
    if (builtInText) status = ImportDefinitionText(builtInName, builtInName, builtInText, status, true);
    FreeMemoryHandle(builtInText);
    status = AddBuiltInDefinition(newSet, status);
    status = EnsureDefaultSubRecords(newSet, status);
    return SelectStartDefinition(outName, status);
}

int16 ExportDefinitionText(const unsigned char* name, MemoryHandle* outHandle, int16 status) {
    if (outHandle) *outHandle = nullptr;
    if (status != 0 || !outHandle) return status;
    RecordDefinition* definition = nullptr;
    (void)FindDefinitionByName(name, &definition, status);  // a name not found leaves the definition null
    if (!definition) return status;
    MemoryHandle handle = AllocateMemoryHandle(0);
    if (!handle) return kDefTextNoMemoryForText;
    status = WriteDefinitionText(definition, kNoFile, handle, status);
    if (status != 0) {
        FreeMemoryHandle(handle);
        return status;
    }
    *outHandle = handle;
    return status;
}

namespace {

// The text of the named definition of the set in a new memory handle, written as `options` says.
int16 ExportDefinitionTextAs(const unsigned char* name, MemoryHandle* outHandle, const DefinitionTextOptions& options,
                             int16 status) {
    if (outHandle) *outHandle = nullptr;
    if (status != 0 || !outHandle) return status;
    RecordDefinition* definition = nullptr;
    (void)FindDefinitionByName(name, &definition, status);  // not found leaves it null
    if (!definition) return status;
    MemoryHandle handle = AllocateMemoryHandle(0);
    if (!handle) return kDefTextNoMemoryForText;
    status = WriteDefinitionText(definition, kNoFile, handle, options, status);
    if (status != 0) {
        FreeMemoryHandle(handle);
        return status;
    }
    *outHandle = handle;
    return status;
}

// The definition text without passwords into a new handle; null when it cannot be written.
MemoryHandle DefinitionTextWithoutPasswords(const RecordDefinition* definition) {
    MemoryHandle handle = AllocateMemoryHandle(0);
    if (!handle) return nullptr;
    DefinitionTextOptions options;
    options.passwords = false;
    if (WriteDefinitionText(definition, kNoFile, handle, options, 0) != 0) {
        FreeMemoryHandle(handle);
        return nullptr;
    }
    return handle;
}

bool SameText(MemoryHandle a, MemoryHandle b) {
    if (!a || !b) return false;
    const int32 size = GetMemoryHandleSize(a);
    return size == GetMemoryHandleSize(b) && (size == 0 || std::memcmp(*a, *b, static_cast<size_t>(size)) == 0);
}

// True when `incoming`, a definition a document carried (its paths and passwords dropped), is
// the user's confirmed definition `mine` as it stands but for those: documents with option 3129
// bring the built-in definition back at every open. It then takes the user's own paths and
// passwords again, and the user is not asked about statements already agreed to. Otherwise
// `incoming` is left as it came.
bool IsUsersOwnDefinition(RecordDefinition* incoming, const RecordDefinition* mine) {
    if (!mine || mine->IsSet(kDefStatementsUnconfirmed)) return false;
    const ByteCString paths[2] = {kDefDatabasePath, kDefDatabaseFullPath};
    const ByteText passwords[2] = {kDefOdbcPassword, kDefHttpPassword};
    char savedPaths[2][kRecordPathSize];
    unsigned char savedPasswords[2][kRecordTextSize];
    for (int i = 0; i < 2; ++i) {
        std::memcpy(savedPaths[i], incoming->CString(paths[i]), kRecordPathSize);
        PStrCopyLimited(savedPasswords[i], incoming->Text(passwords[i]), kRecordTextSize);
        incoming->SetCString(paths[i], mine->CString(paths[i]));
        incoming->SetText(passwords[i], mine->Text(passwords[i]));
    }
    MemoryHandle theirs = DefinitionTextWithoutPasswords(incoming);
    MemoryHandle own = DefinitionTextWithoutPasswords(mine);
    const bool same = SameText(theirs, own);
    FreeMemoryHandle(theirs);
    FreeMemoryHandle(own);
    for (int i = 0; i < 2 && !same; ++i) {
        incoming->SetCString(paths[i], savedPaths[i]);
        incoming->SetText(passwords[i], savedPasswords[i]);
    }
    WipeSecretBytes(savedPasswords, sizeof savedPasswords);
    return same;
}

struct TextImportOptions {
    bool clearPaths = false;
    bool fromDocument = false;
};

int16 ImportDefinitionTextAs(const unsigned char* nameInText, const unsigned char* newName, MemoryHandle handle,
                             const TextImportOptions& options, int16 status);

}  // namespace

int16 ExportDefinitionTextForDocument(const unsigned char* name, MemoryHandle* outHandle, int16 status) {
    DefinitionTextOptions options;
    options.passwords = false;
    return ExportDefinitionTextAs(name, outHandle, options, status);
}

int16 ImportDocumentDefinitionText(const unsigned char* nameInText, const unsigned char* newName,
                                   MemoryHandle handle, int16 status) {
    TextImportOptions options;
    options.clearPaths = true;
    options.fromDocument = true;
    return ImportDefinitionTextAs(nameInText, newName, handle, options, status);
}

int16 ImportDefinitionText(const unsigned char* nameInText, const unsigned char* newName, MemoryHandle handle,
                           int16 status, bool clearPaths) {
    TextImportOptions options;
    options.clearPaths = clearPaths;
    return ImportDefinitionTextAs(nameInText, newName, handle, options, status);
}

namespace {

int16 ImportDefinitionTextAs(const unsigned char* nameInText, const unsigned char* newName, MemoryHandle handle,
                             const TextImportOptions& options, int16 status) {
    const bool clearPaths = options.clearPaths;
    if (status != 0) return status;
    DefinitionSet* set = GetDefinitionSet();
    if (!set || !handle) return status;

    // The reader consumes its text; the caller's handle stays as it was.
    MemoryHandle copy = handle;
    if (DuplicateMemoryHandle(&copy) != 0) return kDefSetTextCopyFailed;
    unsigned char tempName[256];
    CStrToPStr(tempName, kTemporaryDefinitionSetName);
    DefinitionSet* tempRing = nullptr;
    DefinitionSet* tempSet = nullptr;
    status = ParseDefinitionsFromHandle(tempName, kNoFile, copy, &tempRing, &tempSet, false, status);
    if (status != 0) {
        FreeMemoryHandle(copy);
        return status;
    }

    DefinitionNode* source = nullptr;
    // A name not found leaves the node null, which is what is tested.
    (void)FindDefinitionNode(tempSet->definitions, nameInText, &source, status);
    if (source) {
        RecordDefinition* definition = source->definition;
        definition->SetText(kDefName, newName);
        // The index path and the data path name files of one machine: when either came from
        // another system, neither can be used here.
        if (clearPaths || IsForeignPath(definition->CString(kDefDatabasePath)) ||
            IsForeignPath(definition->CString(kDefDatabaseFullPath))) {
            definition->SetCString(kDefDatabasePath, "");
            definition->SetCString(kDefDatabaseFullPath, "");
        }
        // The ODBC module takes a name holding "=" as a connection string, whose keys choose a
        // driver and its options: one that came with a document, from whoever made it, is never
        // used so. The user picks the data source again.
        const unsigned char* dsn = definition->Text(kDefOdbcDataSourceName);
        if (std::memchr(dsn + 1, '=', dsn[0]) != nullptr) definition->SetText(kDefOdbcDataSourceName, "");
        // The old definition of that name goes only once its replacement is complete.
        DefinitionNode* old = nullptr;
        // A name not found leaves the node null: there is no old one to replace.
        (void)FindDefinitionNode(set->definitions, newName, &old, status);
        // Its statements wait for the user's yes before they first run (DataSource.h), unless it
        // is the user's own definition coming back unchanged.
        if (options.fromDocument && !IsUsersOwnDefinition(definition, old ? old->definition : nullptr)) {
            definition->Set(kDefStatementsUnconfirmed, uint8(1));
            // A document's copy that differs from the user's definition of that name still takes
            // its place, but it brings no data file of this machine: the data file and index the
            // user's definition named stay with it, or the next save of the set would lose them.
            if (old && definition->CString(kDefDatabasePath)[0] == 0 && definition->CString(kDefDatabaseFullPath)[0] == 0) {
                definition->SetCString(kDefDatabasePath, old->definition->CString(kDefDatabasePath));
                definition->SetCString(kDefDatabaseFullPath, old->definition->CString(kDefDatabaseFullPath));
            }
        }
        DefinitionNode* added = nullptr;
        status = DuplicateDefinition(set, source, newName, definition->Signature(), &added, status);
        if (status == 0) {
            RemoveDefinition(set, old);
            MarkDefinitionSetDirty(set);
        } else {
            RemoveDefinition(set, added);
        }
        RefreshCurrentDefinition();
    }
    FreeDefinitionSet(tempSet, &tempRing);
    FreeMemoryHandle(copy);
    return status;
}

}  // namespace

int16 ResetRecordDefinitions(int16 status) {
    if (status != 0) return status;
    DefinitionSet* set = GetDefinitionSet();
    if (!set) return status;
    while (set->definitions) RemoveDefinition(set, set->definitions);
    status = AddBuiltInDefinition(set, status);
    status = EnsureDefaultSubRecords(set, status);
    RefreshCurrentDefinition();
    return status;
}
