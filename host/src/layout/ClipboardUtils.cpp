// The clipboard's page items and the commands that paste them (ClipboardUtils.h).
#include "ClipboardUtils.h"

#include "../place/MemoryTIFF.h"
#include "ErrorUtils.h"
#include "GraphicsPort.h"
#include "HostSettings.h"
#include "ICommand.h"
#include "IGeometry.h"
#include "IPageItemData.h"
#include "ISpreadList.h"
#include "LayoutInternal.h"

#include <algorithm>

namespace hostimpl {

namespace layout {
namespace {

constexpr ImplementationID kPasteCmdImpl{0x7F0206C8};
constexpr ImplementationID kPasteIntoCmdImpl{0x7F0206C9};

struct CopiedItem {
    ItemScrap scrap;
    PMMatrix innerToSpread;  // where the original lay on its spread
};

// The clipboard's page items: what was copied, from which database, the classes of the copied
// objects, and the class of every object outside the copies that they name.
struct ClipboardItems {
    std::vector<CopiedItem> items;
    IDataBase* source = nullptr;  // forgotten when that document closes
    std::map<UID, ClassID> originals;
    std::map<UID, ClassID> outside;
    PictureBytes tiff;  // a picture instead of items
};

ClipboardItems& Items() {
    static ClipboardItems items;
    return items;
}

void ForgetClosedSource(IDataBase* db) {
    if (Items().source == db) Items().source = nullptr;
}

bool AllThere(IDataBase* db, const std::map<UID, ClassID>& objects) {
    return std::all_of(objects.begin(), objects.end(), [db](const std::pair<const UID, ClassID>& o) {
        return db->IsValidUID(o.first) && db->GetClass(o.first) == o.second;
    });
}

// The copied originals are still in `db`, as they were: the steps other areas take after a copy
// (LayoutItemHooks::afterCopy) read them to give the copies what they name of their own.
bool OriginalsAreIn(IDataBase* db) { return db == Items().source && AllThere(db, Items().originals); }

// The references the items make outside themselves mean the same objects in `db`, and the copies
// can be given their own.
bool ReferencesHoldIn(IDataBase* db) {
    return Items().outside.empty() || (OriginalsAreIn(db) && AllThere(db, Items().outside));
}

// After-copy steps run with the originals at hand; without them the copies name nothing outside
// themselves (ReferencesHoldIn), and there is nothing for those steps to do.
void FinishCopies(IDataBase* db, const std::map<UID, UID>& copies) {
    if (OriginalsAreIn(db)) RunAfterCopy(db, copies);
}

// Makes the copied item in `db`, carried so that it lies where its original lay on its spread
// when its parent's inner-to-spread matrix is `parentToSpread`. Not yet in its parent.
UID MakeCopy(IDataBase* db, const CopiedItem& item, const PMMatrix& parentToSpread, std::map<UID, UID>& all) {
    const std::map<UID, UID> map = MakeFromScrap(db, item.scrap);
    if (map.empty()) return kInvalidUID;
    const UID copy = map.at(item.scrap.objects.front().original);
    Get<IGeometry>(db, copy)->SetInnerToParentMatrix(item.innerToSpread * parentToSpread.Inverse());
    all.insert(map.begin(), map.end());
    return copy;
}

class PasteCmd : public Command {
public:
    explicit PasteCmd(BossObject* boss) : Command(boss) {}

protected:
    void Do() override {
        IDataBase* db = GetTargetDataBase();
        InterfacePtr<ILayoutCmdData> data(static_cast<const ICommand*>(this), UseDefaultIID());
        if (!db || !data || Items().items.empty() || !LayoutParamsProblem(data->Params()).empty()) return Fail();
        const UID layer = data->Params().other;
        InterfacePtr<ISpreadLayer> spreadLayer = Get<ISpreadLayer>(db, layer);
        if (!spreadLayer || spreadLayer->IsPagesLayer() || !IsA(db, layer, kSpreadLayerBoss) || IsLayerLocked(db, layer) ||
            !ReferencesHoldIn(db)) {
            return Fail();
        }
        PMMatrix move;
        move.Translate(data->Params().offset.X(), data->Params().offset.Y());
        std::map<UID, UID> all;
        std::vector<UID> pasted;
        for (const CopiedItem& item : Items().items) {
            CopiedItem moved = item;
            moved.innerToSpread = item.innerToSpread * move;
            const UID copy = MakeCopy(db, moved, InnerToSpread(db, layer), all);
            if (!copy.IsValid()) return Fail();
            Get<IHierarchy>(db, layer)->AddChild(copy);
            pasted.push_back(copy);
        }
        FinishCopies(db, all);
        UIDList result(db);
        for (UID uid : pasted) result.Append(uid);
        fItemList = result;
    }
    PMString CreateName() const override { return PMString("Paste"); }

private:
    void Fail() const { ErrorUtils::PMSetGlobalErrorCode(kFailure); }
};

// The clipboard holds one thing that `frame` of `db` takes: one page item whose references hold
// there, or a picture; and the frame is a frame without text that may be edited.
bool FrameTakesClipboard(IDataBase* db, UID frame) {
    if (!db) return false;
    const bool one = Items().tiff ? Items().items.empty() : Items().items.size() == 1 && ReferencesHoldIn(db);
    if (!one || !db->IsValidUID(frame) || !IsA(db, frame, kSplineItemBoss)) return false;
    InterfacePtr<IGraphicFrameData> frameData = Get<IGraphicFrameData>(db, frame);
    return frameData && !frameData->HasTextContent() && !frameData->GetTextContentUID().IsValid() &&
           IsEditable(db, frame);
}

// A picture pasted into a frame: an image item holding the bytes, at its natural size with its
// top-left corner on the frame's.
UID MakeEmbeddedImage(IDataBase* db, UID frame, const PictureBytes& tiff) {
    PlaceableFile picture;
    std::string problem;
    if (ReadTIFFBytes(*tiff, picture, problem) != kSuccess) return kInvalidUID;
    const UID image = db->NewUID(kImageItemBoss);
    InterfacePtr<IGeometry> geo = Get<IGeometry>(db, image);
    geo->SetInnerBounds(picture.bounds);
    const PMRect target = InnerBounds(db, frame);
    geo->SetInnerToParentMatrix(PMMatrix(1, 0, 0, 1, target.Left(), target.Top()));
    Get<IPlacedGraphicData>(db, image)->SetEmbeddedPicture(tiff);  // the link names no file
    return image;
}

class PasteIntoCmd : public Command {
public:
    explicit PasteIntoCmd(BossObject* boss) : Command(boss) {}

protected:
    void Do() override {
        IDataBase* db = GetTargetDataBase();
        if (!db || fItemList.Length() != 1 || !FrameTakesClipboard(db, fItemList[0])) return Fail();
        const UID frame = fItemList[0];
        InterfacePtr<IGraphicFrameData> frameData = Get<IGraphicFrameData>(db, frame);
        // What the frame showed goes: pasted content takes its place.
        for (UID child : ChildrenOf(db, frame)) {
            if (IsPageItem(db, child)) DetachAndDelete(db, child);
        }
        if (Items().tiff) {
            const UID image = MakeEmbeddedImage(db, frame, Items().tiff);
            if (!image.IsValid()) return Fail();
            Get<IHierarchy>(db, frame)->AddChild(image);
            frameData->SetContentType(FrameContent::kGraphic);
            fItemList = UIDList(UIDRef(db, image));
            return;
        }
        std::map<UID, UID> all;
        const UID copy = MakeCopy(db, Items().items.front(), InnerToSpread(db, frame), all);
        if (!copy.IsValid()) return Fail();
        Get<IHierarchy>(db, frame)->AddChild(copy);
        frameData->SetContentType(FrameContent::kGraphic);
        FinishCopies(db, all);
        fItemList = UIDList(UIDRef(db, copy));
    }
    PMString CreateName() const override { return PMString("Paste Into"); }

private:
    void Fail() const { ErrorUtils::PMSetGlobalErrorCode(kFailure); }
};

}  // namespace

void RegisterClipboard(Registry& reg) {
    const PluginID host{};
    reg.RegisterImplementation(Impl<PasteCmd>(kPasteCmdImpl), host);
    reg.RegisterImplementation(Impl<PasteIntoCmd>(kPasteIntoCmdImpl), host);
    reg.RegisterClass(
        {kPasteCmdBoss, kInvalidClass, {{ICommand::kDefaultIID, kPasteCmdImpl}, {IID_ILAYOUTCMDDATA, kLayoutCmdDataImpl}}, {}},
        host);
    reg.RegisterClass({kPasteIntoCmdBoss,
                       kInvalidClass,
                       {{ICommand::kDefaultIID, kPasteIntoCmdImpl}, {IID_ILAYOUTCMDDATA, kLayoutCmdDataImpl}},
                       {}},
                      host);
    AddDocumentCloseHook(&ForgetClosedSource);
}

}  // namespace layout

void ClearClipboardItems() { layout::Items() = layout::ClipboardItems(); }

}  // namespace hostimpl

