// The preferences file (core/MainPrefs.h): the input is the file's contents, put where the
// data-merge engine keeps it (vendor folder / "Config"), then loaded through the loader and saved.
//
// An input that starts with 'S' is the block's fields instead: the file is the current header
// (name and version) followed by the rest of the input, cut or zero-filled to the block's size, so
// that every such input passes the header check and the mutations reach the fields. Once loaded,
// the engine reads what it reads from the stored fields (the output-format table, the naming
// suffix and the output extensions); that must not crash nor change the block.
//
// A file of exactly 30,616 bytes that carries the current header and version is taken as it is:
// the block holds those bytes, and saving writes them back byte for byte. Any other file gives
// the defaults, written back at once, with warning 201 unless the file was empty or is a whole
// block that asks for a rebuild (version -1). Either way the folder holds the preferences file alone afterwards: no
// temporary file survives a save.
#include "CAlert.h"
#include "FuzzSession.h"
#include "MainPrefs.h"
#include "EngineAccessors.h"
#include "EngineState.h"
#include "OutputFormats.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string gPath;

size_t Warnings() {
    size_t n = 0;
    for (const AlertRecord& r : AlertLog::Entries()) n += r.kind == CAlert::Kind::kWarning;
    return n;
}

std::vector<uint8> BlockBytes(const MainPrefsBlock& block) {
    return std::vector<uint8>(block.Data(), block.Data() + kMainPrefsSize);
}

void CheckFolderHoldsTheFileAlone() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(gPath).parent_path(), ec))
        FUZZ_CHECK(entry.path() == gPath, "the preferences folder holds another file: " + entry.path().string());
}

// The first byte of an input that gives the block's fields after the current header.
constexpr uint8_t kFieldsInput = 'S';
constexpr size_t kHeaderBytes = 36;  // the name (32 bytes) and the version (4)
static_assert(kHeaderBytes == size_t(kPrefVersion.offset) + 4, "the header is the name and the version");

// The file of a fields input: the current header, then the input's bytes after its first.
std::vector<uint8_t> FileOfFields(const uint8_t* data, size_t size) {
    auto defaults = std::make_unique<MainPrefsBlock>();
    SetDefaultPrefsInto(*defaults, kPrefsFullReset, 0);
    std::vector<uint8_t> file(kMainPrefsSize, 0);
    std::memcpy(file.data(), defaults->Data(), kHeaderBytes);
    std::memcpy(file.data() + kHeaderBytes, data + 1, std::min(size - 1, file.size() - kHeaderBytes));
    return file;
}

// What the engine reads of the stored fields: every row of the output-format table found by its
// name, and a file name built for each row's code (naming suffix, separator, extension rows).
void ReadStoredFields() {
    const std::vector<uint8> before = BlockBytes(MainPrefs);
    static const unsigned char kFirst[] = "\x06Report";
    static const unsigned char kSecond[] = "\x03" "007";
    for (int32 row = 0; row < kOutputFormatRowCount; ++row) {
        unsigned char name[256] = {0};
        MainPrefs.GetText(OutputFormatRowName(row), name);
        (void)GetOutputFormatCodeByName(name);
        unsigned char fileName[256] = {0};
        (void)BuildOutputFileName(MainPrefs.Get(OutputFormatRowCode(row)), kFirst, kSecond, fileName);
    }
    FUZZ_CHECK(BlockBytes(MainPrefs) == before, "reading the stored fields changed the block");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrq_fuzz::StartSession();
    FUZZ_CHECK(GetPrefsFilePath(gPath, true), "no preferences path");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
    std::vector<uint8_t> fields;
    if (inputSize > 0 && input[0] == kFieldsInput) fields = FileOfFields(input, inputSize);
    const uint8_t* data = fields.empty() ? input : fields.data();
    const size_t size = fields.empty() ? inputSize : fields.size();
    if (size == 0)
        std::remove(gPath.c_str());
    else
        FUZZ_CHECK(vrq_fuzz::WriteWholeFile(gPath, data, size), "the preferences file could not be written");
    AlertLog::Clear();

    auto stored = std::make_unique<MainPrefsBlock>();
    std::memcpy(stored->Data(), data, std::min(size, size_t(kMainPrefsSize)));
    const bool whole = size == size_t(kMainPrefsSize);
    const bool sound = whole && stored->HasCurrentHeader();
    const bool rebuild = whole && stored->Get(kPrefVersion) == kMainPrefsRebuildVersion;

    FUZZ_CHECK(LoadPrefsFile() == 0, "the loader failed");
    if (sound) {
        FUZZ_CHECK(BlockBytes(MainPrefs) == std::vector<uint8>(data, data + kMainPrefsSize),
                   "a sound file was not taken as it is");
        FUZZ_CHECK(Warnings() == 0, "a sound file gave a warning");
        ReadStoredFields();
    } else {
        FUZZ_CHECK(fields.empty(), "a file with the current header was not taken");
        auto defaults = std::make_unique<MainPrefsBlock>();
        SetDefaultPrefsInto(*defaults, kPrefsFullReset, gEngineState.ProductMode);
        FUZZ_CHECK(BlockBytes(MainPrefs) == BlockBytes(*defaults), "a mismatched file did not give the defaults");
        FUZZ_CHECK(vrq_fuzz::ReadWholeFile(gPath) == BlockBytes(*defaults), "the defaults were not written back");
        const size_t expected = (size == 0 || rebuild) ? 0 : 1;
        FUZZ_CHECK(Warnings() == expected, "warnings for a mismatched file: " + std::to_string(Warnings()) +
                                               ", expected " + std::to_string(expected));
    }

    FUZZ_CHECK(SavePrefsFile() == 0, "saving the preferences failed");
    FUZZ_CHECK(vrq_fuzz::ReadWholeFile(gPath) == BlockBytes(MainPrefs), "the saved file is not the block");
    if (sound && size == size_t(kMainPrefsSize))
        FUZZ_CHECK(vrq_fuzz::ReadWholeFile(gPath) == std::vector<uint8>(data, data + size),
                   "a sound file does not save byte-identical");
    CheckFolderHoldsTheFileAlone();
    vrq_fuzz::EndInput();
    return 0;
}
