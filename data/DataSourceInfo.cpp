/*
 * Answers questions about a data source by running ProbeDataSource and turning its findings into
 * names, paths and C strings. The display name and the location text go through
 * ProbeCurrentSource, which looks up the current definition afresh on each call, so nothing is
 * cached between calls. RunDataSourceTest instead probes the definition it is given, as stored.
 * The two buffer converters stand apart from this: they swap the caller's block and length for a
 * converted block.
 */
#include "DataSourceInfo.h"

#include "DefinitionSet.h"
#include "FileLayer.h"
#include "MemoryShims.h"
#include "PStrings.h"
#include "TextEncoding.h"
#include "TransTables.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// What the current definition's source is, as the probe sees it under the definition's usable
// access mode: a module definition whose module does not answer is probed as a text file.
struct SourceFacts {
    bool probed = false;  // a current definition was probed without failure
    bool configured = false;
    int16 mode = kAccessTextFile;
    char dataPath[kPathBufferSize] = {};
    DataSourceLogin odbc{};
    DataSourceLogin http{};
};

// The result is never null. Callers must test `probed` before the other fields, which keep their
// defaults without a definition and may be partly filled after a failed probe.
std::unique_ptr<SourceFacts> ProbeCurrentSource() {
    auto facts = std::make_unique<SourceFacts>();
    const RecordDefinition* definition = RefreshCurrentDefinition();
    if (!definition) return facts;
    facts->mode = GetDataAccessMode(definition);
    const RecordDefinition* probed = definition;
    // The probe follows the stored mode; a copy set to text-file mode probes what is used.
    std::unique_ptr<RecordDefinition> asTextFile;
    if (facts->mode == kAccessTextFile && definition->Get(kDefDataAccessMode) != kAccessTextFile) {
        // The mode is changed on a copy so that the definition in the set keeps its stored mode.
        // The copy is owned outside this branch because the probe below still reads it.
        asTextFile = std::make_unique<RecordDefinition>(*definition);
        asTextFile->Set(kDefDataAccessMode, int16(kAccessTextFile));
        probed = asTextFile.get();
    }
    bool usable = false;
    if (ProbeDataSource(probed, &facts->configured, &usable, facts->dataPath, &facts->odbc, &facts->http, 0) != 0)
        return facts;
    facts->probed = true;
    return facts;
}

}  // namespace

int16 RunDataSourceTest(const RecordDefinition* definition, char** path, unsigned char* odbcName,
                        unsigned char* httpName, bool* usable, int16 status) {
    if (status != 0) return status;
    if (!definition || !path) return 0;
    auto facts = std::make_unique<SourceFacts>();
    bool isUsable = false;
    status = ProbeDataSource(definition, &facts->configured, &isUsable, facts->dataPath, &facts->odbc, &facts->http,
                             status);
    if (status != 0) return status;
    // A source that is not configured still yields a block, holding just the terminator, so on
    // success the caller has one to free.
    const char* text = facts->configured ? facts->dataPath : "";
    char* block = NewMemoryBlockCString(text, std::strlen(text));
    // No output has been written up to here, so a failed allocation leaves them all as the caller
    // had them.
    if (!block) return kDataSourceInfoNoMemory;
    *path = block;
    if (odbcName) PStrCopy(odbcName, facts->odbc.dataSourceName);
    if (httpName) PStrCopy(httpName, facts->http.dataSourceName);
    if (usable) *usable = isUsable;
    return 0;
}

// The path and sub-folders outputs are cleared even when a status is passed in, but `enable` is
// written only on full success, so callers should preset it.
int16 GetPictureSearchSettings(const RecordDefinition* definition, char** path, bool* subFolders, bool* enable,
                               int16 status) {
    if (path) *path = nullptr;
    if (subFolders) *subFolders = false;
    if (status != 0 || !definition) return status;
    if (path) {
        const char* searchPath = definition->CString(kDefPictureSearchPath);
        *path = NewMemoryBlockCString(searchPath, std::strlen(searchPath));
        if (!*path) return kDataSourceInfoNoMemory;
    }
    if (subFolders) *subFolders = definition->Get(kDefPictureSearchSubDirs) != 0;
    if (enable) *enable = definition->Get(kDefPictureSearchEnable) != 0;
    return 0;
}

void GetDataSourceDisplayName(PMString& name) {
    name = PMString();
    const std::unique_ptr<SourceFacts> facts = ProbeCurrentSource();
    if (!facts->probed || !facts->configured) return;
    if (facts->mode == kAccessODBC) return PStrToPMString(name, facts->odbc.dataSourceName, 0);
    if (facts->mode == kAccessHTTP) return PStrToPMString(name, facts->http.dataSourceName, 0);
    // The name is what follows the last slash: "/jobs/list.csv" gives "list.csv", and a path
    // without a slash is taken whole.
    const char* slash = std::strrchr(facts->dataPath, '/');
    name = PMString(slash ? slash + 1 : facts->dataPath);
}

