// The action-frame and variable-table edit dialogs; see AttrEditDialogs.h.
#include "AttrEditDialogs.h"

#include "CAlert.h"
#include "DialogHelpers.h"
#include "ISession.h"
#include "ISubject.h"
#include "MainPrefs.h"

#include <cstring>
#include <string>

namespace {

const AttrEditDialogKind kVarTableKind = {
    kVarTableEditAttrDialogRsrcID,
    kVarTableEditAttrPanelWidgetID,
    kVarTableCriterionWidgetID,
    kVarTableCompareTextWidgetID,
    kVarTableActionWidgetID,
    kVarTableDefaultsButtonWidgetID,
    6,
    4,
    {3, 4},
    "0x1B9E00kTGPXVarTableEditAttrCreateAttrDialogTitleKeyy",
    "0x1B9E00kTGPXVarTableEditAttrEditAttrDialogTitleKeyy",
    "0x1B9E00kTGPXVarTableEditAttrDialogMissingCompareStringMsgKey",
    "0x1B9E00kTGPXVarTableEditAttrDialogCompareStringTooLongMsgKey",
    kPrefVarTableEditor,
};

const AttrEditDialogKind kActionFrameKind = {
    kActionFrameEditAttrDialogRsrcID,
    kActionFrameEditAttrPanelWidgetID,
    kActionFrameCriterionWidgetID,
    kActionFrameCompareTextWidgetID,
    kActionFrameActionWidgetID,
    kActionFrameDefaultsButtonWidgetID,
    3,
    4,
    {2, 0},
    "0x1B9E00kTGPXActionFrameEditAttrCreateAttrDialogTitleKeyy",
    "0x1B9E00kTGPXActionFrameEditAttrEditAttrDialogTitleKeyy",
    "0x1B9E00kTGPXActionFrameEditAttrDialogMissingCompareStringMsgKey",
    "0x1B9E00kTGPXActionFrameEditAttrDialogCompareStringTooLongMsgKey",
    kPrefActionFrameEditor,
};

InterfacePtr<ITGPXAttrEditDialogs> SessionDialogs() {
    return InterfacePtr<ITGPXAttrEditDialogs>(GetExecutionContextSession(), UseDefaultIID());
}

// A text field of the editor settings as a string. The field may come from a damaged file that
// lacks its NUL: the text ends with the field.
PMString ReadEditorText(const MainPrefsBlock& prefs, PrefCString field) {
    const char* text = prefs.CString(field);
    return PMString(std::string(text, strnlen(text, static_cast<size_t>(field.size))));
}

// Hands `record` to the dialog of `kind` through the session's copy of that kind, opens the
// dialog and copies the edited record back after OK.
template <class RecordType>
AttrEditOutcome RunEditDialog(AttrEditKind kind, RecordType& (ITGPXAttrEditDialogs::*shared)(), RecordType& record) {
    InterfacePtr<ITGPXAttrEditDialogs> dialogs = SessionDialogs();
    if (!dialogs) return AttrEditOutcome::kUnavailable;
    RecordType& edited = (dialogs.get()->*shared)();
    edited = record;
    // A dialog closed without reaching its controller counts as cancelled.
    dialogs->Cancelled(kind) = 1;
    const AttrEditDialogKind& info = GetAttrEditDialogKind(kind);
    if (!OpenPluginDialog(info.rsrcID, kPluginDialogKindStandard, 0, -1, -1, 0)) return AttrEditOutcome::kUnavailable;
    if (dialogs->Cancelled(kind) != 0) return AttrEditOutcome::kCancelled;
    record = edited;
    return AttrEditOutcome::kApplied;
}

}  // namespace

const AttrEditDialogKind& GetAttrEditDialogKind(AttrEditKind kind) {
    return kind == AttrEditKind::kActionFrame ? kActionFrameKind : kVarTableKind;
}

AttrEditOutcome RunActionFrameEditAttrDialog(ActionFrameAttrRec& record) {
    return RunEditDialog(AttrEditKind::kActionFrame, &ITGPXAttrEditDialogs::ActionFrameRecord, record);
}

AttrEditOutcome RunVarTableEditAttrDialog(VarTableAttrRec& record) {
    return RunEditDialog(AttrEditKind::kVarTable, &ITGPXAttrEditDialogs::VarTableRecord, record);
}

// ---- Controller --------------------------------------------------------------------------------

