// The line composer: a story's main text set in lines into the columns of its frames, with the
// advances of the faces its formatting names. Everything here reads the document and changes
// nothing in it; the lines are kept beside the frame list until the document changes.
#include "TextInternal.h"

#include "../DataBase.h"
#include "../layout/LayoutInternal.h"
#include "FontManager.h"
#include "GraphicsPort.h"
#include "IGeometry.h"
#include "IStyleTable.h"
#include "ITextAttributes.h"
#include "ITextCmdData.h"
#include "LayoutUtils.h"
#include "TextUtils.h"
#include "WorkspaceUtils.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace hostimpl {

namespace {

// A line's depth as a multiple of the largest point size on it.
constexpr PMReal kLeadingFactor = 1.2;
// What text without any size or font falls back to (the root paragraph style sets both).
constexpr PMReal kFallbackSize = 12;
const char* const kFallbackFamily = "Times";

// The formatting of one character that composition needs.
struct SetAttrs {
    PMString family;
    PMString style;
    PMReal size = kFallbackSize;
    TextAlignment align = kTextAlignLeft;
    PMReal indent = 0;
    const FontFaceRef* face = nullptr;
};

// Resolves formatting per character, remembering the runs it resolved last: the character
// run's overrides and style, then the paragraph's overrides and style (the root paragraph style
// when it names none), the first to set a value winning.
class Formatter {
public:
    Formatter(IDataBase* db, TextModel* model)
        : fDB(db), fChars(model->Strand(kCharAttrStrandBoss)), fParas(model->Strand(kParaAttrStrandBoss)) {}

    const SetAttrs& At(int32 index) {
        if (fValid && index >= fCharStart && index < fCharEnd && index >= fParaStart && index < fParaEnd) return fAttrs;
        int32 cs = 0, cl = 0, ps = 0, pl = 0;
        const AttributeBossList* charOverrides = fChars ? fChars->GetLocalOverrides(index, &cs, &cl) : nullptr;
        const AttributeBossList* paraOverrides = fParas ? fParas->GetLocalOverrides(index, &ps, &pl) : nullptr;
        fCharStart = charOverrides ? cs : index;
        fCharEnd = charOverrides ? cs + cl : index + 1;
        fParaStart = paraOverrides ? ps : index;
        fParaEnd = paraOverrides ? ps + pl : index + 1;

        StyleAttributes set = FromList(fDB, charOverrides);
        const UID charStyle = fChars ? fChars->GetStyleUID(index) : kInvalidUID;
        if (charStyle.IsValid()) set.InheritFrom(WorkspaceUtils::GetEffectiveAttributes(fDB, charStyle));
        set.InheritFrom(FromList(fDB, paraOverrides));
        UID paraStyle = fParas ? fParas->GetStyleUID(index) : kInvalidUID;
        if (!paraStyle.IsValid()) paraStyle = WorkspaceUtils::GetRootStyle(fDB, StyleKind::kParagraph);
        if (paraStyle.IsValid()) set.InheritFrom(WorkspaceUtils::GetEffectiveAttributes(fDB, paraStyle));

        fAttrs = SetAttrs();
        fAttrs.family = set.fontFamily.IsEmpty() ? PMString(kFallbackFamily) : set.fontFamily;
        fAttrs.style = set.fontStyle.IsEmpty() ? PMString("Regular") : set.fontStyle;
        fAttrs.size = set.pointSize > 0 ? set.pointSize : kFallbackSize;
        fAttrs.align = set.alignment == ParagraphAlignment::kUnset ? kTextAlignLeft
                                                                   : static_cast<TextAlignment>(set.alignment);
        PMReal indent = 0;
        if (paraOverrides && TextAttrUtils::GetReal(*paraOverrides, kTextAttrLeftIndentBoss, &indent)) {
            fAttrs.indent = std::max<PMReal>(indent, 0);
        }
        fAttrs.face = FindFontFace(fAttrs.family, fAttrs.style);
        fValid = true;
        return fAttrs;
    }

private:
    static StyleAttributes FromList(IDataBase* db, const AttributeBossList* list) {
        StyleAttributes a;
        if (!list) return a;
        // A font that names no family object of the document (a damaged file) leaves the family
        // to the styles, as if it were not there.
        (void)TextAttrUtils::GetFontFamilyName(*list, db, &a.fontFamily);
        (void)TextAttrUtils::GetString(*list, kTextAttrFontStyleBoss, &a.fontStyle);
        (void)TextAttrUtils::GetReal(*list, kTextAttrPointSizeBoss, &a.pointSize);
        int32 align = -1;
        if (TextAttrUtils::GetInt32(*list, kTextAttrAlignmentBoss, &align) && align >= kTextAlignLeft &&
            align <= kTextAlignJustify) {
            a.alignment = static_cast<ParagraphAlignment>(align);
        }
        return a;
    }