void GetDataSourceLocationPStr(unsigned char* location) {
    if (!location) return;
    location[0] = 0;
    PMString name;
    GetDataSourceDisplayName(name);
    // The limit is 255 because the length has to fit in the one leading byte.
    PMStringToPStrLimited(name, location, 255);
}

PMString& GetDataSourceLocationText(PMString& text) {
    const std::unique_ptr<SourceFacts> facts = ProbeCurrentSource();
    // The access mode is not consulted here: whatever the source's kind, an empty data path
    // selects the translated fallback text.
    if (facts->probed && facts->configured && facts->dataPath[0])
        text = PMString(facts->dataPath);
    else
        text = PMString(kNoDataSourceKey, PMString::kTranslateDuringCall);
    return text;
}

int16 PStrToNewCStr(const unsigned char* text, char** cString, int16 status) {
    if (cString) *cString = nullptr;
    if (status != 0 || !cString) return status;
    // The first byte is the length, so the bytes 3, 'a', 'b', 'c' give "abc"; a null text gives an
    // empty string.
    const size_t count = text ? text[0] : 0;
    *cString = NewMemoryBlockCString(text ? reinterpret_cast<const char*>(text + 1) : "", count);
    return *cString ? 0 : kDataSourceInfoNoMemory;
}

int16 GetTransTablePathAsCStr(const char* tableName, char** cString, int16 status) {
    if (cString) *cString = nullptr;
    if (status != 0 || !cString) return status;
    char path[kPathBufferSize] = {};
    std::string systemForm;
    // A path that cannot be built is not reported as an error: `systemForm` stays empty and the
    // status is still 0.
    if (GetTransTablePath(tableName, path, nullptr) == 0)
        systemForm = UTF16ToWindows1252(PMString(path).GetUTF16String());
    *cString = NewMemoryBlockCString(systemForm.data(), systemForm.size());
    return *cString ? 0 : kDataSourceInfoNoMemory;
}

void ConvertBufferToUTF8(uint8** buffer, int32* length) {
    if (!buffer || !*buffer || !length || *length < 0) return;
    // Text can grow here, which is why a new block is needed: the single byte 0xE9 becomes 0xC3
    // 0xA9, and the length goes from 1 to 2.
    const std::string utf8 = WideToUTF8(Windows1252ToUTF16(std::string(reinterpret_cast<const char*>(*buffer),
                                                                       static_cast<size_t>(*length))));
    auto* block = static_cast<uint8*>(AllocateMemoryBlock(static_cast<int32>(utf8.size())));
    if (!block) return;
    if (!utf8.empty()) std::memcpy(block, utf8.data(), utf8.size());
    // The old block is freed only once the new one is filled, so a failed allocation leaves the
    // caller's text intact.
    FreeMemoryBlock(*buffer);
    *buffer = block;
    *length = static_cast<int32>(utf8.size());
}

void ConvertUTF8BufferToSingleByte(uint8** buffer, int32* length) {
    if (!buffer || !*buffer || !length || *length < 0) return;
    const uint8* bytes = *buffer;
    const int32 count = *length;
    std::string kept;
    for (int32 i = 0; i < count;) {
        const uint8 lead = bytes[i];
        int32 following = 0;
        // A byte that matches none of the lead ranges below, plain ASCII included, keeps its own
        // value and counts as one character.
        uint32 code = lead;
        if (lead >= 0xC0 && lead < 0xE0) following = 1, code = lead & 0x1F;
        else if (lead >= 0xE0 && lead < 0xF0) following = 2, code = lead & 0x0F;
        else if (lead >= 0xF0 && lead < 0xF8) following = 3, code = lead & 0x07;
        // A character cut by the block's end is dropped: its bytes are not there to read.
        if (i + following >= count && following > 0) break;
        // Each following byte adds six bits: 0xC3 0xA9 starts as 3 and becomes 3 * 64 + 0x29 =
        // 233, which is kept as one byte. 0xE2 0x82 0xAC becomes 0x20AC, which is above 255 and
        // dropped.
        for (int32 k = 1; k <= following; ++k) code = (code << 6) | (bytes[i + k] & 0x3F);
        if (code < 256) kept.push_back(static_cast<char>(code));
        i += 1 + following;
    }
    // Each character yields at most one byte, so the result is never longer than the source; it
    // may be empty, hence the guard around the copy.
    auto* block = static_cast<uint8*>(AllocateMemoryBlock(static_cast<int32>(kept.size())));
    if (!block) return;
    if (!kept.empty()) std::memcpy(block, kept.data(), kept.size());
    FreeMemoryBlock(*buffer);
    *buffer = block;
    *length = static_cast<int32>(kept.size());
}
