// The asset copy after a pre-flight run: every asset of the resolved-asset table downloaded when
// it is a URL, copied into one folder beside a manifest file, and test-placed.
// Staged: nothing is copied yet. Each call is recorded, with what it was given, and read back
// through GetAssetCopyCalls; ClearAssetCopyCalls empties the record. A call answers 0.
#pragma once

#include "PMTypes.h"

#include <string>
#include <vector>

struct AssetCopyCall {
    std::string manifestPath;  // UTF-8; empty: no manifest
    int32 downloadOption = 0;
    int16 verify = 0;
    int16 progressMode = 0;
};

// Copies the assets with their manifest at `manifestPath` (a UTF-8 C string, may be empty): 0, or
// -1 when the manifest cannot be started.
[[nodiscard]] int16 CopyAssetsWithManifest(const char* manifestPath, int32 downloadOption, int16 verify,
                                           int16 progressMode);

const std::vector<AssetCopyCall>& GetAssetCopyCalls();
void ClearAssetCopyCalls();
