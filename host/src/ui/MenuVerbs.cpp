// Registration of the menus, actions, progress and views layer, and its command-file verbs:
//
//   menu-dump [PATH]        print the menus (or one menu) as DescribeMenus does
//   menu-choose PATH:ENTRY  choose an entry as a user would (fails for a disabled one)
//   action ID               run an action by ID (hex or decimal), as a shortcut would
//   progress-log            print the progress record, then forget it
//   progress-cancel [N]     press Cancel of the next progress run at its Nth update (0: at once)
//   views                   print the open layout views, front first
//   view-log                print what the views did, then forget it
#include "MenuInternal.h"

#include "HostIDs.h"
#include "CommandFile.h"
#include "ILayoutView.h"
#include "ProgressRun.h"

using namespace hostimpl;

namespace {

using Args = std::vector<std::string>;

ErrorCode PrintLines(const std::vector<std::string>& lines, std::ostream& out) {
    for (const std::string& line : lines) out << line << "\n";
    return kSuccess;
}

}  // namespace

namespace hostimpl {

void RegisterMenuVerbs() {
    CommandFile::Register("menu-dump", [](const Args& a, std::ostream& out) {
        if (a.size() > 2) return CommandFile::Usage(out, "menu-dump [PATH]");
        const PMString path(a.size() > 1 ? a[1] : std::string());
        if (a.size() > 1 && !GetMenuManager()->HasMenu(path)) {
            out << "no menu \"" << a[1] << "\"\n";
            return kFailure;
        }
        out << DescribeMenus(path);
        return kSuccess;
    });
    CommandFile::Register("menu-choose", [](const Args& a, std::ostream& out) {
        if (a.size() != 2) return CommandFile::Usage(out, "menu-choose MENU-PATH:ENTRY");
        std::string why;
        if (GetMenuManager()->ChooseMenuItem(PMString(a[1]), &why) != kSuccess) {
            out << why << "\n";
            return kFailure;
        }
        return kSuccess;
    });
    CommandFile::Register("action", [](const Args& a, std::ostream& out) {
        int32 id = 0;
        if (a.size() != 2 || !CommandFile::ParseInt(a[1], id)) return CommandFile::Usage(out, "action ID");
        std::string why;
        if (GetActionManager()->PerformAction(ActionID(static_cast<uint32>(id)), &why) != kSuccess) {
            out << why << "\n";
            return kFailure;
        }
        return kSuccess;
    });
    CommandFile::Register("progress-log", [](const Args& a, std::ostream& out) {
        if (a.size() != 1) return CommandFile::Usage(out, "progress-log");
        return PrintLines(ProgressLog::Take(), out);
    });
    CommandFile::Register("progress-cancel", [](const Args& a, std::ostream& out) {
        int32 updates = 0;
        if (a.size() > 2 || (a.size() == 2 && (!CommandFile::ParseInt(a[1], updates) || updates < 0))) {
            return CommandFile::Usage(out, "progress-cancel [UPDATES]");
        }
        ProgressLog::PressCancelAt(updates);
        return kSuccess;
    });
    CommandFile::Register("views", [](const Args& a, std::ostream& out) {
        if (a.size() != 1) return CommandFile::Usage(out, "views");
        out << LayoutViews::Describe();
        return kSuccess;
    });
    CommandFile::Register("view-log", [](const Args& a, std::ostream& out) {
        if (a.size() != 1) return CommandFile::Usage(out, "view-log");
        return PrintLines(LayoutViews::TakeLog(), out);
    });
}

void RegisterMenuAndViewClasses() {
    Registry& reg = Registry::Get();
    RegisterActionManager(reg);
    RegisterMenuManager(reg);
    RegisterLayoutViews(reg);
    reg.RegisterAddIn({kSessionBoss,
                       {{IID_IACTIONMANAGER, kActionManagerImpl},
                        {IID_IMENUMANAGER, kMenuManagerImpl},
                        {IID_IACTIVECONTEXT, kActiveContextImpl},
                        {IID_IACTIVECONTEXTSUBJECT, kSubjectImpl}}});
    ProgressLog::Reset();
    RegisterMenuVerbs();
}

}  // namespace hostimpl