    IDataBase* fDB;
    AttributeStrand* fChars;
    AttributeStrand* fParas;
    SetAttrs fAttrs;
    bool fValid = false;
    int32 fCharStart = 0, fCharEnd = 0, fParaStart = 0, fParaEnd = 0;
};

bool IsBreakSpace(char16_t ch) { return ch == u' ' || ch == u'\t'; }
bool IsLineEnd(char16_t ch) { return ch == kTextChar_CR || ch == kTextChar_LF; }

// One line set from `start`, no further than `end`, into `room` points: its span, its
// characters' advances and the largest size on it.
struct SetLine {
    int32 span = 0;
    std::vector<PMReal> advances;
    PMReal maxSize = 0;
    bool endsParagraph = false;  // at a return or a forced break, or at the end of the text
};

SetLine BreakLine(const std::u16string& text, Formatter& fmt, int32 start, int32 end, PMReal room) {
    SetLine line;
    PMReal width = 0;
    int32 afterSpace = -1;  // the index after the last break opportunity
    int32 i = start;
    while (i < end) {
        const char16_t unit = text[static_cast<size_t>(i)];
        const SetAttrs& a = fmt.At(i);
        if (IsLineEnd(unit)) {
            line.advances.push_back(0);
            ++i;
            line.endsParagraph = true;
            break;
        }
        char32_t ch = unit;
        int32 units = 1;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < end) {
            const char16_t low = text[static_cast<size_t>(i + 1)];
            if (low >= 0xDC00 && low < 0xE000) {
                ch = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
                units = 2;
            }
        }
        // Anchors of tables and items take no room on the line.
        const PMReal advance = (unit == 0x16 || unit == 0xFFFC) ? 0 : FaceAdvance(a.face, ch, a.size);
        if (!IsBreakSpace(unit) && width + advance > room + kPMRealTolerance && i > start) {
            if (afterSpace > start) i = afterSpace;
            break;
        }
        width += advance;
        line.advances.push_back(advance);
        for (int32 u = 1; u < units; ++u) line.advances.push_back(0);
        i += units;
        if (IsBreakSpace(unit)) afterSpace = i;
    }
    line.span = i - start;
    line.advances.resize(static_cast<size_t>(line.span));
    if (i >= end) line.endsParagraph = true;
    for (int32 k = start; k < i; ++k) line.maxSize = std::max(line.maxSize, fmt.At(k).size);
    if (line.span == 0) line.maxSize = fmt.At(std::max(start, 0)).size;
    return line;
}

