// Workspaces, and a short way to reach and build their styles and swatches.
//
// The document workspace (kDocWorkspaceBoss) is a persistent object of each document's
// database; the document names it (IDocument::GetDocWorkSpace). It carries the style tables
// (IStyleTable.h), the swatch list (ISwatchList.h), the host preferences (IWorkspacePrefs.h) and
// whatever persistent interfaces plug-ins add to kDocWorkspaceBoss; those are saved and read
// with the document like the host's own.
//
// The session workspace (kWorkspaceBoss) is one memory object for the whole session. It carries
// the application's preferences and the session-wide persistent interfaces plug-ins add to
// kWorkspaceBoss. Its persistent interfaces are kept between sessions in the user data folder.
#pragma once

#include "IStyleTable.h"
#include "ISwatchList.h"
#include "IWorkspacePrefs.h"

// The session workspace (no reference added), or null without a session.
HOST_API IPMUnknown* GetSessionWorkspace();

class WorkspaceUtils {
public:
    // The document workspace of the document in `db`; a null reference when there is none.
    HOST_API static UIDRef GetDocWorkspace(IDataBase* db);
    // Interface `iid` of the document workspace with a reference added, or null.
    HOST_API static IPMUnknown* QueryDocWorkspace(IDataBase* db, InterfaceID iid);

    // --- Styles ---
    HOST_API static InterfaceID StyleTableIID(StyleKind kind);
    // The style table of `kind` with a reference added, or null.
    HOST_API static IStyleTable* QueryStyleTable(IDataBase* db, StyleKind kind);
    HOST_API static UID GetRootStyle(IDataBase* db, StyleKind kind);
    HOST_API static UID FindStyle(IDataBase* db, StyleKind kind, const PMString& name);
    // The style's name; empty for a UID that is not a style.
    HOST_API static PMString GetStyleName(IDataBase* db, UID style);
    // Runs kCreateStyleCmdBoss. `basedOn` kInvalidUID means the root style. Returns the new
    // style, or kInvalidUID when the command failed (see IStyleCmdData).
    HOST_API static UID CreateStyle(IDataBase* db, StyleKind kind, const PMString& name, UID basedOn = kInvalidUID,
                                    const StyleAttributes& attrs = StyleAttributes());
    // The values a style applies: its own, then its based-on chain's, nearest first. For a
    // paragraph style every value is set; for a character style only those its chain sets. An
    // empty set for a UID that is not a style.
    HOST_API static StyleAttributes GetEffectiveAttributes(IDataBase* db, UID style);

    // --- Swatches ---
    // The swatch list with a reference added, or null.
    HOST_API static ISwatchList* QuerySwatchList(IDataBase* db);
    HOST_API static UID FindSwatch(IDataBase* db, const PMString& name);
    // The swatch's name; empty for a UID that is not a swatch.
    HOST_API static PMString GetSwatchName(IDataBase* db, UID swatch);
    // "C=0 M=100 Y=0 K=0": each value rounded to two decimals, without trailing zeros.
    HOST_API static PMString ProcessSwatchName(const CMYKValues& cmyk);
    // A process swatch of these values: an existing swatch of the same name and values is
    // returned as it is; otherwise kCreateSwatchCmdBoss makes one. kInvalidUID for values
    // outside 0..100 or a name that a swatch of other values already has.
    HOST_API static UID CreateProcessSwatch(IDataBase* db, const CMYKValues& cmyk, const PMString& name = PMString());

    // --- Preferences ---
    // The document's preferences with a reference added, or null.
    HOST_API static IWorkspacePrefs* QueryDocPrefs(IDataBase* db);
    // The application's preferences (on the session workspace) with a reference added, or null.
    HOST_API static IWorkspacePrefs* QuerySessionPrefs();
};
