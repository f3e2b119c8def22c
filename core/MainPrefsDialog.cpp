/*
 * Runs the main preferences dialog on a working copy of the preferences block, from opening to
 * closing. OpenMainPrefsDialog allocates that copy, records it in the session's fields and blocks
 * while the modal dialog runs; the controller and the observer find it again through
 * SessionFields. The controller fills the widgets from the copy, the observer turns clicks into
 * controller calls, and OK reads the widgets back, then passes the copy to MainPrefs, the
 * preferences file and the opener. One set of widgets serves two groups of default texts, so the
 * group shown must be stored before another is displayed.
 */
#include "MainPrefsDialog.h"

#include "DialogHelpers.h"
#include "DocumentDefinitions.h"
#include "EngineState.h"
#include "ISession.h"
#include "MainPrefs.h"
#include "MemoryShims.h"
#include "Messages.h"
#include "PStrings.h"
#include "ProductModeSwitch.h"
#include "RulesClient.h"
#include "SystemServices.h"
#include "../admin/IVLMMemoryAlloc.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// Answered both when the session lacks the fields add-in and when the dialog itself could not be
// opened.
constexpr int16 kPrefsDialogNotLoaded = -1;
// Entries 0 to 3 pair a check box with a text. The end-of-file and stack-pad texts have no box, so
// they are handled beside the loops that use this count.
constexpr int32 kEntriesWithUseText = 4;
// Characters a default text's field holds.
constexpr int32 kDefaultTextMaxLength = DefaultText(0, 0).size - 1;

// Null when the session has no such add-in. FillWidgets, ShowGroup and StoreGroup use the result
// unchecked, so their callers must have tested both the fields and the working copy first.
MainPrefsDialogFields* SessionFields() {
    InterfacePtr<ITGPXMainPrefsDialogFields> fields(GetExecutionContextSession(), UseDefaultIID());
    return fields ? &fields->Fields() : nullptr;  // the session keeps its add-in
}

// A mode other than catalog counts as merge. For kMerge in merge mode both comparisons are false,
// so they agree and the widget is shown; in catalog mode they differ and it is hidden.
bool ShownInMode(PrefsShownIn shown, int16 mode) {
    if (shown == PrefsShownIn::kBoth) return true;
    return (shown == PrefsShownIn::kCatalog) == (mode == kProductModeCatalog);
}

bool EntryShownInMode(int32 entry, int16 mode) {
    // The use-text boxes of entries 0 to 2 and the texts of entries 1 and 2 are catalog mode's.
    return mode == kProductModeCatalog || entry == 0 || entry == 3;
}

// Sets a check box or radio button without telling the observer, which would store the group
// being filled.
void SetBoxQuietly(IDialogController* controller, WidgetID widget, bool on) {
    (void)SetDialogWidgetMuted(controller, widget, 1);
    SetDialogWidgetTriState(controller, widget, on ? kTriStateOn : kTriStateOff);
    (void)SetDialogWidgetMuted(controller, widget, 0);
}

// A state other than on, such as a mixed one, counts as off.
bool IsOn(IDialogController* controller, WidgetID widget) {
    return GetDialogWidgetTriState(controller, widget) == kTriStateOn;
}

PMString TextOf(const MainPrefsBlock& prefs, PrefText field) {
    PMString text;
    PStrToPMString(text, prefs.Text(field), 0);
    return text;
}

// The field's size includes the length byte, hence the limit of size - 1 characters: a field of 64
// bytes would take 63. The 256-byte buffer has room for the longest length-prefixed string, 255
// characters and their length.
void StoreText(IDialogController* controller, WidgetID widget, MainPrefsBlock& prefs, PrefText field) {
    unsigned char text[256] = {};
    PMStringToPStrLimited(GetDialogWidgetText(controller, widget), text, field.size - 1);
    prefs.SetText(field, text);
}

