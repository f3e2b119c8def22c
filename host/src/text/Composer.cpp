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
#include "ITextPrefs.h"
#include "IWorkspacePrefs.h"
#include "LayoutUtils.h"
#include "TextUtils.h"
#include "WorkspaceUtils.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace hostimpl {

namespace {

// Auto leading as a multiple of the character's point size.
constexpr PMReal kLeadingFactor = 1.2;
// What text without any size or font falls back to (the root paragraph style sets both).
constexpr PMReal kFallbackSize = 12;
const char* const kFallbackFamily = "Times";
// The ranges composition holds spacing values to: baseline shift in points either way, kerning
// and tracking in thousandths of an em.
constexpr PMReal kMaxBaselineShift = 5000;
constexpr PMReal kMinKerning = -1000;
constexpr PMReal kMaxKerning = 10000;

// The formatting of one character that composition needs.
struct SetAttrs {
    PMString family;
    PMString style;
    PMReal size = kFallbackSize;
    PMReal leading = kAutoLeading;  // a fixed leading is above 0
    TextAlignment align = kTextAlignLeft;
    PMReal indent = 0;  // paragraph: left indent
    PMReal firstIndent = 0;
    PMReal rightIndent = 0;
    PMReal spaceBefore = 0;
    PMReal spaceAfter = 0;
    const FontFaceRef* face = nullptr;
    // Inside the line: the size the glyph is set at (smaller for superscript and subscript) and
    // how far its baseline rises (baseline shift and the script's offset; negative: lower).
    PMReal setSize = kFallbackSize;
    PMReal rise = 0;
    bool pairKerning = true;     // the face's kerning pairs apply after this character
    bool manualKerning = false;  // ... unless a kerning value of its own does
    PMReal kerning = 0;          // thousandths of an em of setSize
    PMReal tracking = 0;         // thousandths of an em of setSize
    UID fill;                    // the text's swatch
    std::vector<TabStop> tabs;   // the paragraph's

    PMReal LineLeading() const { return leading > 0 ? leading : kLeadingFactor * size; }
};

// A real override of `list`, brought into lo..hi; false (out untouched) when the list has none or
// its value is not a number, so that a value from a damaged or foreign file sets nothing odd.
bool RealIn(const AttributeBossList* list, ClassID cls, PMReal lo, PMReal hi, PMReal* out) {
    PMReal value = 0;
    if (!list || !TextAttrUtils::GetReal(*list, cls, &value) || !std::isfinite(value)) return false;
    *out = std::min(std::max(value, lo), hi);
    return true;
}

// The leading an override list sets: kAutoLeading, a fixed value, or false when it sets none.
bool LeadingOf(const AttributeBossList* list, PMReal* leading) {
    PMReal value = 0;
    if (!list || !TextAttrUtils::GetReal(*list, kTextAttrLeadingBoss, &value)) return false;
    *leading = std::isfinite(value) && value > 0 ? std::min(value, kMaxLeading) : kAutoLeading;
    return true;
}

// Resolves formatting per character, remembering the runs it resolved last: the character
// run's overrides and style, then the paragraph's overrides and style (the root paragraph style
// when it names none), the first to set a value winning.
class Formatter {
public:
    Formatter(IDataBase* db, TextModel* model)
        : fDB(db),
          fModel(model),
          fChars(model->Strand(kCharAttrStrandBoss)),
          fParas(model->Strand(kParaAttrStrandBoss)) {
        InterfacePtr<ITextPrefs> prefs(static_cast<ITextPrefs*>(WorkspaceUtils::QueryDocWorkspace(db, IID_ITEXTPREFS)));
        if (prefs) {
            fSuper = prefs->GetSuperscript();
            fSub = prefs->GetSubscript();
        }
    }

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
        fAttrs.fill = set.fillColor;
        (void)RealIn(paraOverrides, kTextAttrLeftIndentBoss, 0, kMaxParagraphMeasure, &fAttrs.indent);
        if (paraOverrides) (void)TextAttrUtils::GetTabStops(*paraOverrides, &fAttrs.tabs);  // none: default stops
        // Leading is a character attribute that a paragraph may set for all its characters.
        if (!LeadingOf(charOverrides, &fAttrs.leading)) (void)LeadingOf(paraOverrides, &fAttrs.leading);
        (void)RealIn(paraOverrides, kTextAttrFirstLineIndentBoss, -kMaxParagraphMeasure, kMaxParagraphMeasure,
                     &fAttrs.firstIndent);
        (void)RealIn(paraOverrides, kTextAttrRightIndentBoss, 0, kMaxParagraphMeasure, &fAttrs.rightIndent);
        (void)RealIn(paraOverrides, kTextAttrSpaceBeforeBoss, 0, kMaxParagraphMeasure, &fAttrs.spaceBefore);
        (void)RealIn(paraOverrides, kTextAttrSpaceAfterBoss, 0, kMaxParagraphMeasure, &fAttrs.spaceAfter);
        fAttrs.face = FindFontFace(fAttrs.family, fAttrs.style);
        SetInLine(charOverrides, paraOverrides);
        fValid = true;
        return fAttrs;
    }

    // Whether a character was set in superscript or subscript, and so by the document's text
    // preferences.
    bool ReadScriptSettings() const { return fReadScriptSettings; }

    // The inline item at a U+FFFC: its width and height as it stands in its inline; false for
    // a U+FFFC that anchors nothing.
    bool InlineSize(int32 index, PMReal* width, PMReal* height) const {
        AnchorStrand* owned = fModel->Anchors(kOwnedItemStrandBoss);
        const UID inlineItem = owned ? owned->GetOwnedItemAt(index) : kInvalidUID;
        InterfacePtr<IInlineData> data(fDB, inlineItem, UseDefaultIID());
        InterfacePtr<IGeometry> geo(fDB, data ? data->GetPageItemUID() : kInvalidUID, UseDefaultIID());
        if (!geo) return false;
        const PMRect r = geo->GetInnerBounds();
        const PMMatrix m = geo->GetInnerToParentMatrix();
        PMReal left = 0, top = 0, right = 0, bottom = 0;
        bool first = true;
        for (const PMPoint& p : {r.LeftTop(), PMPoint(r.Right(), r.Top()), r.RightBottom(), PMPoint(r.Left(), r.Bottom())}) {
            const PMPoint q = m.TransformPoint(p);
            left = first ? q.X() : std::min(left, q.X());
            right = first ? q.X() : std::max(right, q.X());
            top = first ? q.Y() : std::min(top, q.Y());
            bottom = first ? q.Y() : std::max(bottom, q.Y());
            first = false;
        }
        *width = right - left;
        *height = bottom - top;
        return true;
    }

private:
    static StyleAttributes FromList(IDataBase* db, const AttributeBossList* list) {
        StyleAttributes a;
        if (!list) return a;
        // A font that names no family object of the document (a damaged file) leaves the family
        // to the styles, as if it were not there.
        (void)TextAttrUtils::GetFontFamilyName(*list, db, &a.fontFamily);
        (void)TextAttrUtils::GetString(*list, kTextAttrFontStyleBoss, &a.fontStyle);
        // A size that is no number or not above 0 (a damaged file) is not there; one past the
        // sizes text may have counts as the nearest of them.
        PMReal size = 0;
        if (TextAttrUtils::GetReal(*list, kTextAttrPointSizeBoss, &size) && std::isfinite(size) && size > 0) {
            a.pointSize = std::clamp(size, kMinTextSize, kMaxTextSize);
        }
        (void)TextAttrUtils::GetUID(*list, kTextAttrFillColorBoss, &a.fillColor);
        int32 align = -1;
        if (TextAttrUtils::GetInt32(*list, kTextAttrAlignmentBoss, &align) && align >= kTextAlignLeft &&
            align <= kTextAlignJustify) {
            a.alignment = static_cast<ParagraphAlignment>(align);
        }
        return a;
    }

