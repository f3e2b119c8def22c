// The layout's command-file verbs and the printed form of a layout.
//
// Verbs work on the front document. Items made by a verb get a NAME that later lines use; any
// item can also be named by its UID as "#123". Spreads are 1-based positions; pages are document
// page positions ("3") or master pages ("A:1", prefix and 1-based position).
#include "LayoutUtils.h"

#include "ClipboardUtils.h"
#include "CommandFile.h"
#include "FrameFitting.h"
#include "GraphicsPort.h"
#include "IAdornmentList.h"
#include "IDocument.h"
#include "IGeometry.h"
#include "ILayerList.h"
#include "IMasterSpreadList.h"
#include "IPageList.h"
#include "ISectionList.h"
#include "ISpreadList.h"
#include "ImportProviders.h"
#include "Links.h"
#include "LayoutInternal.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <map>
#include <sstream>

using namespace hostimpl::layout;

namespace {

// --- Printing -----------------------------------------------------------------------------------

std::string Num(PMReal v) {
    // Magnitudes below half a thousandth are turned into plain 0.0 first, because "%.3f" would
    // print a tiny negative such as -0.0002 as "-0.000", and the trimming below would leave "-0".
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", std::fabs(v) < 5e-4 ? 0.0 : v);
    // The three decimals guarantee a point for finite values, so trimming zeros stops there and
    // leaves the whole part alone: 12.5 goes "12.500" to "12.5", and 100 goes "100.000" to "100."
    // to "100".
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// The edges come out in the order left, top, right, bottom, which is also the order ParseRect
// reads them in.
std::string Rect(const PMRect& r) {
    return "(" + Num(r.Left()) + " " + Num(r.Top()) + " " + Num(r.Right()) + " " + Num(r.Bottom()) + ")";
}

std::string Quote(const PMString& s) { return "\"" + s.GetUTF8String() + "\""; }

// Upper-case digits without padding, so 255 prints as "0xFF".
std::string Hex(uint32 v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

std::string PageName(IDataBase* db, UID page) { return LayoutUtils::GetPageName(UIDRef(db, page)).GetUTF8String(); }

// The words of the numbering styles, in SectionNumbering order (command files and printing).
const char* const kNumberingWords[] = {"arabic", "upper-roman", "lower-roman", "upper-letters", "lower-letters"};
// The table is used in both directions: the section verb turns a word's position into a
// SectionNumbering, and DescribeLayout turns the enum value back into a word. The assertion
// catches a missing word but not a wrong order, so a new style needs its word at the matching
// place.
static_assert(sizeof kNumberingWords / sizeof kNumberingWords[0] == kLastSectionNumbering + 1,
              "one word per numbering style");

// The words of the fitting modes, in FitMode order.
const char* const kFitWords[] = {"content-to-frame", "frame-to-content", "proportionally", "fill",
                                 "center", "top-left", "top-center", "top-right", "center-left",
                                 "center-center", "center-right", "bottom-left", "bottom-center",
                                 "bottom-right"};
// The fit verb casts a word's position in the table straight to FitMode. Only the count is
// asserted here, so swapping two words would compile and quietly select the wrong mode.
static_assert(sizeof kFitWords / sizeof kFitWords[0] == kLastFitMode + 1, "one word per fitting mode");
constexpr const char* kClipUsage =
    "clip ITEM none|edges|embedded|alpha|user [inset=PT] [threshold=0..255] [index=N] [invert] [inside] [bounds|frame]";
constexpr const char* kFitUsage =
    "fit ITEM content-to-frame|frame-to-content|proportionally|fill|center|top-left|top-center|top-right|"
    "center-left|center-center|center-right|bottom-left|bottom-center|bottom-right";

// Picks the words that describe an item in the printed layout. Frames are told apart by their
// content type, and placed graphics add their path and link status. Classes without a wording of
// their own fall through to the class number in hex, so a new kind of item still prints something
// recognisable.
std::string ItemKind(IDataBase* db, UID uid) {
    const ClassID cls = db->GetClass(uid);
    if (IsA(db, uid, kSplineItemBoss)) {
        InterfacePtr<IGraphicFrameData> data = Get<IGraphicFrameData>(db, uid);
        // A frame that has no frame data is described the same way as an unassigned one.
        const FrameContent content = data ? data->GetContentType() : FrameContent::kUnassigned;
        return content == FrameContent::kText      ? "frame text"
               : content == FrameContent::kGraphic ? "frame graphic"
                                                   : "frame unassigned";
    }
    if (IsA(db, uid, kGroupItemBoss)) return "group";
    if (IsA(db, uid, kImageItemBoss) || IsA(db, uid, kPDFItemBoss)) {
        InterfacePtr<IPlacedGraphicData> link = Get<IPlacedGraphicData>(db, uid);
        std::string text = IsA(db, uid, kPDFItemBoss) ? "pdf" : "image";
        // Without link data there is no path, page or status to print, so the bare "image" or
        // "pdf" is the whole description.
        if (!link) return text;
        text += " " + Quote(link->GetLinkPath());
        if (IsA(db, uid, kPDFItemBoss)) text += " page " + std::to_string(link->GetPageNumber());
        return text + " link " + LinkUtils::StatusName(LinkUtils::GetStatus(UIDRef(db, uid)));
    }
    // These two are compared by exact class, unlike the IsA tests above, so another class related
    // to them would get the hex form instead.
    if (cls == kMultiColumnItemBoss) return "multi-column";
    if (cls == kFrameItemBoss) return "column";
    return "item " + Hex(cls.Get());
}

// Writes one line for the item and then calls itself for the children, so a parent comes before
// its contents. Each level of depth adds two spaces; an item at depth 3 starts after six. Optional
// facts are appended only when they apply, which keeps the lines of plain items short.
void PrintItem(IDataBase* db, UID uid, int32 depth, std::ostream& out) {
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << ItemKind(db, uid) << " uid " << uid.Get() << " "
        << Rect(BoundsInSpread(db, uid));
    // Only an item that sits directly on a spread layer is given a page or the pasteboard. Nested
    // items, such as a frame's content or the members of a group, leave it out.
    if (IsA(db, ParentOf(db, uid), kSpreadLayerBoss)) {
        const UID page = OwnerPage(db, uid);
        out << (page.IsValid() ? " on page " + PageName(db, page) : std::string(" on pasteboard"));
    }
    if (InterfacePtr<IItemLockData> lock = Get<IItemLockData>(db, uid); lock && lock->GetLocked()) out << " locked";
    if (InterfacePtr<IGraphicStyle> style = Get<IGraphicStyle>(db, uid)) {
        const GraphicAttributes a = style->GetAttributes();
        // An item whose attributes equal a default-constructed GraphicAttributes prints none of
        // them. Once one differs, fill, stroke and weight are printed together.
        if (a != GraphicAttributes()) {
            out << " fill " << a.fillSwatch.Get() << "/" << Num(a.fillTint) << " stroke " << a.strokeSwatch.Get() << "/"
                << Num(a.strokeTint) << " weight " << Num(a.strokeWeight) << (a.nonPrinting ? " nonprinting" : "");
            // The stroke type is named only when it is not the solid one, so its absence in the
            // output means a solid stroke.
            if (a.strokeType != kSolidPathStrokerBoss) out << " stroke type " << a.strokeType.Get();
        }
    }
    if (InterfacePtr<IAdornmentList> adornments = Get<IAdornmentList>(db, uid)) {
        for (int32 i = 0; i < adornments->GetCount(); ++i)
            out << " adornment " << Hex(adornments->GetNthClass(i).Get());
    }
    out << "\n";
    // The children follow after the line break, one level deeper, in the order ChildrenOf gives
    // them.
    for (UID child : ChildrenOf(db, uid)) PrintItem(db, child, depth + 1, out);
}

// Prints what master spreads and ordinary spreads have in common: first the pages with their
// masters and overrides, then the items layer by layer. DescribeLayout writes the heading line
// before calling it.
void PrintSpreadBody(IDataBase* db, UID spread, std::ostream& out) {
    for (UID page : PagesOf(db, spread)) {
        out << "    page " << PageName(db, page) << " uid " << page.Get() << " " << Rect(BoundsInSpread(db, page));
        InterfacePtr<IPageMaster> pm = Get<IPageMaster>(db, page);
        // A page of a master spread has no " master" part; only pages that are not master pages
        // tell which master is applied to them.
        if (pm && !pm->IsMasterPage()) {
            out << " master " << LayoutUtils::GetMasterName(db, pm->GetMasterSpreadUID()).GetUTF8String();
        }
        InterfacePtr<IPageOverrides> overrides = Get<IPageOverrides>(db, page);
        // The null test sits in the loop condition, so a page without the overrides interface
        // simply prints no entries.
        for (int32 i = 0; overrides && i < overrides->GetCount(); ++i) {
            const IPageOverrides::Entry e = overrides->GetNth(i);
            // An entry reads as master item, arrow, local item: "override 120->345" for a local
            // copy with UID 345, and "override 120->none" when the entry has no valid local item.
            out << " override " << e.masterItem.Get() << "->"
                << (e.localItem.IsValid() ? std::to_string(e.localItem.Get()) : std::string("none"));
        }
        out << "\n";
    }
    for (UID layer : ChildrenOf(db, spread)) {
        InterfacePtr<ISpreadLayer> sl = Get<ISpreadLayer>(db, layer);
        const std::vector<UID> items = ChildrenOf(db, layer);
        // The layer that holds the pages is left out because the pages were printed above, and
        // layers without items are left out to keep the text short. A layer missing here may
        // therefore still exist; the "layers" part lists the document's layers.
        if (!sl || sl->IsPagesLayer() || items.empty()) continue;
        InterfacePtr<IDocumentLayer> docLayer = Get<IDocumentLayer>(db, sl->GetDocLayerUID());
        // A spread layer whose document layer cannot be reached prints "?" for its name, and its
        // items are still listed.
        out << "    layer " << (docLayer ? Quote(docLayer->GetName()) : std::string("?")) << "\n";
        // Depth 3 gives six spaces, one step inside the four spaces of the layer line.
        for (UID item : items) PrintItem(db, item, 3, out);
    }
}

}  // namespace

// Builds the whole text in a fixed order: layers, masters, spreads, sections. All four lists are
// fetched before anything is written, so a database that lacks one of them gives an empty string
// and not a partial description.
std::string LayoutUtils::DescribeLayout(IDataBase* db) {
    std::ostringstream out;
    InterfacePtr<ILayerList> layers = GetDocList<ILayerList>(db);
    InterfacePtr<IMasterSpreadList> masters = GetDocList<IMasterSpreadList>(db);
    InterfacePtr<ISpreadList> spreads = GetDocList<ISpreadList>(db);
    InterfacePtr<ISectionList> sections = GetDocList<ISectionList>(db);
    if (!layers || !masters || !spreads || !sections) return std::string();

    out << "layers\n";
    for (int32 i = 0; i < layers->GetCount(); ++i) {
        const UID uid = layers->GetNthLayerUID(i);
        InterfacePtr<IDocumentLayer> layer = Get<IDocumentLayer>(db, uid);
        if (!layer) continue;
        // The number in front of a layer is its 0-based index in the list, unlike spreads and
        // section pages, which are printed 1-based.
        out << "  " << i << " " << Quote(layer->GetName()) << " uid " << uid.Get()
            << (layer->IsVisible() ? "" : " hidden") << (layer->IsLocked() ? " locked" : "")
            << (uid == layers->GetActiveLayerUID() ? " active" : "") << "\n";
    }
    out << "masters\n";
    for (int32 i = 0; i < masters->GetMasterSpreadCount(); ++i) {
        const UID uid = masters->GetNthMasterSpreadUID(i);
        InterfacePtr<IMasterSpread> m = Get<IMasterSpread>(db, uid);
        // An entry without the interface is skipped whole, together with the body that would have
        // followed its heading.
        if (!m) continue;
        out << "  master " << m->GetName().GetUTF8String() << " uid " << uid.Get() << " based on "
            << GetMasterName(db, m->GetBasedOnUID()).GetUTF8String() << "\n";
        PrintSpreadBody(db, uid, out);
    }
    out << "spreads\n";
    for (int32 i = 0; i < spreads->GetSpreadCount(); ++i) {
        const UID uid = spreads->GetNthSpreadUID(i);
        // Printed as i + 1 so that the number can be used as it stands for the SPREAD word of a
        // verb; Spread() takes the 1 off again.
        out << "  spread " << i + 1 << " uid " << uid.Get() << "\n";
        PrintSpreadBody(db, uid, out);
    }
    out << "sections\n";
    for (int32 i = 0; i < sections->GetSectionCount(); ++i) {
        InterfacePtr<ISection> s = Get<ISection>(db, sections->GetNthSectionUID(i));
        if (!s) continue;
        // The start page is given as its 1-based document position, the form Page() reads, and not
        // as the page's own name, which may carry a prefix or a different numbering.
        out << "  section at page " << LayoutUtils::GetPageIndex(UIDRef(db, s->GetStartPageUID())) + 1 << " prefix "
            << Quote(s->GetPrefix())
            << (s->GetContinueNumbering() ? std::string(" continue") : " start " + std::to_string(s->GetStartNumber()));
        // Arabic numbering, an empty marker and an included prefix are the values the section verb
        // assumes when its options are left out, so only departures from them are printed.
        if (s->GetNumbering() != SectionNumbering::kArabic) {
            out << " " << kNumberingWords[static_cast<int32>(s->GetNumbering())];
        }
        if (!s->GetMarker().IsEmpty()) out << " marker " << Quote(s->GetMarker());
        if (!s->GetIncludePrefix()) out << " prefix off";
        out << "\n";
    }
    return out.str();
}

// --- Verbs --------------------------------------------------------------------------------------

namespace {

constexpr const char* kSectionUsage =
    "section PAGE PREFIX START|continue [style=arabic|upper-roman|lower-roman|upper-letters|lower-letters] "
    "[marker=TEXT] [prefix=on|off]";

// Names given to items by the command file, per document.
std::map<IDataBase*, std::map<std::string, UID>>& Names() {
    // The inner maps are keyed by the database's address. A later document could get the same
    // address, so the entry has to go when its document closes; see ForgetNames.
    static std::map<IDataBase*, std::map<std::string, UID>> names;
    return names;
}

// Registered as the document close hook by RegisterLayoutVerbs. Erasing a database that has no
// names does nothing.
void ForgetNames(IDataBase* db) { Names().erase(db); }

using Args = std::vector<std::string>;

// A number word read for a layout value: false when it is no number; `problem` says when it is
// one the layout does not take (not finite, or out of its bounds), as the commands would refuse it.
bool ParseNumber(const std::string& word, PMReal least, PMReal most, const char* what, PMReal& value,
                 std::string& problem) {
    // The two kinds of failure stay apart: a word that is no number returns false and leads to the
    // usage line, while a number out of bounds returns true with `problem` filled. The value is
    // stored in both of the latter cases, so callers must test `problem` before they use it.
    if (!CommandFile::ParseReal(word, value)) return false;
    // Only the first problem on a line is kept, so the message tells of the leftmost bad number
    // even when later ones are bad too.
    if (problem.empty()) problem = hostimpl::layout::NumberProblem(value, least, most, what);
    return true;
}
bool ParseCoordinate(const std::string& word, const char* what, PMReal& value, std::string& problem) {
    using hostimpl::layout::kMaxLayoutCoordinate;
    // The bounds are symmetric, since coordinates and offsets may be negative.
    return ParseNumber(word, -kMaxLayoutCoordinate, kMaxLayoutCoordinate, what, value, problem);
}

// Reads four words starting at index `from`: frame passes 4 and resize passes 2, the places where
// LEFT stands in their lines. `r` is written only when all four words are numbers, and the order
// of opposite edges is not compared here.
bool ParseRect(const Args& a, size_t from, PMRect& r, std::string& problem) {
    static const char* const kEdges[4] = {"LEFT", "TOP", "RIGHT", "BOTTOM"};
    PMReal v[4];
    // Tested before the loop because the loop indexes up to from + 3. With from = 4 the line needs
    // at least 8 words, counting the verb.
    if (a.size() < from + 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        if (!ParseCoordinate(a[from + i], kEdges[i], v[i], problem)) return false;
    }
    r = PMRect(v[0], v[1], v[2], v[3]);
    return true;
}

// The optional offset DX DY at words 3 and 4 (0, 0 when the line ends before them): false when
// only one is given or either is no number.
bool ParseOptionalOffset(const Args& a, PMReal& dx, PMReal& dy, std::string& problem) {
    // Set before any return, because the callers declare dx and dy without values and use them
    // when the offset is left out.
    dx = dy = 0;
    if (a.size() <= 3) return true;
    // A line of exactly four words has DX without DY and fails here. The size test comes first, so
    // a[4] is not read when it does not exist.
    return a.size() >= 5 && ParseCoordinate(a[3], "DX", dx, problem) && ParseCoordinate(a[4], "DY", dy, problem);
}

// A verb's number that parsed but cannot be taken: the line fails with the reason.
ErrorCode Refuse(const Args& a, const std::string& problem, std::ostream& out) {
    // The verb itself leads the message, giving for example "move: " and then the reason. Check()
    // is the counterpart for when no reason is known.
    out << a[0] << ": " << problem << "\n";
    return kFailure;
}

PMString Text(const std::string& s) {
    PMString text(s);
    // The text comes from the user's line and is meant literally, so it is marked as not to be
    // translated.
    text.SetTranslatable(false);
    return text;
}

// Resolves an ITEM word. Both routes test the UID against the database, so a name whose item has
// since been deleted gives kInvalidUID and not a stale UID.
UID Item(IDataBase* db, const std::string& name) {
    int32 number = 0;
    // A bare "#", or "#" followed by something that is no integer, is not an error at this point;
    // it goes on to the lookup by name like any other word.
    if (name.size() > 1 && name[0] == '#' && CommandFile::ParseInt(name.substr(1), number)) {
        return db->IsValidUID(UID(static_cast<uint32>(number))) ? UID(static_cast<uint32>(number)) : kInvalidUID;
    }
    auto& names = Names()[db];
    auto it = names.find(name);
    return (it != names.end() && db->IsValidUID(it->second)) ? it->second : kInvalidUID;
}

UID Spread(IDataBase* db, const std::string& ref) {
    int32 n = 0;
    // A word that reads as an integer is taken as a 1-based spread position, so "2" asks for index
    // 1. Anything else is looked up as a master spread.
    if (CommandFile::ParseInt(ref, n)) return LayoutUtils::GetNthSpread(db, n - 1).GetUID();
    return LayoutUtils::FindMasterSpread(db, Text(ref)).GetUID();
}

// Without a colon the word is a document position: "3" asks for index 2. With one, "A:1" finds
// master A and asks it for page index 0. A word that fits neither form gives kInvalidUID.
UID Page(IDataBase* db, const std::string& ref) {
    const size_t colon = ref.find(':');
    int32 n = 0;
    if (colon == std::string::npos) return CommandFile::ParseInt(ref, n) ? LayoutUtils::GetNthPage(db, n - 1).GetUID() : kInvalidUID;
    InterfacePtr<ISpread> master =
        Get<ISpread>(db, LayoutUtils::FindMasterSpread(db, Text(ref.substr(0, colon))).GetUID());
    // The null test comes first, so an unknown master prefix ends here without using the pointer.
    return (master && CommandFile::ParseInt(ref.substr(colon + 1), n)) ? master->GetNthPageUID(n - 1) : kInvalidUID;
}

// kInvalidUID alone is ambiguous, because it is the result both for the "no master" word and for a
// master that was not found. `ok` tells them apart: true for the first, false for the second.
// Callers have to look at it before passing the UID on.
UID Master(IDataBase* db, const std::string& ref, bool& ok) {
    ok = true;
    if (ref == kNoMasterName) return kInvalidUID;
    const UID uid = LayoutUtils::FindMasterSpread(db, Text(ref)).GetUID();
    ok = uid.IsValid();
    return uid;
}


// Passes the error code through unchanged and adds a line only on failure, so a verb can end with
// it in both cases.
ErrorCode Check(ErrorCode err, std::ostream& out, const Args& a) {
    if (err != kSuccess) out << a[0] << ": refused\n";
    return err;
}

// Ends the verbs that create something. An invalid UID is reported as refused and records nothing.
// Using a NAME again replaces the old entry, so later lines mean the newer item; verbs whose
// result takes no name pass an empty string.
ErrorCode Made(IDataBase* db, UID uid, const std::string& name, std::ostream& out, const Args& a) {
    if (!uid.IsValid()) return Check(kFailure, out, a);
    if (!name.empty()) Names()[db][name] = uid;
    return kSuccess;
}

// A verb that needs the front document and at least `minArgs` words after the verb.
void Verb(const char* verb, size_t minArgs, const char* usage,
          std::function<ErrorCode(IDataBase*, const Args&, std::ostream&)> body) {
    // The handler runs long after this function has returned, so it captures by copy. `usage` is
    // copied only as a pointer, which is why callers must pass literals or other strings that live
    // as long as the program.
    CommandFile::Register(verb, [=](const Args& a, std::ostream& out) {
        // a[0] is the verb, hence the + 1. Bodies may read a[1] to a[minArgs] without a test of
        // their own; words beyond that need a size check first.
        if (a.size() < minArgs + 1) return CommandFile::Usage(out, usage);
        IDataBase* db = CommandFile::FrontDataBase(out);
        return db ? body(db, a, out) : kFailure;
    });
}

}  // namespace

namespace hostimpl {
namespace layout {

void RegisterLayoutVerbs() {
    // Starts with no names, so registering again does not carry over items recorded earlier.
    Names().clear();
    AddDocumentCloseHook(&ForgetNames);

    Verb("add-spread", 0, "add-spread [PAGES] [POSITION]", [](IDataBase* db, const Args& a, std::ostream& out) {
        int32 pages = 1, position = 0;
        // The words are parsed left to right, so a POSITION can be given only after PAGES. A
        // missing POSITION stays 0 and reaches AddSpread as -1; a given 1 becomes index 0.
        if ((a.size() > 1 && !CommandFile::ParseInt(a[1], pages)) || (a.size() > 2 && !CommandFile::ParseInt(a[2], position)) ||
            pages > kMaxSpreadPages) {
            return CommandFile::Usage(out, "add-spread [PAGES] [POSITION]");
        }
        return Made(db, LayoutUtils::AddSpread(db, pages, position - 1).GetUID(), "", out, a);
    });
    Verb("duplicate-spread", 1, "duplicate-spread SPREAD", [](IDataBase* db, const Args& a, std::ostream& out) {
        return Made(db, LayoutUtils::DuplicateSpread(UIDRef(db, Spread(db, a[1]))).GetUID(), "", out, a);
    });
    Verb("delete-spread", 1, "delete-spread SPREAD", [](IDataBase* db, const Args& a, std::ostream& out) {
        return Check(LayoutUtils::DeleteSpread(UIDRef(db, Spread(db, a[1]))), out, a);
    });
    Verb("add-page", 1, "add-page SPREAD [POSITION]", [](IDataBase* db, const Args& a, std::ostream& out) {
        // As with add-spread, a missing POSITION is passed on as -1 and a given one is turned from
        // 1-based to 0-based.
        int32 position = 0;
        if (a.size() > 2 && !CommandFile::ParseInt(a[2], position)) return CommandFile::Usage(out, "add-page SPREAD [POSITION]");
        return Made(db, LayoutUtils::AddPage(UIDRef(db, Spread(db, a[1])), position - 1).GetUID(), "", out, a);
    });
    Verb("delete-page", 1, "delete-page PAGE", [](IDataBase* db, const Args& a, std::ostream& out) {
        return Check(LayoutUtils::DeletePage(UIDRef(db, Page(db, a[1]))), out, a);
    });
    Verb("master", 1, "master PREFIX [NAME] [PAGES] [BASED-ON]", [](IDataBase* db, const Args& a, std::ostream& out) {
        int32 pages = 1;
        bool ok = true;
        // BASED-ON is the fifth word, so it needs NAME and PAGES before it, as in "master B Body 2
        // A". When it is missing, `ok` keeps its initial true and the new master is based on
        // nothing.
        const UID basedOn = a.size() > 4 ? Master(db, a[4], ok) : kInvalidUID;
        if ((a.size() > 3 && !CommandFile::ParseInt(a[3], pages)) || pages > kMaxSpreadPages || !ok)
            return CommandFile::Usage(out, "master PREFIX [NAME] [PAGES] [BASED-ON]");
        const PMString name = a.size() > 2 ? Text(a[2]) : PMString();
        return Made(db, LayoutUtils::CreateMasterSpread(db, Text(a[1]), name, pages, basedOn).GetUID(), "", out, a);
    });
    Verb("based-on", 2, "based-on MASTER MASTER|[None]", [](IDataBase* db, const Args& a, std::ostream& out) {
        bool ok1 = true, ok2 = true;
        const UID master = Master(db, a[1], ok1), basedOn = Master(db, a[2], ok2);
        // The "no master" word passes Master() with ok set, which is right for the second word but
        // not for the first: there has to be a real master to change. That is why the first UID is
        // also tested for validity.
        if (!ok1 || !ok2 || !master.IsValid()) return Check(kFailure, out, a);
        return Check(LayoutUtils::SetMasterBasedOn(UIDRef(db, master), basedOn), out, a);
    });
    Verb("apply-master", 2, "apply-master PAGE MASTER|[None]", [](IDataBase* db, const Args& a, std::ostream& out) {
        bool ok = true;
        const UID master = Master(db, a[2], ok);
        // Only `ok` is tested, because an invalid UID with ok set is the request to take the
        // master off the page.
        if (!ok) return Check(kFailure, out, a);
        return Check(LayoutUtils::ApplyMaster(UIDRef(db, Page(db, a[1])), master), out, a);
    });
    Verb("layer", 1, "layer NAME [shown|hidden] [locked|unlocked] [active]",
         [](IDataBase* db, const Args& a, std::ostream& out) {
             // The layer is looked up first and added only when not found, so the same verb
             // creates a layer and changes an existing one, and repeating a line does not make a
             // second layer.
             UIDRef layer = LayoutUtils::FindLayer(db, Text(a[1]));
             if (!layer.IsValid()) layer = LayoutUtils::AddLayer(db, Text(a[1]));
             if (!layer.IsValid()) return Check(kFailure, out, a);
             for (size_t i = 2; i < a.size(); ++i) {
                 // Starting from failure makes an unknown word end the line as refused. The words
                 // act one by one, so those before the bad one have already taken effect: "layer
                 // Notes hidden bold" hides the layer and then reports the refusal.
                 ErrorCode err = kFailure;
                 if (a[i] == "shown" || a[i] == "hidden") err = LayoutUtils::SetLayerVisible(layer, a[i] == "shown");
                 if (a[i] == "locked" || a[i] == "unlocked") err = LayoutUtils::SetLayerLocked(layer, a[i] == "locked");
                 if (a[i] == "active") err = LayoutUtils::SetActiveLayer(layer);
                 if (err != kSuccess) return Check(err, out, a);
             }
             return kSuccess;
         });
    Verb("section", 3, kSectionUsage, [](IDataBase* db, const Args& a, std::ostream& out) {
        int32 start = 1;
        // With "continue" no number is parsed and `start` stays at 1; AddSection receives `cont`
        // beside it.
        const bool cont = a[3] == "continue";
        if (!cont && !CommandFile::ParseInt(a[3], start)) return CommandFile::Usage(out, kSectionUsage);
        SectionNumbering style = SectionNumbering::kArabic;
        PMString marker;
        bool includePrefix = true;
        for (size_t i = 4; i < a.size(); ++i) {
            // A word without "=" gives npos, so the key is the entire word and the value is empty.
            // "style=lower-roman" splits into "style" and "lower-roman".
            const size_t eq = a[i].find('=');
            const std::string key = a[i].substr(0, eq), value = eq == std::string::npos ? "" : a[i].substr(eq + 1);
            bool ok = false;
            if (key == "style") {
                // The position of the matching word is the enum value: "lower-roman" is at index
                // 2. A word that matches none leaves `ok` false and ends in the usage line.
                for (int32 n = 0; n <= kLastSectionNumbering; ++n) {
                    if (value == kNumberingWords[n]) {
                        style = static_cast<SectionNumbering>(n);
                        ok = true;
                    }
                }
            } else if (key == "marker" && eq != std::string::npos) {
                marker = Text(value);
                ok = true;
            } else if (key == "prefix" && (value == "on" || value == "off")) {
                includePrefix = value == "on";
                ok = true;
            }
            // Every option is checked before AddSection is called, so a bad one leaves the
            // document unchanged.
            if (!ok) return CommandFile::Usage(out, kSectionUsage);
        }
        const UIDRef section =
            LayoutUtils::AddSection(UIDRef(db, Page(db, a[1])), Text(a[2]), start, cont, style, marker, includePrefix);
        return Made(db, section.GetUID(), "", out, a);
    });
    Verb("move-to-layer", 2, "move-to-layer LAYER ITEM [ITEM ...]", [](IDataBase* db, const Args& a, std::ostream& out) {
        const UID layer = LayoutUtils::FindLayer(db, Text(a[1])).GetUID();
        UIDList items(db);
        for (size_t i = 2; i < a.size(); ++i) items.Append(Item(db, a[i]));
        if (!layer.IsValid()) return Check(kFailure, out, a);
        return Check(LayoutUtils::MoveToLayer(items, layer), out, a);
    });
    Verb("override", 3, "override NAME PAGE MASTER-ITEM", [](IDataBase* db, const Args& a, std::ostream& out) {
        // A single master item goes in, and the first UID of the returned list is what gets the
        // NAME. An empty list is reported as refused by Made.
        const UIDList copies = LayoutUtils::OverrideMasterItems(UIDRef(db, Page(db, a[2])), UIDList(UIDRef(db, Item(db, a[3]))));
        return Made(db, copies.IsEmpty() ? kInvalidUID : copies[0], a[1], out, a);
    });
    Verb("detach", 1, "detach ITEM [ITEM ...]", [](IDataBase* db, const Args& a, std::ostream& out) {
        UIDList items(db);
        for (size_t i = 1; i < a.size(); ++i) items.Append(Item(db, a[i]));
        return Check(LayoutUtils::DetachOverrides(items), out, a);
    });
    Verb("remove-overrides", 1, "remove-overrides PAGE [PAGE ...]", [](IDataBase* db, const Args& a, std::ostream& out) {
        UIDList pages(db);
        for (size_t i = 1; i < a.size(); ++i) pages.Append(Page(db, a[i]));
        return Check(LayoutUtils::RemoveLocalOverrides(pages), out, a);
    });
    Verb("master-items", 1, "master-items PAGE", [](IDataBase* db, const Args& a, std::ostream& out) {
        const UID page = Page(db, a[1]);
        // A page that has no index in the document is refused before the heading word is written,
        // so the output holds either a complete line or the refusal.
        if (LayoutUtils::GetPageIndex(UIDRef(db, page)) < 0) return Check(kFailure, out, a);
        out << "master-items";
        const UIDList items = LayoutUtils::GetShownMasterItems(UIDRef(db, page));
        // The UIDs are printed without "#"; a later line has to add it to name one of these items.
        for (int32 i = 0; i < items.Length(); ++i) out << " " << items[i].Get();
        out << "\n";
        return kSuccess;
    });
    Verb("frame", 7, "frame NAME text|graphic|unassigned PAGE LEFT TOP RIGHT BOTTOM [LAYER]",
         [](IDataBase* db, const Args& a, std::ostream& out) {
             // The map serves as the check and the conversion in one. Because the count() test
             // below returns for unknown words, the later kinds.at() cannot throw.
             const std::map<std::string, FrameContent> kinds = {{"text", FrameContent::kText},
                                                                {"graphic", FrameContent::kGraphic},
                                                                {"unassigned", FrameContent::kUnassigned}};
             PMRect bounds;
             std::string problem;
             if (!kinds.count(a[2]) || !ParseRect(a, 4, bounds, problem)) {
                 return CommandFile::Usage(out, "frame NAME text|graphic|unassigned PAGE LEFT TOP RIGHT BOTTOM [LAYER]");
             }
             // Reached only when all the words had the right form, so a malformed line gets the
             // usage text and a well-formed one with an unusable number gets the reason.
             if (!problem.empty()) return Refuse(a, problem, out);
             UID layer;
             // LAYER is the ninth word counting the verb. If it is given it must name an existing
             // layer, for this verb does not create one; if it is missing, `layer` keeps its
             // default value.
             if (a.size() > 8 && !(layer = LayoutUtils::FindLayer(db, Text(a[8])).GetUID()).IsValid()) {
                 return Check(kFailure, out, a);
             }
             const UIDRef frame = LayoutUtils::CreateFrame(UIDRef(db, Page(db, a[3])), bounds, kinds.at(a[2]), layer);
             return Made(db, frame.GetUID(), a[1], out, a);
         });
    Verb("place-graphic", 2, "place-graphic FRAME PATH [PDF-PAGE]",
         [](IDataBase* db, const Args& a, std::ostream& out) {
             int32 page = 0;
             if (a.size() > 3 && !CommandFile::ParseInt(a[3], page)) return CommandFile::Usage(out, "place-graphic FRAME PATH [PDF-PAGE]");
             // 0 is kept for "no page given", so a typed page below 1 is refused here and cannot
             // be mistaken for a missing one.
             if (a.size() > 3 && page < 1) return Refuse(a, "the PDF page " + a[3] + " is below 1", out);
             // The reader's reason is told before the command refuses the file.
             PlaceableFile file;
             std::string problem;
             if (ImportProviders::ReadPlaceable(a[2], page, file, problem) != kSuccess) return Refuse(a, problem, out);
             // The kind found by reading the file is passed on, so the PATH's extension is not
             // judged here.
             const UIDRef graphic = LayoutUtils::PlaceGraphic(UIDRef(db, Item(db, a[1])), Text(a[2]), file.kind, page);
             if (!graphic.IsValid()) return Check(kFailure, out, a);
             // The graphic gets no NAME of its own; the UID printed here is the way for later
             // lines to refer to it as "#" and the number.
             out << "placed " << ItemKind(db, graphic.GetUID()) << " uid " << graphic.GetUID().Get() << " "
                 << Rect(BoundsInSpread(db, graphic.GetUID())) << "\n";
             return kSuccess;
         });
    Verb("links", 0, "links", [](IDataBase* db, const Args&, std::ostream& out) {
        for (const LinkEntry& e : LinkUtils::ListLinks(db)) {
            out << "link uid " << e.item.Get() << " " << Quote(e.link.path) << " page " << e.link.page << " "
                << LinkUtils::StatusName(e.status);
            if (!e.link.assetName.IsEmpty()) out << " asset " << Quote(e.link.assetName);
            out << "\n";
        }
        return kSuccess;
    });
    Verb("relink", 2, "relink ITEM PATH [ASSET-NAME]", [](IDataBase* db, const Args& a, std::ostream& out) {
        // The item must carry placed-graphic data. That is tested first, because the page and crop
        // needed to read the new file come from it.
        const UID item = Item(db, a[1]);
        InterfacePtr<IPlacedGraphicData> data = Get<IPlacedGraphicData>(db, item);
        if (!data) return Refuse(a, "\"" + a[1] + "\" is no placed image or PDF page", out);
        PlaceableFile file;
        std::string problem;
        const PlacedLink old = data->GetLink();
        // The new file is read with the page and crop of the present link, so a PDF that lacks
        // that page is refused with the reader's reason before the link is touched.
        if (ImportProviders::ReadPlaceable(a[2], old.page, static_cast<PDFCrop>(old.crop), file, problem) != kSuccess) {
            return Refuse(a, problem, out);
        }
        // Without an ASSET-NAME an empty string is passed, so the old asset name is not handed on
        // by this line.
        return Check(LinkUtils::Relink(UIDRef(db, item), Text(a[2]), a.size() > 3 ? Text(a[3]) : PMString()), out, a);
    });
    Verb("update-link", 1, "update-link ITEM", [](IDataBase* db, const Args& a, std::ostream& out) {
        const UID item = Item(db, a[1]);
        InterfacePtr<IPlacedGraphicData> data = Get<IPlacedGraphicData>(db, item);
        if (!data) return Refuse(a, "\"" + a[1] + "\" is no placed image or PDF page", out);
        // Has to come before the read below: an embedded picture would otherwise be reported as an
        // unreadable file, which hides the real reason.
        if (data->IsEmbedded()) return Refuse(a, "\"" + a[1] + "\" is an embedded picture: it has no file to update", out);
        PlaceableFile file;
        std::string problem;
        const PlacedLink old = data->GetLink();
        // The path, page and crop all come from the stored link; the only thing that may have
        // changed is the file behind it.
        if (ImportProviders::ReadPlaceable(old.path.GetUTF8String(), old.page, static_cast<PDFCrop>(old.crop), file,
                                           problem) != kSuccess) {
            return Refuse(a, problem, out);
        }
        return Check(LinkUtils::UpdateLink(UIDRef(db, item)), out, a);
    });
    Verb("group", 2, "group NAME ITEM [ITEM ...]", [](IDataBase* db, const Args& a, std::ostream& out) {
        UIDList items(db);
        for (size_t i = 2; i < a.size(); ++i) items.Append(Item(db, a[i]));
        return Made(db, LayoutUtils::CreateGroup(items).GetUID(), a[1], out, a);
    });
    Verb("ungroup", 1, "ungroup GROUP", [](IDataBase* db, const Args& a, std::ostream& out) {
        // Ungroup returns the freed items, and an empty list is its sign of failure, so it is
        // turned into an error code here.
        return Check(LayoutUtils::Ungroup(UIDRef(db, Item(db, a[1]))).IsEmpty() ? kFailure : kSuccess, out, a);
    });
    Verb("duplicate", 2, "duplicate NAME ITEM [DX DY] [LAYER]", [](IDataBase* db, const Args& a, std::ostream& out) {
        PMReal dx, dy;
        std::string problem;
        // The offset sits at words 3 and 4 and LAYER at word 5, so a layer can be given only after
        // an offset; "0 0" keeps the copy in place.
        if (!ParseOptionalOffset(a, dx, dy, problem)) return CommandFile::Usage(out, "duplicate NAME ITEM [DX DY] [LAYER]");
        if (!problem.empty()) return Refuse(a, problem, out);
        const UID item = Item(db, a[2]);
        UID target;
        if (a.size() > 5) {
            // A document layer has a separate spread layer on each spread. The target is therefore
            // looked up on the spread that holds the item, and the line is refused when no such
            // layer is found.
            target = LayoutUtils::GetSpreadLayer(LayoutUtils::GetSpread(UIDRef(db, item)),
                                                 LayoutUtils::FindLayer(db, Text(a[5])).GetUID())
                         .GetUID();
            if (!target.IsValid()) return Check(kFailure, out, a);
        }
        const UIDList copies = LayoutUtils::Duplicate(UIDList(UIDRef(db, item)), PMPoint(dx, dy), target);
        // One item was duplicated, so the first UID of the list is the copy that NAME stands for.
        return Made(db, copies.IsEmpty() ? kInvalidUID : copies[0], a[1], out, a);
    });
    Verb("move", 3, "move ITEM DX DY", [](IDataBase* db, const Args& a, std::ostream& out) {
        PMReal dx = 0, dy = 0;
        std::string problem;
        // Unlike the optional offset of duplicate and paste, both numbers are required here.
        if (!ParseCoordinate(a[2], "DX", dx, problem) || !ParseCoordinate(a[3], "DY", dy, problem)) {
            return CommandFile::Usage(out, "move ITEM DX DY");
        }
        if (!problem.empty()) return Refuse(a, problem, out);
        return Check(LayoutUtils::MoveItems(UIDList(UIDRef(db, Item(db, a[1]))), PMPoint(dx, dy)), out, a);
    });
    Verb("resize", 5, "resize ITEM LEFT TOP RIGHT BOTTOM", [](IDataBase* db, const Args& a, std::ostream& out) {
        PMRect bounds;
        std::string problem;
        if (!ParseRect(a, 2, bounds, problem)) return CommandFile::Usage(out, "resize ITEM LEFT TOP RIGHT BOTTOM");
        if (!problem.empty()) return Refuse(a, problem, out);
        return Check(LayoutUtils::ResizeItem(UIDRef(db, Item(db, a[1])), bounds), out, a);
    });
    Verb("delete", 1, "delete ITEM [ITEM ...]", [](IDataBase* db, const Args& a, std::ostream& out) {
        UIDList items(db);
        for (size_t i = 1; i < a.size(); ++i) items.Append(Item(db, a[i]));
        return Check(LayoutUtils::DeleteItems(items), out, a);
    });
    Verb("lock", 2, "lock ITEM on|off", [](IDataBase* db, const Args& a, std::ostream& out) {
        if (a[2] != "on" && a[2] != "off") return CommandFile::Usage(out, "lock ITEM on|off");
        return Check(LayoutUtils::SetLocked(UIDList(UIDRef(db, Item(db, a[1]))), a[2] == "on"), out, a);
    });
    Verb("attributes", 2, "attributes ITEM [fill=SWATCH/TINT] [stroke=SWATCH/TINT] [weight=PT] [nonprinting=on|off]",
         [](IDataBase* db, const Args& a, std::ostream& out) {
             GraphicAttributes attr;
             // Collects which fields of `attr` the line named. The others hold only default
             // values, and the mask passed with them is what marks them as not given.
             uint32 mask = 0;
             std::string problem;
             for (size_t i = 2; i < a.size(); ++i) {
                 const size_t eq = a[i].find('=');
                 const std::string key = a[i].substr(0, eq), value = eq == std::string::npos ? "" : a[i].substr(eq + 1);
                 const size_t slash = value.find('/');
                 int32 swatch = 0;
                 PMReal number = 0;
                 bool ok = false;
                 if ((key == "fill" || key == "stroke") && slash != std::string::npos) {
                     // "fill=12/50" gives swatch UID 12 and tint 50. Both halves must be numbers;
                     // a tint outside 0 to kMaxTint goes to `problem` and not to the usage line.
                     ok = CommandFile::ParseInt(value.substr(0, slash), swatch) &&
                          ParseNumber(value.substr(slash + 1), 0, kMaxTint, key == "fill" ? "the fill tint" : "the stroke tint",
                                      number, problem);
                     (key == "fill" ? attr.fillSwatch : attr.strokeSwatch) = UID(static_cast<uint32>(swatch));
                     (key == "fill" ? attr.fillTint : attr.strokeTint) = number;
                     mask |= key == "fill" ? GraphicAttributes::kFill : GraphicAttributes::kStroke;
                 } else if (key == "weight") {
                     ok = ParseNumber(value, 0, kMaxStrokeWeight, "the stroke weight", attr.strokeWeight, problem);
                     mask |= GraphicAttributes::kStrokeWeight;
                 } else if (key == "nonprinting") {
                     // Anything but "on" or "off" fails, so a misspelt value is not silently read
                     // as off.
                     ok = value == "on" || value == "off";
                     attr.nonPrinting = value == "on";
                     mask |= GraphicAttributes::kNonPrinting;
                 }
                 if (!ok)
                     return CommandFile::Usage(
                         out,
                         "attributes ITEM [fill=SWATCH/TINT] [stroke=SWATCH/TINT] [weight=PT] [nonprinting=on|off]");
             }
             // The out-of-range check waits until all words are read, so one attribute out of
             // bounds keeps the whole line from being applied.
             if (!problem.empty()) return Refuse(a, problem, out);
             return Check(LayoutUtils::SetGraphicAttributes(UIDList(UIDRef(db, Item(db, a[1]))), attr, mask), out, a);
         });
    // Both verbs share one body, and the first letter of the verb decides which is registered.
    // `add` is captured by value because it ends with each pass of the loop while the handler
    // lives on.
    for (const char* verb : {"adorn", "unadorn"}) {
        const bool add = verb[0] == 'a';
        Verb(verb, 2, add ? "adorn ITEM CLASS" : "unadorn ITEM CLASS",
             [add](IDataBase* db, const Args& a, std::ostream& out) {
                 int32 cls = 0;
                 if (!CommandFile::ParseInt(a[2], cls)) return CommandFile::Usage(out, add ? "adorn ITEM CLASS" : "unadorn ITEM CLASS");
                 const UIDList items(UIDRef(db, Item(db, a[1])));
                 const ClassID adornment(static_cast<uint32>(cls));
                 return Check(
                     add ? LayoutUtils::AddAdornment(items, adornment) : LayoutUtils::RemoveAdornment(items, adornment),
                     out, a);
             });
    }
    Verb("fit", 2, kFitUsage, [](IDataBase* db, const Args& a, std::ostream& out) {
        // One past the last word. The search compares against a std::string, so the words are
        // matched by content and not by address.
        const auto* const end = kFitWords + kLastFitMode + 1;
        const auto* word = std::find(kFitWords, end, a[2]);
        if (word == end) return CommandFile::Usage(out, kFitUsage);
        const UIDRef item(db, Item(db, a[1]));
        // The distance from the start of the table is the enum value: "proportionally" is at index
        // 2 and becomes FitMode 2.
        const ErrorCode err = FrameFittingUtils::Fit(UIDList(item), static_cast<FitMode>(word - kFitWords));
        if (err != kSuccess) return Check(err, out, a);
        // Read after the fit so that the printed rectangles show the result. The frame is taken as
        // the parent of the content, and both are given in spread coordinates for comparison.
        const UIDRef content = FrameFittingUtils::GetFrameContent(item);
        out << "fit " << a[1] << " content " << Rect(LayoutUtils::GetItemBoundsInSpread(content)) << " frame "
            << Rect(LayoutUtils::GetItemBoundsInSpread(UIDRef(db, ParentOf(db, content.GetUID())))) << "\n";
        return kSuccess;
    });
    Verb("clip", 2, kClipUsage, [](IDataBase* db, const Args& a, std::ostream& out) {
        // The position in this list is cast to ClipPathType, so "alpha" becomes value 3. The order
        // must follow the enum, and no assertion guards it here.
        const char* const types[] = {"none", "edges", "embedded", "alpha", "user"};
        const auto* type = std::find(std::begin(types), std::end(types), a[2]);
        if (type == std::end(types)) return CommandFile::Usage(out, kClipUsage);
        ClipSettings s;
        s.type = static_cast<ClipPathType>(type - std::begin(types));
        std::string problem;
        for (size_t i = 3; i < a.size(); ++i) {
            const size_t eq = a[i].find('=');
            const std::string key = a[i].substr(0, eq), value = eq == std::string::npos ? "" : a[i].substr(eq + 1);
            int32 index = 0;
            bool ok = true;
            if (key == "inset") {
                ok = ParseCoordinate(value, "the clipping inset", s.inset, problem);
            } else if (key == "threshold") {
                ok = ParseNumber(value, 0, kMaxClipThreshold, "the clipping threshold", s.threshold, problem);
            } else if (key == "index") {
                // The range is tested before the cast below takes effect: 32767 is the largest
                // int16, so an accepted index keeps its value.
                ok = CommandFile::ParseInt(value, index) && index >= -1 && index <= 32767;
                s.index = static_cast<int16>(index);
            } else if (a[i] == "invert" || a[i] == "bounds" || a[i] == "frame" || a[i] == "inside") {
                // Each switch is or-ed with what was set before, so the words can come in any
                // order and a later one does not clear an earlier one. "frame" sets two settings,
                // restrictToFrame and useFramePath, while "bounds" sets only the first.
                s.invert = s.invert || a[i] == "invert";
                s.insideEdges = s.insideEdges || a[i] == "inside";
                s.restrictToFrame = s.restrictToFrame || a[i] == "bounds" || a[i] == "frame";
                s.useFramePath = s.useFramePath || a[i] == "frame";
            } else {
                ok = false;
            }
            if (!ok) return CommandFile::Usage(out, kClipUsage);
        }
        if (!problem.empty()) return Refuse(a, problem, out);
        const UIDRef item(db, Item(db, a[1]));
        // Asked before the change is made, so that a setting this item cannot take is refused with
        // its reason and not with the bare "refused" that Check would print.
        problem = FrameFittingUtils::GetClippingPathProblem(item, s);
        if (!problem.empty()) return Refuse(a, problem, out);
        const ErrorCode err = FrameFittingUtils::SetClippingPath(item, s);
        if (err != kSuccess) return Check(err, out, a);
        // The outlines are read back from the frame's content after the change, so the line shows
        // the path that resulted and not the settings that were asked for.
        InterfacePtr<IClippingPath> clip(FrameFittingUtils::GetFrameContent(item), UseDefaultIID());
        out << "clip " << a[1] << " outlines " << (clip ? clip->GetPath().size() : 0);
        // The conditional yields a vector of its own, which the loop keeps alive until it ends.
        // With no clipping path interface it is empty, matching the count of 0 printed above.
        for (const ClipOutline& outline : clip ? clip->GetPath() : std::vector<ClipOutline>()) {
            out << " [";
            // The points of one outline are written as "x,y" with a space between them, and each
            // outline has its own brackets.
            for (size_t i = 0; i < outline.size(); ++i) out << (i ? " " : "") << Num(outline[i].X()) << "," << Num(outline[i].Y());
            out << "]";
        }
        out << "\n";
        return kSuccess;
    });
    Verb("copy", 1, "copy ITEM [ITEM ...]", [](IDataBase* db, const Args& a, std::ostream& out) {
        UIDList items(db);
        for (size_t i = 1; i < a.size(); ++i) items.Append(Item(db, a[i]));
        return Check(ClipboardUtils::CopyItems(items), out, a);
    });
    Verb("paste", 2, "paste NAME LAYER [DX DY]", [](IDataBase* db, const Args& a, std::ostream& out) {
        PMReal dx, dy;
        std::string problem;
        if (!ParseOptionalOffset(a, dx, dy, problem)) return CommandFile::Usage(out, "paste NAME LAYER [DX DY]");
        if (!problem.empty()) return Refuse(a, problem, out);
        // PAGE and SPREAD are not words of this verb: it pastes onto the first spread, into that
        // spread's part of the named layer.
        const UIDRef spread = LayoutUtils::GetNthSpread(db, 0);
        const UIDRef layer = LayoutUtils::GetSpreadLayer(spread, LayoutUtils::FindLayer(db, Text(a[2])).GetUID());
        const UIDList pasted = ClipboardUtils::Paste(layer, PMPoint(dx, dy));
        // Several items may be pasted, but only the first of them gets the NAME.
        return Made(db, pasted.IsEmpty() ? kInvalidUID : pasted[0], a[1], out, a);
    });
    Verb("paste-into", 2, "paste-into NAME FRAME", [](IDataBase* db, const Args& a, std::ostream& out) {
        return Made(db, ClipboardUtils::PasteInto(UIDRef(db, Item(db, a[2]))).GetUID(), a[1], out, a);
    });
    Verb("snapshot-to-clipboard", 1, "snapshot-to-clipboard ITEM [DPI]", [](IDataBase* db, const Args& a, std::ostream& out) {
        // Used when the line gives no DPI. A given one must lie between kMinSnapshotDPI and
        // kMaxSnapshotDPI.
        PMReal dpi = 72;
        std::string problem;
        // This verb also limits the number of words, so anything after DPI brings the usage line
        // and is not ignored.
        if (a.size() > 3 ||
            (a.size() > 2 && !ParseNumber(a[2], kMinSnapshotDPI, kMaxSnapshotDPI, "the resolution", dpi, problem))) {
            return CommandFile::Usage(out, "snapshot-to-clipboard ITEM [DPI]");
        }
        if (!problem.empty()) return Refuse(a, problem, out);
        // `problem` is empty at this point and is handed over to receive the reason, which Refuse
        // then prints.
        const ErrorCode err = ClipboardUtils::CopySnapshot(UIDRef(db, Item(db, a[1])), dpi, &problem);
        if (err != kSuccess) return Refuse(a, problem, out);
        // Fetched back from the clipboard only to report its size.
        std::vector<uint8> tiff;
        (void)ClipboardUtils::GetTIFF(tiff);  // just set
        out << "clipboard TIFF of " << a[1] << ", " << tiff.size() << " bytes\n";
        return kSuccess;
    });
    Verb("print-layout", 0, "print-layout", [](IDataBase* db, const Args&, std::ostream& out) {
        // An empty description, the result when one of the document's lists is missing, prints
        // nothing and still counts as success.
        out << LayoutUtils::DescribeLayout(db);
        return kSuccess;
    });
}

}  // namespace layout
}  // namespace hostimpl
