// The resolved-asset table: what each asset reference of a run (a file name, a path or a URL
// taken from record data) resolved to, so that a reference is searched for, or downloaded, once
// per run. An entry with an empty path is a remembered miss: the reference is not searched for
// again while the table lives.
//
// Staged: the merge engine's run set-up will empty the table when each run starts; until it
// exists the run state's reset (ResetMergeRunState) and ClearResolvedAssets do. The pre-flight
// report that will read the entries reads them through GetResolvedAsset.
//
// Source texts are kept in UTF-8: a reference given in the platform encoding (Windows-1252) is
// converted first, so the same name from a text link and a frame link is one entry. Main thread
// only; the state is reached only through these functions.
#pragma once

#include "PMString.h"
#include "PMTypes.h"

#include <string>

// The outcome of one URL transfer (or of a remembered one), kept with the table's entry.
struct AssetFetchStatus {
    // The HTTP response code, or the transfer's error code; -1 while nothing was transferred.
    int32 code = -1;
    // "HTTP STATUS: OK", "HTTP STATUS: Error <code>", "cURL ERROR: <code> - <text>" or a refusal.
    PMString message;
    // The download target (UTF-8 path), empty when none was chosen.
    std::string file;
    // The pre-flight check's state of the asset: 0 not verified, 1 verified, other values damaged.
    int32 verifyState = 0;
};

// One entry of the table.
struct ResolvedAssetEntry {
    std::string source;  // the reference as record data gave it, in UTF-8
    std::string path;    // the file found or downloaded, or a master spread's name; empty: a miss
    bool utf8 = true;    // the reference came as UTF-8 (else in the platform encoding)
    int32 kind = 0;      // the asset kind (merge/engine/MergeAssets.h)
    AssetFetchStatus fetch;
};

// Records the outcome for `source` (a C string, UTF-8 when `utf8`, else platform text), or updates
// the entry that has it: path, kind, and the fetch status when one is given. `*index` (when
// given) receives the entry's index. Nothing is recorded for a missing source.
void RememberResolvedAsset(const char* source, const std::string& path, bool utf8, int32 kind,
                           const AssetFetchStatus* fetch, int32* index);

// True when the table holds an entry for `source` (converted as RememberResolvedAsset converts
// it); then `path` (empty for a remembered miss), `*kind`, `*fetch` and `*index` (each when given)
// receive the entry's. False leaves every output unchanged.
[[nodiscard]] bool LookupResolvedAsset(const char* source, bool utf8, std::string& path, int32* kind,
                                       AssetFetchStatus* fetch, int32* index);

// The number of entries, and the entry at `index` in the order they were first recorded (false,
// and `*entry` unchanged, outside the table).
int32 CountResolvedAssetEntries();
[[nodiscard]] bool GetResolvedAsset(int32 index, ResolvedAssetEntry* entry);

// Counts the entries with a path (`*found`) and without (`*missing`); either may be null.
void CountResolvedAssets(int32* found, int32* missing);

// Empties the table.
void ClearResolvedAssets();