    // Baseline shift, position, kerning and tracking: the character's overrides, else the
    // paragraph's (styles carry none of them).
    void SetInLine(const AttributeBossList* chars, const AttributeBossList* paras) {
        auto find = [&](auto get, ClassID cls, auto* value) {
            return (chars && get(*chars, cls, value)) || (paras && get(*paras, cls, value));
        };
        PMReal shift = 0;
        int32 position = kTextPositionNormal;
        (void)find(&TextAttrUtils::GetReal, kTextAttrBaselineShiftBoss, &shift);
        (void)find(&TextAttrUtils::GetInt32, kTextAttrPositionBoss, &position);
        (void)find(&TextAttrUtils::GetBool, kTextAttrPairKerningBoss, &fAttrs.pairKerning);
        fAttrs.manualKerning = find(&TextAttrUtils::GetReal, kTextAttrKerningBoss, &fAttrs.kerning);
        (void)find(&TextAttrUtils::GetReal, kTextAttrTrackingBoss, &fAttrs.tracking);
        // Values from a file or a script are held to the ranges a real host offers, so that no
        // stored number can throw text to where nothing draws or measures it.
        shift = Limited(shift, -kMaxBaselineShift, kMaxBaselineShift);
        fAttrs.kerning = Limited(fAttrs.kerning, kMinKerning, kMaxKerning);
        fAttrs.tracking = Limited(fAttrs.tracking, kMinKerning, kMaxKerning);
        fAttrs.setSize = fAttrs.size;
        fAttrs.rise = shift;
        if (position == kTextPositionSuperscript || position == kTextPositionSubscript) fReadScriptSettings = true;
        if (position == kTextPositionSuperscript) {
            fAttrs.setSize = fAttrs.size * fSuper.size / 100;
            fAttrs.rise += fAttrs.size * fSuper.position / 100;
        } else if (position == kTextPositionSubscript) {
            fAttrs.setSize = fAttrs.size * fSub.size / 100;
            fAttrs.rise -= fAttrs.size * fSub.position / 100;
        }
    }

    static PMReal Limited(PMReal value, PMReal least, PMReal most) {
        return std::isfinite(value) ? std::clamp(value, least, most) : 0;
    }

    IDataBase* fDB;
    TextModel* fModel;
    AttributeStrand* fChars;
    AttributeStrand* fParas;
    ScriptSetting fSuper, fSub;
    bool fReadScriptSettings = false;
    SetAttrs fAttrs;
    bool fValid = false;
    int32 fCharStart = 0, fCharEnd = 0, fParaStart = 0, fParaEnd = 0;
};

constexpr char16_t kSoftHyphen = 0x00AD;

bool IsBreakSpace(char16_t ch) { return ch == u' ' || ch == u'\t'; }
bool IsFlowBreak(char16_t ch) { return ch == kTextChar_ColumnBreak || ch == kTextChar_FrameBreak; }
bool IsLineEnd(char16_t ch) { return ch == kTextChar_CR || ch == kTextChar_LF || IsFlowBreak(ch); }
bool IsLowSurrogate(char16_t ch) { return ch >= 0xDC00 && ch < 0xE000; }
// Characters that are not drawn: line ends, tabs, anchors and the discretionary hyphen (drawn as
// "-" only where a line breaks at it).
bool IsUndrawn(char16_t ch) {
    return IsLineEnd(ch) || ch == u'\t' || ch == kTextChar_Table || ch == kTextChar_ObjectReplacementCharacter ||
           ch == kSoftHyphen;
}

// The character at `i` (surrogate pairs joined) and its length in units.
char32_t CharAt(const std::u16string& text, int32 i, int32 end, int32* units) {
    const char16_t unit = text[static_cast<size_t>(i)];
    *units = 1;
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < end && IsLowSurrogate(text[static_cast<size_t>(i + 1)])) {
        *units = 2;
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[static_cast<size_t>(i + 1)] - 0xDC00);
    }
    return unit;
}

// A line may break after a hyphen or dash inside a word, as after a space: after U+2010, U+2013,
// U+2014 and a discretionary hyphen when a word character follows, and after U+002D unless a
// digit follows (a minus sign or a range of numbers stays whole). A hyphen that opens a word
// ("-5", "--") gives no break.
bool BreaksAfterHyphen(char16_t ch, char16_t before, char16_t after) {
    if (ch != u'-' && ch != 0x2010 && ch != 0x2013 && ch != 0x2014 && ch != kSoftHyphen) return false;
    if (before == 0 || IsBreakSpace(before) || IsLineEnd(before)) return false;
    if (after == 0 || IsBreakSpace(after) || IsLineEnd(after)) return false;
    if (ch == u'-' && after >= u'0' && after <= u'9') return false;
    return true;
}

// What lies between a character and the next one set after it, in points: its tracking, and its
// own kerning value or else the face's pair value (same face and size on both sides, pair kerning
// on).
struct KernState {
    bool valid = false;
    char32_t ch = 0;
    const FontFaceRef* face = nullptr;
    PMReal setSize = 0;
    bool pairKerning = true;
    bool manualKerning = false;
    PMReal kerning = 0;
    PMReal tracking = 0;

    void Take(char32_t c, const SetAttrs& a) {
        valid = true;
        ch = c;
        face = a.face;
        setSize = a.setSize;
        pairKerning = a.pairKerning;
        manualKerning = a.manualKerning;
        kerning = a.kerning;
        tracking = a.tracking;
    }
    PMReal Before(char32_t next, const SetAttrs& a) const {
        if (!valid) return 0;
        PMReal space = tracking * setSize / 1000;
        if (manualKerning) {
            space += kerning * setSize / 1000;
        } else if (pairKerning && face && face == a.face && setSize == a.setSize) {
            space += FaceKerning(face, ch, next, setSize);
        }
        return space;
    }
};