// The number field: optional leading blanks, an optional sign and at least one digit, within the
// 16-bit field.
bool ReadNumber(IDialogController* controller, int16* value) {
    // The output is written on success alone, so a caller's variable keeps its earlier value when
    // the text is refused. For example \" -12\" loses its blank and gives -12, while \"-\" has no
    // digit and fails.
    std::string text = GetDialogWidgetText(controller, kPrefsNumberText).GetUTF8String();
    const size_t start = text.find_first_not_of(" \t");
    text = start == std::string::npos ? std::string() : text.substr(start);
    if (text.find_first_of("0123456789") == std::string::npos) return false;
    int32 number = 0;
    if (ParseDecimalText(text.c_str(), static_cast<int32>(text.size()), &number) != 0) return false;
    // Parsing is done in 32 bits so that an out-of-range entry can be refused instead of wrapping:
    // 40000 parses but exceeds 32767, so it fails here.
    if (number < INT16_MIN || number > INT16_MAX) return false;
    *value = static_cast<int16>(number);
    return true;
}

}  // namespace

// The result tells whether the dialog ran, not how it ended: OK and Cancel both give 0, and the
// opener learns of an OK through callerApplied. Both pointers must stay valid until this returns,
// since the controller writes through them while the dialog is up.
int16 OpenMainPrefsDialog(MainPrefsBlock* callerCopy, uint8* callerApplied, bool fromMenu) {
    MainPrefsDialogFields* fields = SessionFields();
    if (!fields) return kPrefsDialogNotLoaded;
    void* block = AllocateMemoryBlock(kMainPrefsSize);
    if (!block) {
        // Without a working copy there is nothing to edit: the dialog is not opened.
        PlayBeep(1);
        return kMemoryFullError;
    }
    *fields = MainPrefsDialogFields{};
    // The block is constructed inside memory from the memory service, so it goes back through
    // FreeMemoryBlock and must not be deleted.
    fields->working = new (block) MainPrefsBlock();
    fields->callerCopy = callerCopy;
    fields->callerApplied = callerApplied;
    fields->fromMenu = fromMenu;
    // The fields have to be complete before this call, because the controller reads them while the
    // dialog opens.
    const bool opened = OpenPluginDialog(kMainPrefsDialogRsrcID, kPluginDialogKindStandard, 0, -1, -1, 0);
    // The dialog has closed (it is modal); its closing forgot the opener's copy and flag.
    FreeMemoryBlock(block);
    // The memory is gone, so the pointer is cleared too; the controller's handlers test it and
    // return early when it is null.
    fields->working = nullptr;
    fields->callerCopy = nullptr;
    fields->callerApplied = nullptr;
    return opened ? 0 : kPrefsDialogNotLoaded;
}

// ---- Controller -------------------------------------------------------------------------------------

