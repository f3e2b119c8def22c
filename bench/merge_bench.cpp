// Building a document from records, timed beside the host doing the same work bare, in one run.
//
//   merge_bench [records ...]   (default 2500 10000; each a multiple of 4 from 4 to 100,000)
//
// The template is two pages, each a spread of its own, with slots "1" and "2" on the first and
// "3" and "4" on the second: each slot a text frame whose story holds two tagged runs (the
// record's name and city) and a graphic frame tagged with the record's picture. The data file has
// a header line and then one record a line naming a PNG or JPEG file beside it (eight files taken
// in turn). For each record count, in processes of their own so that each peak is its own:
// - the merge: a build-document run of layout kind 1 (header skipped, end-of-data text and pad
//   preferences on) validated as the merge menu starts it and carried by the idle task's ticks
//   until it is idle again, with the data-merge plug-ins loaded;
// - the bare host, without any plug-in: in one undo step, each template spread duplicated for
//   every record set after the first, then in every slot of every set both text runs replaced by
//   the record's texts and the record's picture placed in the graphic frame.
// Each run checks what it built (the page count, and the texts and pictures of the first and last
// slots) before its time counts. Printed: each time, the time per record, the merge's time over
// the bare host's, each run's peak memory (the process's high-water mark less the session's
// before the run), and how the time per record grew from the smallest record count to the
// largest (1.0 is linear). Nothing here asserts a time: the numbers are for reading.
//
// Built with the rest of the tree; for times worth comparing build it optimised:
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
//   cmake --build build/bench --target merge_bench && ./build/bench/bench/merge_bench
#include "BenchTiming.h"
#include "DataConnection.h"
#include "DataSource.h"
#include "DataTagManager.h"
#include "DataTagTextAttr.h"
#include "DefinitionSet.h"
#include "DocumentDefinitions.h"
#include "EngineRegistration.h"
#include "EngineState.h"
#include "FrameLinkRecord.h"
#include "ICommand.h"
#include "IDocument.h"
#include "IHierarchy.h"
#include "ISession.h"
#include "ITextModel.h"
#include "IdleTask.h"
#include "IndexScan.h"
#include "LayoutUtils.h"
#include "LinkRecordForm.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MergeLaunch.h"
#include "MergeRunState.h"
#include "MergeValidation.h"
#include "PlacedFiles.h"
#include "Progress.h"
#include "RecordDefinition.h"
#include "RunFlags.h"
#include "TagCommands.h"
#include "TextUtils.h"
#include "WideString.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

using bench::Seconds;
using bench::HighWaterKiB;

namespace {

constexpr int32 kSlots = 4;          // records per set
constexpr int32 kSlotsPerPage = 2;   // slots 1 and 2 on the first page, 3 and 4 on the second
constexpr int32 kTemplatePages = 2;
constexpr int32 kPictures = 8;       // photo0.png .. photo3.png, photo4.jpg .. photo7.jpg
constexpr const char* kTemplateText = "name, city";
constexpr int32 kNameStart = 0, kNameLength = 4, kCityStart = 6, kCityLength = 4;

const char kDefinitions[] =
    "\"Bench\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" 3:\"City\" 4:\"Photo\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"City\" extractionRecord;\r\n\t\t\"City\" field;\r\n"
    "\t\"Photo\" extractionRecord;\r\n\t\t\"Photo\" field;\r\n";

std::string PictureName(int32 record) {
    const int32 n = (record - 1) % kPictures;
    return "photo" + std::to_string(n) + (n < kPictures / 2 ? ".png" : ".jpg");
}
std::string NameOf(int32 record) { return "Name" + std::to_string(record); }
std::string CityOf(int32 record) { return "City" + std::to_string(record); }

// The data file with its header line and the pictures beside it.
void WriteData(const fs::path& folder, int32 records) {
    fs::create_directories(folder);
    for (int32 n = 1; n <= kPictures; ++n) {
        const std::string bytes = n <= kPictures / 2 ? placedfiles::PNG(8 + n, 8) : placedfiles::JPEGHeader(8 + n, 8, 72);
        placedfiles::WriteFile((folder / PictureName(n)).string(), bytes);
    }
    std::ofstream data(folder / "people.csv", std::ios::binary | std::ios::trunc);
    data << "Key,Name,City,Photo\n";
    for (int32 r = 1; r <= records; ++r)
        data << r << "," << NameOf(r) << "," << CityOf(r) << "," << (folder / PictureName(r)).string() << "\n";
}

// The records as the bare host reads them: the fields of each line after the header.
std::vector<std::vector<std::string>> ReadData(const fs::path& file) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, ',')) fields.push_back(field);
        rows.push_back(std::move(fields));
    }
    return rows;
}

