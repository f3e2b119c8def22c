// Staged: the get-name dialog (dialog 253) of the merge setup dialogs, as the questions that ask
// for names rely on it until those dialogs are built: the title, an edit box holding the proposal
// that takes at most maximum - 1 characters, OK and Cancel. OK checks the name (shorter than the
// minimum: error message 86; longer than maximum - 1: 87; unless any characters are allowed, a
// character names may not hold: 86), writes it into the request's buffer (cut to its size) and
// answers kGetNameOK; after an error the whole name is selected and the dialog stays open. Cancel
// answers kGetNameCancelled and leaves the buffer alone.
//
// The dialog reads and answers the session's get-name request (util/GetNameRequest). Its class,
// controller and observer are the data-merge plug-in's; its view resource is in the plug-in's
// view table.
#pragma once

#include "IDialog.h"
#include "ViewResources.h"

constexpr ClassID kTGPXGetNameDialogBoss{0x1B9B15};
constexpr ImplementationID kTGPXGetNameDialogControllerImpl{0x1B9B15};
constexpr ImplementationID kTGPXGetNameDialogObserverImpl{0x1B9B16};

// Widgets of the dialog.
constexpr WidgetID kGetNameDialogWidgetID{0x1B9B18};
constexpr WidgetID kGetNameEditWidgetID{0x1B9B19};

// The error messages of a refused name.
constexpr int16 kNameTooShortOrBadMessage = 86;
constexpr int16 kNameTooLongMessage = 87;

class TGPXGetNameDialogController : public CDialogController {
public:
    explicit TGPXGetNameDialogController(BossObject* boss) : CDialogController(boss) {}
    // The title, the proposal (not translated) all selected, the box's limit of maximum - 1.
    void InitializeDialogFields() override;
    WidgetID ValidateDialogFields() override;
    void ApplyDialogFields(WidgetID widgetID) override;
    void UserCancelled() override;
};

class TGPXGetNameDialogObserver : public CDialogObserver {
public:
    explicit TGPXGetNameDialogObserver(BossObject* boss) : CDialogObserver(boss) {}
};

// The dialog's view resource, for the plug-in's view table.
ViewResourceDef GetNameDialogView();