void TGPXMainPrefsDialogController::InitializeDialogFields() {
    MainPrefsDialogFields* fields = SessionFields();
    if (!fields || !fields->working) return;
    *fields->working = fields->callerCopy ? *fields->callerCopy : MainPrefs;
    fields->applied = 0;
    fields->defaultsRestored = false;
    fields->groupShown = 0;

    // The layout of the product mode: its titles and size, the other mode's widgets hidden.
    const int16 mode = gEngineState.ProductMode;
    const bool catalog = mode == kProductModeCatalog;
    SetDialogWidgetTextTranslatable(this, kPrefsFirstPanelTitle,
                                    PMString(catalog ? "0x1B9B00kTGPXMainPrefsErrorFlagsTitleKey"
                                                     : "0x1B9B00kTGPXMainPrefsErrorStringsTitleKey"),
                                    true);
    SetDialogWidgetTextTranslatable(this, kPrefsSecondPanelTitle,
                                    PMString(catalog ? "0x1B9B00kTGPXMainPrefsPlaceholdersFrameTitleKey"
                                                     : "0x1B9B00kTGPXMainPrefsVarLinksTitleKey"),
                                    true);
    // The dialog's own panel is the controller's boss, not a widget below it.
    if (InterfacePtr<IControlView> root{this, UseDefaultIID()})
        root->SetFrame(PMRect(0, 0, kMainPrefsDialogWidth, catalog ? kMainPrefsDialogHeightCatalog : kMainPrefsDialogHeightMerge));
    const auto show = [&](WidgetID widget, PrefsShownIn shown) {
        SetDialogWidgetVisible(this, widget, ShownInMode(shown, mode) ? 1 : 0);
    };
    // With the popup hidden in merge mode, the dialog stays on group 0, which FillWidgets selects.
    show(kPrefsGroupPopup, PrefsShownIn::kCatalog);
    for (int32 entry = 0; entry < kEntriesWithUseText; ++entry) {
        // In merge mode entry 0 shows its text without its box, entries 1 and 2 show neither, and
        // entry 3 shows both.
        SetDialogWidgetVisible(this, kPrefsUseTextBoxes[entry], entry == 3 || catalog ? 1 : 0);
        SetDialogWidgetVisible(this, kPrefsEntryTexts[entry], EntryShownInMode(entry, mode) ? 1 : 0);
    }
    show(kPrefsEndOfFileText, PrefsShownIn::kMerge);
    show(kPrefsStackPadText, PrefsShownIn::kMerge);
    show(kPrefsPassOptionBox, PrefsShownIn::kCatalog);
    for (const PrefsByteBox& box : kMainPrefsByteBoxes) show(box.widget, box.shown);
    for (const PrefsSubDialog& sub : kMainPrefsSubDialogs) show(sub.button, sub.shown);
    // Each text box takes what its field holds, so that nothing typed is cut off unseen.
    for (WidgetID text : {kPrefsEntryTexts[0], kPrefsEntryTexts[1], kPrefsEntryTexts[2], kPrefsEntryTexts[3],
                          kPrefsEndOfFileText, kPrefsStackPadText}) {
        if (InterfacePtr<ITextControlData> box{FindWidget(text), UseDefaultIID()})
            box->SetMaxLength(kDefaultTextMaxLength);
    }

    FillWidgets();

    // Several of these disabled widgets are still filled from the block and read back on OK:
    // disabling stops the user from changing them but does not take their fields out of the round
    // trip.
    SetDialogWidgetEnabled(this, WidgetID{0x1B9B3F}, 0);
    SetDialogWidgetEnabled(this, kPrefsChoiceLabel, 0);
    SetDialogWidgetEnabled(this, kPrefsChoicePopup, 0);
    SetDialogWidgetEnabled(this, WidgetID{0x1B9B4F}, 0);
    SetDialogWidgetEnabled(this, WidgetID{0x1B9B50}, 0);
    SetDialogWidgetEnabled(this, WidgetID{0x1B9BF5}, 0);
    SetDialogWidgetEnabled(this, WidgetID{0x1B9B41}, 1);
    SetDialogWidgetEnabled(this, kPrefsExportButton, 1);
    // An opening from another dialog cannot switch the product mode; ApplyDialogFields tests
    // fromMenu again before it switches.
    SetDialogWidgetEnabled(this, kPrefsModePopup, fields->fromMenu ? 1 : 0);
    SetDialogWidgetEnabled(this, kPrefsModeLabel, fields->fromMenu ? 1 : 0);

    // ApplyDialogFields compares against these to find what the user changed. They come from the
    // working copy, so when an opener passed its own block they reflect that block and not
    // MainPrefs.
    fields->modeAtOpening = mode;
    fields->useBuiltInAtOpening = fields->working->Get(kPrefUseBuiltInDefinition);
    fields->rulesOptionAtOpening = fields->working->Get(kPrefRulesOption22128);
}

