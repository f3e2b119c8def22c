// The plug-in's prompt: dialog 306 of the data-merge plug-in, a title, a message and up to four
// buttons (a button whose title is empty is hidden), answering the number of the button that
// closed it.
//
// Its fields are set right before it opens and read by its controller, and they persist from one
// prompt to the next. They live in one place for the whole session, an add-in of the plug-in on
// the session (`ITGPXPromptFields`), so that every copy of this code that opens the prompt (each
// plug-in and program links its own) fills the fields the dialog's controller reads.
//
// The dialog's class, controller, observer and the session add-in are the data-merge plug-in's;
// its view resource is in the plug-in's view table.
#pragma once

#include "IDialog.h"
#include "PMString.h"
#include "PMTypes.h"

constexpr int32 kPromptDialogRsrcID = 306;
constexpr int32 kPromptButtonCount = 4;

// Widgets of the prompt.
constexpr WidgetID kPromptDialogWidgetID{0x1B9B60};
constexpr WidgetID kPromptMessageWidgetID{0x1B9B61};
constexpr WidgetID kPromptButtonWidgetIDs[kPromptButtonCount] = {WidgetID{0x1B9B62}, WidgetID{0x1B9B63},
                                                                 WidgetID{0x1B9B64}, WidgetID{0x1B9B65}};

constexpr ClassID kTGPXPromptDialogBoss{0x1B9B60};
constexpr InterfaceID IID_ITGPXPROMPTFIELDS{0x1B9B60};
constexpr ImplementationID kTGPXPromptDialogControllerImpl{0x1B9B60};
constexpr ImplementationID kTGPXPromptDialogObserverImpl{0x1B9B61};
constexpr ImplementationID kTGPXPromptFieldsImpl{0x1B9B62};

struct PromptFields {
    PMString title;                          // a string key or a text
    PMString buttons[kPromptButtonCount];    // string keys or texts; empty: the button is hidden
    int32 firstChosen = 1;                   // the button chosen at first, 1 to 4
    PMString message;
    int32 answer = 1;                        // the button that closed the prompt, 1 to 4
};

// The prompt's fields, on the session (the data-merge plug-in's add-in).
class ITGPXPromptFields : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXPROMPTFIELDS;
    virtual PromptFields& Fields() = 0;
};

// Fills the prompt's fields with title, buttons, first chosen button and message, opens the
// prompt modally and answers the number of the button that closed it (1 to 4); a prompt closed
// without a button (cancelled from code, unanswered) answers the first chosen button. Answers 0,
// with nothing shown, when the data-merge plug-in and its prompt are not loaded.
[[nodiscard]] int32 RunPromptDialog(const PromptFields& content);

// The prompt's dialog class, controller, observer and the session add-in, for the plug-in's tables.
class TGPXPromptDialogController : public CDialogController {
public:
    explicit TGPXPromptDialogController(BossObject* boss) : CDialogController(boss) {}
    // Shows the title, the message and the buttons with titles; the first chosen takes the focus.
    void InitializeDialogFields() override;
};

class TGPXPromptDialogObserver : public CDialogObserver {
public:
    explicit TGPXPromptDialogObserver(BossObject* boss) : CDialogObserver(boss) {}
    void AutoAttach() override;
    void AutoDetach() override;
    // A button pressed closes the prompt with that button's number as the answer.
    void Update(ClassID change, ISubject* subject, ProtocolID protocol, void* changedBy) override;
};

class TGPXPromptFields : public CPMUnknown<ITGPXPromptFields> {
public:
    explicit TGPXPromptFields(BossObject* boss) : CPMUnknown<ITGPXPromptFields>(boss) {}
    PromptFields& Fields() override { return fFields; }

private:
    PromptFields fFields;
};