TGPXAttrEditDialogController::TGPXAttrEditDialogController(BossObject* boss, AttrEditKind kind)
    : CDialogController(boss), fKind(GetAttrEditDialogKind(kind)), fPrefsCopy(std::make_unique<MainPrefsBlock>()) {}

bool TGPXAttrEditDialogController::SharedRecord(Record& record) const {
    InterfacePtr<ITGPXAttrEditDialogs> dialogs = SessionDialogs();
    // The session holds the add-in for as long as it runs: the record outlives this reference.
    if (!dialogs) return false;
    if (&fKind == &kActionFrameKind) {
        ActionFrameAttrRec& r = dialogs->ActionFrameRecord();
        record = {&r.foundFlag, &r.critList, &r.actionList, &dialogs->Cancelled(AttrEditKind::kActionFrame)};
    } else {
        VarTableAttrRec& r = dialogs->VarTableRecord();
        record = {&r.foundFlag, &r.critList, &r.actionList, &dialogs->Cancelled(AttrEditKind::kVarTable)};
    }
    return true;
}

int32 TGPXAttrEditDialogController::SelectedCode(WidgetID dropDown) {
    // No selection (-1) gives code 0.
    return GetDropDownSelection(this, dropDown) + 1;
}

void TGPXAttrEditDialogController::ShowCode(WidgetID dropDown, int32 code, int32 lastCode) {
    // Code 0, or one the dialog does not offer, selects no item.
    SelectDropDownItem(this, dropDown, code >= 1 && code <= lastCode ? code - 1 : -1);
}

PMString TGPXAttrEditDialogController::GetDialogTitle() const {
    Record record{};
    const bool isNew = !SharedRecord(record) || *record.foundFlag != 0;
    return PMString(isNew ? fKind.createTitleKey : fKind.editTitleKey);
}

void TGPXAttrEditDialogController::InitializeDialogFields() {
    *fPrefsCopy = MainPrefs;
    Record record{};
    if (!SharedRecord(record)) return;
    *record.cancelled = 0;
    InterfacePtr<IControlView> root(this, UseDefaultIID());
    if (root) root->SetTitle(GetDialogTitle());

    fNewRecord = *record.foundFlag != 0;
    fCriteria = *record.critList;
    fActions = *record.actionList;
    if (fNewRecord) {
        const MainPrefsBlock& prefs = *fPrefsCopy;
        fCriteria.assign(1, AttrItemRec{prefs.Get(EditorCriteriaType(fKind.editor)),
                                        ReadEditorText(prefs, EditorCriteriaText(fKind.editor)),
                                        prefs.Get(EditorCriteriaArgument(fKind.editor))});
        fActions.assign(1, AttrItemRec{prefs.Get(EditorActionType(fKind.editor)),
                                       ReadEditorText(prefs, EditorActionText(fKind.editor)),
                                       prefs.Get(EditorActionArgument(fKind.editor))});
    }
    // The dialog shows one of each; the record's further items are kept as they are at OK.
    if (fCriteria.size() > 1) fCriteria.resize(1);
    if (fActions.size() > 1) fActions.resize(1);

    if (!fCriteria.empty()) {
        ShowCode(fKind.criterion, fCriteria[0].item, fKind.lastCriterionCode);
        SetDialogWidgetText(this, fKind.compareText, fCriteria[0].arg);
    }
    if (!fActions.empty()) ShowCode(fKind.action, fActions[0].item, fKind.lastActionCode);
    EnableCompareText();
}

void TGPXAttrEditDialogController::EnableCompareText() {
    SetDialogWidgetEnabled(this, fKind.compareText, fKind.NeedsCompareText(SelectedCode(fKind.criterion)) ? 1 : 0);
}

WidgetID TGPXAttrEditDialogController::ValidateDialogFields() {
    for (AttrItemRec& criterion : fCriteria) {
        criterion.item = SelectedCode(fKind.criterion);
        criterion.arg = GetDialogWidgetText(this, fKind.compareText);
        criterion.context = 0;
        if (fKind.NeedsCompareText(criterion.item) && criterion.arg.IsEmpty()) {
            CAlert::ErrorAlert(PMString(fKind.missingCompareTextKey));
            return fKind.compareText;
        }
    }
    for (AttrItemRec& action : fActions) action = AttrItemRec{SelectedCode(fKind.action), PMString(), 0};
    return kInvalidWidgetID;
}