// Sets lines into one column from comp.cursor up to `end`; `bounded` columns stop at their
// bottom.
void ComposeColumn(const std::u16string& text, Formatter& fmt, ColumnLines& col, const PMRect& box, int32 end,
                   bool bounded) {
    PMReal y = box.Top();
    int32 cursor = col.start;
    while (cursor < end) {
        const SetAttrs& para = fmt.At(cursor);
        const PMReal indent = std::min(para.indent, std::max<PMReal>(box.Width(), 0));
        const PMReal room = box.Width() - indent;
        const TextAlignment align = para.align;
        SetLine set = BreakLine(text, fmt, cursor, end, room);
        const PMReal depth = kLeadingFactor * set.maxSize;
        if (bounded && y + depth > box.Bottom() + kPMRealTolerance) break;

        // The set width leaves out trailing spaces and the break character.
        int32 visible = set.span;
        while (visible > 0 && (IsBreakSpace(text[static_cast<size_t>(cursor + visible - 1)]) ||
                                IsLineEnd(text[static_cast<size_t>(cursor + visible - 1)]))) {
            --visible;
        }
        PMReal width = 0;
        int32 spaces = 0;
        for (int32 k = 0; k < visible; ++k) {
            width += set.advances[static_cast<size_t>(k)];
            if (IsBreakSpace(text[static_cast<size_t>(cursor + k)])) ++spaces;
        }
        PMReal offset = 0, extra = 0;
        if (align == kTextAlignCenter) offset = (room - width) / 2;
        if (align == kTextAlignRight) offset = room - width;
        if (align == kTextAlignJustify && !set.endsParagraph && spaces > 0 && room > width) {
            extra = (room - width) / spaces;
        }
        std::vector<PMReal> edges;
        PMReal x = box.Left() + indent + offset;
        for (int32 k = 0; k < set.span; ++k) {
            edges.push_back(x);
            x += set.advances[static_cast<size_t>(k)];
            if (extra > 0 && k < visible && IsBreakSpace(text[static_cast<size_t>(cursor + k)])) x += extra;
        }
        edges.push_back(x);

        ComposedLine line;
        line.start = cursor;
        line.span = set.span;
        line.bounds = PMRect(box.Left(), y, box.Right(), y + depth);
        line.baseline = y + set.maxSize;
        line.width = extra > 0 ? room : width;
        col.lines.push_back(line);
        col.edges.push_back(std::move(edges));
        y += depth;
        cursor += set.span;
    }
    col.span = cursor - col.start;
}

}  // namespace

void ComposeFrame(IDataBase* db, UID story, UID frame, int32 frameIndex, Composition& comp) {
    TextModel* model = StoryModel(db, story);
    auto* mc = ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, frame);
    if (!model || !mc) return;
    const int32 end = model->GetPrimaryStoryThreadSpan();
    Formatter fmt(db, model);
    for (int32 c = 0; c < mc->GetColumnCount(); ++c) {
        const UID column = mc->GetNthColumnUID(c);
        if (db->GetClass(column) != kFrameItemBoss) continue;
        InterfacePtr<ITextFrameColumn> colData(db, column, UseDefaultIID());
        InterfacePtr<IGeometry> geo(db, column, UseDefaultIID());
        const int32 capacity = colData ? colData->GetCapacity() : kComposedCapacity;
        ColumnLines col;
        col.column = column;
        col.frame = frameIndex;
        col.start = comp.cursor;
        const PMRect box = geo ? geo->GetInnerBounds() : PMRect();
        if (capacity == kComposedCapacity) {
            ComposeColumn(model->Text(), fmt, col, box, end, true);
        } else {
            const int32 take = capacity < 0 ? end - comp.cursor : std::min(capacity, end - comp.cursor);
            ComposeColumn(model->Text(), fmt, col, box, comp.cursor + take, false);
        }
        comp.cursor += col.span;
        comp.columns.push_back(std::move(col));
    }
}

const Composition& TextFrameList::Composed(int32 throughFrame) const {
    IDataBase* db = fBoss->GetDataBase();
    HostDataBase* hostDB = AsHostDataBase(db);
    const uint64 now = hostDB ? hostDB->ChangeCount() : 0;
    if (fComposition.changeCount != now || !hostDB) {
        fComposition = Composition();
        fComposition.changeCount = now;
    }
    const std::vector<UID> frames = LiveFrames();
    const int32 count = static_cast<int32>(frames.size());
    const int32 limit = throughFrame < 0 ? count : std::min(throughFrame + 1, count);
    while (fComposition.framesDone < limit) {
        const int32 f = fComposition.framesDone;
        ComposeFrame(db, fBoss->GetUID(), frames[static_cast<size_t>(f)], f, fComposition);
        ++fComposition.framesDone;
    }
    return fComposition;
}

bool TextFrameList::FrameNeedsRecompose(int32 frameIndex) const {
    HostDataBase* hostDB = AsHostDataBase(fBoss->GetDataBase());
    if (!hostDB || fComposition.changeCount != hostDB->ChangeCount()) return true;
    return frameIndex >= fComposition.framesDone;
}