// The advance of a tab standing at `x` (from the column's left edge): to the first of the
// paragraph's stops right of it, else to the next default stop. A right stop ends the text after
// the tab (up to the next tab or the line's end) at the stop, a centre stop centres it there, a
// decimal stop puts its first "." at the stop (text without one ends at it, as at a right stop);
// the text it aligns ends at the next tab, the line's end or a table.
// Text that would not fit before a stop starts where the tab stands.
PMReal TabAdvance(const std::u16string& text, Formatter& fmt, int32 tab, int32 end, PMReal x) {
    const std::vector<TabStop> stops = fmt.At(tab).tabs;
    TabStop stop;
    stop.position = (std::floor(x / kDefaultTabInterval + kPMRealTolerance) + 1) * kDefaultTabInterval;
    for (const TabStop& t : stops) {
        if (t.position > x + kPMRealTolerance) {
            stop = t;
            break;
        }
    }
    if (stop.alignment == kTabAlignLeft) return stop.position - x;
    // The text that the stop aligns, set as the line would set it.
    PMReal width = 0, beforePoint = -1;
    KernState kern;
    for (int32 i = tab + 1; i < end;) {
        const char16_t unit = text[static_cast<size_t>(i)];
        // The line ends there too before a table, which stands on a line of its own.
        if (unit == u'\t' || IsLineEnd(unit) || unit == kTextChar_Table) break;
        int32 units = 1;
        const char32_t ch = CharAt(text, i, end, &units);
        const SetAttrs& a = fmt.At(i);
        if (stop.alignment == kTabAlignDecimal && unit == u'.' && beforePoint < 0) beforePoint = width + kern.Before(ch, a);
        PMReal glyph = 0;
        if (unit == kTextChar_ObjectReplacementCharacter) {
            PMReal h = 0;
            if (!fmt.InlineSize(i, &glyph, &h)) glyph = 0;
            kern = KernState();
        } else if (unit == kSoftHyphen) {
            kern = KernState();
        } else {
            width += kern.Before(ch, a);
            glyph = FaceAdvance(a.face, ch, a.setSize);
            kern.Take(ch, a);
        }
        width += glyph;
        i += units;
    }
    PMReal aligned = width;  // the part that must end at the stop
    if (stop.alignment == kTabAlignCenter) aligned = width / 2;
    if (stop.alignment == kTabAlignDecimal && beforePoint >= 0) aligned = beforePoint;
    return std::max<PMReal>(stop.position - x - aligned, 0);
}

// One line set from `start`, no further than `end`, into `room` points of a column whose text
// starts `indent` points from its left edge.
struct SetLine {
    int32 span = 0;
    std::vector<PMReal> glyphs;    // each character's own advance (a tab's: its jump)
    std::vector<PMReal> advances;  // the same with what follows it on the line (kerning, tracking)
    PMReal maxSize = 0;            // the largest set size on the line
    PMReal above = 0;              // what the line's characters need above the baseline
    PMReal below = 0;              // and below it
    int32 lastTab = -1;            // the last tab's offset on the line, -1 for none
    bool endsParagraph = false;    // at a return or a forced break, or at the end of the text
    PMReal maxLeading = 0;         // the largest leading on the line
    bool allFixed = true;          // every character on it has a fixed leading
};

SetLine BreakLine(const std::u16string& text, Formatter& fmt, int32 start, int32 end, PMReal room, PMReal indent) {
    SetLine line;
    PMReal width = 0;
    int32 afterBreak = -1;      // the index after the last break opportunity
    bool breakIsSoft = false;   // that opportunity is a discretionary hyphen, shown if taken
    KernState kern;
    int32 kernIndex = -1;       // the offset of the character `kern` describes
    std::vector<PMReal> after;  // per offset: what follows the character on the line
    int32 i = start;
    while (i < end) {
        const char16_t unit = text[static_cast<size_t>(i)];
        // A table stands on a line of its own: the line before it ends there, not at a break
        // it chose (a discretionary hyphen right before the table stays hidden).
        if (unit == kTextChar_Table && i > start) {
            breakIsSoft = false;
            break;
        }
        if (IsLineEnd(unit)) {
            line.glyphs.push_back(0);
            after.push_back(0);
            ++i;
            line.endsParagraph = true;
            break;
        }
        int32 units = 1;
        const char32_t ch = CharAt(text, i, end, &units);
        PMReal glyph = 0, before = 0;
        bool kerns = false;
        if (unit == u'\t') {
            glyph = TabAdvance(text, fmt, i, end, indent + width);
        } else if (unit == kTextChar_ObjectReplacementCharacter) {
            PMReal h = 0;
            if (!fmt.InlineSize(i, &glyph, &h)) glyph = 0;
        } else if (unit != kTextChar_Table && unit != kSoftHyphen) {
            const SetAttrs& a = fmt.At(i);
            glyph = FaceAdvance(a.face, ch, a.setSize);
            before = kern.Before(ch, a);
            kerns = true;
        }
        if (!IsBreakSpace(unit) && width + before + glyph > room + kPMRealTolerance && i > start) {
            if (afterBreak > start) i = afterBreak;
            if (afterBreak <= start) breakIsSoft = false;
            break;
        }
        if (kernIndex >= 0) after[static_cast<size_t>(kernIndex)] += before;
        width += before + glyph;
        const int32 offset = i - start;
        line.glyphs.push_back(glyph);
        after.push_back(0);
        for (int32 u = 1; u < units; ++u) {
            line.glyphs.push_back(0);
            after.push_back(0);
        }
        if (kerns) {
            kern.Take(ch, fmt.At(i));
            kernIndex = offset;
        } else {
            kern = KernState();
            kernIndex = -1;
        }
        if (unit == u'\t') line.lastTab = offset;
        const char16_t previous = i > start ? text[static_cast<size_t>(i - 1)] : 0;
        i += units;
        const char16_t next = i < end ? text[static_cast<size_t>(i)] : 0;
        if (IsBreakSpace(unit)) {
            afterBreak = i;
            breakIsSoft = false;
        } else if (BreaksAfterHyphen(unit, previous, next)) {
            // A discretionary hyphen is a break only where the hyphen it then shows still fits.
            const SetAttrs& a = fmt.At(i - 1);
            if (unit != kSoftHyphen || width + FaceAdvance(a.face, u'-', a.setSize) <= room + kPMRealTolerance) {
                afterBreak = i;
                breakIsSoft = unit == kSoftHyphen;
            }
        }
    }
    if (i >= end) line.endsParagraph = true;
    line.span = i - start;
    line.glyphs.resize(static_cast<size_t>(line.span));
    after.resize(static_cast<size_t>(line.span));
    // Nothing follows the line's last character on this line (its first unit holds what would).
    if (line.span > 0) {
        const bool pair = line.span >= 2 && IsLowSurrogate(text[static_cast<size_t>(i - 1)]);
        after[static_cast<size_t>(line.span - (pair ? 2 : 1))] = 0;
    }
    if (breakIsSoft && !line.endsParagraph && line.span > 0 && text[static_cast<size_t>(i - 1)] == kSoftHyphen) {
        const SetAttrs& a = fmt.At(i - 1);
        line.glyphs.back() = FaceAdvance(a.face, u'-', a.setSize);
    }
    for (int32 k = 0; k < line.span; ++k) {
        line.advances.push_back(line.glyphs[static_cast<size_t>(k)] + after[static_cast<size_t>(k)]);
    }

    // The room above and below the baseline: each character's set size (its size above, a fifth of
    // it below, as the line's depth of 1.2 sizes gives), moved by its rise; an inline item
    // stands on the baseline at its height. The leading: the largest on the line.
    for (int32 k = start; k < i; ++k) {
        const char16_t unit = text[static_cast<size_t>(k)];
        const SetAttrs& a = fmt.At(k);
        line.maxSize = std::max(line.maxSize, a.setSize);
        line.maxLeading = std::max(line.maxLeading, a.LineLeading());
        if (a.leading <= 0) line.allFixed = false;
        PMReal w = 0, h = 0;
        if (unit == kTextChar_ObjectReplacementCharacter && fmt.InlineSize(k, &w, &h)) {
            line.above = std::max(line.above, h);
            continue;
        }
        line.above = std::max(line.above, a.setSize + a.rise);
        line.below = std::max(line.below, (kLeadingFactor - 1) * a.setSize - a.rise);
    }
    if (line.span == 0) {
        const SetAttrs& a = fmt.At(std::max(start, 0));
        line.maxSize = a.setSize;
        line.maxLeading = a.LineLeading();
        line.allFixed = a.leading > 0;
    }
    line.above = std::max(line.above, line.maxSize);
    line.below = std::max(line.below, (kLeadingFactor - 1) * line.maxSize);
    return line;
}