// Shows the whole working copy, both at opening and after the defaults are restored. The working
// copy must exist.
void TGPXMainPrefsDialogController::FillWidgets() {
    MainPrefsDialogFields* fields = SessionFields();
    const MainPrefsBlock& prefs = *fields->working;
    fields->groupShown = 0;
    SelectDropDownItem(this, kPrefsGroupPopup, 0);
    ShowGroup(0);
    PMString number(std::to_string(prefs.Get(kPrefPrefsDialogNumber)));
    // Keeps the digits from being looked up as a string key for translation.
    number.SetTranslatable(false);
    SetDialogWidgetText(this, kPrefsNumberText, number);
    // Stored values start at 1 and popup items at 0: a stored 2 selects item 1, and OK adds the 1
    // back.
    SelectDropDownItem(this, kPrefsChoicePopup, prefs.Get(kPrefPrefsDialogChoice) - 1);
    const int16 passOrder = prefs.Get(kPrefPassOrder);
    for (int32 i = 0; i < 3; ++i) {
        // A stored order outside 0 to 2 matches no radio button, and this loop then sets none.
        if (passOrder == i) SetBoxQuietly(this, kPrefsPassOrderRadios[i], true);
    }
    SetBoxQuietly(this, kPrefsWarnMissingFilesBox, prefs.Get(kPrefWarnMissingPlacedFiles) != 0);
    SetBoxQuietly(this, kPrefsPassOptionBox, prefs.Get(kPrefPassOption) != 0);
    SetBoxQuietly(this, kPrefsPdfPlacementBox, prefs.Get(kPrefPdfPlacementOption) != 0);
    // The other mode's hidden boxes are filled as well, because OK stores the whole table; a box
    // left unfilled would overwrite its byte with a wrong state.
    for (const PrefsByteBox& box : kMainPrefsByteBoxes) SetBoxQuietly(this, box.widget, prefs.Get(box.field) != 0);
    SelectDropDownItem(this, kPrefsModePopup, gEngineState.ProductMode);
    // The radio buttons were set with the observer muted, so the dependent box has to be updated
    // by hand.
    PassOrderChanged();
}

// The counterpart of StoreGroup: both must cover the same fields, or a group's value would be lost
// or carried into the other group when the popup changes.
void TGPXMainPrefsDialogController::ShowGroup(int32 group) {
    const MainPrefsBlock& prefs = *SessionFields()->working;
    for (int32 entry = 0; entry < kEntriesWithUseText; ++entry) {
        SetBoxQuietly(this, kPrefsUseTextBoxes[entry], prefs.Get(DefaultTextUsedFlag(group, entry)) != 0);
        SetDialogWidgetText(this, kPrefsEntryTexts[entry], TextOf(prefs, DefaultText(group, entry)));
    }
    // The end-of-file and stack-pad texts go with their group too: OK stores them into the group
    // shown, which must not take the other group's texts.
    SetDialogWidgetText(this, kPrefsEndOfFileText, TextOf(prefs, DefaultText(group, kDefaultTextEndOfFile)));
    SetDialogWidgetText(this, kPrefsStackPadText, TextOf(prefs, DefaultText(group, kDefaultTextStackPad)));
    // The use-text boxes were set quietly, so no notice arrives to enable or disable their texts.
    EnableEntryTexts();
}

// Writes to the working copy alone, hidden widgets included; MainPrefs is untouched until OK.
void TGPXMainPrefsDialogController::StoreGroup(int32 group) {
    MainPrefsBlock& prefs = *SessionFields()->working;
    for (int32 entry = 0; entry < kEntriesWithUseText; ++entry) {
        StoreText(this, kPrefsEntryTexts[entry], prefs, DefaultText(group, entry));
        prefs.Set(DefaultTextUsedFlag(group, entry), uint8(IsOn(this, kPrefsUseTextBoxes[entry]) ? 1 : 0));
    }
    StoreText(this, kPrefsEndOfFileText, prefs, DefaultText(group, kDefaultTextEndOfFile));
    StoreText(this, kPrefsStackPadText, prefs, DefaultText(group, kDefaultTextStackPad));
}