using namespace hostimpl::layout;

bool ClipboardUtils::HasFlavor(ClipboardFlavor flavor) {
    std::string text;
    switch (flavor) {
        case ClipboardFlavor::kText: return HostSettings::GetClipboardText(text);
        case ClipboardFlavor::kPageItems: return !Items().items.empty();
        case ClipboardFlavor::kTIFF: return Items().tiff != nullptr;
    }
    return false;
}

bool ClipboardUtils::CanPasteInto(const UIDRef& frame) { return FrameTakesClipboard(frame.GetDataBase(), frame.GetUID()); }

ErrorCode ClipboardUtils::SetTIFF(const std::vector<uint8>& tiff, std::string* problem) {
    PlaceableFile picture;
    std::string why;
    if (hostimpl::ReadTIFFBytes(tiff, picture, why) != kSuccess) {
        if (problem) *problem = why;
        return kFailure;
    }
    HostSettings::ClearClipboard();
    Items().tiff = std::make_shared<const std::vector<uint8>>(tiff);
    return kSuccess;
}

bool ClipboardUtils::GetTIFF(std::vector<uint8>& tiff) {
    if (!Items().tiff) return false;
    tiff = *Items().tiff;
    return true;
}

ErrorCode ClipboardUtils::CopySnapshot(const UIDRef& item, PMReal dpi, std::string* problem) {
    std::vector<uint8> tiff;
    const ErrorCode err = PageDrawing::SnapshotItem(item, dpi, &tiff, problem);
    if (err != kSuccess) return err;
    return SetTIFF(tiff, problem);
}