// Where lines stack in a column (or a cell): the next line's top, and the last line's baseline.
// The first line after the top (or after a table) has its baseline as far below its top as its
// characters reach above it (its largest size for plain text); every further line's baseline is
// its depth below the one before, and its box as deep. A line whose characters all have a fixed
// leading is as deep as the largest of them; a line with auto leading is as deep as the larger of
// its leading and what its characters reach above and below the baseline (raised or lowered text
// and an inline item deepen it). Space before a paragraph is left out at the top.
struct LineStack {
    PMRect box;
    bool bounded = true;  // lines stop at the box's bottom
    int32 textStart = 0;  // where the thread's text starts: a paragraph starts there
    PMReal y = 0;
    PMReal baseline = 0;
    bool haveBaseline = false;
    bool empty = true;  // nothing set yet
};

bool Fits(const LineStack& st, PMReal bottom) { return !st.bounded || bottom <= st.box.Bottom() + kPMRealTolerance; }

// Sets the line at `cursor` (not a table's) onto the stack; false, and nothing changes, when it
// does not fit. `glyphs` gets each character's own advance.
bool StackLine(const std::u16string& text, Formatter& fmt, int32 cursor, int32 end, LineStack& st,
               ComposedLine& line, std::vector<PMReal>& edges, std::vector<PMReal>& glyphs) {
    const SetAttrs para = fmt.At(cursor);
    const bool firstOfParagraph = cursor == st.textStart || text[static_cast<size_t>(cursor - 1)] == kTextChar_CR;
    const PMReal columnWidth = std::max<PMReal>(st.box.Width(), 0);
    const PMReal indent =
        std::min(std::max<PMReal>(para.indent + (firstOfParagraph ? para.firstIndent : 0), 0), columnWidth);
    const PMReal room = std::max<PMReal>(columnWidth - indent - para.rightIndent, 0);
    const TextAlignment align = para.align;
    SetLine set = BreakLine(text, fmt, cursor, end, room, indent);
    const PMReal before = firstOfParagraph && !st.empty ? para.spaceBefore : 0;
    const PMReal top = st.y + before;
    const PMReal depth = set.allFixed ? set.maxLeading : std::max(set.maxLeading, set.above + set.below);
    const PMReal baseline = st.haveBaseline ? st.baseline + before + depth : top + set.above;
    // A fixed leading may leave the baseline below the line's box (raised text on a column's first
    // line, a leading tighter than the size): the line fits only when its baseline does too.
    if (!Fits(st, std::max(top + depth, baseline))) return false;

    // The set width leaves out trailing spaces and the break character, and what would follow
    // the last character it counts.
    int32 visible = set.span;
    while (visible > 0 && (IsBreakSpace(text[static_cast<size_t>(cursor + visible - 1)]) ||
                            IsLineEnd(text[static_cast<size_t>(cursor + visible - 1)]))) {
        --visible;
    }
    PMReal width = 0;
    int32 spaces = 0;
    for (int32 k = 0; k < visible; ++k) {
        width += k + 1 < visible ? set.advances[static_cast<size_t>(k)] : set.glyphs[static_cast<size_t>(k)];
        if (text[static_cast<size_t>(cursor + k)] == u' ' && k > set.lastTab) ++spaces;
    }
    PMReal offset = 0, extra = 0;
    if (align == kTextAlignCenter) offset = (room - width) / 2;
    if (align == kTextAlignRight) offset = room - width;
    // Justified lines stretch their spaces after the last tab (a tab's stop stays put).
    if (align == kTextAlignJustify && !set.endsParagraph && spaces > 0 && room > width) {
        extra = (room - width) / spaces;
    }
    edges.clear();
    PMReal x = st.box.Left() + indent + offset;
    for (int32 k = 0; k < set.span; ++k) {
        edges.push_back(x);
        x += set.advances[static_cast<size_t>(k)];
        if (extra > 0 && k < visible && k > set.lastTab && text[static_cast<size_t>(cursor + k)] == u' ') x += extra;
    }
    edges.push_back(x);
    glyphs = std::move(set.glyphs);

    line = ComposedLine();
    line.start = cursor;
    line.span = set.span;
    line.bounds = PMRect(st.box.Left(), top, st.box.Right(), top + depth);
    line.baseline = baseline;
    line.width = extra > 0 ? room : width;
    st.y = top + depth;
    st.baseline = line.baseline;
    st.haveBaseline = true;
    st.empty = false;
    const int32 last = cursor + set.span - 1;
    if (set.span > 0 && (text[static_cast<size_t>(last)] == kTextChar_CR || last + 1 >= end)) {
        st.y += para.spaceAfter;
        st.baseline += para.spaceAfter;
    }
    return true;
}

// The lines of one cell's text set into its width without a bottom: their bottoms and starts.
struct CellLines {
    std::vector<PMReal> bottoms;
    std::vector<int32> starts;
    PMReal Depth() const { return bottoms.empty() ? 0 : bottoms.back(); }
};