// Covers entries 0 to 2; the box of entry 3 does not control whether its text can be edited.
void TGPXMainPrefsDialogController::EnableEntryTexts() {
    for (int32 entry = 0; entry < 3; ++entry)
        SetDialogWidgetEnabled(this, kPrefsEntryTexts[entry], IsOn(this, kPrefsUseTextBoxes[entry]) ? 1 : 0);
}

// Runs for the popup and also for a click on a use-text box. In the second case the group stays
// the same, and storing and showing it again serves to refresh which texts are enabled.
void TGPXMainPrefsDialogController::GroupChanged() {
    MainPrefsDialogFields* fields = SessionFields();
    if (!fields || !fields->working) return;
    // Must come before groupShown changes, since the widgets still hold the old group. Going from
    // group 0 to 1 stores into 0, then shows 1.
    StoreGroup(fields->groupShown);
    const int32 selected = GetDropDownSelection(this, kPrefsGroupPopup);
    // A selection other than the picture group, including no selection, falls back to the text
    // group.
    fields->groupShown = selected == kDefaultTextGroupPicture ? kDefaultTextGroupPicture : kDefaultTextGroupText;
    ShowGroup(fields->groupShown);
}

void TGPXMainPrefsDialogController::PassOrderChanged() {
    // Missing files are looked for only by the frames pass: both passes (0) or frames only (2).
    const bool framesPass = IsOn(this, kPrefsPassOrderRadios[0]) || IsOn(this, kPrefsPassOrderRadios[2]);
    // Disabling the box leaves its check mark alone, and OK stores that mark even while the box is
    // disabled.
    SetDialogWidgetEnabled(this, kPrefsWarnMissingFilesBox, framesPass ? 1 : 0);
}

// Starts again from MainPrefs, so edits made since the dialog opened, and values that came from an
// opener's own copy, are dropped.
void TGPXMainPrefsDialogController::RestoreDefaults() {
    MainPrefsDialogFields* fields = SessionFields();
    if (!fields || !fields->working) return;
    if (!ConfirmAlertKey(kRestoreDefaultsQuestionKey, 1, 0)) return;
    // Only the working copy takes the defaults: Cancel still leaves MainPrefs as it was. The
    // module flags and the output-format table are kept (a partial reset).
    *fields->working = MainPrefs;
    SetDefaultPrefsInto(*fields->working, kPrefsPartialReset, gEngineState.ProductMode);
    // Remembered until OK, when the rules plug-in is called too; a Cancel leaves that plug-in
    // alone.
    fields->defaultsRestored = true;
    FillWidgets();
}

// The widgets of this dialog are not stored first: their values reach the working copy on OK or,
// for the default texts, on a group change.
void TGPXMainPrefsDialogController::OpenSubDialog(int32 rsrcID) {
    if (!OpenPluginDialog(rsrcID, kPluginDialogKindStandard, 0, -1, -1, 0)) PlayBeep(1);
}

// Returns the widget the user must correct, or kInvalidWidgetID when the entries are acceptable.
// The base class's own checks come first.
WidgetID TGPXMainPrefsDialogController::ValidateDialogFields() {
    const WidgetID base = CDialogController::ValidateDialogFields();
    if (base.IsValid()) return base;
    int16 number = 0;
    const bool isNumber = ReadNumber(this, &number);
    // Catalog mode accepts 1 to 3, merge mode any 16-bit number: 5 is refused in the first and
    // accepted in the second.
    if (!isNumber || (gEngineState.ProductMode == kProductModeCatalog && (number < 1 || number > 3))) {
        PlayBeep(1);
        return kPrefsNumberText;
    }
    if (GetDialogWidgetText(this, kPrefsEntryTexts[kDefaultTextNoData]).IsEmpty()) {
        PlayBeep(1);
        (void)ReportError(nullptr, kEmptyNoDataTextMessage);  // always 0: the message is shown
        return kPrefsEntryTexts[kDefaultTextNoData];
    }
    return kInvalidWidgetID;
}

