// The session's menu manager: menus by path, entries ordered by position, dynamic menus.
#include "MenuInternal.h"

#include "ISession.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>

using namespace hostimpl;

namespace {

using Kind = MenuEntryInfo::Kind;

// Keeps the session's menus as trees of entries and lets callers edit, list and choose from them
// by colon-separated path. Adding and removing parse the path into a Target, walk to the menu with
// FindMenu and change its entries, which stay sorted by Before. Listing goes through List, which
// lets dynamic menus rebuild and action states update before Describe flattens the trees into
// records with a depth. ChooseMenuItem matches against that same listing and DescribeMenus prints
// it, so both see the menus freshly opened.
struct Menu;

// One struct serves all three kinds: `part` and `submenu` are filled for submenus alone, and
// `position` counts only while `positioned` is true.
struct Entry {
    Kind kind = Kind::kItem;
    ActionID action;
    PMReal position = 0;
    bool positioned = true;  // false for a submenu made on the way to an item
    uint64 order = 0;        // keeps equal positions in the order they were added
    std::string part;        // a submenu's path part as given ("&" kept)
    // Erasing the entry destroys everything beneath it. Being on the heap, the menu also keeps its
    // address when sorting moves the entry.
    std::unique_ptr<Menu> submenu;
};

struct Menu {
    std::vector<Entry> entries;
};

// "&Name" and "Name" name the same part.
std::string Bare(const std::string& part) { return !part.empty() && part[0] == '&' ? part.substr(1) : part; }

std::string Shown(const std::string& part) {
    PMString text(Bare(part));
    text.Translate();
    return text.GetUTF8String();
}

// Empty parts are kept: "A:B:" gives "A", "B" and "", which is how ParseTarget sees a trailing
// colon. An empty path gives one empty part.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t colon = path.find(':', start);
        parts.push_back(path.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return parts;
}

// What a path given to AddMenuItem or RemoveMenuItem asks for: an entry of `kind` in the menu
// named by `menu`; `name` is a submenu's part.
struct Target {
    Kind kind = Kind::kItem;
    std::vector<std::string> menu;
    std::string name;
};

bool ParseTarget(const std::string& path, Target& target) {
    std::vector<std::string> parts = SplitPath(path);
    // A trailing colon asks for a submenu: "Main:File:" becomes the name "File" in the menu
    // "Main". "File:" leaves no menu to hold it and is refused below, so a root menu cannot be a
    // target.
    if (parts.size() >= 2 && parts.back().empty()) {
        parts.pop_back();
        target.kind = Kind::kSubmenu;
        target.name = parts.back();
        parts.pop_back();
    } else if (parts.size() >= 2 && parts.back() == "-") {
        // "Main:-" is a separator in "Main"; a lone "-" has just one part and is taken as a menu's
        // name.
        parts.pop_back();
        target.kind = Kind::kSeparator;
    }
    // Refuses "", "A::B" and a part that is only "&", so no menu is ever made under an empty name.
    for (const std::string& part : parts) {
        if (Bare(part).empty()) return false;
    }
    if (parts.empty() || (target.kind == Kind::kSubmenu && Bare(target.name).empty())) return false;
    target.menu = std::move(parts);
    return true;
}

// Positioned entries come first by position, the others after them by order alone. Entries at 10
// (order 3), 10 (order 1) and an unpositioned one (order 2) sort as orders 1, 3, 2.
bool Before(const Entry& a, const Entry& b) {
    if (a.positioned != b.positioned) return a.positioned;
    if (a.positioned && a.position != b.position) return a.position < b.position;
    return a.order < b.order;
}

std::string FormatPosition(PMReal position) {
    std::ostringstream s;
    // 12 prints as "12.0" and 12.25 as "12.25"; from 1e15 on, whole numbers take the general form
    // too, as "1e+15".
    if (position == std::floor(position) && std::fabs(position) < 1e15) {
        s << std::fixed << std::setprecision(1) << position;
    } else {
        s << std::setprecision(15) << position;
    }
    return s.str();
}

std::string Hex(ActionID id) {
    std::ostringstream s;
    s << "0x" << std::uppercase << std::hex << id.Get();
    return s.str();
}

class MenuManager : public CPMUnknown<IMenuManager> {
public:
    explicit MenuManager(BossObject* boss) : CPMUnknown<IMenuManager>(boss) {}