namespace {

TextFrameList* ListOfStory(const UIDRef& story) {
    if (!StoryModel(story.GetDataBase(), story.GetUID())) return nullptr;
    return ImplAt<TextFrameList, ITextFrameList>(story.GetDataBase(), story.GetUID());
}

// The spline that holds a multi-column item.
UIDRef SplineOf(IDataBase* db, UID mc) { return UIDRef(db, layout::ParentOf(db, mc)); }

// Where `index` falls: the column and line of the composition; false when overset or outside.
bool Locate(const Composition& comp, int32 index, size_t* column, size_t* line) {
    for (size_t c = 0; c < comp.columns.size(); ++c) {
        const ColumnLines& col = comp.columns[c];
        if (index < col.start || index >= col.start + col.span) continue;
        for (size_t l = 0; l < col.lines.size(); ++l) {
            if (index >= col.lines[l].start && index < col.lines[l].start + col.lines[l].span) {
                *column = c;
                *line = l;
                return true;
            }
        }
    }
    return false;
}

// A cell's index stands for its table's anchor.
int32 MainIndex(IDataBase* db, TextModel* model, int32 index) {
    if (index < model->GetPrimaryStoryThreadSpan()) return index;
    const UID table = model->GetThreadTable(model->GetThreadAt(index, nullptr, nullptr), nullptr, nullptr);
    InterfacePtr<ITableModel> tm(db, table, UseDefaultIID());
    return tm ? tm->GetAnchorIndex() : -1;
}

}  // namespace

}  // namespace hostimpl

using namespace hostimpl;

bool TextComposer::NeedsRecompose(const UIDRef& frame) {
    IDataBase* db = frame.GetDataBase();
    const UID mc = MultiColumnOf(db, frame.GetUID());
    auto* data = mc.IsValid() ? ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, mc) : nullptr;
    TextFrameList* list = data ? ListOfStory(UIDRef(db, data->GetStoryUID())) : nullptr;
    const int32 index = list ? list->GetFrameIndex(mc) : -1;
    return index >= 0 && list->FrameNeedsRecompose(index);
}

ErrorCode TextComposer::RecomposeThrough(const UIDRef& story, int32 index) {
    TextFrameList* list = ListOfStory(story);
    TextModel* model = list ? StoryModel(story.GetDataBase(), story.GetUID()) : nullptr;
    if (!model || index < 0 || index >= model->TotalLength()) return kFailure;
    const int32 main = MainIndex(story.GetDataBase(), model, index);
    if (main < 0) return kFailure;
    const int32 frames = list->GetFrameCount();
    for (int32 f = 0; f < frames; ++f) {
        const Composition& comp = list->Composed(f);
        if (comp.cursor > main) return kSuccess;
    }
    return kSuccess;
}

int32 TextComposer::RecomposeDocument(IDataBase* db) {
    const int32 count = TextUtils::GetStoryCount(db);
    for (int32 s = 0; s < count; ++s) {
        if (TextFrameList* list = ListOfStory(TextUtils::GetNthStory(db, s))) (void)list->Composed(-1);
    }
    return std::max(count, 0);
}

UIDRef TextComposer::GetFrameAt(const UIDRef& story, int32 index, int32* lineInFrame) {
    if (lineInFrame) *lineInFrame = -1;
    TextFrameList* list = ListOfStory(story);
    TextModel* model = list ? StoryModel(story.GetDataBase(), story.GetUID()) : nullptr;
    if (!model || index < 0 || index >= model->TotalLength()) return UIDRef();
    const int32 main = MainIndex(story.GetDataBase(), model, index);
    const Composition& comp = list->Composed(-1);
    size_t c = 0, l = 0;
    if (main < 0 || !Locate(comp, main, &c, &l)) return UIDRef();
    const int32 frame = comp.columns[c].frame;
    if (lineInFrame) {
        int32 n = static_cast<int32>(l);
        for (size_t k = 0; k < c; ++k) {
            if (comp.columns[k].frame == frame) n += static_cast<int32>(comp.columns[k].lines.size());
        }
        *lineInFrame = n;
    }
    return SplineOf(story.GetDataBase(), list->GetNthFrameUID(frame));
}

bool TextComposer::GetLineAt(const UIDRef& story, int32 index, ComposedLine* line) {
    TextFrameList* list = ListOfStory(story);
    TextModel* model = list ? StoryModel(story.GetDataBase(), story.GetUID()) : nullptr;
    if (!model || index < 0 || index >= model->TotalLength()) return false;
    const int32 main = MainIndex(story.GetDataBase(), model, index);
    const Composition& comp = list->Composed(-1);
    size_t c = 0, l = 0;
    if (main < 0 || !Locate(comp, main, &c, &l)) return false;
    if (line) *line = comp.columns[c].lines[l];
    return true;
}

