// The asset collection; see AssetCollection.h.
#include "AssetCollection.h"

#include "PStrings.h"
#include "ResolvedAssets.h"
#include "TextEncoding.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// One reference of a group.
struct AssetReference {
    std::string source;      // UTF-8
    std::string recordName;  // the extraction record's name as its bytes
    PMString recordNameText;
    int32 recordType = 0;
    int16 fromFrame = 0;
};

using AssetGroup = std::vector<AssetReference>;

// Where the pre-flight list goes on: the last row handed out and the reference after it.
struct RowCursor {
    int32 lastRow = -1;
    int32 asset = 0;
    size_t reference = 0;
};

struct AssetCollectionState {
    // The collection; none while no collection runs. Group i belongs to asset index i.
    std::unique_ptr<std::vector<AssetGroup>> groups;
    RowCursor cursor;
};

AssetCollectionState& State() {
    static AssetCollectionState state;
    return state;
}

std::string SourceText(const char* source, int32 length, int16 encoding) {
    const std::string bytes(source, static_cast<size_t>(length));
    return encoding == 1 ? bytes : WideToUTF8(Windows1252ToUTF16(bytes));
}

PMString Text(const std::string& utf8) {
    PMString text;
    StdStringUTF8ToPMString(utf8, text);
    text.SetTranslatable(false);
    return text;
}

// A row text: the translated text of `key`, or `plain` not to be translated.
PMString RowText(bool translated, const char* key, const char* plain) {
    if (translated) return PMString(key, PMString::kTranslateDuringCall);
    PMString text(plain);
    text.SetTranslatable(false);
    return text;
}

PMString LinkTypeText(const AssetReference& reference, bool translated) {
    switch (reference.recordType) {
        case kCollectedArticle: {
            PMString text = RowText(translated, "0x1B9B00kTGPXLinkTypeArticleStringKeyy", "Article");
            if (reference.fromFrame == kCollectedFrameAsset) {
                if (translated) {
                    text.Append(" (");
                    text.Append(RowText(true, "0x1B9B00kTGPXLinkTypeBoxStringKey", ""));
                    text.Append(")");
                } else {
                    text.Append(" (Frame)");
                }
            }
            return text;
        }
        case kCollectedGroupPicture:
            return RowText(translated, "0x1B9B00kTGPXLinkTypeGroupPictureStringKeyy", "GroupPicture");
        case kCollectedPXImage: return RowText(translated, "0x1B9B00kTGPXLinkTypePXImageStringKey", "PX Image");
        default: return RowText(translated, "0x1B9B00kTGPXLinkTypePictureStringKey", "Picture");
    }
}

PMString StatusText(const ResolvedAsset& asset, bool translated) {
    constexpr int32 kHttpOk = 200;
    if (!asset.path.empty() && asset.info.verifyState != 0) {
        return asset.info.verifyState == kAssetVerified
                   ? RowText(translated, "0x1B9B00kTGPXPreFlightAssetStatusVerifiedStringKey", "Verified")
                   : RowText(translated, "0x1B9B00kTGPXPreFlightAssetStatusDamagedStringKey", "Damaged");
    }
    if (!asset.path.empty() || asset.info.code == kHttpOk)
        return RowText(translated, "0x1B9B00kTGPXPreFlightAssetStatusOKStringKey", "OK");
    return RowText(translated, "0x1B9B00kTGPXPreFltAssetStatusMissingStringKey", "Missing");
}

void FillRow(const ResolvedAsset& asset, int32 assetIndex, const AssetReference& reference, bool translated,
             PreflightRowTexts& texts) {
    texts.fileName = Text(asset.source);
    texts.fileType = GetAssetKindName(asset.kind, translated);
    texts.linkName = reference.recordNameText;
    texts.linkType = LinkTypeText(reference, translated);
    texts.status = StatusText(asset, translated);
    texts.resolvedPath = Text(asset.path);
    texts.httpStatus = asset.info.code;
    texts.message = asset.info.message;
    texts.assetIndex = assetIndex;
}

}  // namespace

int16 BeginAssetCollection(int16* failed, int16 status) {
    if (status != 0) return status;
    AssetCollectionState& state = State();
    state.groups.reset();
    state.cursor = RowCursor();
    state.groups.reset(new (std::nothrow) std::vector<AssetGroup>());
    if (!state.groups) {
        if (failed) *failed = 1;
        return kAssetCollectionNoMemory;
    }
    return 0;
}

int16 EndAssetCollection(int16 status) {
    State().groups.reset();
    State().cursor = RowCursor();
    return status;
}

bool IsCollectingAssets() { return State().groups != nullptr; }

int16 CollectAsset(const unsigned char* recordName, int32 recordType, int16 fromFrame, const char* source,
                   int32 length, int16 encoding, int32 groupIndex, int16* collected, int16 status) {
    if (status != 0) return status;
    if (!recordName || !source) return 0;
    if (collected) *collected = 0;
    std::vector<AssetGroup>* groups = State().groups.get();
    if (!groups) return 0;
    if (collected) *collected = 1;
    if (groupIndex < 0) return 0;
    if (static_cast<size_t>(groupIndex) > groups->size()) return kAssetGroupBeyondNext;
    if (length < 0) return kCollectAssetBadData;
    if (static_cast<size_t>(groupIndex) == groups->size()) groups->emplace_back();

    AssetReference reference;
    reference.source = SourceText(source, length, encoding);
    reference.recordName.assign(reinterpret_cast<const char*>(recordName + 1), recordName[0]);
    PStrToPMString(reference.recordNameText, recordName, 0);
    reference.recordType = recordType;
    reference.fromFrame = fromFrame;
    AssetGroup& group = (*groups)[static_cast<size_t>(groupIndex)];
    // Sources equal without regard to case are one asset, so the same link naming it in other
    // letters is the same reference: a second one would list the link twice.
    for (const AssetReference& held : group)
        if (held.recordName == reference.recordName && SameAssetSource(held.source, reference.source)) return 0;
    group.push_back(std::move(reference));
    // The rows after this reference move on by one: the next listing starts from the first asset.
    State().cursor = RowCursor();
    return 0;
}

int32 GetPreflightRowTexts(int32 row, int16 translate, PreflightRowTexts* texts) {
    if (texts) *texts = PreflightRowTexts();
    AssetCollectionState& state = State();
    if (!state.groups || row < 0) return 0;
    RowCursor& cursor = state.cursor;
    if (row <= cursor.lastRow) cursor = RowCursor();

    const std::vector<AssetGroup>& groups = *state.groups;
    const int32 assets = CountResolvedAssetEntries();
    ResolvedAsset asset;
    for (; cursor.asset < assets; ++cursor.asset, cursor.reference = 0) {
        if (static_cast<size_t>(cursor.asset) >= groups.size()) continue;
        const AssetGroup& group = groups[static_cast<size_t>(cursor.asset)];
        if (!GetResolvedAssetEntry(cursor.asset, &asset)) break;
        while (cursor.reference < group.size()) {
            const AssetReference& reference = group[cursor.reference++];
            if (!SameAssetSource(reference.source, asset.source)) continue;
            if (++cursor.lastRow < row) continue;
            if (texts) FillRow(asset, cursor.asset, reference, translate != 0, *texts);
            return 1;
        }
    }
    // The list ended: whatever is asked next, the search starts again from the first asset, so that
    // references collected since are found.
    cursor = RowCursor();
    return 0;
}
