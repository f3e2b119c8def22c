// The test plug-in's menus and actions: one action component with a dynamic menu, and the
// control through which tests set what the component answers and read what it did.
#pragma once

#include "IActionManager.h"

#include <map>
#include <string>
#include <vector>

constexpr ClassID kTestMenuComponentBoss{0x7E0801};
constexpr InterfaceID IID_ITESTMENUCONTROL{0x7E0811};
constexpr ImplementationID kTestActionComponentImpl{0x7E0821};
constexpr ImplementationID kTestDynamicMenuImpl{0x7E0822};
constexpr ImplementationID kTestMenuControlImpl{0x7E0823};

// Static actions, declared in the plug-in's resources:
//   Merge...     in "Main:&Plug-Ins:Data Merge" at 1.0 (custom enabling)
//   a separator  in the same menu at 2.0
//   Show Tags    in the same menu at 3.0 (custom enabling; ticked while the control says so)
//   Build Index  in the same menu at 4.0 (runs a progress run of ten steps)
//   About        in "Main:&Plug-Ins" at 9.0 (always enabled)
//   the dynamic Options menu in "Main:&Plug-Ins:Data Merge:&Options" (its entries come from the
//   control, each with an action from kTestFirstOptionAction on)
constexpr ActionID kTestMergeAction{0x7E0850};
constexpr ActionID kTestSeparatorAction{0x7E0851};
constexpr ActionID kTestShowTagsAction{0x7E0852};
constexpr ActionID kTestBuildIndexAction{0x7E0853};
constexpr ActionID kTestAboutAction{0x7E0854};
constexpr ActionID kTestOptionsDynamicAction{0x7E0855};
constexpr ActionID kTestFirstOptionAction{0x7E0860};
constexpr const char* kTestDataMergeMenu = "Main:&Plug-Ins:Data Merge";
constexpr const char* kTestOptionsMenu = "Main:&Plug-Ins:Data Merge:&Options";

// On the session.
class ITestMenuControl : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTMENUCONTROL;
    struct Option {
        std::string name;  // "-" makes a separator
        PMReal position;
    };
    // The states the component answers (an action not listed stays disabled).
    virtual std::map<ActionID, ActionState>& States() = 0;
    // The entries the dynamic menu builds at its next rebuild, in this order.
    virtual std::vector<Option>& Options() = 0;
    // What the component did: "do 0x7E0850 front=NAME|none", "update N", "rebuild N",
    // "progress cancelled at V".
    virtual std::vector<std::string>& Log() = 0;
};