int32 ClipboardUtils::GetPageItemCount() { return static_cast<int32>(Items().items.size()); }

ErrorCode ClipboardUtils::CopyItems(const UIDList& items) {
    IDataBase* db = items.GetDataBase();
    if (!db || items.IsEmpty()) return kFailure;
    for (UID uid : items) {
        if (!db->IsValidUID(uid) || !IsPageItem(db, uid) || !ParentOf(db, uid).IsValid()) return kFailure;
    }
    ClipboardItems copied;
    copied.source = db;
    std::set<UID> inside;
    for (UID uid : items) {
        // An item inside another copied item travels with it.
        bool nested = false;
        for (UID p = ParentOf(db, uid); IsPageItem(db, p); p = ParentOf(db, p)) nested = nested || items.Contains(p);
        if (nested || std::any_of(copied.items.begin(), copied.items.end(),
                                  [&](const CopiedItem& c) { return c.scrap.objects.front().original == uid; })) {
            continue;
        }
        CopiedItem item{TakeScrap(db, uid), InnerToSpread(db, uid)};
        for (const ScrapObject& object : item.scrap.objects) {
            inside.insert(object.original);
            copied.originals[object.original] = object.cls;
        }
        copied.items.push_back(std::move(item));
    }
    for (const CopiedItem& item : copied.items) {
        // A copied item names its parent, which the paste replaces by the new one.
        const UID parent = ParentOf(db, item.scrap.objects.front().original);
        for (UID uid : item.scrap.outside) {
            if (uid != parent && !inside.count(uid) && db->IsValidUID(uid)) copied.outside[uid] = db->GetClass(uid);
        }
    }
    HostSettings::ClearClipboard();
    Items() = std::move(copied);
    return kSuccess;
}

UIDList ClipboardUtils::Paste(const UIDRef& spreadLayer, const PMPoint& offset) {
    IDataBase* db = spreadLayer.GetDataBase();
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kPasteCmdBoss));
    InterfacePtr<ILayoutCmdData> data(cmd, UseDefaultIID());
    if (!db || !cmd || !data) return UIDList(db);
    cmd->SetTargetDataBase(db);
    data->Params().other = spreadLayer.GetUID();
    data->Params().offset = offset;
    return CmdUtils::ProcessCommand(cmd) == kSuccess ? cmd->GetItemList() : UIDList(db);
}

UIDRef ClipboardUtils::PasteInto(const UIDRef& frame) {
    IDataBase* db = frame.GetDataBase();
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kPasteIntoCmdBoss));
    if (!db || !cmd) return UIDRef(db, kInvalidUID);
    cmd->SetTargetDataBase(db);
    cmd->SetItemList(UIDList(frame));
    if (CmdUtils::ProcessCommand(cmd) != kSuccess || cmd->GetItemList().IsEmpty()) return UIDRef(db, kInvalidUID);
    return cmd->GetItemList().GetRef(0);
}
