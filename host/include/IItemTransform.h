// An item's transform as four values, and the bounds of the page that owns an item.
#pragma once

#include "IPMUnknown.h"
#include "LayoutIDs.h"
#include "PMGeometry.h"
#include "UIDRef.h"

// On every page item: the item's inner-to-parent matrix told as four values, always read in the
// order of `TransformValue`. The values follow the item's geometry (IGeometry.h); changing them is
// changing that matrix through a layout command.
//
// For a matrix [a b c d]: the horizontal scale is the length of (a, b); the rotation angle is the
// angle of (a, b) in degrees (-180 to 180); the vertical scale is the determinant over the
// horizontal scale (negative for a mirrored item); the skew angle is the angle in degrees (-90 to
// 90) by which the item's y axis leans away from the perpendicular of its x axis. A degenerate
// matrix answers 0 for what it cannot tell: rotation, skew and vertical scale without horizontal
// scale, skew without area.
enum class TransformValue : int32 { kRotationAngle = 0, kSkewAngle = 1, kXScale = 2, kYScale = 3 };
constexpr int32 kTransformValueCount = 4;

class IItemTransform : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IITEMTRANSFORM;
    virtual PMReal GetTransformValue(TransformValue which) const = 0;
    // The four values in the order of TransformValue.
    void GetTransformValues(PMReal values[kTransformValueCount]) const {
        for (int32 i = 0; i < kTransformValueCount; ++i) values[i] = GetTransformValue(static_cast<TransformValue>(i));
    }
};

// The page-bounds utility, on the session boss.
class IPageBoundsUtility : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IPAGEBOUNDSUTILITY;
    // The bounds, in spread coordinates, of the page that owns `item` (the page its top-level item
    // overlaps most). False, with `bounds` left alone, for an item on the pasteboard, an object
    // that is no page item, or an invalid reference. A page answers its own bounds.
    virtual bool GetPageBoundsInSpread(const UIDRef& item, PMRect& bounds) const = 0;
};
