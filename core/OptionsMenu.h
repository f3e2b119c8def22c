// The Options menu (TGPXDynOptMnuDynamicMenu): entries read from the menu description files
// "VRQMenus.xml" of the Options folders, each entry naming a script. The host asks the dynamic
// menu to rebuild before it shows the main menu's Options submenu (dynamic action 0x1B9C37) or the
// palette pop-up's (0x1B9CAD); the rebuild removes every entry and action it made before, empties
// the action-ID map (ActionIDMap.h), and builds the entries again from the product mode's folder
// ("VDP" or "Catalog") and then the "Custom" folder, each entry's action ID, script and title
// recorded in the map. Choosing an entry runs its script (the action component, ActionComponent.h).
//
// Description file (XML in the encoding TinyXML detects, a legacy one read as the platform code
// page; docs/formats.md): root `vrqMenus`; its `vrqMenuSet` children, one per
// user-interface language (`language`, e.g. "en-US"); in the set chosen (the one of the current
// locale, else "en-US", else none) the first element whose `pluginName` is missing, empty or
// "PX Tag Display" and whose `id` is "Options"; its `vrqMenuItem` children, each of `type`
// "entry" (the default) or "submenu", with `name` ("-" a separator) and `script`; a submenu's own
// `vrqMenuItem` children are its items.
//
// Bounds: a file larger than kMaxMenuFileSize, or whose elements nest deeper than
// kMaxMenuNesting, is not read (an error alert names it); at most kMaxOptionsMenuEntries entries
// are built over both files, the rest left out with one warning, so that action IDs stay below
// the dynamic menus' own.
#pragma once

#include "IActionManager.h"
#include "PMTypes.h"

#include <string>
#include <utility>
#include <vector>

class IVRQActionIDToPMStringData;
class TiXmlElement;

constexpr ImplementationID kTGPXDynOptMnuDynamicMenuImpl{0x1B9E27};

constexpr ActionID kOptionsMenuMainDynamicAction{0x1B9C37};
constexpr ActionID kOptionsMenuPopupDynamicAction{0x1B9CAD};
constexpr ActionID kOptionsMenuFirstEntryAction{0x1B9B39};
constexpr const char* kOptionsMenuMainPath = "Main:&0x1B9B00kTGPXMainMenuKey:&0x1B9B00kTGPXOptionsMenuKey";
constexpr const char* kOptionsMenuPopupPath = "0x1B9B00kTGPXInternalPopupMenuNameKey:&0x1B9B00kTGPXOptionsMenuKey";
constexpr const char* kOptionsMenuActionArea = "0x1B9B00Plexora Menu:Options";
constexpr const char* kOptionsMenuName = "Options";
constexpr const char* kMenuDescriptionFileName = "VRQMenus.xml";

constexpr int32 kMaxOptionsMenuEntries = 100;
constexpr int64 kMaxMenuFileSize = 1024 * 1024;
// Root, set, menu and item make four levels; the rest are submenus.
constexpr int32 kMaxMenuNesting = 16;

constexpr const char* kMenuDescParseErrorKey = "0x1B9B00kTGPXErrorParsingMenuDescKey";
constexpr const char* kMenuDescTooLargeKey = "0x1B9B00kTGPXMenuDescTooLargeKey";
constexpr const char* kMenuDescTooDeepKey = "0x1B9B00kTGPXMenuDescTooDeepKey";
constexpr const char* kMenuDescTooManyEntriesKey = "0x1B9B00kTGPXMenuDescTooManyEntriesKey";

class TGPXDynOptMnuDynamicMenu : public CPMUnknown<IDynamicMenu> {
public:
    explicit TGPXDynOptMnuDynamicMenu(BossObject* boss) : CPMUnknown<IDynamicMenu>(boss) {}
    void RebuildMenu(ActionID dynamicActionID, IPMUnknown* widget) override;

    // What one build of a file counts and where it stands; runs through the whole file.
    struct BuildState {
        std::string path;       // the menu path items are added at
        ActionID firstAction;   // the file's first action ID
        int32 entries = 0;      // entries added from this file (each took an action ID)
        int32 items = 0;        // items of any type
        PMReal position = 0;
        bool tooMany = false;   // an entry was left out for the bound
        bool legacyEncoding = false;  // the file's texts are in the platform code page, not UTF-8
    };

private:
    void RemoveOldEntries(IActionManager* actions, IMenuManager* menus, IVRQActionIDToPMStringData* map);
    void BuildFromFile(const std::string& file, IActionManager* actions, IMenuManager* menus,
                       IVRQActionIDToPMStringData* map, BuildState& state);
    void AddItems(const TiXmlElement* parent, IActionManager* actions, IMenuManager* menus,
                  IVRQActionIDToPMStringData* map, BuildState& state);

    // Every menu item this object added, by path and action, so that a rebuild takes all of them
    // away (submenus included) whatever the map or the files say now.
    std::vector<std::pair<std::string, ActionID>> fAdded;
    bool fWarnedTooMany = false;
};
