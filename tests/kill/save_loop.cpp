// save_loop: a host session with the real plug-ins that saves one of the four files that must
// survive a crash again and again, with new contents each time, for the kill tests.
//
//   save_loop <prefs|definitions|index|document> <root> [--count N] [--fault VALUE]
//             [--exchange-by-renames] [--read-only] [--check]
//
// The session's folders lie under <root> (App, UserData, Data). The first save (generation 0) sets
// the file up; generations 1 to N follow. After each completed save the tool keeps a copy of the
// file as <root>/gens/<g> and prints "saved <g>". A save that fails prints "failed <g> <status>"
// and one "report <text>" line for each way the failure was told (alerts, the host's error text),
// and ends the loop.
//   --fault VALUE           sets VRQ_FILE_FAULT to VALUE once generation 0 is saved, so the file
//                           layer's switch counts from the first save of the loop
//   --exchange-by-renames   sets VRQ_FILE_EXCHANGE=renames from the start
//   --read-only             makes the file's folder read-only (a read-only bind mount in a mount
//                           namespace of the tool's own) once generation 0 is saved; exits 77
//                           when the system does not allow it
//   --paced                 waits for a line on standard input before each save of the loop
//                           (the end of the input ends the loop), so that a kill meets the save
//                           the test let go, however the machine is loaded
//   --check                 a next start: starts the session, loads the file the way the system
//                           does and prints "loaded <g>" ("loaded none" when it holds no
//                           generation); saves nothing
// Before the loop it prints "target <path>".
//
// The saves are the engine's own functions, compiled into this program as into the tests, running
// in the session with the plug-ins loaded; the document is saved by the host.
#include "../../core/EngineStateReset.h"
#include "EngineState.h"
#include "../../core/MainPrefs.h"
#include "Messages.h"
#include "../../data/DefinitionBuilder.h"
#include "../../data/DefinitionSet.h"
#include "../../data/IndexBuild.h"
#include "../../data/IndexScan.h"
#include "../../data/RecordDefinition.h"
#include "../../data/RecordIndex.h"
#include "CAlert.h"
#include "ErrorUtils.h"
#include "ICommand.h"
#include "IDocument.h"
#include "ISession.h"
#include "LayoutUtils.h"
#include "PStrings.h"
#include "Progress.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string PText(const unsigned char* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

struct PStr {
    explicit PStr(const std::string& text) {
        bytes[0] = static_cast<unsigned char>(text.size());
        std::memcpy(bytes + 1, text.data(), text.size());
    }
    operator const unsigned char*() const { return bytes; }
    unsigned char bytes[256] = {0};
};

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// One of the four saves: how the first generation is set up, how generation g differs, how the
// file is saved and how a next start reads it back.
class Save {
public:
    virtual ~Save() = default;
    virtual std::string Target() = 0;
    virtual int32 Setup() = 0;  // the state generation 0 is made from; 0 on success
    virtual void Change(int g) = 0;
    virtual int32 Write() = 0;  // 0 on success
    virtual int Loaded() = 0;   // the generation a start reads from the file, or -1
    virtual void Finish() {}
};

// The data-merge plug-in's preferences block; the maximum count of index files carries the
// generation (1,000 + g).
class PrefsSave : public Save {
public:
    std::string Target() override {
        std::string path;
        (void)GetPrefsFilePath(path, false);  // without a path the target is empty, which the run reports
        return path;
    }
    int32 Setup() override { return LoadPrefsFile(); }
    void Change(int g) override { MainPrefs.Set(kPrefMaxIndexFiles, uint32(1000 + g)); }
    int32 Write() override { return SavePrefsFile(); }
    int Loaded() override {
        (void)LoadPrefsFile();  // it answers 0 whatever it found; the value read next tells
        const uint32 value = MainPrefs.Get(kPrefMaxIndexFiles);
        return value >= 1000 && value < 100000 ? int(value - 1000) : -1;
    }
};

