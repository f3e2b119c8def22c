/*
 * Rebuilds the Options menu from XML descriptions. RebuildMenu first undoes the previous build,
 * then picks a menu path and start position from the requesting action and runs BuildFromFile on
 * the product mode's folder and on the custom folder. Each file is checked for size and nesting,
 * parsed, narrowed to one language set and one menu, and passed to AddItems, which registers
 * actions, menu items and map entries and calls itself for submenus. A BuildState carries the
 * path, position and counters through one file, while fAdded and the action map outlive the build.
 * The undo needs both, and it must come first because numbering restarts at the same action ID.
 */
#include "OptionsMenu.h"

#include "ActionIDMap.h"
#include "EngineState.h"
#include "Messages.h"
#include "TextEncoding.h"
#include "UILanguage.h"
#include "VendorFolder.h"

#include <tinyxml.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kRootElement = "vrqMenus";
constexpr const char* kSetElement = "vrqMenuSet";
constexpr const char* kItemElement = "vrqMenuItem";
constexpr const char* kFallbackLanguage = "en-US";
constexpr const char* kPlugInDisplayName = "PX Tag Display";
constexpr PMReal kPopupFirstPositionMerge = 12.3;
constexpr PMReal kPopupFirstPositionCatalog = 7.2;
constexpr PMReal kMainFirstPosition = 11.0;

// An absent attribute reads as empty text, so callers can compare or copy the result without a
// null test.
const char* Attribute(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? value : "";
}

PMString UserText(const char* utf8) {
    PMString text(utf8);
    text.SetTranslatable(false);
    return text;
}

// A name or script of the file as the user wrote it: TinyXML hands the bytes over as they stand
// in the file, so a file in a legacy encoding gives the platform code page's bytes.
PMString FileText(const std::string& bytes, bool legacyEncoding) {
    PMString text = legacyEncoding ? PMString(Windows1252ToUTF16(bytes)) : PMString(bytes);
    text.SetTranslatable(false);
    return text;
}

// Whether TinyXML reads the text in a legacy 8-bit encoding: no UTF-8 byte-order mark, and the
// first declaration names an encoding other than UTF-8 (TinyXML's own rule).
bool IsLegacyEncoded(const TiXmlDocument& document, const std::string& text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) return false;
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
        const TiXmlDeclaration* declaration = node->ToDeclaration();
        if (!declaration) continue;
        const char* encoding = declaration->Encoding();
        // Only the first declaration decides. One with a missing or empty encoding counts as
        // UTF-8, and both spellings of that name match in any letter case.
        return encoding && encoding[0] != 0 && strcasecmp(encoding, "UTF-8") != 0 && strcasecmp(encoding, "UTF8") != 0;
    }
    return false;
}

void ReportFile(const char* key, const std::string& file) {
    const PMString path = UserText(file.c_str());
    ReportErrorKeyWithArgs(key, &path);
}

// The deepest element nesting of an XML text, counted without parsing it, so that a text nested
// too deeply never reaches the recursive parser. Comments, processing instructions, declarations,
// CDATA and quoted attribute values are stepped over; anything odd counts as deeper, not shallower.
int32 ElementNesting(const std::string& text) {
    int32 depth = 0;
    int32 deepest = 0;
    const size_t n = text.size();
    size_t i = 0;
    // Moves to just after the next terminator, or to the end of the text when there is none, so an
    // unterminated construct still ends the scan.
    auto skipPast = [&](const char* end) {
        const size_t at = text.find(end, i);
        i = at == std::string::npos ? n : at + std::strlen(end);
    };
    while (i < n) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        // The longer openings are tested before the plain "<!" they begin with; otherwise a ">"
        // inside a comment or CDATA section would end the skip too early and its contents would be
        // counted as tags.
        if (text.compare(i, 4, "<!--") == 0) {
            skipPast("-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            skipPast("]]>");
        } else if (text.compare(i, 2, "<?") == 0) {
            skipPast("?>");
        } else if (text.compare(i, 2, "<!") == 0) {
            skipPast(">");
        } else if (text.compare(i, 2, "</") == 0) {
            // A stray end tag leaves the depth at zero, so it cannot hide the nesting that follows
            // it.
            if (depth > 0) --depth;
            skipPast(">");
        } else {
            // A start tag: up to its ">" outside quotes; "/>" closes it at once.
            ++i;
            char quote = 0;
            bool selfClosing = false;
            for (; i < n; ++i) {
                const char c = text[i];
                // Inside quotes only the same quote character matters, so a ">" or "/" in an
                // attribute value does not close the tag.
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    // The index has already moved past the "<", so looking one character back
                    // stays within this tag.
                    selfClosing = text[i - 1] == '/';
                    ++i;
                    break;
                }
            }
            // An open tag raises the depth for what follows, while a self-closed one counts as one
            // level deeper without staying open: in <a><b/></a>, a sets the depth to 1, b makes
            // the deepest 2 and the depth remains 1.
            if (!selfClosing) deepest = std::max(deepest, ++depth);
            else deepest = std::max(deepest, depth + 1);
        }
    }
    return deepest;
}