CellLines SetCellText(const std::u16string& text, Formatter& fmt, int32 start, int32 span, PMReal width) {
    CellLines cell;
    LineStack st;
    st.box = PMRect(0, 0, width, 0);
    st.bounded = false;
    st.textStart = start;
    ComposedLine line;
    std::vector<PMReal> edges, glyphs;
    for (int32 cursor = start; cursor < start + span;) {
        if (!StackLine(text, fmt, cursor, start + span, st, line, edges, glyphs) || line.span == 0) break;
        cell.starts.push_back(cursor);
        cell.bottoms.push_back(line.bounds.Bottom());
        cursor += line.span;
    }
    return cell;
}

// A table set `width` wide: each row as deep as its minimum, grown to hold its cells' text up to
// its maximum (a cell over several rows grows the last of them); a cell's text past its rows'
// depth is overset in the cell. The columns share the width equally.
TableSetting SetTable(IDataBase* db, TextModel* model, Formatter& fmt, UID tableUID, PMReal width) {
    TableSetting setting;
    TableModel* table = TableAt(db, tableUID);
    if (!table) return setting;
    const int32 rows = table->GetRowCount(), cols = std::max(table->GetColumnCount(), 1);
    InterfacePtr<ITableRowHeights> heights(static_cast<const ITableModel*>(table), UseDefaultIID());
    std::vector<RowHeight> limits;
    for (int32 r = 0; r < rows; ++r) {
        const RowHeight h = heights ? heights->GetRowHeight(r) : RowHeight();
        limits.push_back(ValidRowHeight(h) ? h : RowHeight());
        setting.heights.push_back(limits.back().minimum);
    }
    // The cells' threads, found in one pass over the story's threads.
    std::map<int32, std::pair<int32, int32>> threads;  // key -> start, span
    int32 at = 0;
    for (const ThreadRec& thread : model->Threads()) {
        if (thread.table == tableUID) threads[thread.key] = {at, thread.span};
        at += thread.span;
    }
    const std::vector<TableModel::CellBox> boxes = table->CellBoxes();
    std::vector<CellLines> lines;
    const PMReal columnWidth = std::max<PMReal>(width, 0) / cols;
    for (const TableModel::CellBox& box : boxes) {
        const auto thread = threads.find(box.key);
        const int32 start = thread == threads.end() ? 0 : thread->second.first;
        const int32 span = thread == threads.end() ? 0 : thread->second.second;
        setting.cells.push_back({box.key, box.row, box.column, start, -1});
        lines.push_back(SetCellText(model->Text(), fmt, start, span, columnWidth * box.columns));
    }
    const auto grow = [&](const TableModel::CellBox& box, const CellLines& cell) {
        const int32 last = box.row + box.rows - 1;
        PMReal above = 0;
        for (int32 r = box.row; r < last; ++r) above += setting.heights[static_cast<size_t>(r)];
        PMReal& h = setting.heights[static_cast<size_t>(last)];
        h = std::max(h, std::min(cell.Depth() - above, limits[static_cast<size_t>(last)].maximum));
    };
    for (size_t n = 0; n < boxes.size(); ++n) {
        if (boxes[n].rows == 1) grow(boxes[n], lines[n]);
    }
    for (size_t n = 0; n < boxes.size(); ++n) {
        if (boxes[n].rows > 1) grow(boxes[n], lines[n]);
    }
    for (size_t n = 0; n < boxes.size(); ++n) {
        PMReal depth = 0;
        for (int32 r = boxes[n].row; r < boxes[n].row + boxes[n].rows; ++r) {
            depth += setting.heights[static_cast<size_t>(r)];
        }
        const CellLines& cell = lines[n];
        for (size_t l = 0; l < cell.bottoms.size(); ++l) {
            if (cell.bottoms[l] > depth + kPMRealTolerance) {
                setting.cells[n].overset = cell.starts[l];
                break;
            }
        }
    }
    return setting;
}

// Sets the table's rows from `first` on into the column while they fit; returns how many.
int32 StackRows(TableSetting& setting, UID table, int32 first, LineStack& st, ColumnLines& col) {
    const int32 rows = static_cast<int32>(setting.heights.size());
    PMReal bottom = st.y;
    int32 row = first;
    while (row < rows && Fits(st, bottom + setting.heights[static_cast<size_t>(row)])) {
        bottom += setting.heights[static_cast<size_t>(row)];
        ++row;
    }
    if (row == first) return 0;
    col.rows.push_back({table, first, row - first, PMRect(st.box.Left(), st.y, st.box.Right(), bottom)});
    setting.rowsSet = row;
    st.y = bottom;
    st.haveBaseline = false;  // the text after a table starts as at a column's top
    st.empty = false;
    return row - first;
}

enum class ColumnEnd { kFull, kColumnBreak, kFrameBreak };

// Sets lines into one column from col.start up to `end`; `bounded` columns stop at their bottom
// and follow column and frame breaks. Rows of a table that an earlier column could not hold come
// first; a table's anchor (with a return right after it) is a line as deep as the rows it sets.
ColumnEnd ComposeColumn(IDataBase* db, TextModel* model, Formatter& fmt, Composition& comp, ColumnLines& col,
                        const PMRect& box, int32 end, bool bounded) {
    const std::u16string& text = model->Text();
    LineStack st;
    st.box = box;
    st.bounded = bounded;
    st.y = box.Top();
    int32 cursor = col.start;
    col.span = 0;
    if (comp.pendingTable.IsValid()) {
        TableSetting& setting = comp.tables[comp.pendingTable];
        if (StackRows(setting, comp.pendingTable, setting.rowsSet, st, col) == 0) return ColumnEnd::kFull;
        if (setting.rowsSet < static_cast<int32>(setting.heights.size())) return ColumnEnd::kFull;
        comp.pendingTable = UID();
    }
    ColumnEnd result = ColumnEnd::kFull;
    AnchorStrand* tables = model->Anchors(kTableStrandBoss);
    while (cursor < end) {
        const bool anchor = text[static_cast<size_t>(cursor)] == kTextChar_Table;
        const UID table = anchor && tables ? tables->GetOwnedItemAt(cursor) : kInvalidUID;
        if (table.IsValid()) {
            int32 span = 1;
            if (cursor + 1 < end && text[static_cast<size_t>(cursor + 1)] == kTextChar_CR) ++span;
            // A table is set in the width of the column that takes its first row.
            TableSetting& setting = comp.tables[table];
            if (setting.rowsSet == 0) setting = SetTable(db, model, fmt, table, box.Width());
            const PMReal top = st.y;
            if (setting.heights.empty() || StackRows(setting, table, 0, st, col) == 0) break;
            ComposedLine line;
            line.start = cursor;
            line.span = span;
            line.bounds = PMRect(box.Left(), top, box.Right(), st.y);
            line.baseline = st.y;
            col.lines.push_back(line);
            col.edges.push_back(std::vector<PMReal>(static_cast<size_t>(span + 1), box.Left()));
            col.glyphs.push_back(std::vector<PMReal>(static_cast<size_t>(span), 0));
            cursor += span;
            if (setting.rowsSet < static_cast<int32>(setting.heights.size())) {
                comp.pendingTable = table;  // the rest goes on in the next column
                break;
            }
            continue;
        }
        ComposedLine line;
        std::vector<PMReal> edges, glyphs;
        if (!StackLine(text, fmt, cursor, end, st, line, edges, glyphs)) break;
        col.lines.push_back(line);
        col.edges.push_back(std::move(edges));
        col.glyphs.push_back(std::move(glyphs));
        cursor += line.span;
        const char16_t last = line.span > 0 ? text[static_cast<size_t>(cursor - 1)] : 0;
        if (bounded && IsFlowBreak(last)) {
            result = last == kTextChar_ColumnBreak ? ColumnEnd::kColumnBreak : ColumnEnd::kFrameBreak;
            break;
        }
    }
    col.span = cursor - col.start;
    return result;
}

}  // namespace

