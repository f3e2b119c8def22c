// Command-file verbs of the workspace area: swatches, styles and the selection, all in the front
// document. Objects are named by their UID number as other verbs print it.
#include "WorkspaceInternal.h"

#include "CommandFile.h"
#include "IDocument.h"

#include <cstdlib>
#include <ostream>

namespace hostimpl {

namespace {

using Args = std::vector<std::string>;


std::string Text(const PMString& s) { return s.GetUTF8String(); }

// The words are the names under which RegisterWorkspaceVerbs registers the two style verbs, so a
// message starts with the verb that was typed. Change both places together.
const char* KindWord(StyleKind kind) { return kind == StyleKind::kCharacter ? "char-style" : "para-style"; }

// char-style / para-style NAME [based-on=NAME] [font=FAMILY] [face=STYLE] [size=PT] [color=SWATCH]
// [align=left|center|right|justify]
ErrorCode MakeStyle(StyleKind kind, const Args& a, std::ostream& out) {
    const char* usage = kind == StyleKind::kCharacter
                            ? "char-style NAME [based-on=NAME] [font=FAMILY] [face=STYLE] [size=PT] [color=SWATCH]"
                            : "para-style NAME [based-on=NAME] [font=FAMILY] [face=STYLE] [size=PT] [color=SWATCH] "
                              "[align=left|center|right|justify]";
    // a[0] is the verb itself and a[1] the style's name, so options start at index 2.
    if (a.size() < 2) return CommandFile::Usage(out, usage);
    // The document is needed before the options are read, because based-on and color are looked up
    // in it by name.
    IDataBase* db = CommandFile::FrontDataBase(out);
    if (!db) return kFailure;
    UID basedOn;
    StyleAttributes attrs;
    for (size_t i = 2; i < a.size(); ++i) {
        // Splits at the first equals sign, so the value may hold more of them: "based-on=A=B"
        // gives the key "based-on" and the value "A=B". A word with no equals sign is a usage
        // error.
        const size_t eq = a[i].find('=');
        if (eq == std::string::npos) return CommandFile::Usage(out, usage);
        const std::string key = a[i].substr(0, eq), value = a[i].substr(eq + 1);
        if (key == "based-on") {
            // The search is limited to styles of the same kind, so a paragraph style cannot be
            // named as the base of a character style.
            basedOn = WorkspaceUtils::FindStyle(db, kind, PMString(value));
            // The comma operator prints the message first and then makes kFailure the returned
            // value. The other one-line failures here work the same way.
            if (!basedOn.IsValid()) return out << KindWord(kind) << ": no style named " << value << "\n", kFailure;
        } else if (key == "font") {
            attrs.fontFamily = PMString(value);
        } else if (key == "face") {
            attrs.fontStyle = PMString(value);
        } else if (key == "size") {
            if (!CommandFile::ParseReal(value, attrs.pointSize)) return CommandFile::Usage(out, usage);
        } else if (key == "color") {
            attrs.fillColor = WorkspaceUtils::FindSwatch(db, PMString(value));
            if (!attrs.fillColor.IsValid()) return out << KindWord(kind) << ": no swatch named " << value << "\n", kFailure;
        } else if (key == "align" && kind == StyleKind::kParagraph) {
            // The position of a word is cast straight to ParagraphAlignment, so this order must
            // match the enum's values: "justify" is found at n = 3. An unknown word matches
            // nothing and leaves the alignment unset, which the test after the loop turns into a
            // usage error.
            static const char* const kWords[] = {"left", "center", "right", "justify"};
            for (int32 n = 0; n < 4; ++n) {
                if (value == kWords[n]) attrs.alignment = static_cast<ParagraphAlignment>(n);
            }
            if (attrs.alignment == ParagraphAlignment::kUnset) return CommandFile::Usage(out, usage);
        } else {
            // Also reached by align= on a character style, since the branch above takes it for
            // paragraph styles only.
            return CommandFile::Usage(out, usage);
        }
    }
    // Creation waits until the whole line has been parsed, so a bad option further along does not
    // leave a half-specified style behind.
    const UID style = WorkspaceUtils::CreateStyle(db, kind, PMString(a[1]), basedOn, attrs);
    if (!style.IsValid()) {
        out << KindWord(kind) << ": cannot make \"" << a[1] << "\" (the name is taken or a value is out of range)\n";
        return kFailure;
    }
    out << KindWord(kind) << " " << style.Get() << " " << a[1] << "\n";
    return kSuccess;
}

// Prints one line per style in table order, so the root comes first. A missing table prints
// nothing and still counts as success.
ErrorCode PrintStyles(const Args& a, std::ostream& out) {
    if (a.size() != 2 || (a[1] != "char" && a[1] != "para")) return CommandFile::Usage(out, "styles char|para");
    IDataBase* db = CommandFile::FrontDataBase(out);
    if (!db) return kFailure;
    InterfacePtr<IStyleTable> table(
        WorkspaceUtils::QueryStyleTable(db, a[1] == "char" ? StyleKind::kCharacter : StyleKind::kParagraph));
    for (int32 i = 0; table && i < table->GetStyleCount(); ++i) {
        InterfacePtr<IStyleInfo> info(db, table->GetNthStyle(i), UseDefaultIID());
        if (!info) continue;
        out << table->GetNthStyle(i).Get() << " " << Text(info->GetName());
        // The root is based on nothing and so gets no suffix.
        if (info->GetBasedOn().IsValid()) out << " (based on " << Text(WorkspaceUtils::GetStyleName(db, info->GetBasedOn())) << ")";
        out << "\n";
    }
    return kSuccess;
}

// Prints the swatches in list order, with the colour values added where the name does not already
// give them.
ErrorCode PrintSwatches(const Args&, std::ostream& out) {
    IDataBase* db = CommandFile::FrontDataBase(out);
    if (!db) return kFailure;
    InterfacePtr<ISwatchList> list(WorkspaceUtils::QuerySwatchList(db));
    for (int32 i = 0; list && i < list->GetSwatchCount(); ++i) {
        InterfacePtr<ISwatchInfo> info(db, list->GetNthSwatch(i), UseDefaultIID());
        if (!info) continue;
        out << list->GetNthSwatch(i).Get() << " " << Text(info->GetName());
        const PMString values = WorkspaceUtils::ProcessSwatchName(info->GetCMYK());
        // A process swatch whose name equals the name built from its values would show the same
        // text twice, so the values are left out. Other swatch types are printed by name alone.
        if (info->GetType() == SwatchType::kProcess && values != info->GetName()) out << " (" << Text(values) << ")";
        out << "\n";
    }
    return kSuccess;
}

ErrorCode MakeSwatch(const Args& a, std::ostream& out) {
    const char* usage = "swatch C M Y K [NAME]  (percentages 0..100)";
    CMYKValues cmyk;
    // The count is tested first, so a[1] to a[4] exist when they are parsed: "swatch 0 50 100 0"
    // has five words and a name makes six. The range test comes last, once the four values have
    // been filled in.
    if (a.size() < 5 || a.size() > 6 || !CommandFile::ParseReal(a[1], cmyk.cyan) || !CommandFile::ParseReal(a[2], cmyk.magenta) ||
        !CommandFile::ParseReal(a[3], cmyk.yellow) || !CommandFile::ParseReal(a[4], cmyk.black) || !cmyk.IsValid()) {
        return CommandFile::Usage(out, usage);
    }
    IDataBase* db = CommandFile::FrontDataBase(out);
    if (!db) return kFailure;
    // Without NAME an empty name is handed on. The success message therefore reads the name back
    // from the new swatch instead of echoing the argument.
    const PMString name(a.size() == 6 ? a[5] : std::string());
    const UID swatch = WorkspaceUtils::CreateProcessSwatch(db, cmyk, name);
    if (!swatch.IsValid()) return out << "swatch: the name is taken by a swatch of other values\n", kFailure;
    out << "swatch " << swatch.Get() << " " << Text(WorkspaceUtils::GetSwatchName(db, swatch)) << "\n";
    return kSuccess;
}

// The common failure of the three select verbs. It is also what they print when there is no
// selection manager.
ErrorCode Refused(std::ostream& out, const char* what) {
    out << what << ": not an object of that kind in the front document, or out of range\n";
    return kFailure;
}

// Checks only that the words are numbers. Whether the UID is a story and the range lies inside it
// is left to the selection manager, whose refusal becomes the message from Refused.
ErrorCode SelectText(const Args& a, std::ostream& out) {
    UID story;
    int32 start = 0, length = 0;
    if (a.size() != 4 || !CommandFile::ParseUID(a[1], story) || !CommandFile::ParseInt(a[2], start) || !CommandFile::ParseInt(a[3], length)) {
        return CommandFile::Usage(out, "select-text STORY START LENGTH");
    }
    IDataBase* db = CommandFile::FrontDataBase(out);
    if (!db) return kFailure;
    ISelectionManager* manager = GetSelectionManager();
    return manager && manager->SelectText(UIDRef(db, story), start, length) ? kSuccess : Refused(out, "select-text");
}

ErrorCode SelectCells(const Args& a, std::ostream& out) {
    UID table;
    // The row and column counts stay at 1 unless both are given, so "select-cells 40 2 3" asks for
    // the single cell at row 2, column 3 of table 40. Giving only one of the two counts is a usage
    // error.
    GridArea cells{0, 0, 1, 1};
    if ((a.size() != 4 && a.size() != 6) || !CommandFile::ParseUID(a[1], table) || !CommandFile::ParseInt(a[2], cells.firstRow) ||
        !CommandFile::ParseInt(a[3], cells.firstColumn) ||
        (a.size() == 6 && (!CommandFile::ParseInt(a[4], cells.rowCount) || !CommandFile::ParseInt(a[5], cells.columnCount)))) {
        return CommandFile::Usage(out, "select-cells TABLE ROW COLUMN [ROWS COLUMNS]");
    }
    IDataBase* db = CommandFile::FrontDataBase(out);
    if (!db) return kFailure;
    ISelectionManager* manager = GetSelectionManager();
    return manager && manager->SelectTableCells(UIDRef(db, table), cells) ? kSuccess : Refused(out, "select-cells");
}

ErrorCode SelectItems(const Args& a, std::ostream& out) {
    if (a.size() < 2) return CommandFile::Usage(out, "select-items ITEM [ITEM ...]");
    IDataBase* db = CommandFile::FrontDataBase(out);
    if (!db) return kFailure;
    // The full list is built before the manager is called, so one unreadable number ends the verb
    // with the current selection untouched.
    UIDList items(db);
    for (size_t i = 1; i < a.size(); ++i) {
        UID uid;
        if (!CommandFile::ParseUID(a[i], uid)) return CommandFile::Usage(out, "select-items ITEM [ITEM ...]");
        items.Append(uid);
    }
    ISelectionManager* manager = GetSelectionManager();
    return manager && manager->SelectPageItems(items) ? kSuccess : Refused(out, "select-items");
}

// Asks for text first, then cells, then page items, and prints the first that applies. The output
// has the same argument order as the select verbs, so its numbers can be fed back to them. No
// manager or no selection prints "selection none", which is not a failure.
ErrorCode PrintSelection(const Args&, std::ostream& out) {
    ISelectionManager* manager = GetSelectionManager();
    TextTarget text;
    TableTarget table;
    if (manager && manager->GetTextSelection(text)) {
        out << "selection text " << text.story.GetUID().Get() << " " << text.start << " " << text.length << "\n";
    } else if (manager && manager->GetTableSelection(table)) {
        const GridArea& c = table.cells;
        out << "selection cells " << table.table.GetUID().Get() << " " << c.firstRow << " " << c.firstColumn << " "
            << c.rowCount << " " << c.columnCount << "\n";
    } else if (manager && manager->GetSelectionKind() == SelectionKind::kLayout) {
        out << "selection items";
        for (UID uid : manager->GetSelectedItems()) out << " " << uid.Get();
        out << "\n";
    } else {
        out << "selection none\n";
    }
    return kSuccess;
}

}  // namespace

// Ties the verb names to their functions. The two style verbs go through lambdas because MakeStyle
// needs the style kind as an extra argument, which the common verb signature has no room for.
void RegisterWorkspaceVerbs() {
    CommandFile::Register("swatch", &MakeSwatch);
    CommandFile::Register("swatches", &PrintSwatches);
    CommandFile::Register("char-style", [](const Args& a, std::ostream& out) { return MakeStyle(StyleKind::kCharacter, a, out); });
    CommandFile::Register("para-style", [](const Args& a, std::ostream& out) { return MakeStyle(StyleKind::kParagraph, a, out); });
    CommandFile::Register("styles", &PrintStyles);
    CommandFile::Register("select-text", &SelectText);
    CommandFile::Register("select-cells", &SelectCells);
    CommandFile::Register("select-items", &SelectItems);
    CommandFile::Register("deselect", [](const Args&, std::ostream&) {
        SelectionManager::DeselectAll();
        return kSuccess;
    });
    CommandFile::Register("selection", &PrintSelection);
}

}  // namespace hostimpl