// The record definitions: the key field of the definition "Generation" carries the generation.
class DefinitionsSave : public Save {
public:
    std::string Target() override {
        char path[kDefinitionSetPathSize] = {0};
        // Without a path the target is empty, which the run reports.
        (void)GetRecordDefinitionsPath(path, kDefinitionSetPathSize, false);
        return path;
    }
    int32 Setup() override {
        uint8 flag = 0;
        unsigned char name[256] = {0};
        int16 status = LoadRecordDefinitions(false, &flag, name, 0);
        if (status != 0) return status;
        if (!Find())
            status = CreateDefinition(GetDefinitionSet(), PStr("Generation"), PStr("VELMORAJNT"), PStr("Criteria"),
                                      PStr(""), PStr(""), PStr(""), nullptr, 0);
        return status;
    }
    void Change(int g) override {
        if (RecordDefinition* definition = Find()) definition->SetText(kDefKeyField, PStr("K" + std::to_string(g)));
        MarkDefinitionSetDirty(GetDefinitionSet());
    }
    int32 Write() override {
        // The idle task saves changed definitions and shows a failure as a numbered message.
        gEngineState.RunStatus = SaveRecordDefinitionsIfDirty(0);
        int16 status = gEngineState.RunStatus;
        ShowPendingRunStatus();
        // A failure that is told as a folder warning answers 0 but leaves the set to be saved.
        if (status == 0 && GetDefinitionSet() && GetDefinitionSet()->dirty) status = -1;
        return status;
    }
    int Loaded() override {
        uint8 flag = 0;
        unsigned char name[256] = {0};
        if (LoadRecordDefinitions(false, &flag, name, 0) != 0) return -1;
        const RecordDefinition* definition = Find();
        if (!definition) return -1;
        const std::string key = PText(definition->Text(kDefKeyField));
        return key.size() > 1 && key[0] == 'K' ? std::atoi(key.c_str() + 1) : -1;
    }
    // Given 0 it answers 0.
    void Finish() override { (void)FreeRecordDefinitions(0); }

private:
    static RecordDefinition* Find() {
        RecordDefinition* definition = nullptr;
        // Given 0 it answers 0; a name not found leaves the definition null.
        (void)FindDefinitionByName(PStr("Generation"), &definition, 0);
        return definition;
    }
};

