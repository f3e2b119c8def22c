// The resolved-asset table; see ResolvedAssets.h.
#include "ResolvedAssets.h"

#include "TextEncoding.h"

#include <vector>

namespace {

// An entry's position in this vector is the index handed to callers. Entries are only appended or
// cleared all at once, which keeps those indexes valid; sorting the vector or erasing a single
// entry would break them.
struct ResolvedAssetTable {
    std::vector<ResolvedAsset> entries;
};

// The table is built on the first call, so it exists whenever one of these functions needs it,
// whatever the order of static initialisation.
ResolvedAssetTable& Table() {
    static ResolvedAssetTable table;
    return table;
}

// The table's key: the source in UTF-8.
std::string SourceKey(const char* source, bool utf8) {
    // Both encodings end in one key form, so the same name matches however it arrived: byte E9 (e
    // acute) in platform text becomes C3 A9, the bytes a UTF-8 reference already has.
    return utf8 ? std::string(source) : WideToUTF8(Windows1252ToUTF16(source));
}

// A linear scan that answers the first match, or -1. A hash of the key would not do in its place,
// since keys that differ in letter case must match too.
int32 FindEntry(const std::string& key) {
    const std::vector<ResolvedAsset>& entries = Table().entries;
    for (size_t i = 0; i < entries.size(); ++i)
        if (SameAssetSource(entries[i].source, key)) return static_cast<int32>(i);
    return -1;
}

PMString PlainText(const char* text) {
    PMString plain(text);
    plain.SetTranslatable(false);
    return plain;
}

}  // namespace

bool SameAssetSource(const std::string& a, const std::string& b) {
    // Equal bytes are settled before any conversion, which is also how a text that is not valid
    // UTF-8 still matches itself.
    if (a == b) return true;
    PMString left, right;
    StdStringUTF8ToPMString(a, left);
    StdStringUTF8ToPMString(b, right);
    // Bytes that are no UTF-8 all read as U+FFFD, which would make different names one asset; a
    // source that does not convert back to its own bytes is only the same as itself.
    if (left.GetUTF8String() != a || right.GetUTF8String() != b) return false;
    return left.Compare(false, right) == 0;
}

int16 RememberResolvedAsset(const char* source, const std::string& path, bool utf8, int32 kind, const AssetInfo* info,
                            int32* index) {
    if (index) *index = -1;
    if (!source) return 0;
    const std::string key = SourceKey(source, utf8);
    // Counted in bytes, not characters: 1,023 bytes fit, 1,024 do not.
    const bool fits = path.size() <= kResolvedPathMaxBytes;
    int32 at = FindEntry(key);
    if (at < 0) {
        // The entry is added before the path is judged, so a new source with an overlong path
        // stays in the table with an empty path, as a miss.
        ResolvedAsset entry;
        entry.source = key;
        entry.utf8 = utf8;
        entry.kind = kind;
        Table().entries.push_back(std::move(entry));
        at = static_cast<int32>(Table().entries.size()) - 1;
    }
    // Taken only after the push_back above, since growing the vector can move its elements and
    // leave an earlier reference dangling.
    ResolvedAsset& entry = Table().entries[static_cast<size_t>(at)];
    if (index) *index = at;
    // Only the message changes here: the path, code and verify state stay, and `info` is not used.
    if (!fits) {
        entry.info.message = PlainText(("PATH ERROR: the resolved path is longer than " +
                                        std::to_string(kResolvedPathMaxBytes) + " bytes")
                                           .c_str());
        return kResolvedPathTooLong;
    }
    // An empty path is stored as well and turns an entry that was found into a miss. Without
    // `info`, an existing entry keeps the information it had.
    entry.path = path;
    if (info) entry.info = *info;
    return 0;
}

bool LookupResolvedAsset(const char* source, bool utf8, std::string& path, int32* kind, AssetInfo* info,
                         int32* index) {
    if (!source) return false;
    const int32 at = FindEntry(SourceKey(source, utf8));
    if (at < 0) return false;
    const ResolvedAsset& entry = Table().entries[static_cast<size_t>(at)];
    path = entry.path;
    if (kind) *kind = entry.kind;
    if (info) *info = entry.info;
    if (index) *index = at;
    return true;
}

int32 CountResolvedAssetEntries() { return static_cast<int32>(Table().entries.size()); }

int32 GetResolvedAssetEntry(int32 index, ResolvedAsset* entry) {
    // Cleared before the range check, so a caller never reads a previous entry's values after an
    // answer of 0.
    if (entry) *entry = ResolvedAsset();
    if (index < 0 || index >= CountResolvedAssetEntries()) return 0;
    if (entry) *entry = Table().entries[static_cast<size_t>(index)];
    return 1;
}

PMString GetAssetKindName(int32 kind, bool translated) {
    struct Name {
        const char* key;
        const char* plain;
    };
    static const Name kNames[] = {
        {"0x1B9B00kTGPXFileTypeGenericStringKey", "Generic"},
        {"0x1B9B00kTGPXFileTypeGroupPictureStringKey", "GroupPicture"},
        {"0x1B9B00kTGPXFileTypeGroupPictureMasterStringKey", "GroupPicture Master"},
        {"0x1B9B00kTGPXFileTypeBarCodeProStringKey", "Bar Code Pro"},
    };
    // Kinds outside 0 to 2 share the last name: 3, 7 and -1 all pick element 3, so no kind reads
    // past the array.
    const Name& name = kNames[kind >= 0 && kind <= 2 ? kind : 3];
    return translated ? PMString(name.key, PMString::kTranslateDuringCall) : PlainText(name.plain);
}

int32 GetResolvedAssetTexts(int32 index, PMString* source, PMString* typeName, PMString* path, AssetInfo* info) {
    if (source) source->Clear();
    if (typeName) typeName->Clear();
    if (path) path->Clear();
    if (info) *info = AssetInfo();
    ResolvedAsset entry;
    if (!GetResolvedAssetEntry(index, &entry)) return 0;
    if (source) {
        StdStringUTF8ToPMString(entry.source, *source);
        // Record data is shown as it stands; left translatable, the text could be looked up as a
        // string key.
        source->SetTranslatable(false);
    }
    if (typeName) *typeName = GetAssetKindName(entry.kind, true);
    if (path) {
        StdStringUTF8ToPMString(entry.path, *path);
        path->SetTranslatable(false);
    }
    if (info) *info = entry.info;
    return 1;
}

void CountResolvedAssets(int32* found, int32* missing) {
    int32 available = 0;
    // A damaged file counts as missing although it has a path: of five entries, one without a path
    // and one damaged, three are found and two missing.
    for (const ResolvedAsset& entry : Table().entries)
        if (!entry.path.empty() && entry.info.verifyState != kAssetDamaged) ++available;
    if (found) *found = available;
    if (missing) *missing = CountResolvedAssetEntries() - available;
}

// Indexes handed out earlier mean nothing after this; the next entry recorded gets index 0 again.
void ClearResolvedAssets() { Table().entries.clear(); }
