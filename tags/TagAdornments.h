// The tag display on screen: the underlines under data-tagged text (one text adornment per product
// mode) and the page-item adornments that mark control boxes, the page of a placed PDF,
// pass-through images and tagged frames. They only draw and report bounds; they change nothing in
// a document.
#pragma once

#include "IAdornmentList.h"
#include "ITextAdornment.h"
#include "IconHandler.h"
#include "PMTypes.h"

constexpr ImplementationID kTGPXDataTagTextAdornmentImpl{0x1B9B06};
constexpr ImplementationID kTGDataTagTextAdornmentImpl{0x1B9B2A};
constexpr ImplementationID kTGPXControlBoxTextAdornmentImpl{0x1B9E29};
constexpr ImplementationID kTGPXPDFPageTextAdornmentImpl{0x1B9E31};
constexpr ImplementationID kTGPXPassThruImageAdornmentImpl{0x1B9E24};
constexpr ImplementationID kTGFrameTagAdornmentImpl{0x1B9E25};

// The adornment classes the marking operations attach to page items.
constexpr ClassID kTGPXControlBoxAdornmentBoss{0xE2C18};
constexpr ClassID kTGPXPDFPageAdornmentBoss{0x1B9E18};
constexpr ClassID kTGPXPassThruImageAdornmentBoss{0xE2C15};

// The plug-in whose icons the icon adornments draw, and the icons.
constexpr PluginID kTagAdornmentIconPlugin{0x1B9B00};
constexpr int32 kPassThroughIconID = 20100;
constexpr int32 kFrameTagIconID = 20024;
constexpr int32 kTextFrameTagIconID = 20025;

// The draw priority of the tag underlines: under everything else the text draws.
constexpr PMReal kTagUnderlinePriority = -1073777213;

// A tag's colour and marks, as TagColour finds them for a run.
struct TagColourResult {
    PMReal rgb[3] = {0, 0, 0};
    bool ruleMark = false;
    bool styleMark = false;
};

// What tells the two text adornments apart.
struct TagTextAdornmentMode {
    ClassID attributeClass;
    const char* ownerWord;
    PMReal defaultColour[3];
};

// The underline of data-tagged runs of one product mode.
class TGTagTextAdornment : public CPMUnknown<ITextAdornment> {
public:
    TGTagTextAdornment(BossObject* boss, const TagTextAdornmentMode& mode)
        : CPMUnknown<ITextAdornment>(boss), fMode(mode) {}
    PMReal GetDrawPriority() const override { return kTagUnderlinePriority; }
    void GetInkBounds(PMRect* bounds, ClassID adornmentClass, const TextAdornmentRun* run,
                      const TextRenderData* render, const TextGlyphData* glyphs) const override;
    void Draw(IGraphicsPort* port, uint32 flags, const TextAdornmentRun* run, const TextRenderData* render,
              const TextGlyphData* glyphs) override;
    // The colour and the marks of the run's tag: the mode's default colour and no marks unless the
    // run carries a parsable tag of this mode's owner over no owned item whose link names an
    // extraction record of the current definition.
    TagColourResult TagColour(const TextAdornmentRun& run) const;

private:
    TagTextAdornmentMode fMode;
};

// Merge mode's ("Plexora", attribute class 0xC3906).
class TGPXDataTagTextAdornment : public TGTagTextAdornment {
public:
    explicit TGPXDataTagTextAdornment(BossObject* boss);
};

// Catalog mode's ("Tarrigo", attribute class 0xACE06).
class TGDataTagTextAdornment : public TGTagTextAdornment {
public:
    explicit TGDataTagTextAdornment(BossObject* boss);
};

// The common answers of the four page-item adornments.
class TGPageItemAdornment : public CPMUnknown<IAdornmentShape> {
public:
    using CPMUnknown<IAdornmentShape>::CPMUnknown;
    AdornmentDrawOrder GetDrawOrder() const override { return kAdornmentOverItem; }
    PMRect GetPaintedBounds(const UIDRef&, AdornmentDrawOrder, const PMRect& itemBounds,
                            const PMMatrix&) const override {
        return itemBounds;
    }
};

// The control-box kind's name over the frame's top-left corner, yellow on black.
class TGPXControlBoxTextAdornment : public TGPageItemAdornment {
public:
    using TGPageItemAdornment::TGPageItemAdornment;
    void DrawAdornment(const UIDRef& item, AdornmentDrawOrder order, IGraphicsPort* port, uint32 flags) override;
    PMRect GetPaintedBounds(const UIDRef& item, AdornmentDrawOrder order, const PMRect& itemBounds,
                            const PMMatrix& innerToView) const override;
    // " Number of Copies " for kind 1; empty without a kind record or for a kind outside 0 to 5.
    static PMString LabelOf(const UIDRef& item);
};

// The page of a placed PDF over the frame's top-left corner, black on blue; on screen only.
class TGPXPDFPageTextAdornment : public TGPageItemAdornment {
public:
    using TGPageItemAdornment::TGPageItemAdornment;
    void DrawAdornment(const UIDRef& item, AdornmentDrawOrder order, IGraphicsPort* port, uint32 flags) override;
    PMRect GetPaintedBounds(const UIDRef& item, AdornmentDrawOrder order, const PMRect& itemBounds,
                            const PMMatrix& innerToView) const override;
    // " Page 3 " and, for options of the JSON form, the crop setting's name in brackets and a
    // space; false (and no label) when the item's options cannot be read.
    static bool LabelOf(const UIDRef& item, PMString* label);
};

// An icon at the frame's top-right corner: the pass-through mark, or the frame tag.
class TGIconAdornment : public TGPageItemAdornment {
public:
    TGIconAdornment(BossObject* boss, int32 iconID, int32 offsetIcons);
    void DrawAdornment(const UIDRef& item, AdornmentDrawOrder order, IGraphicsPort* port, uint32 flags) override;
    int32 GetIconID() const { return fIcon.GetIconID(); }

protected:
    virtual void BeforeDraw(const UIDRef&) {}
    IconHandler fIcon;

private:
    int32 fOffsetIcons;
};

class TGPXPassThruImageAdornment : public TGIconAdornment {
public:
    explicit TGPXPassThruImageAdornment(BossObject* boss);
};

// Icon 20024 on a frame; a text frame shows icon 20025 from its first draw on.
class TGFrameTagAdornment : public TGIconAdornment {
public:
    explicit TGFrameTagAdornment(BossObject* boss);

protected:
    void BeforeDraw(const UIDRef& item) override;
};

// The matrix that puts an icon `n` icon widths (and n view units) left of the item's top-right
// corner and 2 view units below it, in the item's coordinates, keeping the icon's pixel size.
PMMatrix GetIconAdornmentMatrix(const UIDRef& item, IGraphicsPort* port, PMReal iconWidth, int32 n);