void TGPXAttrEditDialogController::ApplyDialogFields(WidgetID) {
    Record record{};
    if (SharedRecord(record)) {
        *record.foundFlag = 0;
        // A new record is what the dialog shows; a stored one keeps its further criteria and
        // actions, which the dialog does not show.
        auto store = [this](const std::vector<AttrItemRec>& shown, std::vector<AttrItemRec>& stored) {
            if (fNewRecord || stored.empty()) {
                stored = shown;
            } else if (!shown.empty()) {
                stored[0] = shown[0];
            }
        };
        store(fCriteria, *record.critList);
        store(fActions, *record.actionList);
    }
    // Only the dialog's own settings go back: the rest of the block may have changed while the
    // dialog was open, and the copy taken at opening would undo that.
    MainPrefs.SetBytes(fKind.editor, fPrefsCopy->Bytes(fKind.editor));
    (void)SavePrefsFile();  // a failed save has shown its own alert; the record is stored regardless
}

void TGPXAttrEditDialogController::UserCancelled() {
    Record record{};
    if (SharedRecord(record)) *record.cancelled = 1;
}

void TGPXAttrEditDialogController::StoreDefaults() {
    if (ValidateDialogFields() != kInvalidWidgetID) return;
    if (!fCriteria.empty()) {
        const std::string argument = fCriteria[0].arg.GetUTF8String();
        // The settings keep the text with a NUL after it: a longer text, or one holding a NUL,
        // would come back cut short.
        if (argument.size() > static_cast<size_t>(kMaxEditorArgumentBytes) ||
            argument.find('\0') != std::string::npos) {
            CAlert::ErrorAlert(PMString(fKind.compareTextTooLongKey));
            return;
        }
    }
    MainPrefsBlock& prefs = *fPrefsCopy;
    if (!fCriteria.empty()) {
        prefs.Set(EditorCriteriaType(fKind.editor), fCriteria[0].item);
        prefs.SetCString(EditorCriteriaText(fKind.editor), fCriteria[0].arg.GetUTF8String().c_str());
        prefs.Set(EditorCriteriaArgument(fKind.editor), fCriteria[0].context);
    }
    if (!fActions.empty()) {
        prefs.Set(EditorActionType(fKind.editor), fActions[0].item);
        prefs.SetCString(EditorActionText(fKind.editor), fActions[0].arg.GetUTF8String().c_str());
        prefs.Set(EditorActionArgument(fKind.editor), fActions[0].context);
    }
}

// ---- Observer ----------------------------------------------------------------------------------

TGPXAttrEditDialogObserver::TGPXAttrEditDialogObserver(BossObject* boss, AttrEditKind kind)
    : CDialogObserver(boss), fKind(GetAttrEditDialogKind(kind)) {}

TGPXAttrEditDialogController* TGPXAttrEditDialogObserver::Controller() {
    InterfacePtr<IDialogController> controller(this, UseDefaultIID());
    // The dialog's class pairs this observer with the controller of the same kind; the dialog
    // holds the controller while it is open.
    return static_cast<TGPXAttrEditDialogController*>(controller.get());
}

void TGPXAttrEditDialogObserver::AutoAttach() {
    CDialogObserver::AutoAttach();
    (void)AttachToWidget(fKind.criterion, kDropDownListProtocol);  // a missing widget has nothing to tell
    (void)AttachToWidget(fKind.action, kDropDownListProtocol);
    (void)AttachToWidget(fKind.defaultsButton, kBooleanControlProtocol);
}

void TGPXAttrEditDialogObserver::AutoDetach() {
    CDialogObserver::AutoDetach();
    (void)DetachFromWidget(fKind.criterion, kDropDownListProtocol);
    (void)DetachFromWidget(fKind.action, kDropDownListProtocol);
    (void)DetachFromWidget(fKind.defaultsButton, kBooleanControlProtocol);
}

void TGPXAttrEditDialogObserver::Update(ClassID change, ISubject* subject, ProtocolID protocol, void* changedBy) {
    CDialogObserver::Update(change, subject, protocol, changedBy);
    TGPXAttrEditDialogController* controller = Controller();
    if (!controller) return;
    const IControlView* widget = static_cast<const IControlView*>(changedBy);
    if (widget && widget->GetWidgetID() == fKind.defaultsButton && change == kTrueStateMessage &&
        protocol == kBooleanControlProtocol)
        controller->StoreDefaults();
    // The criterion's drop-down and the defaults button both may change the selected code.
    controller->EnableCompareText();
}
