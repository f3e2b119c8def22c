/*
 * Draws the marks that show tagging on the page: lines under tagged text, text labels on the top
 * edge of control boxes and placed PDF frames, and icons near an item's top right corner. For
 * text, TagColour goes from the run's tag through its link record to the extraction record, and
 * both Draw and GetInkBounds ask it. The label classes build their text in LabelOf for drawing and
 * for bounds alike, and share the font choice and the label drawing. A change to what is painted
 * therefore needs the matching change in the bounds method beside it.
 */
#include "TagAdornments.h"

#include "CurrentDefinitionState.h"
#include "DocumentUtilities.h"
#include "DataTagAttrIDs.h"
#include "DataTagTextAttr.h"
#include "DefinitionSet.h"
#include "RecordDefinition.h"
#include "EngineState.h"
#include "FontManager.h"
#include "IGeometry.h"
#include "IPageItemData.h"
#include "ITextModel.h"
#include "ITextStrands.h"
#include "ItemDataBlocks.h"
#include "ItemMarks.h"
#include "LinkRecordForm.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "Messages.h"
#include "PdfPlaceOptions.h"
#include "TagBlocks.h"
#include "TextUtils.h"

#include <cmath>
#include <cstring>

namespace {

// Widths, heights and scales up to this size count as zero, which also keeps them from being used
// as divisors.
constexpr PMReal kTiny = 1e-8;

// Draw flags that rule an adornment out (AdornmentDrawFlags) and the mask icon adornments test.
constexpr uint32 kIconFlagMask = kDrawFlagOutput | kDrawFlagScreen | kDrawFlagSnapshot;

// The marks' colours: green for a rule, blue for a style record.
constexpr PMReal kRuleMarkColour[3] = {0.06, 1.0, 0.06};
constexpr PMReal kStyleMarkColour[3] = {0.0088, 0.669, 0.918};

// Offsets below the baseline and widths of the three lines.
constexpr PMReal kUnderlineOffset = 1;
// A line is stroked half its width to each side, so the underline at offset 1 covers 0 to 2 below
// the baseline.
constexpr PMReal kUnderlineWidth = 2;
constexpr PMReal kFirstMarkOffset = 3.5;
// The two marks cover 3 to 4 and 4 to 5 below the baseline: one unit clear of the underline, and
// touching each other, so two marks of one colour look like a single thicker line.
constexpr PMReal kSecondMarkOffset = 4.5;
constexpr PMReal kMarkWidth = 1;
// This depth and the next are the lower edges of the lines above, 1 + 2/2 = 2 and 4.5 + 1/2 = 5.
// They have to change along with the offsets and widths.
constexpr PMReal kUnderlineDepth = 2;  // what an underline alone paints below the baseline
constexpr PMReal kMarkedDepth = 5;     // ... and with its marks
// Path glyphs: the baseline lies this far down the line.
constexpr PMReal kBaselineOfLine = 0.8;

bool PrefOn(PrefByte field) { return MainPrefs.Get(field) != 0; }

void SetColour(IGraphicsPort* port, const PMReal rgb[3]) { port->SetColor(rgb[0], rgb[1], rgb[2]); }

// One line of the underline: the run's width at `offset` below the baseline, or one segment per
// glyph through the glyph transforms.
void DrawTagLine(IGraphicsPort* port, const TextAdornmentRun& run, const TextGlyphData& glyphs, PMReal width,
                 bool perGlyph, PMReal offset, PMReal lineWidth, const PMReal rgb[3]) {
    port->SetLineWidth(lineWidth);
    SetColour(port, rgb);
    // In the plain case y is counted from the baseline itself, so the offset is used as it is.
    if (!perGlyph) {
        port->Line(PMPoint(run.x, offset), PMPoint(run.x + width, offset));
        return;
    }
    // Glyph transforms work from the top of the line, so the baseline has to be added. With
    // lineTop 0, lineHeight 10 and offset 1, y is 8 + 0 + 1 = 9.
    const PMReal y = run.lineTop + kBaselineOfLine * run.lineHeight + offset;
    // The loop indexes glyphTransforms by the count of widths. The caller may pass perGlyph only
    // when both arrays have the same size.
    for (size_t i = 0; i < glyphs.widths.size(); ++i) {
        PMMatrix m = run.glyphTransforms[i];
        PMMatrix moved;
        moved.Translate(run.x, 0);
        m = moved * m;
        // Both ends go through the glyph's own matrix, so each segment turns and shifts with its
        // glyph.
        port->Line(m.TransformPoint(PMPoint(0, y)), m.TransformPoint(PMPoint(glyphs.widths[i], y)));
    }
}

}  // namespace

