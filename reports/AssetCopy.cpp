// Staged: the asset copy's calls are recorded; see AssetCopy.h.
#include "AssetCopy.h"

namespace {
std::vector<AssetCopyCall> gCalls;
}  // namespace

int16 CopyAssetsWithManifest(const char* manifestPath, int32 downloadOption, int16 verify, int16 progressMode) {
    gCalls.push_back({manifestPath ? std::string(manifestPath) : std::string(), downloadOption, verify, progressMode});
    return 0;
}

const std::vector<AssetCopyCall>& GetAssetCopyCalls() { return gCalls; }

void ClearAssetCopyCalls() { gCalls.clear(); }
