// The edit dialogs of action-frame and variable-table records: dialog 317 edits the record of an
// action frame, dialog 316 the record of a variable table. Each shows one criterion (a drop-down
// of its codes and the compare text) and one action (a drop-down of its codes); a defaults button
// keeps the shown criterion and action as the defaults that a new record starts from, in the main
// preferences block (the editor settings of the dialog's kind).
//
// The record a dialog edits, and whether it was cancelled, live on the session (the data-merge
// plug-in's add-in `ITGPXAttrEditDialogs`), so that every copy of this code that opens a dialog
// (each plug-in links its own) hands the controller the record it fills. The caller fills the
// record, opens the dialog and, unless it was cancelled, stores the record on the selection.
//
// A stored record may hold several criteria and actions; the dialog shows and edits the first of
// each and keeps the others as they were. OK writes the dialog's editor settings, and nothing else
// of the preferences, into the main preferences block and saves the preferences file, so that
// what changed in the block while the dialog was open (idle tasks run in its loop) stays.
#pragma once

#include "ActionFrameRecords.h"
#include "IDialog.h"
#include "MainPrefsBlock.h"
#include "PMString.h"
#include "PMTypes.h"

#include <memory>
#include <vector>

constexpr int32 kVarTableEditAttrDialogRsrcID = 316;
constexpr int32 kActionFrameEditAttrDialogRsrcID = 317;

constexpr ClassID kTGPXVarTableEditAttrDialogBoss{0x1B9B42};
constexpr ClassID kTGPXActionFrameEditAttrDialogBoss{0x1B9B44};
constexpr ImplementationID kTGPXVarTableEditAttrDialogControllerImpl{0x1B9B42};
constexpr ImplementationID kTGPXVarTableEditAttrDialogObserverImpl{0x1B9B43};
constexpr ImplementationID kTGPXActionFrameEditAttrDialogControllerImpl{0x1B9B44};
constexpr ImplementationID kTGPXActionFrameEditAttrDialogObserverImpl{0x1B9B45};
constexpr InterfaceID IID_ITGPXATTREDITDIALOGS{0x1B9B46};
constexpr ImplementationID kTGPXAttrEditDialogsImpl{0x1B9B46};

// Widgets of the variable-table dialog.
constexpr WidgetID kVarTableEditAttrPanelWidgetID{0x1DB440};
constexpr WidgetID kVarTableCriterionWidgetID{0x1DB441};
constexpr WidgetID kVarTableCompareTextWidgetID{0x1DB442};
constexpr WidgetID kVarTableActionWidgetID{0x1DB444};
constexpr WidgetID kVarTableDefaultsButtonWidgetID{0x1DB445};
// Widgets of the action-frame dialog.
constexpr WidgetID kActionFrameEditAttrPanelWidgetID{0x1DB44A};
constexpr WidgetID kActionFrameCriterionWidgetID{0x1DB44B};
constexpr WidgetID kActionFrameCompareTextWidgetID{0x1DB44C};
constexpr WidgetID kActionFrameActionWidgetID{0x1DB44E};
constexpr WidgetID kActionFrameDefaultsButtonWidgetID{0x1DB44F};

// The longest argument the editor settings keep: their text fields hold it in UTF-8 and a NUL.
constexpr int32 kMaxEditorArgumentBytes = 1023;
static_assert(EditorCriteriaText(kPrefVarTableEditor).size == kMaxEditorArgumentBytes + 1, "argument and NUL");
static_assert(EditorActionText(kPrefVarTableEditor).size == kMaxEditorArgumentBytes + 1, "argument and NUL");

enum class AttrEditKind : int32 { kVarTable = 0, kActionFrame = 1 };

// What sets the two dialogs apart.
struct AttrEditDialogKind {
    int32 rsrcID;
    WidgetID panel, criterion, compareText, action, defaultsButton;
    int32 lastCriterionCode;  // the drop-down's item i gives code i + 1; codes 1 to this one
    int32 lastActionCode;
    int32 compareCodes[2];    // the criterion codes that need the compare text (0: none)
    const char* createTitleKey;
    const char* editTitleKey;
    const char* missingCompareTextKey;
    const char* compareTextTooLongKey;
    PrefBytes editor;         // the editor settings of the main preferences block

    bool NeedsCompareText(int32 code) const { return code != 0 && (code == compareCodes[0] || code == compareCodes[1]); }
};

const AttrEditDialogKind& GetAttrEditDialogKind(AttrEditKind kind);

// The records the dialogs edit and their cancelled flags (1 after Cancel, 0 once a dialog's
// fields were set up), on the session.
class ITGPXAttrEditDialogs : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXATTREDITDIALOGS;
    virtual ActionFrameAttrRec& ActionFrameRecord() = 0;
    virtual VarTableAttrRec& VarTableRecord() = 0;
    virtual int16& Cancelled(AttrEditKind kind) = 0;
};