// A record index: generation g indexes a data file whose records hold "g<g>" in their key field;
// the data file's modification time is fixed per generation, so that the same generation gives
// the same index bytes in every run.
class IndexSave : public Save {
public:
    explicit IndexSave(const fs::path& root) : fData(root / "Data" / "records.csv") {}
    std::string Target() override {
        std::string folder;
        (void)GetIndexFilesFolder(folder);  // without a folder the target is not found, which the run reports
        return folder + "/Generations";  // the index file the build makes is named after the definition
    }
    int32 Setup() override {
        InitIndexScanState();
        InitProgressState();
        MainPrefs.Clear();
        MainPrefs.Set(kPrefMaxIndexFiles, uint32(100));
        MainPrefs.Set(kPrefIndexNumberTable, uint8(1));
        MainPrefs.Set(kPrefEncodingCheckBytes, int32(-1));
        fs::create_directories(fData.parent_path());
        int16 status = NewRecordDefinition(&fPool, PStr("Generations"), nullptr, &fDefinition, 0);
        if (status != 0) return status;
        fDefinition->Set(kDefFileType, int16(kFieldDelimiterComma));
        fDefinition->Set(kDefRecordDelimiter, int16(kRecordDelimiterLF));
        fDefinition->Set(kDefDataType, int16(kDataSingleByte));
        fDefinition->SetCString(kDefDatabaseFullPath, fData.c_str());
        fDefinition->SetCString(kDefDatabasePath, Target().c_str());
        AddFieldEntry(fDefinition, 1, PStr("Key"));
        fDefinition->SetText(kDefKeyField, PStr("Key"));
        return 0;
    }
    void Change(int g) override {
        std::string text;
        for (int i = 0; i < 40 + g % 7; ++i) text += "g" + std::to_string(g) + "," + std::to_string(i) + "\n";
        // The data file is the build's input, not what is tested: it is replaced whole, so that a
        // kill never leaves it cut under an index that was sound.
        const fs::path next = fData.string() + ".next";
        std::ofstream(next, std::ios::binary | std::ios::trunc) << text;
        const struct timespec times[2] = {{kFirstDataTime + g, 0}, {kFirstDataTime + g, 0}};
        ::utimensat(AT_FDCWD, next.c_str(), times, 0);
        std::rename(next.c_str(), fData.c_str());
    }
    int32 Write() override {
        OpenDataSource source{};
        std::strncpy(source.indexPath, fDefinition->CString(kDefDatabasePath), kPathBufferSize - 1);
        int16 answer = 0;
        gEngineState.RunStatus = BuildRecordIndex(fDefinition, &source, 1, 0, 0, &answer, nullptr, 0);
        const int16 status = gEngineState.RunStatus;
        ShowPendingRunStatus();
        return status;
    }
    int Loaded() override {
        if (Setup() != 0) return -1;
        OpenDataSource source{};
        std::strncpy(source.indexPath, Target().c_str(), kPathBufferSize - 1);
        RecordIndexHandle* handle = nullptr;
        int generation = -1;
        // The records are read from the data file, which may already hold a later generation; the
        // index's own header says which data file it was built from.
        if (OpenRecordIndex(&fPool, &source, fDefinition, &handle, 0) == 0 && handle) {
            generation = int(handle->header.DataModDate()) - kFirstDataTime;
            (void)CloseRecordIndex(&fPool, &source, 0);  // the generation is read; closing changes nothing
        }
        return generation;
    }
    void Finish() override {
        FreeAllTrackedBlocks(&fPool);
        FreeIndexScanState();
    }

private:
    static constexpr int kFirstDataTime = 1600000000;
    fs::path fData;
    TrackedBlockPool fPool = nullptr;
    RecordDefinition* fDefinition = nullptr;
};

// A host document: the name of its one added layer carries the generation.
class DocumentSave : public Save {
public:
    explicit DocumentSave(const fs::path& root) : fPath(root / "Data" / "Generations.pmd") {}
    std::string Target() override { return fPath.string(); }
    int32 Setup() override {
        fs::create_directories(fPath.parent_path());
        fDocument = DocumentManager::NewDocument(PMString("Generations"));
        if (!fDocument) return kFailure;
        ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
        fLayer = LayoutUtils::AddLayer(fDocument->GetDocDataBase(), PMString("generation 0"));
        CmdUtils::EndCommandSequence(sequence);
        return fLayer.IsValid() ? kSuccess : kFailure;
    }
    void Change(int g) override {
        ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
        (void)LayoutUtils::RenameLayer(fLayer, PMString(("generation " + std::to_string(g)).c_str()));
        CmdUtils::EndCommandSequence(sequence);
    }
    int32 Write() override {
        if (fDocument->GetFilePath().empty()) return DocumentManager::SaveAsDocument(fDocument, fPath.string());
        return DocumentManager::SaveDocument(fDocument);
    }
    int Loaded() override {
        fDocument = DocumentManager::OpenDocument(fPath.string());
        if (!fDocument) return -1;
        for (int g = 0; g < 10000; ++g)
            if (LayoutUtils::FindLayer(fDocument->GetDocDataBase(), PMString(("generation " + std::to_string(g)).c_str())).IsValid())
                return g;
        return -1;
    }
    void Finish() override {
        if (fDocument) (void)DocumentManager::CloseDocument(fDocument);
    }

private:
    fs::path fPath;
    IDocument* fDocument = nullptr;
    UIDRef fLayer;
};

