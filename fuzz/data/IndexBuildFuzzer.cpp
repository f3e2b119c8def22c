// The data-file scan and the index build (data/IndexScan.h, data/IndexBuild.h): the input is a
// delimited text data file, with the definition settings it is read under in front of it.
//
// Input: byte 0 the field delimiter kind (0 to 5; 5 is the custom delimiter, byte 3); byte 1 the
// record delimiter (bits 0-1: CR, CR LF, LF, detect), the data type (bits 2-3: single-byte,
// UTF-8, detect), keys keeping their case (bit 4), the number table (bit 5) and the build's small
// limits (bit 6: blocks of a few hundred bytes, runs of one record's largest size, merges of four
// runs, number windows of 16 records, so that short inputs cross every block, run, merge pass and
// window the build has); byte 2 the key
// field's number (bits 0-1, from 1), the text qualifier (bit 2: the double quote) and how often
// the data is repeated (bits 3-5: 6 gives 16 copies, 7 gives 128, anything else one), so that a
// short input still makes a file that crosses the scanner's buffer and fills several sorted runs,
// while most inputs stay quick to build; byte 3 the custom delimiter character (none when 0); the
// data from byte 4 on.
//
// The index is built as a merge without dialogs builds it (no questions, no layout check). A
// build that succeeds must leave an index that opens whole (header and tables sound) and finds
// every key it lists, each leading to a record with its data; with the number table, every record
// number leads to its record. A build may refuse a data file only for what the file holds
// (too many fields); anything else is a finding.
#include "MainPrefsBlock.h"
#include "FuzzSession.h"
#include "IndexBuild.h"
#include "IndexScan.h"
#include "Progress.h"
#include "RecordDefinition.h"
#include "RecordIndex.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string gDataPath;

unsigned char* PStr(unsigned char* buffer, const std::string& text) {
    buffer[0] = static_cast<unsigned char>(text.size());
    std::memcpy(buffer + 1, text.data(), text.size());
    return buffer;
}

void CheckBuiltIndex(OpenDataSource& source, const RecordDefinition* definition, TrackedBlockPool* pool) {
    RecordIndexHandle* handle = nullptr;
    const int16 status = OpenRecordIndex(pool, &source, definition, &handle, 0);
    FUZZ_CHECK(status == 0 && handle, "the built index does not open (status " + std::to_string(status) + ")");
    FUZZ_CHECK(handle->dataFile, "the built index does not find its data file");

    const int32 keyCount = handle->keyDirectory->size / kKeyDirectoryEntrySize;
    int32 entries = 0;
    for (int32 p = 0; p < keyCount; ++p) {
        unsigned char key[256] = {0};
        bool found = false;
        FUZZ_CHECK(GetIndexedRecordKey(&source, p, key, &found, 0) == 0 && found, "a listed key cannot be read");
        int32 offset = 0, length = 0;
        FUZZ_CHECK(SearchIndexKey(handle, key, nullptr, nullptr, &offset, &length, 0) == 0 && length > 0,
                   "a listed key is not found: " + std::string(reinterpret_cast<const char*>(key + 1), key[0]));
        int32 number = -1;
        FUZZ_CHECK(FindRecordByKey(&source, key, &number, &found, 0) == 0 && found && number >= 0,
                   "a listed key finds no record with data");
        for (int32 at = offset; at < offset + length;) {
            IndexedRecord record{};
            FUZZ_CHECK(ReadIndexedRecordAt(handle, at, &record, 0) == 0 && record.data, "an entry of a built group");
            at += RecordEntrySize(record.fieldCount);
            ++entries;
        }
    }
    int32 count = 0;
    FUZZ_CHECK(GetRecordCount(&source, false, &count, 0) == 0, "the record count failed");
    if (handle->numberTable) {
        FUZZ_CHECK(count == entries, "the number table does not hold one entry per record");
        for (int32 k = 0; k < count; ++k) {
            IndexedRecord record{};
            bool found = false;
            FUZZ_CHECK(FetchIndexedRecord(handle, k, &record, &found, 0) == 0 && found && record.recordNumber == k,
                       "record " + std::to_string(k) + " cannot be fetched by its number");
        }
    }
}