struct SlotFrames {
    UIDRef text;
    UIDRef graphic;
};

// The template's two pages, each its own spread, and the frames of each slot (index 0 is slot 1).
bool BuildTemplate(IDataBase* db, std::vector<SlotFrames>* slots) {
    if (!LayoutUtils::AddSpread(db, kTemplatePages - 1).IsValid()) return false;
    for (int32 slot = 0; slot < kSlots; ++slot) {
        const UIDRef page = LayoutUtils::GetNthPage(db, slot / kSlotsPerPage);
        const PMReal top = 36 + (slot % kSlotsPerPage) * 360;
        const UIDRef story = TextUtils::CreateStory(db, WideString(kTemplateText));
        const UIDRef frame = LayoutUtils::CreateFrame(page, PMRect(36, top, 300, top + 100));
        if (!frame.IsValid() || !TextUtils::CreateTextFrame(frame, story, 1, kUnlimitedCapacity).IsValid()) return false;
        const UIDRef graphic = LayoutUtils::CreateFrame(page, PMRect(320, top, 576, top + 300), FrameContent::kGraphic);
        if (!graphic.IsValid()) return false;
        slots->push_back({frame, graphic});
    }
    return true;
}

// A link record of key `key` reading extraction record `extraction`, the rest zero.
dbLinkRec MakeLink(const std::string& key, const char* extraction) {
    dbLinkRec link;
    std::memset(&link, 0, sizeof link);
    link.searchKey[0] = static_cast<unsigned char>(key.size());
    std::memcpy(link.searchKey + 1, key.data(), key.size());
    link.extractionRecord[0] = static_cast<unsigned char>(std::strlen(extraction));
    std::memcpy(link.extractionRecord + 1, extraction, std::strlen(extraction));
    return link;
}

bool TagRun(const UIDRef& story, int32 start, int32 length, const dbLinkRec& link) {
    void* block = nullptr;
    if (SerializeLinkRecord(&link, &block, 0) != 0) return false;
    tagDataRec names;
    GetSlugNames(names.table, names.key, names.field, names.value, kProductModeMerge);
    InterfacePtr<ITGPXDataTagTextAttr> tag(
        CreateTagRecord(names.table, names.key, names.field, names.value, block, kProductModeMerge));
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    return tag && model && ApplyTagAttributeToRange(model, start, length, tag.get()) == kSuccess;
}

// The frames of `spread` in their layers' order, the text frames and the graphic frames apart.
void FramesOfSpread(IDataBase* db, const UIDRef& spread, std::vector<UIDRef>* texts, std::vector<UIDRef>* graphics) {
    UIDList layers(db);
    if (LayoutUtils::GetSpreadLayers(spread, layers) != kSuccess) return;
    for (int32 l = 0; l < layers.Length(); ++l) {
        InterfacePtr<IHierarchy> layer(UIDRef(db, layers[l]), UseDefaultIID());
        for (int32 i = 0; layer && i < layer->GetChildCount(); ++i) {
            const UIDRef item(db, layer->GetChildUID(i));
            (TextUtils::GetStoryOfFrame(item).IsValid() ? texts : graphics)->push_back(item);
        }
    }
}

// The placed file's path of a graphic frame, empty when it shows none.
std::string PictureOf(IDataBase* db, const UIDRef& frame) {
    InterfacePtr<IHierarchy> h(frame, UseDefaultIID());
    if (!h || h->GetChildCount() == 0) return std::string();
    InterfacePtr<IPlacedGraphicData> placed(UIDRef(db, h->GetChildUID(0)), UseDefaultIID());
    return placed ? placed->GetLinkPath().GetUTF8String() : std::string();
}