// --- Text adornments -------------------------------------------------------------------------

TagColourResult TGTagTextAdornment::TagColour(const TextAdornmentRun& run) const {
    // Each early return below leaves the mode's default colour in place. Draw does not learn why
    // the lookup stopped and still underlines the run in that colour.
    TagColourResult result;
    for (int i = 0; i < 3; ++i) result.rgb[i] = fMode.defaultColour[i];
    InterfacePtr<ITextModel> model(run.story, UseDefaultIID());
    if (!model) return result;
    int32 length = run.length;
    int32 threadStart = 0, threadSpan = 0;
    // Cuts the run at the end of its story thread, so that an owned item in the next thread does
    // not count. A run at 40 of length 10 in a thread ending at 45 is tested for 5 characters.
    if (model->GetThreadAt(run.start, &threadStart, &threadSpan) >= 0 && threadStart + threadSpan < run.start + length)
        length = threadStart + threadSpan - run.start;

    AttributeBossList overrides;
    if (TextAttrUtils::GetRunAt(run.story, run.start, nullptr, nullptr, &overrides) < 0) return result;
    InterfacePtr<ITGPXDataTagTextAttr> tag(
        static_cast<ITGPXDataTagTextAttr*>(overrides.QueryByClassID(fMode.attributeClass, IID_ITGPXDATATAGTEXTATTR)));
    // The attribute class alone is not enough: the tag's table must also be the mode's owner word,
    // or its link record is not read.
    if (!tag || tag->GetTable() != PMString(fMode.ownerWord)) return result;

    InterfacePtr<IOwnedItemStrand> owned(
        static_cast<IOwnedItemStrand*>(model->QueryStrand(kOwnedItemStrandBoss, IID_IOWNEDITEMSTRAND)));
    // A run that holds an owned item keeps the default colour and gets no marks from its link.
    if (owned && !owned->GetOwnedItems(run.start, std::max(length, 0)).empty()) return result;

    dbLinkRec link;
    // Cleared first so that auxiliaryKeys is null unless the parse sets it. The handle is freed
    // before the result is tested, so a failed parse goes through the release too.
    std::memset(&link, 0, sizeof link);
    // The block stays with the attribute.
    const int16 parsed = ParseLinkRecord(tag->GetBlock(), false, &link, 0);
    if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
    if (parsed != 0) return result;

    RecordDefinition* definition = nullptr;
    ExtractionRecord* extraction = nullptr;
    // The tag names its extraction record only by name, so the record is looked up in the
    // definition that is current now, and the colour follows a change of definition.
    if (FindDefinitionByName(GetCurrentDefinitionName(), &definition, 0) != 0 || !definition) return result;
    if (FindExtractionRecord(definition, link.extractionRecord, &extraction, 0) != 0 || !extraction) return result;

    // The marks are settled before the colour preference is tested, so they are reported even when
    // colouring by link is switched off.
    result.ruleMark = link.ruleName[0] != 0;
    result.styleMark = link.styleRecord[0] != 0;
    if (!PrefOn(kPrefTagColourByLink)) return result;
    // A lock on either the link or its extraction record wins over the record's own colour and
    // gives pure red.
    if (link.locked || extraction->locked) {
        result.rgb[0] = 1;
        result.rgb[1] = 0;
        result.rgb[2] = 0;
    } else if (extraction->useColorAttr) {
        // Converted to PMReal before the division, since an integer division would give 0 for all
        // but the full value. A component of 13107 becomes 0.2.
        for (int i = 0; i < 3; ++i) result.rgb[i] = PMReal(extraction->colorAttr[i]) / 65535;
    }
    return result;
}

