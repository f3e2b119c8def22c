#include "TagsDisplayed.h"

#include "DocDataBlock.h"
#include "ICommand.h"
#include "IDocument.h"
#include "IPMUnknown.h"
#include "ITextCmdData.h"
#include "Messages.h"
#include "WorkspaceUtils.h"

int16 GetTagsDisplayed() {
    IDocument* document = GetFrontDocument();
    if (!document) return 0;
    InterfacePtr<ITGPXDocPrefs> prefs(
        static_cast<ITGPXDocPrefs*>(WorkspaceUtils::QueryDocWorkspace(document->GetDocDataBase(), IID_ITGPXDOCPREFS)));
    return prefs && prefs->GetTagDisplayValue() ? 1 : 0;
}

namespace {

constexpr int32 kNoSettingCommand = 1;

int32 ProcessSettingCommand(ClassID commandClass, int16 value) {
    IDocument* document = GetFrontDocument();
    if (!document) return kNoSettingCommand;
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(commandClass));
    InterfacePtr<IBoolData> newValue(cmd, UseDefaultIID());
    InterfacePtr<IUIDData> target(cmd, UseDefaultIID());
    if (!cmd || !newValue || !target) return kNoSettingCommand;
    newValue->Set(value != 0);
    target->Set(WorkspaceUtils::GetDocWorkspace(document->GetDocDataBase()));
    return CmdUtils::ProcessCommand(cmd);
}

}  // namespace

int32 SetTagsDisplayed(int16 value) { return ProcessSettingCommand(kTGPXSetTagDisplayedCmdBoss, value); }

int32 SetTolveChartTagsDisplayed(int16 value) {
    return ProcessSettingCommand(kTGPXSetTolveChartTagsDisplayedCmdBoss, value);
}
