// Shared by the workspace area's source files. Not part of the public SDK.
#pragma once

#include "../HostInternal.h"
#include "ISelectionManager.h"
#include "WorkspaceUtils.h"

namespace hostimpl {

// Makes the document workspace of a new document in `db`: the root styles, the default
// swatches and the preferences copied from the session workspace. Records it in the document
// when `db` already has one. Returns the workspace's UID (kInvalidUID on failure).
UID CreateDocWorkspace(IDataBase* db);

// Makes objects directly (no command): for a new document's workspace and for the commands.
UID NewStyle(IDataBase* db, StyleKind kind, const PMString& name, UID basedOn, const StyleAttributes& attrs);
UID NewSwatch(IDataBase* db, const PMString& name, SwatchType type, const CMYKValues& cmyk);

// What the session keeps for the workspace area (on the session boss under
// IID_IWORKSPACESESSION): the session workspace and the abstract selection boss, made on first
// use and released with the session.
class IWorkspaceSession : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IWORKSPACESESSION;
    // No reference added.
    virtual IPMUnknown* GetSessionWorkspace() = 0;
    virtual ISelectionManager* GetSelectionManager() = 0;
};

// Registration of each part of the area (RegisterWorkspace.cpp calls them).
void RegisterWorkspaceObjects();   // Workspaces.cpp
void RegisterWorkspaceCommands();  // WorkspaceCommands.cpp
void RegisterSelection();          // Selection.cpp
void RegisterWorkspaceVerbs();     // WorkspaceVerbs.cpp

}  // namespace hostimpl
