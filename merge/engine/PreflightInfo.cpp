// The pre-flight information put to use; see PreflightInfo.h.
#include "PreflightInfo.h"

#include "DocumentLayout.h"
#include "EngineState.h"
#include "FrameFitting.h"
#include "FrameAssetPlacement.h"
#include "FrameLinkRecord.h"
#include "FrontDocument.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "IHierarchy.h"
#include "IPageItemData.h"
#include "IPageList.h"
#include "ISession.h"
#include "ISpreadList.h"
#include "ItemDataBlocks.h"
#include "ItemMarks.h"
#include "MainPrefs.h"
#include "MergeAssets.h"
#include "MergePasses.h"
#include "MergeRecordRanges.h"
#include "MergeRunState.h"
#include "MergeValidation.h"
#include "Messages.h"
#include "PStrings.h"
#include "PageItemCommands.h"
#include "PageItemGeometry.h"
#include "PageItemInfo.h"
#include "PlaceIntoFrame.h"
#include "PreflightAssets.h"
#include "PreflightResults.h"
#include "Progress.h"
#include "RecordDefinition.h"
#include "RequestRecords.h"
#include "RulesClient.h"
#include "TagBlocks.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kValidationQuestionKey = "0x1B9D00kTGPXPreflightInfoErrorContinueKey";
constexpr const char* kCloneQuestionKey = "0x1B9D00kTGPXPreflightInfoCloneErrorContinueKey";
constexpr const char* kCloningProgressKey = "0x1B9D00kTGPXPreflightInfoCloningProgressMsgKey";
constexpr int16 kQuestionIcon = 2;
constexpr uint8 kYesNoButtons = 1;
constexpr int16 kCloseProgress = -1;
// Two uses of an asset by equivalent frames are worth a clone; one is placed as usual.
constexpr int32 kCloneUseThreshold = 2;
// The picture position whose frames must also place their contents alike to be equivalent.
constexpr int16 kContentPlacementMatters = kPictureAsImported;

struct CodeKey {
    int16 code;
    const char* key;
};
constexpr CodeKey kPreflightInfoMessageKeys[] = {
    {kPreflightInfoReadError, "0x1B9D00kTGPXErrorPreflightInfoReadErrorKey"},
    {kPreflightInfoParseError, "0x1B9D00kTGPXErrorPreflightInfoParseErrorKey"},
    {kPreflightInfoMissing, "0x1B9D00kTGPXErrorPreflightInfoMissingErrorKey"},
    {kPreflightInfoOtherVersion, "0x1B9D00kTGPXErrorPreflightInfoVersionErrorKey"},
    {kPreflightInfoOtherDatabase, "0x1B9D00kTGPXErrorPreflightInfoDatabaseErrorKey"},
    {kPreflightInfoDatabaseModified, "0x1B9D00kTGPXErrorPreflightInfoDatabaseModifiedErrorKey"},
    {kPreflightInfoDocumentModified, "0x1B9D00kTGPXErrorPreflightInfoDocumentModifiedErrorKey"},
    {kPreflightInfoRecordsNotPreflighted, "0x1B9D00kTGPXErrorPreflightInfoRecordsNotPreflightedErrorKey"},
    {kPreflightInfoAssetsMissing, "0x1B9D00kTGPXPreflightInfoMissingAssetsWarningKey"},
};

// Whether `uid` names a page item of the document's layout (not a spread, layer or page): the
// tables' UIDs come from text stored with the document and may name anything, or nothing.
bool IsLayoutPageItem(IDataBase* db, UID uid) {
    if (!db || !uid.IsValid() || !db->IsValidUID(uid)) return false;
    InterfacePtr<IHierarchy> node(db, uid, UseDefaultIID());
    if (!node) return false;
    const UID spread = node->GetSpreadUID();
    const UID layer = node->GetLayerUID();
    if (!spread.IsValid() || !layer.IsValid() || uid == spread || uid == layer) return false;
    InterfacePtr<ISpreadLayer> spreadLayer(db, layer, UseDefaultIID());
    return spreadLayer && !spreadLayer->IsPagesLayer();
}

// Questions are asked unless a module requester runs the engine without wanting alerts.
bool MayAskUser() { return !gEngineState.RequestRunActive || gEngineState.RequesterWantsAlerts; }

bool IsExcludedByHost(const UIDRef& item) {
    InterfacePtr<ILockUtils> lock(GetExecutionContextSession(), UseDefaultIID());
    return lock && lock->IsItemLocked(item);
}