void TGTagTextAdornment::Draw(IGraphicsPort* port, uint32 flags, const TextAdornmentRun* run, const TextRenderData*,
                              const TextGlyphData* glyphs) {
    if (flags & kDrawFlagSnapshot) return;
    // Snapshots never show the lines; output shows them only when its own preference is on, and
    // the general switch tested next must be on as well.
    if ((flags & kDrawFlagOutput) && !PrefOn(kPrefTagUnderlinesInOutput)) return;
    if (!run || !run->hasLine || !PrefOn(kPrefTagUnderlinesShown) || !glyphs || glyphs->widths.empty()) return;
    // When the transforms do not match the glyphs in number, the run falls back to one straight
    // line, which keeps the indexing in DrawTagLine within its arrays.
    const bool perGlyph = run->IsPerGlyph() && run->glyphTransforms.size() == glyphs->widths.size();
    PMReal width = glyphs->TotalWidth();
    // A closing character that draws nothing is not underlined.
    if (!glyphs->ids.empty() && glyphs->ids.back() == -1) width -= glyphs->widths.back();
    // A run made up only of a closing character has come down to width 0 by now and ends here,
    // before the tag is looked up.
    if (width <= kTiny || !port) return;

    const TagColourResult colour = TagColour(*run);
    DrawTagLine(port, *run, *glyphs, width, perGlyph, kUnderlineOffset, kUnderlineWidth, colour.rgb);
    if (!(colour.ruleMark || colour.styleMark) || !PrefOn(kPrefTagMarksShown)) return;
    // A rule alone gives two green lines, a style record alone two blue ones, and both together
    // green above blue.
    const PMReal* second = colour.ruleMark ? kRuleMarkColour : kStyleMarkColour;
    const PMReal* third = colour.styleMark ? kStyleMarkColour : second;
    DrawTagLine(port, *run, *glyphs, width, perGlyph, kFirstMarkOffset, kMarkWidth, second);
    DrawTagLine(port, *run, *glyphs, width, perGlyph, kSecondMarkOffset, kMarkWidth, third);
}

void TGTagTextAdornment::GetInkBounds(PMRect* bounds, ClassID, const TextAdornmentRun* run,
                                      const TextRenderData* render, const TextGlyphData* glyphs) const {
    // Without one of these arguments the caller's rectangle stays as it was.
    if (!bounds || !run || !render || !glyphs) return;
    // The marks count whether or not they are shown: the bounds do not follow the mark switch.
    const TagColourResult colour = TagColour(*run);
    // The depth is added to the run's y: a run at y 100 reaches down to 105 with a mark and to 102
    // without.
    const PMReal depth = colour.ruleMark || colour.styleMark ? kMarkedDepth : kUnderlineDepth;
    *bounds = PMRect(run->x, run->y, run->x + glyphs->TotalWidth(), run->y + depth);
}

// The default colour here is the same green as kRuleMarkColour, so a rule mark under an uncoloured
// link matches its underline.
TGPXDataTagTextAdornment::TGPXDataTagTextAdornment(BossObject* boss)
    : TGTagTextAdornment(boss, TagTextAdornmentMode{kTGPXDataTagTextAttrBoss, "Plexora", {0.06, 1.0, 0.06}}) {}

// The default colour here equals kStyleMarkColour, so it is the style mark that matches the
// underline.
TGDataTagTextAdornment::TGDataTagTextAdornment(BossObject* boss)
    : TGTagTextAdornment(boss, TagTextAdornmentMode{kTGDataTagTextAttrBoss, "Tarrigo", {0.0088, 0.669, 0.918}}) {}

// --- Label adornments ------------------------------------------------------------------------