void ComposeFrame(IDataBase* db, UID story, UID frame, int32 frameIndex, Composition& comp) {
    TextModel* model = StoryModel(db, story);
    auto* mc = ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, frame);
    if (!model || !mc) return;
    const int32 end = model->GetPrimaryStoryThreadSpan();
    Formatter fmt(db, model);
    bool frameBroken = false;  // after a frame break the frame's other columns stay empty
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
        if (frameBroken) {
            // nothing
        } else if (capacity == kComposedCapacity) {
            frameBroken = ComposeColumn(db, model, fmt, comp, col, box, end, true) == ColumnEnd::kFrameBreak;
        } else {
            const int32 take = capacity < 0 ? end - comp.cursor : std::min(capacity, end - comp.cursor);
            (void)ComposeColumn(db, model, fmt, comp, col, box, comp.cursor + take, false);
        }
        comp.cursor += col.span;
        comp.columns.push_back(std::move(col));
    }
    // The superscript and subscript settings live in the document workspace's text preferences:
    // a story set with them is out of date when they change, the others are not.
    if (fmt.ReadScriptSettings()) comp.DependOn(WorkspaceUtils::GetDocWorkspace(db).GetUID());
}

namespace {

// The first index of a cell's text that no column shows: its start when its row was not set,
// where its rows' depth ends, or -1.
int32 CellOversetIndex(const TableSetting& setting, const TableSetting::Cell& cell) {
    return cell.row >= setting.rowsSet ? cell.start : cell.overset;
}

// What an overset question counts: everything no column shows, or only what more columns could
// show (a cell whose text its row cannot hold is shown by no column however many follow).
enum class OversetOf { kAll, kFlow };

// The first index a composition leaves overset, in reading order: the tables shown, each row by
// row, come before the text after them; -1 when it shows everything.
int32 OversetIndexOf(const Composition& comp, TextModel* model, OversetOf what = OversetOf::kAll) {
    AnchorStrand* tables = model->Anchors(kTableStrandBoss);
    for (const auto& anchored : tables ? tables->GetOwnedItems(0, -1) : std::vector<IOwnedItemStrand::OwnedItem>()) {
        if (anchored.index >= comp.cursor) break;
        auto setting = comp.tables.find(anchored.item);
        if (setting == comp.tables.end()) continue;
        for (const TableSetting::Cell& cell : setting->second.cells) {
            if (what == OversetOf::kFlow && cell.row < setting->second.rowsSet) continue;
            const int32 at = CellOversetIndex(setting->second, cell);
            if (at >= 0) return at;
        }
    }
    return comp.cursor < model->GetPrimaryStoryThreadSpan() ? comp.cursor : -1;
}

}  // namespace

const Composition& TextFrameList::Composed(int32 throughFrame) const {
    IDataBase* db = fBoss->GetDataBase();
    const std::vector<UID> frames = LiveFrames();
    const bool begin = !fComposition.IsCurrent(db);
    if (begin) {
        fComposition = Composition();
        fComposition.begun = true;
        fComposition.knownAt = db ? AsHostDataBase(db)->ChangeCount() : 0;
        if (TextModel* model = StoryModel(db, fBoss->GetUID())) DependOnStory(db, model, fFrames, fComposition);
        ++fCompositionCount;
    }
    const int32 count = static_cast<int32>(frames.size());
    const int32 limit = throughFrame < 0 ? count : std::min(throughFrame + 1, count);
    const bool composes = begin || fComposition.framesDone < limit;
    while (fComposition.framesDone < limit) {
        const int32 f = fComposition.framesDone;
        DependOnFrame(db, frames[static_cast<size_t>(f)], fComposition);
        ComposeFrame(db, fBoss->GetUID(), frames[static_cast<size_t>(f)], f, fComposition);
        ++fComposition.framesDone;
    }
    // What the overset question without composing answers until the story is composed again.
    if (composes && fComposition.framesDone == count) {
        TextModel* model = StoryModel(db, fBoss->GetUID());
        fComposedOverset = model ? OversetIndexOf(fComposition, model) : -1;
    }
    return fComposition;
}

int32 CellColumnIndex(const Composition& comp, const TextModel& model, int32 index) {
    const int32 thread = model.GetThreadAt(index, nullptr, nullptr);
    if (thread <= 0) return -1;
    const ThreadRec& rec = model.Threads()[static_cast<size_t>(thread)];
    const auto setting = comp.tables.find(rec.table);
    if (setting == comp.tables.end()) return -1;
    for (const TableSetting::Cell& cell : setting->second.cells) {
        if (cell.key != rec.key) continue;
        if (cell.row >= setting->second.rowsSet || (cell.overset >= 0 && index >= cell.overset)) return -1;
        for (size_t c = 0; c < comp.columns.size(); ++c) {
            for (const ColumnRows& rows : comp.columns[c].rows) {
                if (rows.table == rec.table && cell.row >= rows.first && cell.row < rows.first + rows.count) {
                    return static_cast<int32>(c);
                }
            }
        }
        return -1;
    }
    return -1;
}

