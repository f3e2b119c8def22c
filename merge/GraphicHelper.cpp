// Fill and stroke attributes of a page item; see GraphicHelper.h.
#include "GraphicHelper.h"

#include "LayoutCmds.h"
#include "LayoutIDs.h"
#include "WorkspaceUtils.h"

VLMGraphicHelper::VLMGraphicHelper(const UIDRef& item) : fItems(item) {}

// Queued attributes that were never applied are dropped with their commands.
VLMGraphicHelper::~VLMGraphicHelper() = default;

void VLMGraphicHelper::GetSwatchUID(UID& swatch, const PMString& name, IDataBase* db) {
    swatch = db ? WorkspaceUtils::FindSwatch(db, name) : kInvalidUID;
}

ICommand* VLMGraphicHelper::PendingCommand(InterfacePtr<ICommand>& pending) {
    if (!pending) pending.reset(CmdUtils::CreateCommand(kSetGraphicAttrCmdBoss));
    return pending.get();
}

template <class Set>
void VLMGraphicHelper::Queue(InterfacePtr<ICommand>& pending, uint32 mask, Set set) {
    InterfacePtr<ILayoutCmdData> data(PendingCommand(pending), UseDefaultIID());
    // Without the host's attribute command nothing can be queued; ApplyAttributes then finds the
    // queue empty and says so.
    if (!data) return;
    LayoutCmdParams& params = data->Params();
    set(params.attributes);
    params.mask |= mask;
}

void VLMGraphicHelper::AddFillRendering(UID swatch) {
    Queue(fPendingAttributes, GraphicAttributes::kFillColor, [&](GraphicAttributes& a) { a.fillSwatch = swatch; });
}

void VLMGraphicHelper::AddStrokeRendering(UID swatch) {
    Queue(fPendingAttributes, GraphicAttributes::kStrokeColor, [&](GraphicAttributes& a) { a.strokeSwatch = swatch; });
}

void VLMGraphicHelper::AddStrokeWeight(PMReal weight) {
    Queue(fPendingAttributes, GraphicAttributes::kStrokeWeight, [&](GraphicAttributes& a) { a.strokeWeight = weight; });
}

void VLMGraphicHelper::AddStrokeType(ClassID strokeType) {
    Queue(fPendingAttributes, GraphicAttributes::kStrokeType, [&](GraphicAttributes& a) { a.strokeType = strokeType; });
}

void VLMGraphicHelper::AddFillTint(PMReal tint) {
    Queue(fPendingTints, GraphicAttributes::kFillTint, [&](GraphicAttributes& a) { a.fillTint = tint; });
}

void VLMGraphicHelper::AddStrokeTint(PMReal tint) {
    Queue(fPendingTints, GraphicAttributes::kStrokeTint, [&](GraphicAttributes& a) { a.strokeTint = tint; });
}

ErrorCode VLMGraphicHelper::ApplyPending(InterfacePtr<ICommand>& pending, bool& applied) {
    applied = false;
    InterfacePtr<ICommand> command = std::move(pending);
    InterfacePtr<ILayoutCmdData> data(command, UseDefaultIID());
    if (!data || data->Params().mask == 0) return kSuccess;
    applied = true;
    command->SetItemList(fItems);
    return CmdUtils::ProcessCommand(command);
}

ErrorCode VLMGraphicHelper::ApplyAttributes() {
    // The host's failure code is kNothingQueued's number too, so whether anything was queued is
    // told apart from what the commands answered.
    bool tintsApplied = false, attributesApplied = false;
    const ErrorCode tints = ApplyPending(fPendingTints, tintsApplied);
    const ErrorCode attributes = ApplyPending(fPendingAttributes, attributesApplied);
    if (!tintsApplied && !attributesApplied) return kNothingQueued;
    return tints != kSuccess ? tints : attributes;
}
