// The main preferences dialog (resource 259): the default texts of links without data, the pass
// order and the option check boxes of MainPrefs, and the buttons that open six further
// preference dialogs on the same working copy. It edits a working copy of the block; OK writes the
// copy into MainPrefs and the preferences file, and into the copy of the dialog that opened it,
// when one did. Cancel leaves everything as it was.
//
// It opens from the menu (the action component) or from another dialog that holds its own copy
// of the block; only from the menu can it switch the product mode. Its fields for one opening
// (the working copy, the opener's copy and applied flag, where it was opened from) live in one
// add-in of the plug-in on the session, so that every copy of this code that opens the dialog
// fills the fields its controller reads (as the prompt does, PromptDialog.h).
#pragma once

#include "IDialog.h"
#include "MainPrefsBlock.h"
#include "PMTypes.h"

constexpr int32 kMainPrefsDialogRsrcID = 259;
constexpr ClassID kTGPXMainPrefsDialogBoss{0x1B9B27};
constexpr ImplementationID kTGPXMainPrefsDialogControllerImpl{0x1B9B27};
constexpr ImplementationID kTGPXMainPrefsDialogObserverImpl{0x1B9B28};
constexpr InterfaceID IID_ITGPXMAINPREFSDIALOGFIELDS{0x1B9B29};
constexpr ImplementationID kTGPXMainPrefsDialogFieldsImpl{0x1B9B29};

// The dialog's size in each product mode.
constexpr PMReal kMainPrefsDialogWidth = 668;
constexpr PMReal kMainPrefsDialogHeightCatalog = 459;
constexpr PMReal kMainPrefsDialogHeightMerge = 439;

// ---- Widgets ------------------------------------------------------------------------------------

enum class PrefsShownIn : int32 { kBoth, kCatalog, kMerge };

constexpr WidgetID kPrefsDialogPanel{0x1B9B2F};
constexpr WidgetID kPrefsFirstPanelTitle{0x1B9B32};   // group frame: the default texts
constexpr WidgetID kPrefsSecondPanelTitle{0x1B9B33};  // group frame: the options
constexpr WidgetID kPrefsGroupPopup{0x1B9B34};        // 0 text links, 1 picture links; catalog
// Entries 0 to 3 of the group shown: a use-text check box and a text each.
constexpr WidgetID kPrefsUseTextBoxes[4] = {WidgetID{0x1B9B35}, WidgetID{0x1B9B37}, WidgetID{0x1B9B39},
                                            WidgetID{0x1B9B3B}};
constexpr WidgetID kPrefsEntryTexts[4] = {WidgetID{0x1B9B36}, WidgetID{0x1B9B38}, WidgetID{0x1B9B3A},
                                          WidgetID{0x1B9B3C}};
constexpr WidgetID kPrefsEndOfFileText{0x1B9C84};  // entry 4; merge
constexpr WidgetID kPrefsStackPadText{0x1B9C82};   // entry 5; merge
constexpr WidgetID kPrefsNumberText{0x1B9B45};     // the number at 3136
constexpr WidgetID kPrefsChoiceLabel{0x1B9B42};
constexpr WidgetID kPrefsChoicePopup{0x1B9B43};    // 3148, item index = value - 1
constexpr WidgetID kPrefsPassOrderCluster{0x1B9B93};
constexpr WidgetID kPrefsPassOrderRadios[3] = {WidgetID{0x1B9B94}, WidgetID{0x1B9B95}, WidgetID{0x1B9B96}};
constexpr WidgetID kPrefsWarnMissingFilesBox{0x1B9B97};  // 3124
constexpr WidgetID kPrefsPassOptionBox{0x1B9C9D};        // int16 at 19658; catalog
constexpr WidgetID kPrefsPdfPlacementBox{0x1B9B90};      // 19071
constexpr WidgetID kPrefsModeLabel{0x1B9C53};
constexpr WidgetID kPrefsModePopup{0x1B9C54};            // 0 merge, 1 catalog
constexpr WidgetID kPrefsUseBuiltInDefinitionBox{0x1B9BFE};
constexpr WidgetID kPrefsVerifyDataFileBox{0x1B9BF8};
constexpr WidgetID kPrefsRestoreDefaultsButton{0x1B9D15};
constexpr WidgetID kPrefsExportButton{0x1B9B31};