enum class AttrEditOutcome : int32 {
    kApplied = 0,      // OK: the record holds what the dialog shows
    kCancelled = 1,    // the record is as it was handed in
    kUnavailable = 2,  // the data-merge plug-in or its dialog is not loaded: nothing was shown
};

// Hands the record to the dialog of its kind, opens the dialog modally and, after OK, copies the
// edited record back. A record whose found flag is not 0 is new: the dialog starts it from the
// defaults.
[[nodiscard]] AttrEditOutcome RunActionFrameEditAttrDialog(ActionFrameAttrRec& record);
[[nodiscard]] AttrEditOutcome RunVarTableEditAttrDialog(VarTableAttrRec& record);

// ---- The dialogs' classes, for the plug-in's tables -----------------------------------------

// The controller of either dialog; the two classes below name the kind.
class TGPXAttrEditDialogController : public CDialogController {
public:
    TGPXAttrEditDialogController(BossObject* boss, AttrEditKind kind);
    // Takes a copy of the main preferences block, sets the title and shows the record's first
    // criterion and action (a new record's from the defaults).
    void InitializeDialogFields() override;
    // Reads the fields; a criterion that needs the compare text and has none is refused with an
    // error alert and answers the compare text.
    WidgetID ValidateDialogFields() override;
    // Stores the shown criterion and action in the record (in place of its first ones), writes
    // the dialog's editor settings into the main preferences block and saves the file.
    void ApplyDialogFields(WidgetID widget) override;
    void UserCancelled() override;

    // The defaults button: validates, then keeps the shown criterion and action as the defaults
    // in the copy of the preferences (the block and the file take them at OK). A compare text
    // longer than the settings hold is refused with an error alert, the copy unchanged.
    void StoreDefaults();
    // Enables the compare text exactly when the selected criterion code needs it.
    void EnableCompareText();
    // The window's title: the key for creating when the record is new, else for editing.
    PMString GetDialogTitle() const;

private:
    struct Record {
        int16* foundFlag;
        std::vector<AttrItemRec>* critList;
        std::vector<AttrItemRec>* actionList;
        int16* cancelled;
    };
    // The session's record of this kind; false when the session has none.
    bool SharedRecord(Record& record) const;
    int32 SelectedCode(WidgetID dropDown);
    void ShowCode(WidgetID dropDown, int32 code, int32 lastCode);

    const AttrEditDialogKind& fKind;
    std::vector<AttrItemRec> fCriteria;
    std::vector<AttrItemRec> fActions;
    bool fNewRecord = false;  // the record started from the defaults: OK replaces its lists whole
    std::unique_ptr<MainPrefsBlock> fPrefsCopy;
};

class TGPXActionFrameEditAttrDialogController : public TGPXAttrEditDialogController {
public:
    explicit TGPXActionFrameEditAttrDialogController(BossObject* boss)
        : TGPXAttrEditDialogController(boss, AttrEditKind::kActionFrame) {}
};
class TGPXVarTableEditAttrDialogController : public TGPXAttrEditDialogController {
public:
    explicit TGPXVarTableEditAttrDialogController(BossObject* boss)
        : TGPXAttrEditDialogController(boss, AttrEditKind::kVarTable) {}
};

// The observer of either dialog: the criterion drop-down switches the compare text on and off,
// the defaults button stores the defaults.
class TGPXAttrEditDialogObserver : public CDialogObserver {
public:
    TGPXAttrEditDialogObserver(BossObject* boss, AttrEditKind kind);
    void AutoAttach() override;
    void AutoDetach() override;
    void Update(ClassID change, ISubject* subject, ProtocolID protocol, void* changedBy) override;

private:
    TGPXAttrEditDialogController* Controller();
    const AttrEditDialogKind& fKind;
};

class TGPXActionFrameEditAttrDialogObserver : public TGPXAttrEditDialogObserver {
public:
    explicit TGPXActionFrameEditAttrDialogObserver(BossObject* boss)
        : TGPXAttrEditDialogObserver(boss, AttrEditKind::kActionFrame) {}
};
class TGPXVarTableEditAttrDialogObserver : public TGPXAttrEditDialogObserver {
public:
    explicit TGPXVarTableEditAttrDialogObserver(BossObject* boss)
        : TGPXAttrEditDialogObserver(boss, AttrEditKind::kVarTable) {}
};

class TGPXAttrEditDialogs : public CPMUnknown<ITGPXAttrEditDialogs> {
public:
    explicit TGPXAttrEditDialogs(BossObject* boss) : CPMUnknown<ITGPXAttrEditDialogs>(boss) {}
    ActionFrameAttrRec& ActionFrameRecord() override { return fActionFrame; }
    VarTableAttrRec& VarTableRecord() override { return fVarTable; }
    int16& Cancelled(AttrEditKind kind) override {
        return kind == AttrEditKind::kActionFrame ? fActionFrameCancelled : fVarTableCancelled;
    }

private:
    ActionFrameAttrRec fActionFrame;
    VarTableAttrRec fVarTable;
    int16 fActionFrameCancelled = 0;
    int16 fVarTableCancelled = 0;
};