// Everything a build leaves in the vendor folder goes, so that each input starts from nothing.
void RemoveIndexFiles() {
    std::string folder;
    if (!GetIndexFilesFolder(folder)) return;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        FUZZ_CHECK(entry.path().extension() != ".tmp", "the build left a temporary file: " + entry.path().string());
        fs::remove(entry.path(), ec);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrq_fuzz::StartSession();
    gDataPath = vrq_fuzz::ScratchPath("data.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint8 fileType = data[0] % 6;
    const uint8 layout = data[1];
    const uint8 key = data[2];
    std::string file;
    const int copies = ((key >> 3) & 7) == 7 ? 128 : ((key >> 3) & 7) == 6 ? 16 : 1;
    for (int copy = 0; copy < copies; ++copy) file.append(reinterpret_cast<const char*>(data + 4), size - 4);
    FUZZ_CHECK(vrq_fuzz::WriteWholeFile(gDataPath, file.data(), file.size()), "the data file could not be written");

    InitIndexScanState();
    InitProgressState();
    MainPrefs.Clear();
    MainPrefs.Set(kPrefMaxIndexFiles, uint32(100));
    MainPrefs.Set(kPrefIndexNumberTable, uint8((layout >> 5) & 1));
    IndexBuildLimits limits;
    if ((layout >> 6) & 1) {
        limits.readBlockBytes = 300;
        limits.runBytes = kScanRecordMaxSize;
        limits.sortThreads = 2;
        limits.mergeFanIn = 4;
        limits.mergeBufferBytes = 4 * kScanRecordMaxSize;
        limits.tableBufferBytes = 512;
        limits.numberWindow = 16;
        limits.numberBucketBytes = 120;
    }
    IndexBuildTuning() = limits;
    MainPrefs.Set(kPrefEncodingCheckBytes, int32(-1));

    TrackedBlockPool pool = nullptr;
    RecordDefinition* definition = nullptr;
    unsigned char name[256], text[256];
    FUZZ_CHECK(NewRecordDefinition(&pool, PStr(name, "Fuzz"), nullptr, &definition, 0) == 0 && definition,
               "no definition");
    definition->Set(kDefFileType, int16(fileType));
    if (data[3]) definition->SetText(kDefFDelimiter, PStr(text, std::string(1, char(data[3]))));
    definition->Set(kDefRecordDelimiter, int16(layout & 3));
    definition->Set(kDefDataType, int16(((layout >> 2) & 3) % 3));
    definition->Set(kDefUseKeyfieldCase, uint8((layout >> 4) & 1));
    definition->Set(kDefTextQualifierFlag, uint8((key >> 2) & 1));
    definition->SetText(kDefTextQualifier, PStr(text, "\""));
    definition->SetCString(kDefDatabaseFullPath, gDataPath.c_str());
    AddFieldEntry(definition, int16((key & 3) + 1), PStr(name, "Key"));
    definition->SetText(kDefKeyField, PStr(name, "Key"));

    TrackedBlockPool sourcePool = nullptr;
    OpenDataSource source{};
    int16 answer = 0;
    const int16 status = BuildRecordIndex(definition, &source, 1, 0, 0, &answer, nullptr, 0);
    if (status == 0 && answer == 0) {
        CheckBuiltIndex(source, definition, &sourcePool);
    } else {
        const bool refused =
            status == kTooManyFields || (status == kCustomDelimiterEmpty && fileType == kFieldDelimiterCustom);
        FUZZ_CHECK(refused,
                   "the build failed with status " + std::to_string(status) + ", answer " + std::to_string(answer));
    }
    (void)CloseRecordIndex(&sourcePool, &source, 0);  // given 0 it answers 0
    FreeAllTrackedBlocks(&sourcePool);
    FreeAllTrackedBlocks(&pool);
    FreeIndexScanState();
    RemoveIndexFiles();
    vrq_fuzz::EndInput();
    return 0;
}