// The message shown when the no-data text is empty.
constexpr int16 kEmptyNoDataTextMessage = 349;
constexpr const char* kRestoreDefaultsQuestionKey = "0x1B9C00kTGPXMainPrefsConfirmRestoreDefaultsKey";

// Check boxes of single bytes of the block.
struct PrefsByteBox {
    WidgetID widget;
    PrefByte field;
    PrefsShownIn shown;
};
constexpr PrefsByteBox kMainPrefsByteBoxes[] = {
    {WidgetID{0x1B9B47}, PrefByte{3128}, PrefsShownIn::kCatalog},
    {WidgetID{0x1B9B3E}, PrefByte{3131}, PrefsShownIn::kCatalog},
    {WidgetID{0x1B9B8B}, PrefByte{3159}, PrefsShownIn::kCatalog},
    {WidgetID{0x1B9B3F}, PrefByte{3132}, PrefsShownIn::kCatalog},
    {WidgetID{0x1B9B40}, PrefByte{3133}, PrefsShownIn::kBoth},
    {WidgetID{0x1B9B41}, PrefByte{3140}, PrefsShownIn::kBoth},
    {WidgetID{0x1B9B2D}, PrefByte{3158}, PrefsShownIn::kCatalog},
    {WidgetID{0x1B9BFE}, PrefByte{3129}, PrefsShownIn::kMerge},
    {WidgetID{0x1B9C1D}, PrefByte{19073}, PrefsShownIn::kMerge},
    {WidgetID{0x1B9B4B}, PrefByte{3141}, PrefsShownIn::kCatalog},
    {WidgetID{0x1B9B4C}, PrefByte{3142}, PrefsShownIn::kCatalog},
    {WidgetID{0x1B9B4E}, PrefByte{3144}, PrefsShownIn::kCatalog},
    {WidgetID{0x1B9B4F}, PrefByte{3147}, PrefsShownIn::kCatalog},
    {WidgetID{0x1B9B50}, PrefByte{3152}, PrefsShownIn::kBoth},
    {WidgetID{0x1B9B51}, PrefByte{3156}, PrefsShownIn::kBoth},
    {WidgetID{0x1B9BFC}, PrefByte{3151}, PrefsShownIn::kBoth},
    {WidgetID{0x1B9BF3}, PrefByte{8627}, PrefsShownIn::kMerge},
    {WidgetID{0x1B9BF4}, PrefByte{3150}, PrefsShownIn::kMerge},
    {WidgetID{0x1B9BF5}, PrefByte{8622}, PrefsShownIn::kBoth},
    {WidgetID{0x1B9BF7}, PrefByte{19044}, PrefsShownIn::kBoth},
    {WidgetID{0x1B9BF8}, PrefByte{8621}, PrefsShownIn::kMerge},
    {WidgetID{0x1B9BF9}, PrefByte{19045}, PrefsShownIn::kMerge},
    {WidgetID{0x1B9BFA}, PrefByte{19068}, PrefsShownIn::kBoth},
    {WidgetID{0x1B9BFD}, PrefByte{8630}, PrefsShownIn::kMerge},
    {WidgetID{0x1B9BFF}, PrefByte{19072}, PrefsShownIn::kBoth},
    {WidgetID{0x1B9D45}, PrefByte{19636}, PrefsShownIn::kBoth},
    {WidgetID{0x1B9B98}, PrefByte{22128}, PrefsShownIn::kMerge},
    {WidgetID{0x1B9C86}, PrefByte{19614}, PrefsShownIn::kBoth},
    {WidgetID{0x1B9CFF}, PrefByte{19616}, PrefsShownIn::kMerge},
    {WidgetID{0x1B9C9A}, PrefByte{19698}, PrefsShownIn::kCatalog},
    {WidgetID{0x1DB437}, PrefByte{26208}, PrefsShownIn::kMerge},
    {WidgetID{0x1B9D6B}, PrefByte{19639}, PrefsShownIn::kBoth},
    {WidgetID{0x1B9B8E}, PrefByte{19069}, PrefsShownIn::kBoth},
    {WidgetID{0x1B9B8F}, PrefByte{19070}, PrefsShownIn::kBoth},
};