// Checks the built document: the page count, and the first and last records' slots (their texts
// and pictures). Answers the first difference, or empty.
std::string CheckBuilt(IDataBase* db, int32 records, const fs::path& folder) {
    const int32 sets = records / kSlots;
    if (LayoutUtils::GetPageCount(db) != sets * kTemplatePages)
        return "pages: " + std::to_string(LayoutUtils::GetPageCount(db)) + " for " + std::to_string(sets * kTemplatePages);
    for (const int32 set : {0, sets - 1}) {
        for (int32 page = 0; page < kTemplatePages; ++page) {
            std::vector<UIDRef> texts, graphics;
            FramesOfSpread(db, LayoutUtils::GetNthSpread(db, set * kTemplatePages + page), &texts, &graphics);
            if (texts.size() != size_t(kSlotsPerPage) || graphics.size() != size_t(kSlotsPerPage))
                return "set " + std::to_string(set) + " page " + std::to_string(page) + ": frames";
            for (int32 k = 0; k < kSlotsPerPage; ++k) {
                const int32 record = set * kSlots + page * kSlotsPerPage + k + 1;
                const std::string want = NameOf(record) + ", " + CityOf(record);
                const std::string text = TextUtils::GetMainText(TextUtils::GetStoryOfFrame(texts[k]));
                if (text.rfind(want, 0) != 0) return "record " + std::to_string(record) + " shows \"" + text + "\"";
                const std::string picture = PictureOf(db, graphics[k]);
                if (fs::path(picture) != folder / PictureName(record))
                    return "record " + std::to_string(record) + " shows picture \"" + picture + "\"";
            }
        }
    }
    return std::string();
}

struct RunResult {
    double seconds = 0;
    long peakKiB = 0;
    std::string problem;
};

// ---- The merge ---------------------------------------------------------------------------------

RunResult Merge(const fs::path& root, int32 records) {
    RunResult result;
    const fs::path data = root / "Data";
    WriteData(data, records);
    InitIndexScanState();
    InitProgressState();
    InitDataSourceState();
    InitDataConnectionState();
    MainPrefs.Clear();
    MainPrefs.Set(kPrefMaxIndexFiles, uint32(100));
    MainPrefs.Set(kPrefIndexNumberTable, uint8(1));
    MainPrefs.Set(kPrefEncodingCheckBytes, int32(-1));
    MainPrefs.Set(kPrefRulesOn, uint8(1));
    MainPrefs.Set(kPrefSequencingMode, int32(kSequenceCopies));
    MainPrefs.Set(kPrefSkipHeaderRecord, uint8(1));
    MainPrefs.Set(kPrefNoDataHandling, uint8(1));
    MainPrefs.Set(DefaultTextUsedFlag(kDefaultTextGroupText, kDefaultTextEndOfFile), uint8(1));
    MainPrefs.SetText(DefaultText(kDefaultTextGroupText, kDefaultTextEndOfFile), "END");
    MainPrefs.Set(kPrefProcessingMode, int32(kMergeResultBuildDocument));
    gEngineState.ProductMode = kProductModeMerge;
    gEngineState.RunStatus = 0;
    ResetMergeRunState();
    ResetRunFlags();

    const fs::path definitions = root / "UserData" / "Velmora" / "PX Tag Display";
    fs::create_directories(definitions);
    std::ofstream(definitions / "Record Definitions", std::ios::binary | std::ios::trunc) << kDefinitions;
    unsigned char name[32] = {};
    uint8 flag = 0;
    RecordDefinition* definition = nullptr;
    if (LoadRecordDefinitions(false, &flag, name, 0) == 0) definition = RefreshCurrentDefinition();
    if (!definition) {
        result.problem = "the record definition did not load";
        return result;
    }
    definition->Set(kDefFileType, int16(kFieldDelimiterComma));
    definition->Set(kDefRecordDelimiter, int16(kRecordDelimiterLF));
    definition->Set(kDefDataType, int16(kDataSingleByte));
    definition->SetCString(kDefDatabaseFullPath, (data / "people.csv").string().c_str());

    IDocument* doc = DocumentManager::NewDocument(PMString("Template"));
    IDataBase* db = doc ? doc->GetDocDataBase() : nullptr;
    std::vector<SlotFrames> slots;
    if (!db || !BuildTemplate(db, &slots)) {
        result.problem = "the template was not built";
        return result;
    }
    for (int32 slot = 0; slot < kSlots; ++slot) {
        const std::string key = std::to_string(slot + 1);
        const UIDRef story = TextUtils::GetStoryOfFrame(slots[slot].text);
        dbLinkRec picture = MakeLink(key, "Photo");
        if (!TagRun(story, kCityStart, kCityLength, MakeLink(key, "City")) ||
            !TagRun(story, kNameStart, kNameLength, MakeLink(key, "Name")) ||
            WriteFrameLinkRecord(slots[slot].graphic, &picture, 0) != 0) {
            result.problem = "slot " + key + " was not tagged";
            return result;
        }
    }
    // Picture links are found from the document's folder: the template is a saved one.
    if (DocumentManager::SaveAsDocument(doc, (root / "Template.pmd").string()) != kSuccess) {
        result.problem = "the template was not saved";
        return result;
    }
    MainPrefs.Set(kPrefSavedRangeSet, uint8(1));
    MainPrefs.Set(kPrefSavedRangeFirst, int32(1));
    MainPrefs.Set(kPrefSavedRangeLast, records);

    const long before = HighWaterKiB();
    const auto start = std::chrono::steady_clock::now();
    if (const int16 started = StartMergeWithOutput(kMergeResultBuildDocument, 0); started != 0 ||
        GetRunState() != kMergeRunSetUp) {
        result.problem = "the run did not start (" + std::to_string(started) + ")";
        return result;
    }
    TGPXIdleTask task(nullptr);
    for (int tick = 0; tick < 100 && GetRunState() != kMergeRunIdle; ++tick) (void)task.RunTask(0);
    result.seconds = Seconds(start);
    result.peakKiB = HighWaterKiB() - before;
    if (GetRunState() != kMergeRunIdle) result.problem = "the run did not finish";
    else if (gEngineState.RunStatus != 0) result.problem = "the run ended with " + std::to_string(gEngineState.RunStatus);
    else result.problem = CheckBuilt(db, records, data);
    return result;
}