namespace {

constexpr PMReal kControlBoxLabelSize = 18;
// Stands in for the label's height when the font metrics add up to zero, so that the bounds still
// leave room above the item.
constexpr PMReal kControlBoxEmptyHeight = 27;
constexpr const char* kLabelFamily = "Helvetica";
// What the bounds measure when there is no label: room for any label there could be.
constexpr const char* kWidestLabel =
    "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
    "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
    "1234567890123456789012345678901234567890123456789012345";

// Family and style travel together, because measuring and drawing must use the same pair for the
// background to fit the text.
struct LabelFont {
    PMString family;
    PMString style;
};

// Helvetica, else the application's default font; false when neither is installed.
bool FindLabelFont(LabelFont* font) {
    // The fields are filled in even when the answer is false, so callers must go by the answer and
    // not by the names.
    font->style = PMString("Regular");
    font->family = PMString(kLabelFamily);
    if (FontManager::IsAvailable(font->family, font->style)) return true;
    font->family = FontManager::GetDefaultFamily();
    font->style = FontManager::GetDefaultStyle();
    return FontManager::IsAvailable(font->family, font->style);
}

// Bounds in the item's own coordinates; an item without geometry gives a default rectangle.
PMRect ItemBox(const UIDRef& item) {
    InterfacePtr<IGeometry> geometry(item, UseDefaultIID());
    return geometry ? geometry->GetInnerBounds() : PMRect();
}

struct LabelColor {
    PMReal red, green, blue;
};

// A label standing on the item's top edge: its text in `font` at `size` over a box as wide as the
// text in `background`.
void DrawItemLabel(IGraphicsPort* port, const UIDRef& item, const PMString& label, const LabelFont& font, PMReal size,
                   LabelColor background, LabelColor text) {
    const FontMetrics metrics = FontManager::GetMetrics(font.family, font.style, size);
    const PMReal width = FontManager::MeasureText(font.family, font.style, size, WideString(label));
    const PMRect box = ItemBox(item);
    const PMReal x = box.Left();
    // The baseline is raised by the descent so that the background ends exactly on the item's top
    // edge. With top 100, ascent 14 and descent 4, the baseline is 96 and the background runs from
    // 82 to 100.
    const PMReal y = box.Top() - metrics.descent;
    // Font and colour are changed only between Save and Restore, so later drawing on the port does
    // not inherit them.
    port->Save();
    port->SetFont(font.family, size, font.style);
    port->SetColor(background.red, background.green, background.blue);
    port->Rectangle(PMRect(x, y - metrics.ascent, x + width, y + metrics.descent), true);
    // The text comes after the background, which would otherwise cover it.
    port->SetColor(text.red, text.green, text.blue);
    port->ShowText(PMPoint(x, y), WideString(label));
    port->Restore();
}

}  // namespace

PMString TGPXControlBoxTextAdornment::LabelOf(const UIDRef& item) {
    void* block = nullptr;
    int32 length = 0;
    if (!GetItemDataBlock(item, kItemDataPageItem, kControlBoxTagKey, &block, &length, kProductModeMerge)) return {};
    // Stays -1 when the stored block is too short to hold a kind, so no bytes past its end are
    // read.
    int32 kind = -1;
    if (length >= static_cast<int32>(sizeof kind)) std::memcpy(&kind, block, sizeof kind);
    // The block belongs to this method once it has been fetched, and the kind has been copied out
    // by now.
    FreeMemoryBlock(block);
    PMString name;
    name = GetControlBoxKindName(kind);
    // An empty name is returned without the padding spaces. With them the label would not be
    // empty, and DrawAdornment would paint a blank box.
    if (name.IsEmpty()) return name;
    return PMString(" ") + name + PMString(" ");
}

void TGPXControlBoxTextAdornment::DrawAdornment(const UIDRef& item, AdornmentDrawOrder order, IGraphicsPort* port,
                                                uint32 flags) {
    // Only the pass over the item draws, so the label is neither hidden by the item nor painted
    // twice.
    if (order != kAdornmentOverItem || !port || (flags & (kDrawFlagOutput | kDrawFlagSnapshot))) return;
    const PMString label = LabelOf(item);
    LabelFont font;
    if (label.IsEmpty() || !FindLabelFont(&font)) return;
    DrawItemLabel(port, item, label, font, kControlBoxLabelSize, {0, 0, 0}, {0.99609375, 0.99609375, 0});
}