std::vector<ComposedLine> TextComposer::GetLines(const UIDRef& frameOrColumn) {
    IDataBase* db = frameOrColumn.GetDataBase();
    const UID mc = MultiColumnOf(db, frameOrColumn.GetUID());
    auto* data = mc.IsValid() ? ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, mc) : nullptr;
    TextFrameList* list = data ? ListOfStory(UIDRef(db, data->GetStoryUID())) : nullptr;
    const int32 frame = list ? list->GetFrameIndex(mc) : -1;
    if (frame < 0) return {};
    const bool oneColumn = db->GetClass(frameOrColumn.GetUID()) == kFrameItemBoss;
    std::vector<ComposedLine> lines;
    for (const ColumnLines& col : list->Composed(frame).columns) {
        if (col.frame != frame || (oneColumn && col.column != frameOrColumn.GetUID())) continue;
        lines.insert(lines.end(), col.lines.begin(), col.lines.end());
    }
    return lines;
}

int32 TextComposer::GetOversetIndex(const UIDRef& story) {
    TextFrameList* list = ListOfStory(story);
    TextModel* model = list ? StoryModel(story.GetDataBase(), story.GetUID()) : nullptr;
    if (!model) return -1;
    const int32 shown = list->Composed(-1).cursor;
    return shown < model->GetPrimaryStoryThreadSpan() ? shown : -1;
}

std::vector<TextRangeBounds> TextComposer::GetRangeBounds(const UIDRef& story, int32 start, int32 length,
                                                          CoordinateSpace space) {
    std::vector<TextRangeBounds> result;
    TextFrameList* list = ListOfStory(story);
    TextModel* model = list ? StoryModel(story.GetDataBase(), story.GetUID()) : nullptr;
    if (!model || start < 0 || length < 0 || start + length > model->GetPrimaryStoryThreadSpan()) return result;
    const Composition& comp = list->Composed(-1);
    int32 frame = -1;
    PMRect box;
    auto flush = [&]() {
        if (frame < 0) return;
        const UIDRef spline = SplineOf(story.GetDataBase(), list->GetNthFrameUID(frame));
        const PMRect r = space == CoordinateSpace::kInner
                             ? box
                             : LayoutUtils::TransformItemRect(spline, box, CoordinateSpace::kInner, space);
        result.push_back({spline, r});
    };
    const int32 end = start + length;
    for (const ColumnLines& col : comp.columns) {
        for (size_t l = 0; l < col.lines.size(); ++l) {
            const ComposedLine& line = col.lines[l];
            const int32 a = std::max(start, line.start), b = std::min(end, line.start + line.span);
            if (a >= b) continue;
            const std::vector<PMReal>& edges = col.edges[l];
            const PMRect segment(edges[static_cast<size_t>(a - line.start)], line.bounds.Top(),
                               edges[static_cast<size_t>(b - line.start)], line.bounds.Bottom());
            if (col.frame != frame) {
                flush();
                frame = col.frame;
                box = segment;
            } else {
                box = PMRect(std::min(box.Left(), segment.Left()), std::min(box.Top(), segment.Top()),
                             std::max(box.Right(), segment.Right()), std::max(box.Bottom(), segment.Bottom()));
            }
        }
    }
    flush();
    return result;
}

PMReal TextComposer::MeasureRange(const UIDRef& story, int32 start, int32 length) {
    TextModel* model = StoryModel(story.GetDataBase(), story.GetUID());
    if (!model || start < 0 || length < 0 || start + length > model->TotalLength()) return 0;
    Formatter fmt(story.GetDataBase(), model);
    const std::u16string& text = model->Text();
    PMReal width = 0;
    for (int32 i = start; i < start + length; ++i) {
        const char16_t unit = text[static_cast<size_t>(i)];
        if (unit >= 0xDC00 && unit < 0xE000 && i > start) continue;  // joined to its high half
        char32_t ch = unit;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < start + length) {
            ch = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[static_cast<size_t>(i + 1)] - 0xDC00);
        }
        const SetAttrs& a = fmt.At(i);
        width += (unit == 0x16 || unit == 0xFFFC) ? 0 : FaceAdvance(a.face, ch, a.size);
    }
    return width;
}