// ---- The bare host -----------------------------------------------------------------------------

RunResult Bare(const fs::path& root, int32 records) {
    RunResult result;
    const fs::path data = root / "Data";
    WriteData(data, records);
    IDocument* doc = DocumentManager::NewDocument(PMString("Template"));
    IDataBase* db = doc ? doc->GetDocDataBase() : nullptr;
    std::vector<SlotFrames> slots;
    if (!db || !BuildTemplate(db, &slots) ||
        DocumentManager::SaveAsDocument(doc, (root / "Template.pmd").string()) != kSuccess) {
        result.problem = "the template was not built";
        return result;
    }
    const int32 sets = records / kSlots;

    const long before = HighWaterKiB();
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::vector<std::string>> rows = ReadData(data / "people.csv");
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    if (!sequence) {
        result.problem = "no command sequence";
        return result;
    }
    for (int32 set = 1; set < sets && result.problem.empty(); ++set) {
        for (int32 page = 0; page < kTemplatePages; ++page) {
            const UIDRef spread = LayoutUtils::GetNthSpread(db, page);
            if (!LayoutUtils::DuplicateSpread(spread, LayoutUtils::GetSpreadCount(db)).IsValid()) {
                result.problem = "a duplication was refused";
                break;
            }
        }
    }
    for (int32 set = 0; set < sets && result.problem.empty(); ++set) {
        for (int32 page = 0; page < kTemplatePages && result.problem.empty(); ++page) {
            std::vector<UIDRef> texts, graphics;
            FramesOfSpread(db, LayoutUtils::GetNthSpread(db, set * kTemplatePages + page), &texts, &graphics);
            for (size_t k = 0; k < texts.size() && k < graphics.size(); ++k) {
                const size_t record = size_t(set) * kSlots + size_t(page) * kSlotsPerPage + k;
                if (record >= rows.size() || rows[record].size() < 4) {
                    result.problem = "the data file is short";
                    break;
                }
                const std::vector<std::string>& fields = rows[record];
                const UIDRef story = TextUtils::GetStoryOfFrame(texts[k]);
                // The later run first, so that the earlier one's place stays where it was.
                if (TextUtils::ReplaceText(story, kCityStart, kCityLength, WideString(fields[2])) != kSuccess ||
                    TextUtils::ReplaceText(story, kNameStart, kNameLength, WideString(fields[1])) != kSuccess ||
                    !LayoutUtils::PlaceGraphic(graphics[k], PMString(fields[3].c_str())).IsValid()) {
                    result.problem = "record " + std::to_string(record + 1) + " was refused";
                    break;
                }
            }
        }
    }
    if (CmdUtils::EndCommandSequence(sequence) != kSuccess && result.problem.empty())
        result.problem = "the sequence was rolled back";
    result.seconds = Seconds(start);
    result.peakKiB = HighWaterKiB() - before;
    if (result.problem.empty()) result.problem = CheckBuilt(db, records, data);
    return result;
}

