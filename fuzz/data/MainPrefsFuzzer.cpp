// The preferences file (core/MainPrefs.h): the input is the file's contents, put where the
// data-merge engine keeps it (vendor folder / "Config"), then loaded through the loader and saved.
//
// A file of exactly 30,616 bytes that carries the current header and version is taken as it is:
// the block holds those bytes, and saving writes them back byte for byte. Any other file gives
// the defaults, written back at once, with warning 201 unless the file was empty or is a whole
// block that asks for a rebuild (version -1). Either way the folder holds the preferences file alone afterwards: no
// temporary file survives a save.
#include "CAlert.h"
#include "FuzzSession.h"
#include "MainPrefs.h"
#include "EngineState.h"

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrq_fuzz::StartSession();
    FUZZ_CHECK(GetPrefsFilePath(gPath, true), "no preferences path");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
    } else {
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