// A clone's second item is fitted when it carries links of its own and the host neither excludes
// it nor lists it among the document's items.
bool SecondItemWantsFitting(const UIDRef& second) {
    int16 hasLinks = 0;
    if (PageItemHasLinks(second, &hasLinks) != 0 || !hasLinks) return false;
    return !IsExcludedByHost(second) && !IsItemInHostItemList(second);
}

void ShowCloningProgress(int16 percent) {
    unsigned char text[256] = {};
    GetTranslatedPStr(kCloningProgressKey, text);
    (void)UpdateProgressDialog(text, percent, 1, 1, 0, 0);  // answers the status given, 0
}

// Equivalent frames form one clone group: the same class and transform, the same picture
// position of their links, and for position 4 their contents placed alike.
bool AreEquivalentFrames(const UIDRef& a, const UIDRef& b) {
    if (!HaveSameClassAndTransform(a, b)) return false;
    ExtractionRecord* linkA = nullptr;
    ExtractionRecord* linkB = nullptr;
    if (GetLinkDefinitionOfTag(a, &linkA, nullptr) != 0 || GetLinkDefinitionOfTag(b, &linkB, nullptr) != 0)
        return false;
    if (linkA->picturePosition != linkB->picturePosition) return false;
    return linkA->picturePosition != kContentPlacementMatters || HaveSameContentPlacement(a, b);
}

// Makes the group's shared clone (the first pair) and notes its second item.
int16 MakeSharedClone(IDataBase* db, PreflightCloneGroup& group, int32 asset) {
    UID clone;
    UID second;
    const int16 status = MakeAssetCloneFrame(UIDRef(db, group.frame), asset, group.pdfPage, group.pdfCrop,
                                             group.pdfTransparent, &clone, &second);
    if (status != 0) return status;
    if (group.pairs.empty()) group.pairs.emplace_back();
    group.pairs[0] = PreflightClonePair{clone, second};
    if (second.IsValid()) {
        group.hasSecondItem = 1;
        if (SecondItemWantsFitting(UIDRef(db, second))) group.fitFlag = 1;
    }
    return 0;
}

bool PagesHaveRules(IDocument* document) {
    InterfacePtr<IPageList> pages(document, UseDefaultIID());
    for (int32 i = 0; pages && i < pages->GetPageCount(); ++i) {
        alignas(8) unsigned char record[RuleRecord::kSize] = {};
        if (RulesGetPageRuleRecord(document, i + 1, record, nullptr) == 0) return true;
    }
    return false;
}

// ---- The services the pre-flight checks of reports/ get ---------------------------------------

bool FramePlacesAssets(const UIDRef& frame) {
    ExtractionRecord* extraction = nullptr;
    if (GetLinkDefinitionOfTag(frame, &extraction, nullptr) != 0 || !extraction) return false;
    return CheckFrameFieldKind(frame, extraction, 0) == 0;
}

bool ResolvePreflightAsset(IDataBase* database, const std::string& data, bool masterSpread, std::string* path) {
    AssetResolveOptions options;
    options.masterSpreads = masterSpread;
    ResolvedMergeAsset resolved;
    if (ResolveMergeAssetPath(database, data.c_str(), options, resolved, 0) != 0 || !resolved.found) return false;
    if (path) *path = resolved.path;
    return true;
}

}  // namespace

const char* GetPreflightInfoMessageKey(int16 code) {
    for (const CodeKey& entry : kPreflightInfoMessageKeys)
        if (entry.code == code) return entry.key;
    return nullptr;
}

int16 PreflightInfoCodeOfLoadResult(int16 loadResult) {
    switch (loadResult) {
        case kPreflightResultsLoaded: return 0;
        case kPreflightResultsOtherVersion: return kPreflightInfoOtherVersion;
        case kPreflightResultsMemberMissing: return kPreflightInfoMissing;
        case kPreflightResultsOtherDatabase: return kPreflightInfoOtherDatabase;
        case kPreflightResultsDatabaseModified: return kPreflightInfoDatabaseModified;
        case kPreflightResultsParseError: return kPreflightInfoParseError;
        case kPreflightResultsRecordsNotCovered: return kPreflightInfoRecordsNotPreflighted;
        default: return kPreflightInfoParseError;
    }
}