std::vector<UsedFont> FontManager::GetUsedFonts(IDataBase* db) {
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<UsedFont> fonts;
    const int32 count = TextUtils::GetStoryCount(db);
    for (int32 s = 0; s < count; ++s) {
        const UIDRef story = TextUtils::GetNthStory(db, s);
        TextModel* model = StoryModel(db, story.GetUID());
        if (!model) continue;
        Formatter fmt(db, model);
        for (int32 i = 0; i < model->TotalLength(); ++i) {
            const SetAttrs& a = fmt.At(i);
            if (!seen.insert({a.family.GetUTF8String(), a.style.GetUTF8String()}).second) continue;
            fonts.push_back({a.family, a.style, a.face == nullptr});
        }
    }
    std::sort(fonts.begin(), fonts.end(), [](const UsedFont& a, const UsedFont& b) {
        const auto ka = std::make_pair(a.family.GetUTF8String(), a.style.GetUTF8String());
        const auto kb = std::make_pair(b.family.GetUTF8String(), b.style.GetUTF8String());
        return ka < kb;
    });
    return fonts;
}

ErrorCode TextComposer::Autoflow(const UIDRef& story, int32* added) {
    if (added) *added = 0;
    TextFrameList* list = ListOfStory(story);
    IDataBase* db = story.GetDataBase();
    if (!list || list->GetFrameCount() == 0) return kFailure;
    if (GetOversetIndex(story) < 0) return kSuccess;
    const UID lastMC = list->GetNthFrameUID(list->GetFrameCount() - 1);
    const UIDRef lastFrame = SplineOf(db, lastMC);
    InterfacePtr<IMultiColumnTextFrame> lastData(db, lastMC, UseDefaultIID());
    const int32 columns = lastData ? std::max(lastData->GetColumnCount(), 1) : 1;
    const PMRect bounds = LayoutUtils::GetItemBounds(lastFrame, CoordinateSpace::kPage);

    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    if (!sequence) return kFailure;
    sequence->SetName(PMString("Autoflow"));
    int32 made = 0;
    ErrorCode status = kFailure;
    for (int32 n = 0; n < kMaxAutoflowPages; ++n) {
        const int32 before = GetOversetIndex(story);
        const UIDRef spread = LayoutUtils::AddSpread(db, 1);
        const UIDRef page = spread.IsValid() ? LayoutUtils::GetNthPage(db, LayoutUtils::GetPageCount(db) - 1) : UIDRef();
        const UIDRef frame = page.IsValid() ? LayoutUtils::CreateFrame(page, bounds) : UIDRef();
        if (!frame.IsValid() || !TextUtils::CreateTextFrame(frame, story, columns).IsValid()) break;
        ++made;
        const int32 after = GetOversetIndex(story);
        if (after < 0) {
            status = kSuccess;
            break;
        }
        // A frame that takes nothing (not one line fits) would never end the overset.
        if (after == before) break;
    }
    if (status != kSuccess) {
        CmdUtils::AbortCommandSequence(sequence);
        return kFailure;
    }
    status = CmdUtils::EndCommandSequence(sequence);
    if (status == kSuccess && added) *added = made;
    return status;
}

void hostimpl::DrawFrameText(IDataBase* db, UID multiColumn, IGraphicsPort* port) {
    auto* data = ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, multiColumn);
    const UID story = data ? data->GetStoryUID() : kInvalidUID;
    TextFrameList* list = story.IsValid() ? ListOfStory(UIDRef(db, story)) : nullptr;
    TextModel* model = list ? StoryModel(db, story) : nullptr;
    const int32 frame = list ? list->GetFrameIndex(multiColumn) : -1;
    if (!model || frame < 0 || !port) return;
    Formatter fmt(db, model);
    const std::u16string& text = model->Text();
    port->Save();
    port->SetColor(0, 0, 0);
    PMString family, style;
    PMReal size = 0;
    for (const ColumnLines& col : list->Composed(frame).columns) {
        if (col.frame != frame) continue;
        for (size_t l = 0; l < col.lines.size(); ++l) {
            const ComposedLine& line = col.lines[l];
            // One text call per stretch of one face and size, without the line's break character.
            int32 k = 0;
            while (k < line.span) {
                const SetAttrs a = fmt.At(line.start + k);
                int32 e = k;
                std::u16string segment;
                while (e < line.span) {
                    const SetAttrs& b = fmt.At(line.start + e);
                    if (b.family != a.family || b.style != a.style || b.size != a.size) break;
                    const char16_t unit = text[static_cast<size_t>(line.start + e)];
                    if (!IsLineEnd(unit) && unit != 0x16 && unit != 0xFFFC) segment += unit;
                    ++e;
                }
                if (!segment.empty()) {
                    if (a.family != family || a.style != style || a.size != size) {
                        family = a.family;
                        style = a.style;
                        size = a.size;
                        port->SetFont(family, size, style);
                    }
                    port->ShowText(PMPoint(col.edges[l][static_cast<size_t>(k)], line.baseline), WideString(segment));
                }
                k = e;
            }
        }
    }
    port->Restore();
}

