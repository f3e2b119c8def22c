/*
 * Switches a document's tag display settings, registers a command interceptor and recognises tag
 * frames by their look and text. The three setting commands share one Do, which reads the new
 * value and the target from the command's data and passes the value to the subclass's Apply.
 * DoNotify then tells the observers, relying on the target that Do stored, so it must run after
 * Do. The interceptor and the frame test share no state with the commands.
 */
#include "TagDisplayCommands.h"

#include "DocDataBlock.h"
#include "DocumentLayout.h"
#include "IDataBase.h"
#include "IPageItemData.h"
#include "ISubject.h"
#include "ISwatchList.h"
#include "ITextCmdData.h"
#include "LayoutUtils.h"
#include "WorkspaceUtils.h"

#include <cmath>

// --- Commands --------------------------------------------------------------------------------

UIDRef TGPXSetTagSettingCmd::Target() const {
    InterfacePtr<IUIDData> target(this, UseDefaultIID());
    return target ? target->GetRef() : UIDRef();
}

IDataBase* TGPXSetTagSettingCmd::GetTargetDataBase() const {
    const UIDRef target = Target();
    // Without a usable target the base class chooses the database.
    return target.GetDataBase() ? target.GetDataBase() : Command::GetTargetDataBase();
}

void TGPXSetTagSettingCmd::Do() {
    InterfacePtr<IBoolData> value(this, UseDefaultIID());
    // Missing boolean data counts as off.
    fNewValue = value && value->GetBool() ? 1 : 0;
    // Kept for DoNotify, which reads this field rather than the command data; it is set even when
    // the target has no data block.
    fTarget = Target();
    InterfacePtr<ITGPXDocPrefs> prefs(fTarget, IID_ITGPXDOCPREFS);
    if (prefs) Apply(prefs.get(), fNewValue);
}

namespace {

void SendChange(const UIDRef& object, ClassID change, ProtocolID protocol, ICommand* cmd) {
    InterfacePtr<ISubject> subject(object, UseDefaultIID());
    if (subject) subject->Change(change, protocol, cmd);
}

// The highlight and chart settings tell the data block's observers, then the target's own.
void NotifyBlockAndTarget(const UIDRef& target, ClassID change, ICommand* cmd) {
    // The data block's protocol is used only when the target carries the block, while the
    // workspace protocol is sent either way. The order matters to observers listening on both.
    InterfacePtr<ITGPXDocPrefs> prefs(target, IID_ITGPXDOCPREFS);
    if (prefs) SendChange(target, change, kTGPXDocPrefsProtocol, cmd);
    SendChange(target, change, kTGPXDocWorkspaceProtocol, cmd);
}

}  // namespace

void TGPXSetTagDisplayedCmd::Apply(ITGPXDocPrefs* prefs, bool16 value) { prefs->SetTagDisplayValue(value); }

void TGPXSetTagDisplayedCmd::DoNotify() {
    // The observers of the document's data block, wherever the command's target was.
    IDataBase* db = fTarget.GetDataBase();
    if (!db) return;
    // The target serves only to find the database; the change itself goes out from that document's
    // workspace.
    const UIDRef workspace = WorkspaceUtils::GetDocWorkspace(db);
    InterfacePtr<ITGPXDocPrefs> prefs(workspace, IID_ITGPXDOCPREFS);
    if (prefs) SendChange(workspace, kTGPXTagDisplayedChange, kTGPXDocPrefsProtocol, this);
}

PMString TGPXSetTagDisplayedCmd::CreateName() const {
    return PMString("0x1B9B00kTGPXSetTagDisplayedSequenceStringKey");
}

void TGPXSetTagHilitedCmd::Apply(ITGPXDocPrefs* prefs, bool16 value) { prefs->SetTagsHighlighted(value); }
void TGPXSetTagHilitedCmd::DoNotify() { NotifyBlockAndTarget(fTarget, kTGPXTagHilitedChange, this); }
PMString TGPXSetTagHilitedCmd::CreateName() const { return PMString("0x1B9B00kTGPXSetTagHilitedSequenceStringKey"); }

void TGPXSetTolveChartTagsDisplayedCmd::Apply(ITGPXDocPrefs* prefs, bool16 value) {
    prefs->SetChartTagsDisplayed(value);
}
void TGPXSetTolveChartTagsDisplayedCmd::DoNotify() {
    NotifyBlockAndTarget(fTarget, kTGPXChartTagsDisplayedChange, this);
}
PMString TGPXSetTolveChartTagsDisplayedCmd::CreateName() const {
    return PMString("0x1B9B00kTGPXSetTolveChartTagsDisplayedSequenceStringKey");
}

// --- Interceptor -----------------------------------------------------------------------------

TGPXCommandInterceptor::~TGPXCommandInterceptor() {
    // The processor must not call an interceptor that is gone.
    Remove();
}

void TGPXCommandInterceptor::Install() {
    // The flag pairs each registration with one removal: a second Install does nothing, and Remove
    // may be called freely, as the destructor does.
    if (fInstalled) return;
    CmdUtils::InstallInterceptor(this);
    fInstalled = 1;
}

void TGPXCommandInterceptor::Remove() {
    if (!fInstalled) return;
    CmdUtils::RemoveInterceptor(this);
    fInstalled = 0;
}

ICommandInterceptor::Result TGPXCommandInterceptor::InterceptCommand(ICommand* cmd, Phase) {
    // The phase is ignored, so the answer depends on the command's class alone; a null command is
    // not handled.
    return cmd && GetClass(cmd) == kTGPXInterceptedCommandClass ? kHandled : kNotHandled;
}

// --- Tag frames ------------------------------------------------------------------------------

namespace {

constexpr const char* kTagFrameSwatchName = "C=0 M=100 Y=0 K=0";
constexpr PMReal kTagFrameStrokeWeight = 10;
constexpr const char* kTagFrameMarker = "_VRQTAGGEDTEXT_";

}  // namespace

// Each test rules the item out early, and the story text is fetched only for a frame that has
// passed every attribute test.
int16 IsTagFrame(const UIDRef& item) {
    InterfacePtr<IGraphicFrameData> frame(item, UseDefaultIID());
    if (!frame || !frame->HasTextContent()) return 0;
    if (LayoutUtils::IsLocked(item)) return 0;
    InterfacePtr<IGraphicStyle> style(item, UseDefaultIID());
    if (!style) return 0;
    const GraphicAttributes attributes = style->GetAttributes();
    InterfacePtr<ISwatchInfo> swatch(UIDRef(item.GetDataBase(), attributes.strokeSwatch), UseDefaultIID());
    if (!attributes.strokeSwatch.IsValid() || !swatch || swatch->GetName() != PMString(kTagFrameSwatchName)) return 0;
    // The weight is compared with a tolerance rather than exactly: 10.000000001 passes, 10.001
    // does not.
    if (std::fabs(attributes.strokeWeight - kTagFrameStrokeWeight) > 1e-8) return 0;
    if (!attributes.nonPrinting) return 0;
    PMString text;
    GetFrameStoryText(item, &text, 0, 0);
    // The marker may stand anywhere in the text; index 0 is a match as well, hence the test
    // against 0 and not for a positive index.
    return text.IndexOf(PMString(kTagFrameMarker)) >= 0 ? 1 : 0;
}