int16 ValidatePreflightInfo(const UIDRef& document, const int32* first, const int32* last, const int32* option1,
                            const int32* option2, uint8* rerunFlag, uint8* issueFlag) {
    IDocument* doc = DocumentOrFront(document);
    if (!doc || !first || !last || !option1 || !option2) return kPreflightInfoReadError;
    // Counted for this document: a survey left by another document would answer for it.
    if (CountDocumentLinks(doc) == 0) {
        if (issueFlag) *issueFlag = 1;
        return 0;
    }

    const UIDRef owner(doc->GetDocDataBase(), doc->GetDocWorkSpace());
    int16 code = 0;
    PMString text;
    if (GetPreflightInfoData(owner, &text) != 0) {
        code = kPreflightInfoReadError;
    } else {
        PMString range;
        code = PreflightInfoCodeOfLoadResult(LoadPreflightResults(text, *first, *last, &range));
        SetPreflightTablesDocument(doc->GetDocDataBase());
        if (code == 0) {
            int16 changed = 0;
            if (IsDocumentChangedSincePreflight(doc, &changed) != 0)
                code = kPreflightInfoDocumentModified;
            else if (CheckPreflightAssetFiles(doc, &changed))
                code = kPreflightInfoAssetsMissing;
            if (changed) {
                PMString json;
                // A store that fails leaves the earlier text, from which the next check starts
                // again: nothing is lost, and this check's answer stands.
                if (WritePreflightResultsJson(&json, kPreflightAssetsFromLoadedTable, range.IsEmpty() ? nullptr : &range) == 0)
                    (void)SetPreflightInfoData(owner, json);
            }
        }
    }
    if (code == 0) return 0;

    if (rerunFlag) *rerunFlag = 0;
    if (issueFlag) *issueFlag = code == kPreflightInfoAssetsMissing ? 0 : 1;
    if (MayAskUser()) {
        PMString question(kValidationQuestionKey, PMString::kTranslateDuringCall);
        const PMString reason(GetPreflightInfoMessageKey(code), PMString::kTranslateDuringCall);
        ReplaceCaretArgs(question, &reason);
        if (ConfirmAlert(question, kYesNoButtons, kQuestionIcon)) {
            int16 completed = 0;
            // The re-run reports its own failures; the request answers what it found before it.
            (void)RunPreflightForRecordRange(doc, *first, *last, *option1, *option2, &completed);
            if (rerunFlag) *rerunFlag = completed ? 1 : 0;
            if (issueFlag) *issueFlag = 0;
        }
    }
    // Ten distinct codes fill the run's slots; a further one has no place to go and is the
    // requester's to read from the code answered.
    if (issueFlag && *issueFlag) (void)AddPreflightIssueCode(kPreflightIssueInfoInvalid);
    return code;
}

int16 DocumentPagesUseRuleCode23Or24(IDocument* document) {
    InterfacePtr<IPageList> pages(document, UseDefaultIID());
    for (int32 i = 0; pages && i < pages->GetPageCount(); ++i)
        if (PageRulesHaveCode23Or24(document, i)) return 1;
    return 0;
}

int16 AlignPreflightClones(const UIDRef& document, int16* result, const int32* mode, int16* pageRulesFlag) {
    IDocument* doc = DocumentOrFront(document);
    IDataBase* db = doc ? doc->GetDocDataBase() : nullptr;
    // The tables' UIDs are those of the document whose results were loaded; in another document
    // they would name unrelated items.
    if (db && db == GetPreflightTablesDocument()) {
        const std::vector<PreflightAsset>& assets = EditPreflightAssetTable();
        for (const PreflightFrameAssets& item : GetPreflightFrameAssets()) {
            if (!IsLayoutPageItem(db, item.frame)) continue;
            const UIDRef object(db, item.frame);
            for (const PreflightAssetUse& use : item.uses) {
                if (use.assetIndex < 0 || use.cloneGroup < 0 || use.cloneEntry < 0) continue;
                if (size_t(use.assetIndex) >= assets.size()) continue;
                const std::vector<PreflightCloneGroup>& groups = assets[size_t(use.assetIndex)].cloneGroups;
                if (size_t(use.cloneGroup) >= groups.size()) continue;
                const PreflightCloneGroup& group = groups[size_t(use.cloneGroup)];
                if (size_t(use.cloneEntry) >= group.pairs.size()) continue;
                const PreflightClonePair& pair = group.pairs[size_t(use.cloneEntry)];
                // A clone that will not move stays parked: the merge then places the asset itself.
                if (IsLayoutPageItem(db, pair.clone)) (void)AlignItemTopLeftTo(UIDRef(db, pair.clone), object);
                if (!IsLayoutPageItem(db, pair.companion)) continue;
                const UIDRef second(db, pair.companion);
                (void)AlignItemTopLeftTo(second, object);
                if (group.fitFlag && !IsExcludedByHost(second) && !IsItemInHostItemList(second) &&
                    FrameFittingUtils::GetFrameContent(second).IsValid())
                    (void)FrameFittingUtils::Fit(UIDList(second), FitMode::kContentProportionally);
            }
        }
    }
    if (mode && *mode == kAlignPreflightClonesReportMode) {
        if (result) *result = doc ? DocumentPagesUseRuleCode23Or24(doc) : int16(0);
        if (pageRulesFlag) *pageRulesFlag = doc && PagesHaveRules(doc) ? 0 : 1;
    }
    return 0;
}