PMRect TGPXControlBoxTextAdornment::GetPaintedBounds(const UIDRef& item, AdornmentDrawOrder, const PMRect& itemBounds,
                                                     const PMMatrix& innerToView) const {
    LabelFont font;
    if (!FindLabelFont(&font)) return itemBounds;
    // The item bounds come in view coordinates while the label is measured in the item's. Without
    // an inverse there is no way between the two, and the bounds go back unchanged.
    bool invertible = false;
    const PMMatrix toItem = innerToView.Inverse(&invertible);
    if (!invertible) return itemBounds;
    PMRect r = toItem.TransformRect(itemBounds);
    PMString label = LabelOf(item);
    if (label.IsEmpty()) label = PMString(kWidestLabel);
    const FontMetrics metrics = FontManager::GetMetrics(font.family, font.style, kControlBoxLabelSize);
    const PMReal width = FontManager::MeasureText(font.family, font.style, kControlBoxLabelSize, WideString(label));
    // The same height as the background in DrawItemLabel; a different sum here would let the label
    // stick out of its bounds.
    PMReal height = metrics.ascent + metrics.descent;
    if (std::fabs(height) <= kTiny) height = kControlBoxEmptyHeight;
    // The top moves up by the label's height and the bottom stays, so the item's own height
    // remains covered.
    r = PMRect(r.Left(), r.Top() - height, r.Left() + width, r.Bottom());
    return innerToView.TransformRect(r);
}

namespace {

constexpr PMReal kPdfLabelSize = 12;
constexpr PMReal kPdfLabelEmptyHeight = 18;
constexpr const char* kPdfLabelKey = "0x1B9B00kTGPXPDFPageNumberAdornmentLabelTextKey";
// The names of the crop settings 0 to 7.
constexpr const char* kCropNameKeys[] = {
    "0x1B9D00kTGPXPDFPlacePrefsCropToPopupMenuUseDefaultItemKey", "0x1B9D00kTGPXPDFPlacePrefsCropToBBoxVisibleKey",
    "0x1B9D00kTGPXPDFPlacePrefsCropToBBoxAllKey",                 "0x1B9D00kTGPXPDFPlacePrefsCropToPopupItemArtKey",
    "0x1B9D00kTGPXPDFPlacePrefsCropToPopupItemCropKey",           "0x1B9D00kTGPXPDFPlacePrefsCropToPopupItemTrimKey",
    "0x1B9D00kTGPXPDFPlacePrefsCropToPopupItemBleedKey",          "0x1B9D00kTGPXPDFPlacePrefsCropToPopupItemMediaKey"};

PMString CropName(int32 crop) {
    // Tested before the array is indexed, as the crop value comes from stored data: 7 is the last
    // name, and 8 or -1 gives an empty string.
    if (crop < 0 || crop >= static_cast<int32>(sizeof kCropNameKeys / sizeof kCropNameKeys[0])) return PMString();
    return PMString(kCropNameKeys[crop], PMString::kTranslateDuringCall);
}

}  // namespace

bool TGPXPDFPageTextAdornment::LabelOf(const UIDRef& item, PMString* label) {
    int32 page = 0, crop = 0;
    uint16 transparent = 0;
    int16 newForm = 0;
    // On false *label is left untouched. GetPaintedBounds relies on the answer to put the widest
    // label there instead.
    if (GetPdfPlaceOptionsOfFrame(item, &page, &crop, &transparent, &newForm) != kPdfPlaceOptionsRead) return false;
    PMString text(" ");
    text += PMString(kPdfLabelKey, PMString::kTranslateDuringCall);
    text += PMString(" " + std::to_string(page) + " ");
    // Only options in the new form show their crop setting. For page 3 the label then ends in the
    // page number followed by the crop name in brackets; otherwise it ends after the number.
    if (newForm) {
        PMString cropPart("[^1]");
        const PMString name = CropName(crop);
        ReplaceCaretArgs(cropPart, &name);
        text += cropPart;
        text += PMString(" ");
    }
    *label = text;
    return true;
}

void TGPXPDFPageTextAdornment::DrawAdornment(const UIDRef& item, AdornmentDrawOrder order, IGraphicsPort* port,
                                             uint32 flags) {
    // Of these three flags, the screen flag must be the only one set; other bits in flags make no
    // difference.
    const uint32 shown = flags & (kDrawFlagOutput | kDrawFlagScreen | kDrawFlagSnapshot);
    if (order != kAdornmentOverItem || !port || shown != kDrawFlagScreen) return;
    PMString label;
    LabelFont font;
    if (!LabelOf(item, &label) || label.IsEmpty() || !FindLabelFont(&font)) return;
    DrawItemLabel(port, item, label, font, kPdfLabelSize, {0, 0.62109375, 0.9296875}, {0, 0, 0});
}