    // Every check comes before FindMenu may make menus, so a refused call leaves no empty menus
    // behind.
    ErrorCode AddMenuItem(ActionID action, const PMString& menuPath, PMReal position) override {
        RegisterDeclaredMenus();
        Target target;
        // A NaN position would compare false both ways and break the ordering that the sort relies
        // on.
        if (!ParseTarget(menuPath.GetUTF8String(), target) || !std::isfinite(position)) return kFailure;
        if (target.kind == Kind::kItem && !GetActionManager()->IsValidAction(action)) return kFailure;
        Menu* menu = FindMenu(target.menu, true);
        if (target.kind == Kind::kSubmenu) {
            // The submenu may have been made on the way to an item. It then keeps its contents,
            // part and action, and only moves from the unpositioned tail to the given place.
            if (Entry* existing = FindSubmenu(*menu, target.name)) {
                existing->position = position;
                existing->positioned = true;
            } else {
                Entry entry = NewEntry(Kind::kSubmenu, action, position);
                entry.part = target.name;
                entry.submenu = std::make_unique<Menu>();
                Insert(*menu, std::move(entry));
            }
            Sort(*menu);
            return kSuccess;
        }
        // One entry per action and kind in a menu: adding it again moves it.
        if (action.IsValid()) {
            // Separators without a valid action skip this search, so one menu can hold several of
            // them.
            auto same = std::find_if(menu->entries.begin(), menu->entries.end(),
                                     [&](const Entry& e) { return e.kind == target.kind && e.action == action; });
            if (same != menu->entries.end()) {
                // The entry keeps its old `order`, so among equal positions it ranks by when it
                // was first added, not by this call.
                same->position = position;
                Sort(*menu);
                return kSuccess;
            }
        }
        Insert(*menu, NewEntry(target.kind, action, position));
        return kSuccess;
    }

    // Does nothing when the path or entry is unknown, and makes no menus while looking. Only the
    // first match goes, a submenu together with all it holds; for a submenu the action is ignored.
    // A menu left empty stays.
    void RemoveMenuItem(const PMString& menuPath, ActionID action) override {
        RegisterDeclaredMenus();
        Target target;
        if (!ParseTarget(menuPath.GetUTF8String(), target)) return;
        Menu* menu = FindMenu(target.menu, false);
        if (!menu) return;
        auto& entries = menu->entries;
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
            if (e.kind != target.kind) return false;
            if (e.kind == Kind::kSubmenu) return Bare(e.part) == Bare(target.name);
            return e.action == action;
        });
        if (it != entries.end()) entries.erase(it);
    }

    // With an empty path the root menus are at depth 0 and their entries at 1; with a path, that
    // menu's own entries are at depth 0. An unknown menu gives an empty list.
    std::vector<MenuEntryInfo> GetMenuEntries(const PMString& menuPath) override {
        std::vector<Listed> listed = List(menuPath.GetUTF8String());
        std::vector<MenuEntryInfo> result;
        result.reserve(listed.size());
        for (Listed& l : listed) result.push_back(std::move(l.info));
        return result;
    }

    ErrorCode ChooseMenuItem(const PMString& itemPath, std::string* why) override {
        RegisterDeclaredMenus();
        auto fail = [&](const std::string& text) {
            if (why) *why = text;
            return kFailure;
        };
        const std::string path = itemPath.GetUTF8String();
        const size_t colon = path.rfind(':');
        // "Main:File:Open" splits at the last colon into the menu "Main:File" and the entry
        // "Open". An empty menu part must be refused here, since List would take it to mean all
        // menus.
        if (colon == std::string::npos || colon == 0 || colon + 1 == path.size()) {
            return fail("\"" + path + "\" names no menu entry (MENU:ENTRY)");
        }
        const std::string menuPath = path.substr(0, colon);
        const std::string name = Bare(path.substr(colon + 1));
        // Asked separately because List returns nothing both for a missing menu and for an empty
        // one.
        if (!FindMenu(SplitPath(menuPath), false)) return fail("no menu \"" + menuPath + "\"");
        for (const Listed& l : List(menuPath)) {
            // The listing runs on into submenus, whose entries belong to longer paths.
            if (l.info.depth != 0) continue;
            const bool separator = l.info.kind == Kind::kSeparator && name == "-";
            // An entry answers to its shown text, and a submenu also to its registered part, with
            // or without the "&". The first match decides: if it is disabled, a later entry of the
            // same name is not tried.
            if (!separator && Bare(l.info.name.GetUTF8String()) != name && Bare(l.key) != name) continue;
            if (l.info.kind == Kind::kSeparator) return fail("\"" + path + "\" is a separator");
            if (l.info.kind == Kind::kSubmenu) return fail("\"" + path + "\" is a submenu");
            if (!(l.info.state & kEnabledAction)) return fail("\"" + path + "\" is disabled");
            return GetActionManager()->PerformAction(l.info.action, why);
        }
        return fail("no entry \"" + name + "\" in the menu \"" + menuPath + "\"");
    }

    bool HasMenu(const PMString& menuPath) const override {
        RegisterDeclaredMenus();
        // FindMenu is not const because it can make menus; with `false` it changes nothing, which
        // is what permits the cast.
        return const_cast<MenuManager*>(this)->FindMenu(SplitPath(menuPath.GetUTF8String()), false) != nullptr;
    }

    // Gives the parts as registered, untranslated and with any "&", in the order the roots were
    // made. No dynamic menu is rebuilt for this.
    std::vector<PMString> GetRootMenus() const override {
        RegisterDeclaredMenus();
        std::vector<PMString> names;
        for (const Root& root : fRoots) names.emplace_back(root.part);
        return names;
    }