// --- Text on a path ---------------------------------------------------------------------------

namespace {

ITextCmdData* NewPathCmd(InterfacePtr<ICommand>& cmd, const UIDRef& frame) {
    cmd = InterfacePtr<ICommand>(CmdUtils::CreateCommand(kPathTextCmdBoss));
    if (!cmd) return nullptr;
    cmd->SetItemList(UIDList(frame));
    InterfacePtr<ITextCmdData> data(cmd, UseDefaultIID());
    return data.get();  // the command keeps it alive
}

// The frame's inner bounds as a closed path: its four sides clockwise from the top-left corner.
std::vector<std::pair<PMPoint, PMPoint>> PathSides(const UIDRef& frame) {
    InterfacePtr<IGeometry> geo(frame, UseDefaultIID());
    if (!geo) return {};
    const PMRect r = geo->GetInnerBounds();
    const PMPoint tl = r.LeftTop(), tr(r.Right(), r.Top()), br = r.RightBottom(), bl(r.Left(), r.Bottom());
    return {{tl, tr}, {tr, br}, {br, bl}, {bl, tl}};
}

PMReal SideLength(const std::pair<PMPoint, PMPoint>& side) {
    return std::hypot(side.second.X() - side.first.X(), side.second.Y() - side.first.Y());
}

}  // namespace

UIDRef TextComposer::CreatePathText(const UIDRef& frame, const WideString& text) {
    InterfacePtr<ICommand> cmd;
    ITextCmdData* data = NewPathCmd(cmd, frame);
    if (!data) return UIDRef();
    data->SetNumber(0, 1);
    data->SetText(text);
    if (CmdUtils::ProcessCommand(cmd) != kSuccess) return UIDRef();
    return UIDRef(frame.GetDataBase(), data->GetResultUID());
}

ErrorCode TextComposer::RemovePathText(const UIDRef& frame) {
    InterfacePtr<ICommand> cmd;
    ITextCmdData* data = NewPathCmd(cmd, frame);
    if (!data) return kFailure;
    data->SetNumber(0, 0);
    return CmdUtils::ProcessCommand(cmd);
}

UIDRef TextComposer::GetPathStory(const UIDRef& frame) {
    IDataBase* db = frame.GetDataBase();
    if (!db || !layout::IsA(db, frame.GetUID(), kSplineItemBoss)) return UIDRef();
    InterfacePtr<ITextOnPath> path(frame, UseDefaultIID());
    return path && path->GetPathStoryUID().IsValid() ? UIDRef(db, path->GetPathStoryUID()) : UIDRef();
}

PMReal TextComposer::GetPathLength(const UIDRef& frame) {
    PMReal length = 0;
    for (const auto& side : PathSides(frame)) length += SideLength(side);
    return length;
}