int16 MakeAssetCloneFrame(const UIDRef& frame, int32 asset, int32 page, int32 crop, int16 transparent, UID* clone,
                          UID* second) {
    IDataBase* db = frame.GetDataBase();
    const std::vector<PreflightAsset>& assets = EditPreflightAssetTable();
    if (!IsLayoutPageItem(db, frame.GetUID()) || asset < 0 || size_t(asset) >= assets.size())
        return kCloneFrameUnavailable;
    UID copyUID;
    if (DuplicatePageItem(frame, &copyUID) != 0 || !copyUID.IsValid()) return kCloneFrameUnavailable;
    const UIDRef copy(db, copyUID);
    ExtractionRecord* extraction = nullptr;
    if (GetLinkDefinitionOfTag(frame, &extraction, nullptr) != 0 || !extraction) {
        (void)DeletePageItem(copy);  // the copy goes whatever the delete answers: nothing else holds it
        return kCloneFrameUnavailable;
    }
    const PreflightAsset& source = assets[size_t(asset)];
    const std::string path = source.path.GetUTF8String();
    int16 status = 0;
    UIDRef placed;
    if (extraction->type == kLinkTypeGroupPicture) {
        const int32 kind = source.fileType == kPreflightAssetKindMaster ? kAssetMasterSpread : source.fileType;
        if (PlaceGroupPictureInFrame(copy, kind, path, nullptr, nullptr, extraction, &placed) != 0)
            status = kCloneGroupPictureFailed;
    } else {
        PlaceIntoFrameOptions options;
        options.picturePosition = extraction->picturePosition;
        options.hAlign = extraction->hAlign;
        options.vAlign = extraction->vAlign;
        options.pdfPage = page;
        options.pdfCrop = crop;
        options.pdfTransparent = transparent;
        status = ImportFileIntoFrame(db, path.c_str(), copyUID, options);
    }
    if (status != 0) {
        (void)DeletePageItem(copy);  // as above
        return status;
    }
    // The clone shows the asset already: no merge may fill it again.
    (void)SetItemDataBlock(copy, kItemDataPageItem, kFrameLinkTagKey, nullptr, 0, gEngineState.ProductMode);
    const UID secondUID = placed.IsValid() && placed.GetUID() != copyUID ? placed.GetUID() : kInvalidUID;
    if (IsNonTextGraphicFrame(copy) || !IsSplineItem(copy)) {
        (void)MoveItemToLeftPasteboard(copy);  // a clone left in place is covered by 617's move
        if (secondUID.IsValid()) (void)MoveItemToLeftPasteboard(UIDRef(db, secondUID));
    }
    if (clone) *clone = copyUID;
    if (second) *second = secondUID;
    return 0;
}

int16 FindOrMakeAssetClone(const UIDRef& frame, int32 asset, int32 page, int32 crop, int16 transparent, int32 useCount,
                           int32* group, int32* pair) {
    IDataBase* db = frame.GetDataBase();
    std::vector<PreflightAsset>& assets = EditPreflightAssetTable();
    if (!db || asset < 0 || size_t(asset) >= assets.size()) return kCloneFrameUnavailable;
    std::vector<PreflightCloneGroup>& groups = assets[size_t(asset)].cloneGroups;

    if (MainPrefs.Get(kPrefSharedCloneEntries)) {
        for (size_t e = 0; e < groups.size(); ++e) {
            PreflightCloneGroup& entry = groups[e];
            if (entry.pdfPage != page || entry.pdfCrop != crop || entry.pdfTransparent != transparent) continue;
            if (!IsLayoutPageItem(db, entry.frame) || !AreEquivalentFrames(UIDRef(db, entry.frame), frame)) continue;
            if (group) *group = int32(e);
            entry.useCount += useCount;
            if (entry.useCount < kCloneUseThreshold) return 0;
            if (entry.pairs.empty() || !entry.pairs[0].clone.IsValid()) {
                if (const int16 status = MakeSharedClone(db, entry, asset); status != 0) return status;
            }
            // This frame's own copy of the shared clone, stacked right above the frame.
            UID copy;
            if (const int32 err = DuplicatePageItem(UIDRef(db, entry.pairs[0].clone), &copy); err != 0 || !copy.IsValid())
                return kCloneFrameUnavailable;
            // The copy lies over the frame once 617 moves it there; stacked elsewhere it still
            // shows the asset, so a refused move changes nothing the merge relies on.
            (void)PlaceItemAfter(copy, frame);
            entry.pairs.push_back(PreflightClonePair{copy, kInvalidUID});
            if (pair) *pair = int32(entry.pairs.size()) - 1;
            return 0;
        }
    }

    PreflightCloneGroup entry;
    entry.frame = frame.GetUID();
    entry.pdfPage = page;
    entry.pdfCrop = crop;
    entry.pdfTransparent = transparent;
    entry.useCount = useCount;
    entry.pairs.emplace_back();
    if (useCount >= kCloneUseThreshold) {
        if (const int16 status = MakeSharedClone(db, entry, asset); status != 0) return status;
    }
    groups.push_back(std::move(entry));
    if (group) *group = int32(groups.size()) - 1;
    if (pair) *pair = 0;
    return 0;
}

