// Control boxes of a document; see ControlBoxes.h.
#include "ControlBoxes.h"

#include "DocumentWalk.h"
#include "FrameCallbacks.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "ItemMarks.h"
#include "LayoutUtils.h"
#include "MainPrefsBlock.h"
#include "Messages.h"

namespace {

bool AskContinue(int16 message) {
    // Room for the length byte and the 255 characters a length-prefixed string can have.
    unsigned char text[256] = {};
    GetMessagePStr(text, message);
    return ConfirmAlertPStr(text, 0, 0);
}

// The page that owns the item is a master page.
bool IsOnMasterPage(const UIDRef& item) {
    // An item without an owner page, such as one on the pasteboard, counts as not being on a
    // master page.
    const UIDRef page = LayoutUtils::GetOwnerPage(item);
    return page.IsValid() && LayoutUtils::IsMasterPage(page);
}

}  // namespace

std::vector<UIDRef> CollectControlBoxes(IDataBase* db) {
    std::vector<UIDRef> boxes;
    if (!db) return boxes;
    UIDList list(db);
    TGPXNameBoxCallback walker(0, &list, PMString());
    // A walk that fails drops what it had gathered, so callers cannot tell a failure from a
    // document without boxes.
    if (WalkWholeDocument(db, &walker) != 0) return boxes;
    for (int32 i = 0; i < list.Length(); ++i) boxes.push_back(list.GetRef(i));
    return boxes;
}

int32 SetControlBoxType(const UIDRef& item, int32 kind) {
    if (!item.IsValid()) return kControlBoxNotStored;
    // Only these two kinds are limited to one box per document; other kinds skip the search.
    if (kind == kControlBoxFileName || kind == kControlBoxCopies) {
        // The list is complete before the first mark is removed, so the removals do not disturb a
        // running walk.
        for (const UIDRef& other : CollectControlBoxes(item.GetDataBase())) {
            int32 otherKind = -1;
            // The item itself is passed over, so giving it the kind it already has asks nothing
            // about it; its own mark is handled below.
            if (other == item || !GetControlBoxKind(other, &otherKind) || otherKind != kind) continue;
            if (!AskContinue(kControlBoxReplaceMessage)) return kControlBoxAborted;
            if (const int32 removed = RemoveControlBox(other)) return removed;
        }
    }
    // The old mark goes only now that nothing can stop the new one from taking its place.
    int32 oldKind = -1;
    if (GetControlBoxKind(item, &oldKind)) {
        if (const int32 removed = RemoveControlBox(item)) return removed;
    }
    return MakeControlBox(item, static_cast<uint32>(kind));
}

int16 FindControlBoxes(IDataBase* db, int16* stopFlag, UIDRef* fileNameBox, UIDRef* copiesBox) {
    // With the preference off, the stop flag and both boxes are left as the caller set them.
    if (MainPrefs.Get(kPrefHonourControlBoxes) == 0) return 0;
    const std::vector<UIDRef> boxes = CollectControlBoxes(db);
    if (boxes.empty()) return 0;
    int32 fileNameCount = 0, copiesCount = 0;
    UIDRef lastFileName, lastCopies;
    // Counted from a single box on: one box of a kind is found as well as two are.
    for (const UIDRef& box : boxes) {
        int32 kind = -1;
        if (!GetControlBoxKind(box, &kind)) continue;
        if (kind == kControlBoxFileName) {
            ++fileNameCount;
            lastFileName = box;
        } else if (kind == kControlBoxCopies) {
            ++copiesCount;
            lastCopies = box;
        }
    }
    // Two boxes of one kind are ambiguous: the error is reported, the run is told to stop, and
    // neither box is handed out. One box of each kind is fine.
    if (fileNameCount > 1 || copiesCount > 1) {
        (void)ReportError(nullptr, kControlBoxDuplicateError);  // always 0
        if (stopFlag) *stopFlag = 1;
        return 0;
    }
    // A kind without a box gives a default UIDRef, so the caller has to test it with IsValid.
    if (fileNameBox) *fileNameBox = lastFileName;
    if (copiesBox) *copiesBox = lastCopies;
    // The first box in walk order decides for all of them. On an ordinary page the answer is 1; on
    // a master page it is 0 whatever the user says, and a refusal also sets the stop flag. Both
    // boxes have been handed out by then.
    if (!IsOnMasterPage(boxes.front())) return 1;
    if (!AskContinue(kControlBoxMasterPageMessage) && stopFlag) *stopFlag = 1;
    return 0;
}

int32 CollectNameBoxItems(IDocument* document, UIDList* items) {
    if (!items) return -1;
    if (!document || MainPrefs.Get(kPrefHonourControlBoxes) == 0) return 0;
    UIDList found(document->GetDocDataBase());
    TGPXNameBoxCallback walker(0, &found, PMString());
    const int32 walked = WalkDocumentWithCallbacks(document, &walker, nullptr, 0, 0, kWalkAllPages, 1, 0, nullptr,
                                                   nullptr, nullptr, 0);
    // The caller's list is replaced only after a complete walk; on an error it keeps its old
    // contents.
    if (walked != 0) return walked;
    *items = found;
    return 0;
}