// The order matters: the widgets go into the working copy first, since every later step, from the
// save to the comparisons with the values at opening, reads from it.
void TGPXMainPrefsDialogController::ApplyDialogFields(WidgetID) {
    MainPrefsDialogFields* fields = SessionFields();
    if (!fields || !fields->working) return;
    MainPrefsBlock& prefs = *fields->working;
    const int32 group = fields->groupShown;
    StoreGroup(group);  // its four texts and boxes, its end-of-file and stack-pad texts
    int16 number = 0;
    if (ReadNumber(this, &number)) prefs.Set(kPrefPrefsDialogNumber, number);
    const int32 choice = GetDropDownSelection(this, kPrefsChoicePopup);
    // With no item selected the index is negative and the stored choice is kept.
    if (choice >= 0) prefs.Set(kPrefPrefsDialogChoice, static_cast<int16>(choice + 1));
    for (int16 order = 0; order < 3; ++order) {
        // If no radio button is on, the stored order stays as it was.
        if (IsOn(this, kPrefsPassOrderRadios[order])) prefs.Set(kPrefPassOrder, order);
    }
    prefs.Set(kPrefWarnMissingPlacedFiles, uint8(IsOn(this, kPrefsWarnMissingFilesBox) ? 1 : 0));
    prefs.Set(kPrefPassOption, uint16(IsOn(this, kPrefsPassOptionBox) ? 1 : 0));
    prefs.Set(kPrefPdfPlacementOption, uint8(IsOn(this, kPrefsPdfPlacementBox) ? 1 : 0));
    for (const PrefsByteBox& box : kMainPrefsByteBoxes) prefs.Set(box.field, uint8(IsOn(this, box.widget) ? 1 : 0));

    // The whole block is copied, so fields without a widget here are carried over from the working
    // copy too.
    MainPrefs = prefs;
    (void)SavePrefsFile();  // a failed save has been reported; MainPrefs holds the new values
    // The opener holds a block of its own, which would otherwise keep the old values.
    if (fields->callerCopy) *fields->callerCopy = prefs;

    const int32 modeChosen = GetDropDownSelection(this, kPrefsModePopup);
    // Compared with the mode at opening, so pressing OK without touching the popup does not start
    // a switch.
    if (fields->fromMenu && modeChosen >= 0 && modeChosen != fields->modeAtOpening)
        (void)SetProductMode(static_cast<int16>(modeChosen), 1);  // its failures are reported by the switch

    const uint8 useBuiltIn = prefs.Get(kPrefUseBuiltInDefinition);
    // Turning the option on (0 to 1) installs the front document's definition as the built-in one;
    // turning it off (1 to 0) reloads the front document's merge setup, if a document is open.
    // Unchanged, neither happens.
    if (fields->useBuiltInAtOpening == 0 && useBuiltIn != 0) {
        InstallFrontDocumentDefinitionAsBuiltIn();
    } else if (useBuiltIn != fields->useBuiltInAtOpening) {
        if (IDocument* front = DocumentManager::GetFrontDocument()) LoadDocumentMergeSetup(front);
    }

    // ClosingDialog passes this on to the opener.
    fields->applied = 1;
    gEngineState.RedrawViewsPending = 1;
    if (prefs.Get(kPrefRulesOption22128) != fields->rulesOptionAtOpening) RequestRulesRefresh();
    // The rules plug-in keeps preferences of its own, restored with these.
    if (fields->defaultsRestored) (void)RulesShowPrefs();  // an absent rules plug-in has nothing to restore
}