// The set of menus for the user's language: the locale's set, else the "en-US" set, else none.
const TiXmlElement* ChooseMenuSet(const TiXmlElement* root) {
    const TiXmlElement* fallback = nullptr;
    for (const TiXmlElement* set = root->FirstChildElement(kSetElement); set; set = set->NextSiblingElement()) {
        const char* language = Attribute(set, "language");
        // Only the first fallback set is kept, and the walk goes on because a set for the current
        // locale may come later and takes precedence.
        if (!fallback && strcasecmp(language, kFallbackLanguage) == 0) fallback = set;
        if (IsCurrentUILocale(language)) return set;
    }
    return fallback;
}

const TiXmlElement* FindMenu(const TiXmlElement* set, const char* menuName) {
    for (const TiXmlElement* menu = set->FirstChildElement(); menu; menu = menu->NextSiblingElement()) {
        const char* plugin = Attribute(menu, "pluginName");
        // These comparisons respect letter case, unlike the one for the fallback language. A menu
        // without an id reads as empty and so never matches "Options".
        if ((plugin[0] == 0 || std::strcmp(plugin, kPlugInDisplayName) == 0) && std::strcmp(Attribute(menu, "id"), menuName) == 0)
            return menu;
    }
    return nullptr;
}

}  // namespace

void TGPXDynOptMnuDynamicMenu::RebuildMenu(ActionID dynamicActionID, IPMUnknown*) {
    IActionManager* actions = GetActionManager();
    IMenuManager* menus = GetMenuManager();
    InterfacePtr<IVRQActionIDToPMStringData> map(this, UseDefaultIID());
    // Leaving before the removal keeps the existing menu whole when a manager or the map is
    // unavailable.
    if (!actions || !menus || !map) return;

    RemoveOldEntries(actions, menus, map.get());

    BuildState state;
    if (dynamicActionID == kOptionsMenuMainDynamicAction) {
        state.path = kOptionsMenuMainPath;
        state.position = kMainFirstPosition;
    } else if (dynamicActionID == kOptionsMenuPopupDynamicAction) {
        state.path = kOptionsMenuPopupPath;
        state.position = gEngineState.ProductMode == kProductModeCatalog ? kPopupFirstPositionCatalog
                                                                          : kPopupFirstPositionMerge;
    } else {
        return;
    }
    const std::string menuPath = state.path;
    std::string folder;
    GetModeOptionsFolder(gEngineState.ProductMode, folder);
    state.firstAction = kOptionsMenuFirstEntryAction;
    BuildFromFile((fs::path(folder) / kMenuDescriptionFileName).string(), actions, menus, map.get(), state);

    // The custom file's entries follow, their IDs after the last one the map holds.
    ActionID last = kOptionsMenuFirstEntryAction;
    (void)map->GetLastActionID(last);  // an empty map leaves the first ID, as the first file's start
    BuildState custom;
    custom.path = menuPath;
    // If the first file mapped 0x1B9B39 to 0x1B9B3B, this file starts at 0x1B9B3C. With an empty
    // map it starts at 0x1B9B3A.
    custom.firstAction = last + 1;
    // Positions run on from the first file: in the main menu, three plain entries there move the
    // start from 11.0 to 14.0.
    custom.position = state.position;
    GetCustomOptionsFolder(folder);
    BuildFromFile((fs::path(folder) / kMenuDescriptionFileName).string(), actions, menus, map.get(), custom);

    // The warning is given once and armed again only by a rebuild in which both files fit, so
    // repeated rebuilds of the same long menu do not repeat the alert.
    if (!state.tooMany && !custom.tooMany) {
        fWarnedTooMany = false;
    } else if (!fWarnedTooMany) {
        fWarnedTooMany = true;
        ReportErrorKey(kMenuDescTooManyEntriesKey);
    }
}

void TGPXDynOptMnuDynamicMenu::RemoveOldEntries(IActionManager* actions, IMenuManager* menus,
                                                IVRQActionIDToPMStringData* map) {
    // Every item added before, submenus last added first so that nothing is left inside them.
    for (auto it = fAdded.rbegin(); it != fAdded.rend(); ++it) menus->RemoveMenuItem(PMString(it->first), it->second);
    fAdded.clear();
    // Every action the map names, then the map itself, emptied from its end.
    while (map->GetCount() > 0) {
        // The ID is read before the removal, since afterwards that index no longer names the
        // entry.
        const ActionID id = map->GetNthActionID(map->GetCount() - 1);
        actions->RemoveAction(id);
        map->Remove(id);
    }
}

