/*
 * Reads and switches two tag display settings of the front document. The getters query the data
 * block on the document's workspace and reduce its value to 0 or 1, while the setters share one
 * helper that fills a command with the new value and that workspace and processes it. Nothing is
 * cached: each call looks up the front document afresh, so a change of front document between two
 * calls changes the target.
 */
#include "TagsDisplayed.h"

#include "DocDataBlock.h"
#include "ICommand.h"
#include "IDocument.h"
#include "IPMUnknown.h"
#include "ITextCmdData.h"
#include "Messages.h"
#include "WorkspaceUtils.h"

namespace {

// The front document's data block, null without a front document.
InterfacePtr<ITGPXDocPrefs> FrontDocPrefs() {
    IDocument* document = GetFrontDocument();
    if (!document) return InterfacePtr<ITGPXDocPrefs>();
    // The smart pointer takes over the reference that the query returns and releases it when it
    // goes out of scope.
    return InterfacePtr<ITGPXDocPrefs>(
        static_cast<ITGPXDocPrefs*>(WorkspaceUtils::QueryDocWorkspace(document->GetDocDataBase(), IID_ITGPXDOCPREFS)));
}

}  // namespace

int16 GetTagsDisplayed() {
    const InterfacePtr<ITGPXDocPrefs> prefs = FrontDocPrefs();
    return prefs && prefs->GetTagDisplayValue() ? 1 : 0;
}

int16 GetTolveChartTagsDisplayed() {
    const InterfacePtr<ITGPXDocPrefs> prefs = FrontDocPrefs();
    return prefs && prefs->GetChartTagsDisplayed() ? 1 : 0;
}

namespace {

constexpr int32 kNoSettingCommand = 1;

int32 ProcessSettingCommand(ClassID commandClass, int16 value) {
    IDocument* document = GetFrontDocument();
    if (!document) return kNoSettingCommand;
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(commandClass));
    InterfacePtr<IBoolData> newValue(cmd, UseDefaultIID());
    InterfacePtr<IUIDData> target(cmd, UseDefaultIID());
    // Interfaces queried from a null command are null too, so one test after all three covers each
    // failure.
    if (!cmd || !newValue || !target) return kNoSettingCommand;
    // Any non-zero value switches the setting on.
    newValue->Set(value != 0);
    target->Set(WorkspaceUtils::GetDocWorkspace(document->GetDocDataBase()));
    return CmdUtils::ProcessCommand(cmd);
}

}  // namespace

int32 SetTagsDisplayed(int16 value) { return ProcessSettingCommand(kTGPXSetTagDisplayedCmdBoss, value); }

int32 SetTolveChartTagsDisplayed(int16 value) {
    return ProcessSettingCommand(kTGPXSetTolveChartTagsDisplayedCmdBoss, value);
}