// The flag is OR-ed, so an opener's earlier 1 survives a Cancel: 1 | 0 is still 1. The working
// copy is not released here; OpenMainPrefsDialog does that after the dialog has closed.
void TGPXMainPrefsDialogController::ClosingDialog() {
    MainPrefsDialogFields* fields = SessionFields();
    if (!fields) return;
    if (fields->callerApplied) *fields->callerApplied = static_cast<uint8>(*fields->callerApplied | fields->applied);
    fields->callerCopy = nullptr;
    fields->callerApplied = nullptr;
}

// ---- Observer -----------------------------------------------------------------------------------

void TGPXMainPrefsDialogObserver::AutoAttach() {
    (void)AttachToWidget(kPrefsGroupPopup, kDropDownListProtocol);
    for (WidgetID box : kPrefsUseTextBoxes) (void)AttachToWidget(box, kTriStateControlProtocol);
    (void)AttachToWidget(kPrefsUseBuiltInDefinitionBox, kTriStateControlProtocol);
    (void)AttachToWidget(kPrefsVerifyDataFileBox, kTriStateControlProtocol);
    for (const PrefsSubDialog& sub : kMainPrefsSubDialogs) (void)AttachToWidget(sub.button, kBooleanControlProtocol);
    (void)AttachToWidget(kPrefsRestoreDefaultsButton, kBooleanControlProtocol);
    for (WidgetID radio : kPrefsPassOrderRadios) (void)AttachToWidget(radio, kTriStateControlProtocol);
}

// Mirrors AutoAttach: a widget added there needs the same widget and protocol here.
void TGPXMainPrefsDialogObserver::AutoDetach() {
    (void)DetachFromWidget(kPrefsGroupPopup, kDropDownListProtocol);
    for (WidgetID box : kPrefsUseTextBoxes) (void)DetachFromWidget(box, kTriStateControlProtocol);
    (void)DetachFromWidget(kPrefsUseBuiltInDefinitionBox, kTriStateControlProtocol);
    (void)DetachFromWidget(kPrefsVerifyDataFileBox, kTriStateControlProtocol);
    for (const PrefsSubDialog& sub : kMainPrefsSubDialogs) (void)DetachFromWidget(sub.button, kBooleanControlProtocol);
    (void)DetachFromWidget(kPrefsRestoreDefaultsButton, kBooleanControlProtocol);
    for (WidgetID radio : kPrefsPassOrderRadios) (void)DetachFromWidget(radio, kTriStateControlProtocol);
}

void TGPXMainPrefsDialogObserver::Update(ClassID change, ISubject*, ProtocolID protocol, void* changedBy) {
    auto* view = static_cast<IControlView*>(changedBy);
    InterfacePtr<IDialogController> controllerInterface(this, UseDefaultIID());
    // The cast relies on this observer sitting on the same boss as TGPXMainPrefsDialogController.
    auto* controller = static_cast<TGPXMainPrefsDialogController*>(controllerInterface.get());
    if (!view || !controller) return;
    const WidgetID widget = view->GetWidgetID();
    if (widget == kPrefsGroupPopup) {
        controller->GroupChanged();
        return;
    }
    for (WidgetID box : kPrefsUseTextBoxes) {
        if (widget == box) {
            // ShowGroup sets these same boxes muted; otherwise its changes would come back here
            // and start the cycle again.
            controller->GroupChanged();
            return;
        }
    }
    for (WidgetID radio : kPrefsPassOrderRadios) {
        if (widget == radio) {
            // Choosing another radio button turns one off and one on; reacting to the one turned
            // on is enough.
            if (change == kTrueStateMessage) controller->PassOrderChanged();
            return;
        }
    }
    // From here on the widgets are push buttons. Notices from other check boxes end here, as their
    // state is read on OK.
    if (protocol != kBooleanControlProtocol || change != kTrueStateMessage) return;
    if (widget == kPrefsRestoreDefaultsButton) {
        controller->RestoreDefaults();
        return;
    }
    for (const PrefsSubDialog& sub : kMainPrefsSubDialogs) {
        if (widget == sub.button) controller->OpenSubDialog(sub.rsrcID);
    }
}
