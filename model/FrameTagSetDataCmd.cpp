#include "FrameTagSetDataCmd.h"

#include "ErrorUtils.h"
#include "IAdornmentList.h"
#include "IHierarchy.h"
#include "IPageItemData.h"
#include "ISubject.h"
#include "ITextFrame.h"
#include "TagBlocks.h"

namespace {

int16 CommandMode(const ICommand* cmd) {
    return GetClass(cmd) == kTGPXFrameTagSetDataCmdBoss ? kFrameTagMergeMode : kFrameTagCatalogMode;
}

// Attaches or detaches the mode's adornment on the items through the host's adornment commands.
void ProcessAdornmentCommand(const UIDList& items, bool add, ClassID adornment) {
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(add ? kAddAdornmentCmdBoss : kRemoveAdornmentCmdBoss));
    if (!cmd) return;
    InterfacePtr<IClassIDData> data(cmd, UseDefaultIID());
    if (data) data->Set(adornment);
    cmd->SetItemList(items);
    // The tag data is set already; whether the drawing aid follows does not undo it. A failing
    // adornment command rolls back only its own change, but it leaves the global error code set
    // for the enclosing command, which would take the tag data back with it: clear it here.
    if (CmdUtils::ProcessCommand(cmd) != kSuccess) ErrorUtils::PMSetGlobalErrorCode(kSuccess);
}

}  // namespace

UIDRef ResolveFrameTagAdornmentItem(const UIDRef& item) {
    InterfacePtr<IGraphicFrameData> frame(item, UseDefaultIID());
    if (!frame) return UIDRef();
    IDataBase* db = item.GetDataBase();
    const UID content = frame->GetTextContentUID();
    if (!content.IsValid()) return item;
    InterfacePtr<IMultiColumnTextFrame> text(db, content, UseDefaultIID());
    if (!text) return item;
    // The frame that owns the text area draws the adornment.
    InterfacePtr<IHierarchy> hierarchy(db, content, UseDefaultIID());
    const UID owner = hierarchy ? hierarchy->GetParentUID() : kInvalidUID;
    return owner.IsValid() ? UIDRef(db, owner) : item;
}

void TGPXFrameTagSetDataCmd::Do() {
    InterfacePtr<ITGPXFrameTagData> data(static_cast<const ICommand*>(this), UseDefaultIID());
    IDataBase* db = fItemList.GetDataBase();
    if (fItemList.IsEmpty() || !data || !db) return ErrorUtils::PMSetGlobalErrorCode(kFailure);
    const int16 mode = CommandMode(this);
    const InterfaceID tagIID = FrameTagDataIID(mode);

    if (!data->HasTagData()) {
        for (UID uid : fItemList) {
            InterfacePtr<ITGPXFrameTagData> tag(db, uid, tagIID);
            if (tag) tag->SetLabel(data->GetLabel());
        }
        return;
    }

    int32 linkLength = 0;
    const bool hasLink = FindTagRecord(data->GetBlock(), kFrameLinkTagKey, nullptr, &linkLength);
    const ClassID adornment = FrameTagAdornmentClass(mode);

    UIDList adornItems(db);
    for (UID uid : fItemList) {
        InterfacePtr<ITGPXFrameTagData> tag(db, uid, tagIID);
        if (!tag) continue;
        const UIDRef shown = ResolveFrameTagAdornmentItem(UIDRef(db, uid));
        if (!shown.IsValid() || adornItems.Contains(shown.GetUID())) continue;
        InterfacePtr<IAdornmentList> adornments(shown, UseDefaultIID());
        if (!adornments) continue;
        if (adornments->HasAdornment(adornment, kAdornmentAllDrawOrders) != hasLink) adornItems.Append(shown.GetUID());
    }

    for (UID uid : fItemList) {
        InterfacePtr<ITGPXFrameTagData> tag(db, uid, tagIID);
        if (!tag) continue;
        void* copy = data->CopyBlock();
        if (data->GetBlock() && !copy) return ErrorUtils::PMSetGlobalErrorCode(kOutOfMemoryError);
        tag->SetAll(data->GetTable(), data->GetKey(), data->GetField(), data->GetValue(), data->GetNumber(), copy);
    }

    if (!adornItems.IsEmpty()) ProcessAdornmentCommand(adornItems, hasLink, adornment);
}

void TGPXFrameTagSetDataCmd::DoNotify() {
    IDataBase* db = fItemList.GetDataBase();
    if (!db || fItemList.IsEmpty()) return;
    InterfacePtr<ISubject> subject(db, fItemList.At(0), UseDefaultIID());
    if (!subject) return;
    subject->Change(GetClass(this), ProtocolID(FrameTagDataIID(CommandMode(this)).Get()), this);
}

PMString TGPXFrameTagSetDataCmd::CreateName() const { return PMString(kTGPXFrameTagSetDataCmdNameKey); }
