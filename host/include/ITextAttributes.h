// Value interfaces of the host's own text attributes (classes in TextIDs.h). An attribute is a
// memory boss: make one with TextAttrUtils (TextUtils.h) or CreateObject(cls, iid), set its
// value, and apply it through a command. The value is persistent, so the attribute travels with
// the text into files and undo.
#pragma once

#include "IPMUnknown.h"
#include "PMGeometry.h"
#include "PMString.h"
#include "TextIDs.h"

#include <vector>

// kTextAttrPositionBoss values.
enum TextPosition : int32 { kTextPositionNormal = 0, kTextPositionSuperscript = 1, kTextPositionSubscript = 2 };
// kTextAttrAlignmentBoss values.
enum TextAlignment : int32 { kTextAlignLeft = 0, kTextAlignCenter = 1, kTextAlignRight = 2, kTextAlignJustify = 3 };

// kTextAttrLeadingBoss: a line is as deep as the largest leading on it; auto leading is 1.2 times
// the character's point size. A fixed leading is more than 0 and at most kMaxLeading points.
constexpr PMReal kAutoLeading = -1;
constexpr PMReal kMaxLeading = 5000;
// Space before and after a paragraph, its left and right indents: 0 to kMaxParagraphMeasure
// points; its first-line indent -kMaxParagraphMeasure to kMaxParagraphMeasure (the line never
// starts left of the column).
constexpr PMReal kMaxParagraphMeasure = 8640;

class ITextAttrReal : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTATTRREAL;
    virtual PMReal Get() const = 0;
    virtual void Set(PMReal value) = 0;
};

class ITextAttrInt32 : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTATTRINT32;
    virtual int32 Get() const = 0;
    virtual void Set(int32 value) = 0;
};

class ITextAttrBoolean : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTATTRBOOLEAN;
    virtual bool Get() const = 0;
    virtual void Set(bool value) = 0;
};

class ITextAttrString : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTATTRSTRING;
    virtual PMString Get() const = 0;
    virtual void Set(const PMString& value) = 0;
};

class ITextAttrUID : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTATTRUID;
    virtual UID Get() const = 0;
    virtual void Set(UID value) = 0;
};

// kTextAttrTabStopsBoss: a paragraph's tab stops. A tab goes to the first stop right of where it
// stands, measured from the column's left edge (the indent does not move them); past the last
// stop, to the default stops every kDefaultTabInterval points from that edge.
enum TabAlignment : int32 { kTabAlignLeft = 0, kTabAlignCenter = 1, kTabAlignRight = 2, kTabAlignDecimal = 3 };
struct TabStop {
    PMReal position = 0;  // points from the column's left edge
    TabAlignment alignment = kTabAlignLeft;
    friend bool operator==(const TabStop& a, const TabStop& b) {
        return a.position == b.position && a.alignment == b.alignment;
    }
};
constexpr PMReal kDefaultTabInterval = 36;
// The stops a paragraph may carry, and where they may stand (a page is at most 15552 points
// wide): stops lie in 0..kMaxTabPosition, strictly ascending, at most kMaxTabStops of them.
constexpr int32 kMaxTabStops = 100;
constexpr PMReal kMaxTabPosition = 15552;

class ITextAttrTabStops : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTATTRTABSTOPS;
    virtual std::vector<TabStop> Get() const = 0;
    // False (nothing changes) for stops that break the rules above.
    virtual bool Set(const std::vector<TabStop>& stops) = 0;
};

// The family a font attribute (kTextAttrFontFamilyBoss) asks for while its UID is not yet a
// family object of the document: the apply command finds or makes that object, sets the UID and
// clears the name. Made by TextAttrUtils::CreateFontFamilyAttr; nobody else needs it.
class IFontFamilyRequest : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IFONTFAMILYREQUEST;
    virtual PMString Get() const = 0;
    virtual void Set(const PMString& family) = 0;
};