// Child mode: one run in a fresh session below `folder`; prints "name value" lines.
int RunChild(const std::string& kind, int32 records, const fs::path& folder) {
    const fs::path root = folder / (kind + "-" + std::to_string(records));
    fs::remove_all(root);
    fs::create_directories(root / "App" / "Plug-Ins");
    fs::create_directories(root / "UserData");
    SessionOptions options;
    options.applicationFolder = (root / "App").string();
    options.userDataFolder = (root / "UserData").string();
    options.strict = false;
    const bool merge = kind == "merge";
    if (merge) {
        for (const char* plugIn : {"VRQ Plexora Pro", "VRQ PX Tag Display", "VRQ Ostrel"})
            options.plugInFiles.push_back(std::string(VRQ_PLUGINS_DIR) + "/" + plugIn + ".so");
    }
    if (HostSession::Start(options) != kSuccess) {
        std::fprintf(stderr, "the host session did not start\n");
        return 1;
    }
    const RunResult result = merge ? Merge(root, records) : Bare(root, records);
    if (!result.problem.empty()) std::fprintf(stderr, "%s %d: %s\n", kind.c_str(), records, result.problem.c_str());
    std::printf("seconds %.6f\npeak_kib %ld\n", result.seconds, result.peakKiB);
    std::fflush(stdout);
    // The session's teardown of thousands of pages is not what is timed; the process ends here.
    std::_Exit(result.problem.empty() ? 0 : 1);
}

// Runs this program as a child for one run and reads its "name value" lines.
bool Spawn(const char* self, const std::string& kind, int32 records, const fs::path& folder,
           std::map<std::string, double>* values) {
    const fs::path out = folder / (kind + "-" + std::to_string(records) + ".out");
    const std::string count = std::to_string(records), folderText = folder.string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>(self), const_cast<char*>("--child"), const_cast<char*>(kind.c_str()),
                    const_cast<char*>(count.c_str()), const_cast<char*>(folderText.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    std::ifstream in(out);
    std::string name;
    double value = 0;
    while (in >> name >> value) (*values)[name] = value;
    return values->count("seconds") == 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        RegisterMergeEngine();
        return RunChild(argv[2], std::atoi(argv[3]), argv[4]);
    }
    std::vector<int32> sizes;
    for (int i = 1; i < argc; ++i) {
        const long n = std::atol(argv[i]);
        if (n < kSlots || n > 100000 || n % kSlots != 0) {
            std::fprintf(stderr, "usage: merge_bench [records, each a multiple of 4 from 4 to 100000 ...]\n");
            return 2;
        }
        sizes.push_back(static_cast<int32>(n));
    }
    if (sizes.empty()) sizes = {2500, 10000};
    const fs::path folder = fs::temp_directory_path() / ("vrq-merge-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    struct Row {
        int32 records;
        std::map<std::string, double> merge, bare;
    };
    std::vector<Row> rows;
    bool ok = true;
    std::printf("build document from records: 2 template pages, 4 slots (2 text runs and a picture each)\n");
    std::printf("%8s %6s | %10s %9s %9s | %10s %9s %9s | %6s\n", "records", "pages", "merge s", "us/rec", "peak MiB",
                "bare s", "us/rec", "peak MiB", "ratio");
    for (const int32 records : sizes) {
        Row row{records, {}, {}};
        if (!Spawn(argv[0], "merge", records, folder, &row.merge) || !Spawn(argv[0], "bare", records, folder, &row.bare)) {
            std::fprintf(stderr, "the runs of %d records failed (see above)\n", records);
            ok = false;
            break;
        }
        const double merge = row.merge["seconds"], bare = row.bare["seconds"];
        std::printf("%8d %6d | %10.3f %9.1f %9.1f | %10.3f %9.1f %9.1f | %6.2f\n", records,
                    records / kSlots * kTemplatePages, merge, merge * 1e6 / records, row.merge["peak_kib"] / 1024.0, bare,
                    bare * 1e6 / records, row.bare["peak_kib"] / 1024.0, bare > 0 ? merge / bare : 0.0);
        std::fflush(stdout);
        rows.push_back(row);
    }
    if (ok && rows.size() > 1) {
        const Row& small = rows.front();
        const Row& large = rows.back();
        auto perRecord = [](const std::map<std::string, double>& run, int32 records) {
            return run.at("seconds") / records;
        };
        std::printf("time per record at %d over at %d (1.00 is linear): merge %.2f, bare %.2f\n", large.records,
                    small.records, perRecord(large.merge, large.records) / perRecord(small.merge, small.records),
                    perRecord(large.bare, large.records) / perRecord(small.bare, small.records));
    }
    fs::remove_all(folder);
    return ok ? 0 : 1;
}
