// Staged: see ResolvedAssets.h (the run set-up that will empty the table).
#include "ResolvedAssets.h"

#include "TextEncoding.h"

#include <vector>

namespace {

struct ResolvedAssetTable {
    std::vector<ResolvedAssetEntry> entries;
};

ResolvedAssetTable& Table() {
    static ResolvedAssetTable table;
    return table;
}

// The table's key: the source in UTF-8.
std::string SourceKey(const char* source, bool utf8) {
    return utf8 ? std::string(source) : WideToUTF8(Windows1252ToUTF16(source));
}

int32 FindEntry(const std::string& key) {
    const std::vector<ResolvedAssetEntry>& entries = Table().entries;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].source == key) return static_cast<int32>(i);
    return -1;
}

}  // namespace

void RememberResolvedAsset(const char* source, const std::string& path, bool utf8, int32 kind,
                           const AssetFetchStatus* fetch, int32* index) {
    if (!source) return;
    const std::string key = SourceKey(source, utf8);
    int32 at = FindEntry(key);
    if (at < 0) {
        ResolvedAssetEntry entry;
        entry.source = key;
        entry.utf8 = utf8;
        Table().entries.push_back(std::move(entry));
        at = static_cast<int32>(Table().entries.size()) - 1;
    }
    ResolvedAssetEntry& entry = Table().entries[static_cast<size_t>(at)];
    entry.path = path;
    entry.kind = kind;
    if (fetch) entry.fetch = *fetch;
    if (index) *index = at;
}

bool LookupResolvedAsset(const char* source, bool utf8, std::string& path, int32* kind, AssetFetchStatus* fetch,
                         int32* index) {
    if (!source) return false;
    const int32 at = FindEntry(SourceKey(source, utf8));
    if (at < 0) return false;
    const ResolvedAssetEntry& entry = Table().entries[static_cast<size_t>(at)];
    path = entry.path;
    if (kind) *kind = entry.kind;
    if (fetch) *fetch = entry.fetch;
    if (index) *index = at;
    return true;
}

int32 CountResolvedAssetEntries() { return static_cast<int32>(Table().entries.size()); }

bool GetResolvedAsset(int32 index, ResolvedAssetEntry* entry) {
    if (index < 0 || index >= CountResolvedAssetEntries()) return false;
    if (entry) *entry = Table().entries[static_cast<size_t>(index)];
    return true;
}

void CountResolvedAssets(int32* found, int32* missing) {
    int32 withPath = 0;
    for (const ResolvedAssetEntry& entry : Table().entries)
        if (!entry.path.empty()) ++withPath;
    if (found) *found = withPath;
    if (missing) *missing = CountResolvedAssetEntries() - withPath;
}

void ClearResolvedAssets() { Table().entries.clear(); }
