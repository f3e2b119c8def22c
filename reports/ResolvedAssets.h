// The resolved-asset table: what each asset reference of a run (a file name, a path or a URL
// taken from record data) resolved to, so that a reference is searched for, or downloaded, once
// per run, and so that the pre-flight list, report and asset copy can name every asset with its
// state afterwards. An entry with an empty path is a remembered miss: the reference is not
// searched for again while the table lives.
//
// The table lives from start-up to shut-down; ClearResolvedAssets empties it (the merge
// validation, a module-requested pre-flight and the run state's reset call it). Entries keep the
// order in which their references were first met, and an entry's index never changes until the
// table is emptied.
//
// Source texts are kept in UTF-8: a reference given in the platform encoding (Windows-1252) is
// converted first. Two references are one asset when their texts are equal without regard to
// letter case (SameAssetSource). Main thread only; the state is reached only through these
// functions.
#pragma once

#include "PMString.h"
#include "PMTypes.h"

#include <string>

// The state of one asset: the outcome of its URL transfer (or of a remembered one) and of the
// pre-flight check.
struct AssetInfo {
    // The HTTP response code (200: available), or the transfer's error code; -1 while no HTTP
    // request was made.
    int32 code = -1;
    // "HTTP STATUS: OK", "HTTP STATUS: Error <code>", "cURL ERROR: <code> - <text>" or a refusal.
    PMString message;
    // The download target (UTF-8 path), empty when none was chosen.
    std::string file;
    // 0 not verified, 1 verified (the file could be placed), kAssetDamaged (placing it failed or
    // the file is missing).
    int32 verifyState = 0;
};
constexpr int32 kAssetVerified = 1;
constexpr int32 kAssetDamaged = 2;

// One entry of the table.
struct ResolvedAsset {
    std::string source;  // the reference as record data gave it, in UTF-8; the entry's key
    std::string path;    // the file found or downloaded, or a master spread's name; empty: a miss
    bool utf8 = true;    // the reference came as UTF-8 (else in the platform encoding)
    int32 kind = 0;      // the asset kind (merge/engine/MergeAssets.h)
    AssetInfo info;
};

// The most bytes a resolved path may have: it must fit the engine's 1,024-byte path buffers with
// its terminating zero.
constexpr size_t kResolvedPathMaxBytes = 1023;
// RememberResolvedAsset's answer to a resolved path longer than that.
constexpr int16 kResolvedPathTooLong = -1;

// Whether two source texts (UTF-8) name one asset: equal without regard to letter case. A text
// that is not valid UTF-8 names the same asset only as its very bytes.
[[nodiscard]] bool SameAssetSource(const std::string& a, const std::string& b);

// Records the outcome for `source` (a C string, UTF-8 when `utf8`, else platform text), or updates
// the entry that has it: the path always, the asset information when `info` is given; the kind and
// encoding stay as first recorded. A new entry without `info` gets code -1, no message or file and
// state 0. `*index` (when given) receives the entry's index. Nothing is recorded for a missing
// source (index -1).
// A path longer than kResolvedPathMaxBytes is never kept, as cutting it could name another file:
// an entry that has the source keeps its path and information, a new one is recorded as a miss;
// the entry's message tells why, and the answer is kResolvedPathTooLong. Otherwise 0.
[[nodiscard]] int16 RememberResolvedAsset(const char* source, const std::string& path, bool utf8, int32 kind,
                                          const AssetInfo* info, int32* index);

// True when the table holds an entry for `source` (converted as RememberResolvedAsset converts
// it); then `path` (empty for a remembered miss), `*kind`, `*info` and `*index` (each when given)
// receive the entry's. False leaves every output unchanged.
[[nodiscard]] bool LookupResolvedAsset(const char* source, bool utf8, std::string& path, int32* kind, AssetInfo* info,
                                       int32* index);

// The number of entries.
int32 CountResolvedAssetEntries();
// 1 and the entry at `index`; 0, with `*entry` cleared, at or past the end (or below 0).
[[nodiscard]] int32 GetResolvedAssetEntry(int32 index, ResolvedAsset* entry);

// The name of an asset kind: 0 "Generic", 1 "GroupPicture", 2 "GroupPicture Master", any other
// "Bar Code Pro"; with `translated` the string key of that name (translatable), else the plain
// text (not to be translated).
PMString GetAssetKindName(int32 kind, bool translated);

// Clears each given output (the information to code -1, state 0), then, for an entry that exists,
// fills them: its source, the translated name of its kind, its path and its information. 1 when
// the entry exists, else 0.
[[nodiscard]] int32 GetResolvedAssetTexts(int32 index, PMString* source, PMString* typeName, PMString* path,
                                          AssetInfo* info);

// Counts the entries found (a path and not damaged) into `*found` and the others, damaged files
// included, into `*missing`; either may be null.
void CountResolvedAssets(int32* found, int32* missing);

// Empties the table.
void ClearResolvedAssets();