// Buttons that open a further preference dialog on the working copy.
struct PrefsSubDialog {
    WidgetID button;
    int32 rsrcID;
    PrefsShownIn shown;
};
constexpr PrefsSubDialog kMainPrefsSubDialogs[] = {
    {WidgetID{0x1B9B30}, 260, PrefsShownIn::kCatalog},  // table-tagger preferences
    {WidgetID{0x1B9B31}, 266, PrefsShownIn::kCatalog},  // export preferences
    {WidgetID{0x1B9BED}, 276, PrefsShownIn::kBoth},     // global search paths
    {WidgetID{0x1B9BEE}, 267, PrefsShownIn::kMerge},    // error preferences
    {WidgetID{0x1B9BEF}, 287, PrefsShownIn::kMerge},    // output preferences
    {WidgetID{0x1B9CFE}, 307, PrefsShownIn::kBoth},     // PDF place preferences
};

// ---- Opening ------------------------------------------------------------------------------------

// Opens the dialog modally and returns once it closed. `callerCopy` (may be null) is the block of
// the dialog that opens this one: the fields start from it, and OK writes into it too.
// `callerApplied` (may be null) has 1 OR-ed into it when OK was pressed. `fromMenu` enables the
// product-mode popup. The working copy is taken from the memory-block service first: without it
// the dialog is refused with a beep (kMemoryFullError). -1 when the plug-in's dialog is not loaded.
[[nodiscard]] int16 OpenMainPrefsDialog(MainPrefsBlock* callerCopy, uint8* callerApplied, bool fromMenu);

// ---- The dialog's classes, for the plug-in's tables ------------------------------------------------

struct MainPrefsDialogFields {
    MainPrefsBlock* working = nullptr;  // the block being edited, for the opening
    MainPrefsBlock* callerCopy = nullptr;
    uint8* callerApplied = nullptr;
    bool fromMenu = false;
    int16 applied = 0;
    int32 groupShown = 0;
    bool defaultsRestored = false;
    // Values when the fields were filled.
    int16 modeAtOpening = 0;
    uint8 useBuiltInAtOpening = 0;
    uint8 rulesOptionAtOpening = 0;
};

class ITGPXMainPrefsDialogFields : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXMAINPREFSDIALOGFIELDS;
    virtual MainPrefsDialogFields& Fields() = 0;
};

class TGPXMainPrefsDialogFields : public CPMUnknown<ITGPXMainPrefsDialogFields> {
public:
    explicit TGPXMainPrefsDialogFields(BossObject* boss) : CPMUnknown<ITGPXMainPrefsDialogFields>(boss) {}
    MainPrefsDialogFields& Fields() override { return fFields; }

private:
    MainPrefsDialogFields fFields;
};

class TGPXMainPrefsDialogController : public CDialogController {
public:
    explicit TGPXMainPrefsDialogController(BossObject* boss) : CDialogController(boss) {}
    void InitializeDialogFields() override;
    WidgetID ValidateDialogFields() override;
    void ApplyDialogFields(WidgetID widgetID) override;
    void ClosingDialog() override;

    // What the observer hears.
    void GroupChanged();
    void PassOrderChanged();
    void RestoreDefaults();
    void OpenSubDialog(int32 rsrcID);

private:
    void FillWidgets();
    void ShowGroup(int32 group);
    void StoreGroup(int32 group);
    void EnableEntryTexts();
};

class TGPXMainPrefsDialogObserver : public CDialogObserver {
public:
    explicit TGPXMainPrefsDialogObserver(BossObject* boss) : CDialogObserver(boss) {}
    void AutoAttach() override;
    void AutoDetach() override;
    void Update(ClassID change, ISubject* subject, ProtocolID protocol, void* changedBy) override;
};