bool TextFrameList::FrameNeedsRecompose(int32 frameIndex) const {
    return !fComposition.IsCurrent(fBoss->GetDataBase()) || frameIndex >= fComposition.framesDone;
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
    const bool cell = index >= model->GetPrimaryStoryThreadSpan();
    for (int32 f = 0; f < frames; ++f) {
        const Composition& comp = list->Composed(f);
        // A cell's row may lie in a frame after its table's anchor.
        if (cell ? CellColumnIndex(comp, *model, index) >= 0 : comp.cursor > main) return kSuccess;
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
    if (index >= model->GetPrimaryStoryThreadSpan()) {
        // A cell shows in the frame that holds its row, on its table's line where that is there.
        const int32 column = CellColumnIndex(comp, *model, index);
        if (column < 0) return UIDRef();
        const int32 frame = comp.columns[static_cast<size_t>(column)].frame;
        if (lineInFrame && frame != comp.columns[c].frame) *lineInFrame = -1;
        if (frame != comp.columns[c].frame) return SplineOf(story.GetDataBase(), list->GetNthFrameUID(frame));
    }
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
    return OversetIndexOf(list->Composed(-1), model);
}

std::vector<ComposedRow> TextComposer::GetTableRows(const UIDRef& table) {
    std::vector<ComposedRow> rows;
    TableModel* model = TableAt(table.GetDataBase(), table.GetUID());
    TextFrameList* list = model ? ListOfStory(UIDRef(table.GetDataBase(), model->GetStoryUID())) : nullptr;
    if (!list) return rows;
    const Composition& comp = list->Composed(-1);
    auto setting = comp.tables.find(table.GetUID());
    if (setting == comp.tables.end()) return rows;
    for (const ColumnLines& col : comp.columns) {
        for (const ColumnRows& placed : col.rows) {
            if (placed.table != table.GetUID()) continue;
            PMReal top = placed.box.Top();
            for (int32 r = placed.first; r < placed.first + placed.count; ++r) {
                const PMReal height = setting->second.heights[static_cast<size_t>(r)];
                rows.push_back({r, SplineOf(table.GetDataBase(), list->GetNthFrameUID(col.frame)),
                                PMRect(placed.box.Left(), top, placed.box.Right(), top + height)});
                top += height;
            }
        }
    }
    return rows;
}

std::vector<OversetCell> TextComposer::GetOversetCells(const UIDRef& table) {
    std::vector<OversetCell> cells;
    TableModel* model = TableAt(table.GetDataBase(), table.GetUID());
    TextFrameList* list = model ? ListOfStory(UIDRef(table.GetDataBase(), model->GetStoryUID())) : nullptr;
    if (!list) return cells;
    const Composition& comp = list->Composed(-1);
    auto setting = comp.tables.find(table.GetUID());
    if (setting == comp.tables.end()) {
        for (const TableModel::CellBox& box : model->CellBoxes()) {
            int32 start = 0;
            if (model->GetCellTextRange(box.row, box.column, &start, nullptr)) {
                cells.push_back({box.row, box.column, start});
            }
        }
        return cells;
    }
    for (const TableSetting::Cell& cell : setting->second.cells) {
        const int32 at = CellOversetIndex(setting->second, cell);
        if (at >= 0) cells.push_back({cell.row, cell.column, at});
    }
    return cells;
}

int32 TextComposer::GetCellOversetIndex(const UIDRef& table, int32 row, int32 column) {
    TableModel* model = TableAt(table.GetDataBase(), table.GetUID());
    TextFrameList* list = model ? ListOfStory(UIDRef(table.GetDataBase(), model->GetStoryUID())) : nullptr;
    int32 start = 0, span = 0, anchorRow = 0, anchorColumn = 0;
    if (!list || !model->GetCellAnchor(row, column, &anchorRow, &anchorColumn) ||
        !model->GetCellTextRange(row, column, &start, &span)) {
        return -1;
    }
    const Composition& comp = list->Composed(-1);
    auto setting = comp.tables.find(table.GetUID());
    if (setting == comp.tables.end()) return start;  // the table's anchor is overset
    const int32 key = model->KeyAt(anchorRow, anchorColumn);
    for (const TableSetting::Cell& cell : setting->second.cells) {
        if (cell.key == key) return CellOversetIndex(setting->second, cell);
    }
    return -1;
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
    Formatter fmt(story.GetDataBase(), model);
    for (const ColumnLines& col : comp.columns) {
        for (size_t l = 0; l < col.lines.size(); ++l) {
            const ComposedLine& line = col.lines[l];
            const int32 a = std::max(start, line.start), b = std::min(end, line.start + line.span);
            if (a >= b) continue;
            // Each character's ink box: its advance wide, from its face's ascent above its
            // (raised) baseline to its descent below, at the size it is set at; an inline item
            // stands on the baseline.
            PMRect segment;
            for (int32 k = a; k < b; ++k) {
                const size_t at = static_cast<size_t>(k - line.start);
                const SetAttrs& attrs = fmt.At(k);
                const PMReal left = col.edges[l][at], right = left + col.glyphs[l][at];
                PMReal top = 0, bottom = 0, w = 0, h = 0;
                if (model->Text()[static_cast<size_t>(k)] == kTextChar_ObjectReplacementCharacter &&
                    fmt.InlineSize(k, &w, &h)) {
                    top = line.baseline - h;
                    bottom = line.baseline;
                } else {
                    PMReal descent = 0;
                    const PMReal ascent = FaceInkExtent(attrs.face, attrs.setSize, &descent);
                    top = line.baseline - attrs.rise - ascent;
                    bottom = line.baseline - attrs.rise + descent;
                }
                const PMRect glyph(left, top, right, bottom);
                segment = k == a ? glyph
                                 : PMRect(std::min(segment.Left(), glyph.Left()), std::min(segment.Top(), glyph.Top()),
                                          std::max(segment.Right(), glyph.Right()),
                                          std::max(segment.Bottom(), glyph.Bottom()));
            }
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
    // Set as one line of unlimited room from the column's edge; returns and breaks set nothing.
    constexpr PMReal kUnlimitedRoom = 1e12;
    PMReal width = 0;
    for (int32 i = start; i < start + length;) {
        const SetLine set = BreakLine(text, fmt, i, start + length, kUnlimitedRoom, 0);
        if (set.span <= 0) break;
        for (PMReal advance : set.advances) width += advance;
        i += set.span;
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
    TextModel* model = list ? StoryModel(db, story.GetUID()) : nullptr;
    if (!model || list->GetFrameCount() == 0) return kFailure;
    // New frames take the text and the table rows no frame holds; a cell overset inside its row
    // stays so however many frames follow, and neither stops nor ends the flow.
    const auto flowOverset = [&]() { return OversetIndexOf(list->Composed(-1), model, OversetOf::kFlow); };
    if (flowOverset() < 0) return kSuccess;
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
        const int32 before = flowOverset();
        const UIDRef spread = LayoutUtils::AddSpread(db, 1);
        const UIDRef page = spread.IsValid() ? LayoutUtils::GetNthPage(db, LayoutUtils::GetPageCount(db) - 1) : UIDRef();
        const UIDRef frame = page.IsValid() ? LayoutUtils::CreateFrame(page, bounds) : UIDRef();
        if (!frame.IsValid() || !TextUtils::CreateTextFrame(frame, story, columns).IsValid()) break;
        ++made;
        const int32 after = flowOverset();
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

namespace {

// A discretionary hyphen that the line breaks at shows as a hyphen (composition gave it one's
// width).
bool ShowsHyphen(const std::u16string& text, const ComposedLine& line, const std::vector<PMReal>& glyphs) {
    return line.span > 0 && text[static_cast<size_t>(line.start + line.span - 1)] == kSoftHyphen &&
           !glyphs.empty() && glyphs.back() > 0;
}

}  // namespace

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
    PMString family, style;
    PMReal size = 0;
    UID colour;
    bool colourSet = false;
    for (const ColumnLines& col : list->Composed(frame).columns) {
        if (col.frame != frame) continue;
        for (size_t l = 0; l < col.lines.size(); ++l) {
            const ComposedLine& line = col.lines[l];
            const std::vector<PMReal>& edges = col.edges[l];
            const int32 last = line.start + line.span - 1;
            const bool hyphenShown = ShowsHyphen(text, line, col.glyphs[l]);
            auto drawn = [&](int32 index) {
                return !IsUndrawn(text[static_cast<size_t>(index)]) || (hyphenShown && index == last);
            };
            // One text call per stretch of drawn characters of one face, size, rise and colour,
            // each character at the place the line gave it (kerning, tracking and justified
            // spaces included).
            int32 k = 0;
            while (k < line.span) {
                if (!drawn(line.start + k)) {
                    ++k;
                    continue;
                }
                const SetAttrs a = fmt.At(line.start + k);
                std::u16string segment;
                std::vector<PMReal> xs;
                int32 e = k;
                while (e < line.span && drawn(line.start + e)) {
                    const SetAttrs& b = fmt.At(line.start + e);
                    if (b.family != a.family || b.style != a.style || b.setSize != a.setSize || b.rise != a.rise ||
                        b.fill != a.fill) {
                        break;
                    }
                    const char16_t unit = text[static_cast<size_t>(line.start + e)];
                    if (!IsLowSurrogate(unit) || segment.empty()) xs.push_back(edges[static_cast<size_t>(e)]);
                    segment += unit == kSoftHyphen ? u'-' : unit;
                    ++e;
                }
                k = e;
                PMReal rgb[3] = {0, 0, 0};
                // Text in no swatch is black; in the None swatch it shows nothing.
                if (a.fill.IsValid() && !SwatchColour(db, a.fill, 100, rgb)) continue;
                if (!colourSet || a.fill != colour) {
                    port->SetColor(rgb[0], rgb[1], rgb[2]);
                    colour = a.fill;
                    colourSet = true;
                }
                if (a.family != family || a.style != style || a.setSize != size) {
                    family = a.family;
                    style = a.style;
                    size = a.setSize;
                    port->SetFont(family, size, style);
                }
                port->ShowPlacedText(line.baseline - a.rise, WideString(segment), xs);
            }
        }
    }
    port->Restore();
}

std::vector<SetGlyphLine> hostimpl::FrameGlyphLines(const UIDRef& frame) {
    std::vector<SetGlyphLine> result;
    IDataBase* db = frame.GetDataBase();
    const UID multiColumn = db ? MultiColumnOf(db, frame.GetUID()) : kInvalidUID;
    auto* data = ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, multiColumn);
    const UID story = data ? data->GetStoryUID() : kInvalidUID;
    TextFrameList* list = story.IsValid() ? ListOfStory(UIDRef(db, story)) : nullptr;
    TextModel* model = list ? StoryModel(db, story) : nullptr;
    const int32 frameIndex = list ? list->GetFrameIndex(multiColumn) : -1;
    if (model && frameIndex >= 0) {
        Formatter fmt(db, model);
        const std::u16string& text = model->Text();
        for (const ColumnLines& col : list->Composed(frameIndex).columns) {
            if (col.frame != frameIndex) continue;
            for (size_t l = 0; l < col.lines.size(); ++l) {
                const ComposedLine& line = col.lines[l];
                SetGlyphLine out;
                out.story = story;
                out.top = line.bounds.Top();
                out.height = line.bounds.Height();
                out.baseline = line.baseline;
                const bool hyphenShown = ShowsHyphen(text, line, col.glyphs[l]);
                for (int32 k = 0; k < line.span; ++k) {
                    const int32 index = line.start + k;
                    const char16_t unit = text[static_cast<size_t>(index)];
                    const SetAttrs& a = fmt.At(index);
                    SetGlyph g;
                    g.index = index;
                    // Its width is the room the line gave it up to the next character: its
                    // advance with the kerning and tracking after it and a justified space's
                    // stretch, so that a run's widths add up to where the next run starts.
                    g.x = col.edges[l][static_cast<size_t>(k)];
                    g.width = col.edges[l][static_cast<size_t>(k) + 1] - g.x;
                    g.id = IsUndrawn(unit) ? -1 : static_cast<int32>(unit);
                    if (hyphenShown && k == line.span - 1) g.id = u'-';
                    g.family = a.family;
                    g.style = a.style;
                    g.size = a.setSize;
                    g.rise = a.rise;
                    out.glyphs.push_back(g);
                }
                result.push_back(std::move(out));
            }
        }
    }
    const UIDRef pathStory = TextComposer::GetPathStory(frame);
    TextModel* pathModel = pathStory.IsValid() ? StoryModel(db, pathStory.GetUID()) : nullptr;
    if (!pathModel) return result;
    Formatter fmt(db, pathModel);
    SetGlyphLine path;
    path.story = pathStory.GetUID();
    path.onPath = true;
    for (const PathGlyph& pg : TextComposer::ComposePathText(frame)) {
        const SetAttrs& a = fmt.At(pg.index);
        SetGlyph g;
        g.index = pg.index;
        g.width = pg.advance;
        g.id = static_cast<int32>(pathModel->Text()[static_cast<size_t>(pg.index)]);
        g.family = a.family;
        g.style = a.style;
        g.size = a.size;
        g.transform.Rotate(pg.angle);
        g.transform.Translate(pg.origin.X(), pg.origin.Y());
        path.glyphs.push_back(g);
        // The path's line is 1.2 × its largest size deep, its baseline 0.8 of the depth down.
        path.height = std::max(path.height, a.size * 1.2);
        path.top = -0.8 * path.height;
    }
    if (!path.glyphs.empty()) result.push_back(std::move(path));
    return result;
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
    // A frame's cells are those of the rows it holds (along a path, of every table).
    const Composition* comp = nullptr;
    int32 frameIndex = -1;
    if (which == FrameText::kColumns) {
        InterfacePtr<IMultiColumnTextFrame> data(db, MultiColumnOf(db, frame.GetUID()), UseDefaultIID());
        TextFrameList* list = ListOfStory(UIDRef(db, model->StoryUID()));
        frameIndex = data ? data->GetFrameIndex() : -1;
        comp = list ? &list->Composed(-1) : nullptr;
    }
    int32 at = 0;
    for (const ThreadRec& thread : model->Threads()) {
        bool shown = false;
        if (thread.table.IsValid() && comp) {
            const int32 column = CellColumnIndex(*comp, *model, at);
            shown = column >= 0 && comp->columns[static_cast<size_t>(column)].frame == frameIndex;
        } else if (thread.table.IsValid()) {
            InterfacePtr<ITableModel> table(db, thread.table, UseDefaultIID());
            const int32 anchor = table ? table->GetAnchorIndex() : -1;
            shown = anchor >= start && anchor < start + span;
        }
        if (shown) ranges.emplace_back(at, thread.span);
        at += thread.span;
    }
    if (span > 0) ranges.insert(ranges.begin(), {start, span});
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