// A mount namespace of our own, so that the read-only mount made later is seen by this process
// alone and goes with it. Must run before any thread starts.
bool EnterOwnMountNamespace() {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool MakeReadOnly(const std::string& folder) {
    return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void ReportFailure(int g, int32 status, const std::string& hostError) {
    Say("failed " + std::to_string(g) + " " + std::to_string(status));
    for (const AlertRecord& alert : AlertLog::Entries()) Say("report " + alert.text);
    if (!hostError.empty()) Say("report " + hostError);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: save_loop <prefs|definitions|index|document> <root> [--count N] [--fault VALUE] "
                             "[--exchange-by-renames] [--read-only] [--check]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const fs::path root = argv[2];
    int count = 0;
    std::string fault;
    bool readOnly = false, check = false, paced = false;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--count" && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (arg == "--fault" && i + 1 < argc)
            fault = argv[++i];
        else if (arg == "--exchange-by-renames")
            ::setenv(kFileExchangeVariable, "renames", 1);
        else if (arg == "--read-only")
            readOnly = true;
        else if (arg == "--check")
            check = true;
        else if (arg == "--paced")
            paced = true;
    }
    if (readOnly && !EnterOwnMountNamespace()) {
        Say("unsupported read-only folder: no mount namespace");
        return 77;
    }

    fs::create_directories(root / "App" / "Plug-Ins");
    fs::create_directories(root / "UserData");
    fs::create_directories(root / "gens");
    SessionOptions options;
    options.plugInFolders = {VRQ_PLUGINS_DIR};
    options.applicationFolder = (root / "App").string();
    options.userDataFolder = (root / "UserData").string();
    options.strict = false;
    if (HostSession::Start(options) != kSuccess) {
        Say("session did not start");
        return 3;
    }
    InitEngineState();

    std::unique_ptr<Save> save;
    if (mode == "prefs")
        save = std::make_unique<PrefsSave>();
    else if (mode == "definitions")
        save = std::make_unique<DefinitionsSave>();
    else if (mode == "index")
        save = std::make_unique<IndexSave>(root);
    else if (mode == "document")
        save = std::make_unique<DocumentSave>(root);
    int exitCode = 0;
    if (!save) {
        Say("unknown save " + mode);
        exitCode = 2;
    } else if (check) {
        const int loaded = save->Loaded();
        Say("loaded " + (loaded >= 0 ? std::to_string(loaded) : std::string("none")));
    } else if (const int32 setup = save->Setup(); setup != 0) {
        Say("setup failed " + std::to_string(setup));
        exitCode = 3;
    } else {
        const std::string target = save->Target();
        Say("target " + target);
        for (int g = 0; g <= count; ++g) {
            if (g == 1 && readOnly && !MakeReadOnly(fs::path(target).parent_path().string())) {
                Say("unsupported read-only folder: no bind mount");
                exitCode = 77;
                break;
            }
            if (g == 1 && !fault.empty()) ::setenv(kFileFaultVariable, fault.c_str(), 1);
            char go[16];
            if (g >= 1 && paced && !std::fgets(go, sizeof go, stdin)) break;
            AlertLog::Clear();
            save->Change(g);
            if (const int32 status = save->Write(); status != 0) {
                ReportFailure(g, status, mode == "document" ? DocumentManager::GetLastErrorText() : std::string());
                break;
            }
            std::error_code error;
            fs::copy_file(target, root / "gens" / std::to_string(g), fs::copy_options::overwrite_existing, error);
            if (error) {
                Say("no copy of " + std::to_string(g) + ": " + error.message());
                exitCode = 3;
                break;
            }
            Say("saved " + std::to_string(g));
        }
    }
    if (save) save->Finish();
    FreeEngineState();
    std::vector<std::string> violations;
    HostSession::Stop(&violations);
    return exitCode;
}