void TGPXDynOptMnuDynamicMenu::BuildFromFile(const std::string& file, IActionManager* actions, IMenuManager* menus,
                                             IVRQActionIDToPMStringData* map, BuildState& state) {
    std::error_code error;
    // A file that is absent or empty adds nothing and raises no alert, so either folder may go
    // without one.
    if (!fs::is_regular_file(file, error)) return;
    const uintmax_t size = fs::file_size(file, error);
    if (error || size == 0) return;
    // The bound is tested before the buffer is allocated; a file of exactly 1048576 bytes is still
    // read.
    if (size > static_cast<uintmax_t>(kMaxMenuFileSize)) {
        ReportFile(kMenuDescTooLargeKey, file);
        return;
    }
    std::string text(static_cast<size_t>(size), '\0');
    std::ifstream in(file, std::ios::binary);
    // Reading fewer bytes than the size found above, as when the file shrinks in between, is
    // reported like a parse error instead of parsing a partly filled buffer.
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
        ReportFile(kMenuDescParseErrorKey, file);
        return;
    }
    // Sixteen levels pass and seventeen do not: an entry inside twelve nested submenus sits at
    // level 16, after root, set and menu. This also bounds the recursion of AddItems.
    if (ElementNesting(text) > kMaxMenuNesting) {
        ReportFile(kMenuDescTooDeepKey, file);
        return;
    }
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error()) {
        ReportErrorKey(kMenuDescParseErrorKey);
        return;
    }
    const TiXmlElement* root = document.FirstChildElement(kRootElement);
    // Well-formed XML without the expected root, set or menu is not an error; it simply adds no
    // entries.
    if (!root) return;
    const TiXmlElement* set = ChooseMenuSet(root);
    if (!set) return;
    const TiXmlElement* menu = FindMenu(set, kOptionsMenuName);
    if (!menu) return;
    // Must be settled before AddItems runs, which converts each name and script according to it.
    state.legacyEncoding = IsLegacyEncoded(document, text);
    AddItems(menu, actions, menus, map, state);
}

void TGPXDynOptMnuDynamicMenu::AddItems(const TiXmlElement* parent, IActionManager* actions,
                                        IMenuManager* menus, IVRQActionIDToPMStringData* map, BuildState& state) {
    for (const TiXmlElement* item = parent->FirstChildElement(kItemElement); item; item = item->NextSiblingElement()) {
        const char* typeText = item->Attribute("type");
        // Only a missing type means "entry". Any other unknown type, an empty one included, adds
        // nothing but still takes a position.
        const std::string type = typeText ? typeText : "entry";
        const std::string name = Attribute(item, "name");
        const std::string script = Attribute(item, "script");
        if (type == "entry") {
            // The state is shared through the recursion, so entries inside submenus draw from the
            // same run of IDs.
            const ActionID id = state.firstAction + static_cast<uint32>(state.entries);
            // The bound is on the ID, not on this file's count, so it covers both files together:
            // 100 entries fill 0x1B9B39 to 0x1B9B9C, and the next ID is refused.
            if (id.Get() >= kOptionsMenuFirstEntryAction.Get() + kMaxOptionsMenuEntries) {
                state.tooMany = true;
            } else {
                const bool separator = name == "-";
                const PMString title = FileText(name, state.legacyEncoding);
                // A failed registration leaves neither a menu item nor a map entry, but its ID
                // still counts as used, so the following entries keep theirs.
                if (actions->AddAction(fBoss->GetClass(), id, title, PMString(kOptionsMenuActionArea),
                                       kNormalAction, separator ? kNeverEnabled : kCustomEnabling) == kSuccess) {
                    const std::string itemPath = separator ? state.path + ":-" : state.path;
                    if (menus->AddMenuItem(id, UserText(itemPath.c_str()), state.position) == kSuccess)
                        fAdded.emplace_back(itemPath, id);
                    // Recorded even when the menu item could not be added, because
                    // RemoveOldEntries finds the actions to remove through the map.
                    map->Add(id, FileText(script, state.legacyEncoding), title);
                }
                ++state.entries;
            }
        } else if (type == "submenu") {
            const std::string outer = state.path;
            // Paths are kept in UTF-8, so a legacy name is converted before it is joined: outer
            // path "P" and name "Tools" give "P:&Tools", and the submenu itself is added at
            // "P:&Tools:".
            state.path = outer + ":&" + FileText(name, state.legacyEncoding).GetUTF8String();
            const std::string submenuPath = state.path + ":";
            if (menus->AddMenuItem(ActionID(), UserText(submenuPath.c_str()), state.position) == kSuccess)
                fAdded.emplace_back(submenuPath, ActionID());
            // The submenu takes its own position before its children are added, and the children
            // go on counting: a submenu at 11.0 with two entries puts them at 12.0 and 13.0, and
            // its next sibling at 14.0.
            state.position += 1;
            ++state.items;
            AddItems(item, actions, menus, map, state);
            // Only the path goes back to the outer level; position and counters keep what the
            // children used. The shared advance below is skipped because it was already made
            // before the recursion.
            state.path = outer;
            continue;
        }
        state.position += 1;
        ++state.items;
    }
}