private:
    struct Root {
        std::string part;
        std::unique_ptr<Menu> menu;
    };
    struct Listed {
        MenuEntryInfo info;
        std::string key;  // a submenu's part as registered (a key or a text)
    };

    // The counter is shared by all menus and only grows, so no two entries have the same `order`.
    Entry NewEntry(Kind kind, ActionID action, PMReal position) {
        Entry entry;
        entry.kind = kind;
        entry.action = action;
        entry.position = position;
        entry.order = ++fOrder;
        return entry;
    }

    // Sorting moves entries, so an Entry pointer or iterator taken before it must not be used
    // afterwards; Menu pointers stay good.
    static void Sort(Menu& menu) { std::stable_sort(menu.entries.begin(), menu.entries.end(), Before); }
    static void Insert(Menu& menu, Entry entry) {
        menu.entries.push_back(std::move(entry));
        Sort(menu);
    }

    static Entry* FindSubmenu(Menu& menu, const std::string& part) {
        for (Entry& e : menu.entries) {
            if (e.kind == Kind::kSubmenu && Bare(e.part) == Bare(part)) return &e;
        }
        return nullptr;
    }

    // Walks one part at a time from the root. With `make`, missing menus are created:
    // "Main:Edit:Find" on an empty manager makes the root "Main", then "Edit" and "Find" as
    // unpositioned submenus. Returns null for an empty first part or, without `make`, at the first
    // part not found.
    Menu* FindMenu(const std::vector<std::string>& parts, bool make) {
        if (parts.empty() || Bare(parts[0]).empty()) return nullptr;
        auto root = std::find_if(fRoots.begin(), fRoots.end(), [&](const Root& r) { return Bare(r.part) == Bare(parts[0]); });
        if (root == fRoots.end()) {
            if (!make) return nullptr;
            // The first spelling is kept: once "&Main" exists, "Main" finds it and does not rename
            // it.
            root = fRoots.insert(fRoots.end(), Root{parts[0], std::make_unique<Menu>()});
        }
        Menu* menu = root->menu.get();
        for (size_t i = 1; i < parts.size(); ++i) {
            Entry* sub = FindSubmenu(*menu, parts[i]);
            if (!sub) {
                if (!make) return nullptr;
                Entry entry = NewEntry(Kind::kSubmenu, ActionID(), 0);
                entry.positioned = false;
                entry.part = parts[i];
                entry.submenu = std::make_unique<Menu>();
                Insert(*menu, std::move(entry));
                // The entry was moved into the vector and sorted there, so its address has to be
                // looked up.
                sub = FindSubmenu(*menu, parts[i]);
            }
            menu = sub->submenu.get();
        }
        return menu;
    }

    // Appends to both lists through all submenu levels: dynamic items are to be rebuilt, ordinary
    // ones need their state updated. Separators add nothing.
    static void CollectActions(const Menu& menu, std::vector<ActionID>& dynamic, std::vector<ActionID>& shown) {
        for (const Entry& e : menu.entries) {
            if (e.kind == Kind::kSubmenu) {
                CollectActions(*e.submenu, dynamic, shown);
            } else if (e.kind == Kind::kItem && GetActionType(e.action) == kDynamicMenuAction) {
                dynamic.push_back(e.action);
            } else if (e.kind == Kind::kItem) {
                shown.push_back(e.action);
            }
        }
    }

    // Writes each submenu directly before its own entries, which are one level deeper, so a flat
    // list with depths still tells the tree.
    void Describe(const Menu& menu, int32 depth, std::vector<Listed>& out) const {
        IActionManager* actions = GetActionManager();
        for (const Entry& e : menu.entries) {
            Listed l;
            l.info.kind = e.kind;
            l.info.action = e.action;
            l.info.position = e.position;
            l.info.positioned = e.positioned;
            l.info.depth = depth;
            if (e.kind == Kind::kSubmenu) {
                l.key = e.part;
                l.info.name = PMString(Shown(e.part));
                l.info.state = kEnabledAction;
            } else if (e.kind == Kind::kItem) {
                // A dynamic item only marks where a rebuild is wanted and is not listed itself.
                if (GetActionType(e.action) == kDynamicMenuAction) continue;
                l.info.name = actions->GetActionName(e.action);
                l.info.state = actions->GetActionState(e.action);
            }
            // The name is finished text by now and must not be taken for a key and translated
            // again.
            l.info.name.SetTranslatable(false);
            out.push_back(std::move(l));
            if (e.kind == Kind::kSubmenu) Describe(*e.submenu, depth + 1, out);
        }
    }

    // Opens the menus as a user would: the dynamic menus in them rebuild (each once), the states
    // of what they show are updated, and the entries are listed. Rebuilds and updates run plug-in
    // code that may change the menus, so the menus are looked up again after each.
    std::vector<Listed> List(const std::string& path) {
        RegisterDeclaredMenus();
        std::vector<const Menu*> menus;
        std::vector<std::string> rootNames;
        // For an unknown path `menus` stays empty and List returns nothing. `rootNames` runs
        // parallel to `menus` only when the path is empty.
        auto lookUp = [&] {
            menus.clear();
            rootNames.clear();
            if (path.empty()) {
                for (const Root& root : fRoots) {
                    menus.push_back(root.menu.get());
                    rootNames.push_back(root.part);
                }
            } else if (const Menu* menu = FindMenu(SplitPath(path), false)) {
                menus.push_back(menu);
            }
        };
        std::vector<ActionID> dynamic, shown;
        lookUp();
        for (const Menu* menu : menus) CollectActions(*menu, dynamic, shown);
        // Loops over copied IDs, not over entries, because RebuildMenu may add or remove entries
        // meanwhile.
        for (ActionID id : dynamic) {
            InterfacePtr<IDynamicMenu> builder(ActionComponentOf(id), UseDefaultIID());
            if (builder) builder->RebuildMenu(id);
        }
        // The rebuilds may have changed what is shown, so the actions are gathered afresh. A
        // dynamic item that first appears now is not rebuilt in this call.
        dynamic.clear();
        shown.clear();
        lookUp();
        for (const Menu* menu : menus) CollectActions(*menu, dynamic, shown);
        GetActionManager()->UpdateActionStates(shown);
        lookUp();
        std::vector<Listed> out;
        for (size_t i = 0; i < menus.size(); ++i) {
            if (path.empty()) {
                Listed root;
                root.info.kind = Kind::kSubmenu;
                root.info.name = PMString(Shown(rootNames[i]));
                root.info.name.SetTranslatable(false);
                root.info.state = kEnabledAction;
                root.key = rootNames[i];
                out.push_back(std::move(root));
            }
            Describe(*menus[i], path.empty() ? 1 : 0, out);
        }
        return out;
    }

    std::vector<Root> fRoots;
    uint64 fOrder = 0;
};

}  // namespace