std::vector<PathGlyph> TextComposer::ComposePathText(const UIDRef& frame, int32* oversetIndex) {
    if (oversetIndex) *oversetIndex = -1;
    std::vector<PathGlyph> glyphs;
    const UIDRef story = GetPathStory(frame);
    TextModel* model = story.IsValid() ? StoryModel(story.GetDataBase(), story.GetUID()) : nullptr;
    if (!model) return glyphs;
    const auto sides = PathSides(frame);
    Formatter fmt(story.GetDataBase(), model);
    const std::u16string& text = model->Text();
    const int32 end = model->GetPrimaryStoryThreadSpan() - 1;  // the closing return is not set
    size_t side = 0;
    PMReal along = 0;  // on the current side
    for (int32 i = 0; i < end; ++i) {
        const char16_t unit = text[static_cast<size_t>(i)];
        if (IsLineEnd(unit) || (unit >= 0xDC00 && unit < 0xE000)) continue;
        char32_t ch = unit;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < end) {
            ch = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[static_cast<size_t>(i + 1)] - 0xDC00);
        }
        const SetAttrs& a = fmt.At(i);
        const PMReal advance = (unit == 0x16 || unit == 0xFFFC) ? 0 : FaceAdvance(a.face, ch, a.size);
        // A character starts on the side it fits on; one that would cross the path's end is overset.
        while (side < sides.size() && along + advance > SideLength(sides[side]) + kPMRealTolerance) {
            along = 0;
            ++side;
        }
        if (side >= sides.size()) {
            if (oversetIndex) *oversetIndex = i;
            break;
        }
        const auto& [from, to] = sides[side];
        const PMReal length = SideLength(sides[side]);
        const PMReal dx = length > 0 ? (to.X() - from.X()) / length : 1, dy = length > 0 ? (to.Y() - from.Y()) / length : 0;
        PathGlyph g;
        g.index = i;
        g.origin = PMPoint(from.X() + dx * along, from.Y() + dy * along);
        g.angle = std::atan2(dy, dx) * 180 / M_PI;
        g.advance = advance;
        glyphs.push_back(g);
        along += advance;
    }
    return glyphs;
}

std::vector<std::pair<int32, int32>> TextComposer::GetFrameTextRanges(const UIDRef& frame, FrameText which) {
    std::vector<std::pair<int32, int32>> ranges;
    IDataBase* db = frame.GetDataBase();
    TextModel* model = nullptr;
    int32 start = 0, span = 0;
    if (which == FrameText::kPath) {
        const UIDRef story = GetPathStory(frame);
        model = story.IsValid() ? StoryModel(db, story.GetUID()) : nullptr;
        span = model ? model->GetPrimaryStoryThreadSpan() : 0;
    } else {
        const UID mc = db ? MultiColumnOf(db, frame.GetUID()) : kInvalidUID;
        InterfacePtr<IMultiColumnTextFrame> data(db, mc, UseDefaultIID());
        model = data ? StoryModel(db, data->GetStoryUID()) : nullptr;
        if (model && data->GetFrameIndex() < 0) model = nullptr;
        start = model ? data->GetTextStart() : 0;
        span = model ? data->GetTextSpan() : 0;
    }
    if (!model) return ranges;
    if (span == 0) return ranges;
    ranges.emplace_back(start, span);
    int32 at = 0;
    for (const ThreadRec& thread : model->Threads()) {
        InterfacePtr<ITableModel> table(db, thread.table, UseDefaultIID());
        const int32 anchor = table ? table->GetAnchorIndex() : -1;
        if (thread.table.IsValid() && anchor >= start && anchor < start + span) ranges.emplace_back(at, thread.span);
        at += thread.span;
    }
    return ranges;
}

void hostimpl::DrawPathText(const UIDRef& frame, IGraphicsPort* port) {
    const UIDRef story = TextComposer::GetPathStory(frame);
    TextModel* model = story.IsValid() ? StoryModel(story.GetDataBase(), story.GetUID()) : nullptr;
    if (!model || !port) return;
    Formatter fmt(story.GetDataBase(), model);
    port->Save();
    port->SetColor(0, 0, 0);
    for (const PathGlyph& g : TextComposer::ComposePathText(frame)) {
        const SetAttrs& a = fmt.At(g.index);
        const char16_t unit = model->Text()[static_cast<size_t>(g.index)];
        std::u16string segment(1, unit);
        if (unit >= 0xD800 && unit < 0xDC00) segment += model->Text()[static_cast<size_t>(g.index + 1)];
        PMMatrix m;
        m.Rotate(g.angle);
        m.Translate(g.origin.X(), g.origin.Y());
        port->Save();
        port->Concat(m);
        port->SetFont(a.family, a.size, a.style);
        port->ShowText(PMPoint(), WideString(segment));
        port->Restore();
    }
    port->Restore();
}