int16 ClonePreflightInfoFrames(const UIDRef& document, int16* stop) {
    IDocument* doc = DocumentOrFront(document);
    if (!doc || !doc->GetDocDataBase()) return kPreflightCloneNoDocument;
    IDataBase* db = doc->GetDocDataBase();
    PMString text;
    if (GetPreflightInfoData(UIDRef(db, doc->GetDocWorkSpace()), &text) != 0) return 0;
    const int16 result = LoadPreflightResults(text, GetRunFirstRecord(), GetRunLastRecord(), nullptr);
    SetPreflightTablesDocument(db);
    if (result == kPreflightResultsOtherVersion || result == kPreflightResultsMemberMissing ||
        result == kPreflightResultsParseError)
        return 0;

    ShowCloningProgress(0);
    std::vector<PreflightFrameAssets>& objects = EditPreflightFrameAssets();
    const size_t count = objects.size();
    bool stopped = false;
    for (size_t i = 0; i < count && !stopped; ++i) {
        const UID source = objects[i].frame;
        if (IsLayoutPageItem(db, source)) {
            const UIDRef frame(db, source);
            UID duplicate;
            if (CanClonePreflightFrame(frame) && DuplicatePageItem(frame, &duplicate) == 0 && duplicate.IsValid()) {
                const UIDRef copy(db, duplicate);
                (void)MoveItemToLeftPasteboard(copy);  // a copy that stays in place still shows the frame
                // Without its link the copy is never merged.
                (void)SetItemDataBlock(copy, kItemDataPageItem, kFrameLinkTagKey, nullptr, 0, gEngineState.ProductMode);
            } else {
                duplicate = kInvalidUID;
            }
            objects[i].duplicate = duplicate;
            for (PreflightAssetUse& use : objects[i].uses) {
                const std::vector<PreflightAsset>& assets = EditPreflightAssetTable();
                if (use.assetIndex < 0 || size_t(use.assetIndex) >= assets.size()) continue;
                if (assets[size_t(use.assetIndex)].status != PMString(kPreflightAssetFound)) continue;
                int32 group = -1;
                int32 pair = -1;
                if (FindOrMakeAssetClone(frame, use.assetIndex, use.pdfPage, use.pdfCrop, use.pdfTransparent,
                                         use.useCount, &group, &pair) == 0) {
                    use.cloneGroup = group;
                    use.cloneEntry = pair;
                    continue;
                }
                if (MayAskUser()) {
                    PMString question(kCloneQuestionKey, PMString::kTranslateDuringCall);
                    const PMString path = assets[size_t(use.assetIndex)].path;
                    ReplaceCaretArgs(question, &path);
                    if (!ConfirmAlert(question, kYesNoButtons, kQuestionIcon)) {
                        if (stop) *stop = 1;
                        stopped = true;
                    }
                }
                // All ten slots taken by other codes: the requester learns of failures from the clones missing.
                (void)AddPreflightIssueCode(kPreflightIssueCloneFailed);
                if (stopped) break;
            }
        }
        ShowCloningProgress(int16(i * 100 / count));
    }
    (void)UpdateProgressDialog(nullptr, kCloseProgress, 0, 0, 0, 0);  // answers the status given, 0
    return result;
}

void RegisterPreflightEngineServices() {
    PreflightEngineServices services;
    services.frameRulesChangeLook = FrameRulesHaveCodes14To18;
    services.framePlacesAssets = FramePlacesAssets;
    services.resolveAsset = ResolvePreflightAsset;
    SetPreflightEngineServices(services);
}

void ClearPreflightEngineServices() { SetPreflightEngineServices(PreflightEngineServices{}); }