PMRect TGPXPDFPageTextAdornment::GetPaintedBounds(const UIDRef& item, AdornmentDrawOrder, const PMRect& itemBounds,
                                                  const PMMatrix& innerToView) const {
    LabelFont font;
    if (!FindLabelFont(&font)) return itemBounds;
    bool invertible = false;
    const PMMatrix toItem = innerToView.Inverse(&invertible);
    if (!invertible) return itemBounds;
    const PMRect r = toItem.TransformRect(itemBounds);
    PMString label;
    if (!LabelOf(item, &label)) label = PMString(kWidestLabel);
    const FontMetrics metrics = FontManager::GetMetrics(font.family, font.style, kPdfLabelSize);
    // Measured with the same font and size as DrawAdornment uses, so the width is that of the
    // painted background.
    const PMReal width = FontManager::MeasureText(font.family, font.style, kPdfLabelSize, WideString(label));
    PMReal height = metrics.ascent + metrics.descent;
    if (std::fabs(height) <= kTiny) height = kPdfLabelEmptyHeight;
    // The label stands above the item: its box ends where the item begins.
    return innerToView.TransformRect(PMRect(r.Left(), r.Top() - height, r.Left() + width, r.Top()));
}

// --- Icon adornments -------------------------------------------------------------------------

PMMatrix GetIconAdornmentMatrix(const UIDRef& item, IGraphicsPort* port, PMReal iconWidth, int32 n) {
    const PMRect box = ItemBox(item);
    const PMMatrix toView = port ? port->GetMatrix() : PMMatrix();
    // View units into the item's: the item-to-view scale on each axis.
    const PMReal sx = std::hypot(toView.A(), toView.B());
    const PMReal sy = std::hypot(toView.C(), toView.D());
    // Moves left by n icon widths and n gaps of one view unit. With an icon 16 wide, n = 2 and a
    // scale of 2, that is 34 / 2 = 17 item units. A scale near zero is taken as 1 to avoid
    // dividing by it.
    const PMReal left = (n * iconWidth + n) / (sx > kTiny ? sx : 1);
    const PMReal down = 2 / (sy > kTiny ? sy : 1);
    // On a mirrored view the sign flips the icon once more, so that the two mirrorings cancel out
    // and it reads the right way round.
    const PMReal signX = toView.A() < -kTiny ? -1 : 1;
    const PMReal signY = toView.D() < -kTiny ? -1 : 1;
    return PMMatrix(signX, 0, 0, signY, box.Right() - left, box.Top() + down);
}

TGIconAdornment::TGIconAdornment(BossObject* boss, int32 iconID, int32 offsetIcons)
    : TGPageItemAdornment(boss), fIcon(kTagAdornmentIconPlugin, iconID, false, false, 1.0, 2.0),
      fOffsetIcons(offsetIcons) {}

void TGIconAdornment::DrawAdornment(const UIDRef& item, AdornmentDrawOrder, IGraphicsPort* port, uint32 flags) {
    // Runs before the IsLoaded test, so that a derived class can still choose or load its icon for
    // this very draw.
    BeforeDraw(item);
    if ((flags & kIconFlagMask) != kDrawFlagScreen || !fIcon.IsLoaded() || !port) return;
    fIcon.Draw(port, GetIconAdornmentMatrix(item, port, fIcon.GetWidth(), fOffsetIcons));
}

// Five places from the right edge. At scale 1 and an icon 16 wide it starts 85 units in, clear of
// the frame tag icon, which starts at 34.
TGPXPassThruImageAdornment::TGPXPassThruImageAdornment(BossObject* boss)
    : TGIconAdornment(boss, kPassThroughIconID, 5) {}

TGFrameTagAdornment::TGFrameTagAdornment(BossObject* boss) : TGIconAdornment(boss, kFrameTagIconID, 2) {}

void TGFrameTagAdornment::BeforeDraw(const UIDRef& item) {
    // The result of Load is not needed here, because DrawAdornment tests IsLoaded right after this
    // call. Frames without text content keep the icon given to the constructor.
    InterfacePtr<IGraphicFrameData> frame(item, UseDefaultIID());
    // Once loaded for a text frame the text-frame icon stays for the object's life.
    if (frame && frame->HasTextContent()) (void)fIcon.Load(kTagAdornmentIconPlugin, kTextFrameTagIconID);
}