namespace hostimpl {
void RegisterMenuManager(Registry& reg) {
    reg.RegisterImplementation(Impl<MenuManager>(kMenuManagerImpl), PluginID());
}
}  // namespace hostimpl

IMenuManager* GetMenuManager() { return hostimpl::SessionAddIn<IMenuManager>(IID_IMENUMANAGER); }

// Prints one line an entry, indented two spaces a level: an enabled item at depth 1 and position
// 10 gives "  10.0 Open [0x1A2B]". When all menus are asked for, each root is a bare heading. The
// text is empty without a session.
std::string DescribeMenus(const PMString& menuPath) {
    IMenuManager* menus = GetMenuManager();
    if (!menus) return std::string();
    std::ostringstream out;
    const bool all = menuPath.IsEmpty();
    for (const MenuEntryInfo& e : menus->GetMenuEntries(menuPath)) {
        const int32 indent = e.depth;
        if (all && e.depth == 0) {
            out << e.name.GetUTF8String() << "\n";
            continue;
        }
        out << std::string(2 * static_cast<size_t>(std::max(indent, 0)), ' ');
        // The "*" marks a submenu made on the way to an item, whose stored position means nothing.
        out << (e.positioned ? FormatPosition(e.position) : std::string("*")) << " ";
        switch (e.kind) {
            case Kind::kSubmenu:
                out << e.name.GetUTF8String() << " >";
                break;
            case Kind::kSeparator:
                out << "-";
                if (e.action.IsValid()) out << " [" << Hex(e.action) << "]";
                out << " disabled";
                break;
            case Kind::kItem:
                out << e.name.GetUTF8String() << " [" << Hex(e.action) << "]";
                if (!(e.state & kEnabledAction)) out << " disabled";
                if ((e.state & kEnabledAction) && (e.state & kSelectedAction)) out << " ticked";
                break;
        }
        out << "\n";
    }
    return out.str();
}
