// IDs of the host's workspace area: workspaces, styles, swatches, preferences and the selection.
//
// The style tables use the interface numbers plug-ins query them by (0xCA0D, 0xCA0C), styles
// the class and information interface 0x218, the text setting its interface 0x2201 and its
// command 0x23D; every other ID lies in 0x7F04xxxx. Classes, interfaces and implementations are separate ID spaces, but no
// number is used twice inside one of them.
#pragma once

#include "PMTypes.h"

// Classes
constexpr ClassID kDocWorkspaceBoss{0x7F040001};     // the document workspace, one per document database
constexpr ClassID kWorkspaceBoss{0x7F040002};        // the session workspace, one per session (kept between sessions)
constexpr ClassID kStyleBoss{0x218};                 // a character or paragraph style
constexpr ClassID kSwatchBoss{0x7F040004};           // a colour swatch
constexpr ClassID kCreateStyleCmdBoss{0x7F040005};   // creates a style (IStyleCmdData)
constexpr ClassID kCreateSwatchCmdBoss{0x7F040006};  // creates a process swatch (ISwatchCmdData)
constexpr ClassID kSetTextSettingCmdBoss{0x23D};     // sets the workspace's text setting (IBoolData)
constexpr ClassID kAbstractSelectionBoss{0x7F040010};  // carries ISelectionManager and the abstract suites
constexpr ClassID kTextSelectionBoss{0x7F040011};      // concrete: a range of a story
constexpr ClassID kTableSelectionBoss{0x7F040012};     // concrete: a block of table cells
constexpr ClassID kLayoutSelectionBoss{0x7F040013};    // concrete: page items

// Interfaces
constexpr InterfaceID IID_ICHARSTYLETABLE{0xCA0D};
constexpr InterfaceID IID_IPARASTYLETABLE{0xCA0C};
constexpr InterfaceID IID_ISTYLEINFO{0x218};  // a style's name, kind, based-on and values
constexpr InterfaceID IID_ISWATCHLIST{0x7F040102};
constexpr InterfaceID IID_ISWATCHINFO{0x7F040103};
constexpr InterfaceID IID_IWORKSPACEPREFS{0x7F040104};
constexpr InterfaceID IID_ISTYLECMDDATA{0x7F040105};
constexpr InterfaceID IID_ISWATCHCMDDATA{0x7F040106};
constexpr InterfaceID IID_ISELECTIONMANAGER{0x7F040110};
constexpr InterfaceID IID_ICONCRETESELECTION{0x7F040111};
constexpr InterfaceID IID_ISELECTIONEXTENSION{0x7F040112};
constexpr InterfaceID IID_IWORKSPACESESSION{0x7F040113};  // host-internal, on the session boss
constexpr InterfaceID IID_IWORKSPACETEXTSETTING{0x2201};  // on the document workspace

// Implementations
constexpr ImplementationID kCharStyleTableImpl{0x7F040201};
constexpr ImplementationID kParaStyleTableImpl{0x7F040202};
constexpr ImplementationID kStyleInfoImpl{0x7F040203};
constexpr ImplementationID kSwatchListImpl{0x7F040204};
constexpr ImplementationID kSwatchInfoImpl{0x7F040205};
constexpr ImplementationID kWorkspacePrefsImpl{0x7F040206};
constexpr ImplementationID kCreateStyleCmdImpl{0x7F040207};
constexpr ImplementationID kStyleCmdDataImpl{0x7F040208};
constexpr ImplementationID kCreateSwatchCmdImpl{0x7F040209};
constexpr ImplementationID kSwatchCmdDataImpl{0x7F04020A};
constexpr ImplementationID kSelectionManagerImpl{0x7F040210};
constexpr ImplementationID kConcreteSelectionImpl{0x7F040211};
constexpr ImplementationID kWorkspaceSessionImpl{0x7F040212};
constexpr ImplementationID kWorkspaceTextSettingImpl{0x7F040213};
constexpr ImplementationID kSetTextSettingCmdImpl{0x7F040214};
