// Geometry of layout objects.
//
// Coordinate spaces, all in points with y growing downwards:
// - inner: an object's own space. Its bounds are given in it; its inner-to-parent matrix maps it
//   into its parent's inner space.
// - spread: the inner space of a spread and of its spread layers (their matrices are identity).
//   The origin is the top-left corner of the spread's first page; pages sit side by side to the
//   right, top edges at y = 0.
// - page: the inner space of a page, origin at its top-left corner.
// - pasteboard: spread coordinates shifted so that the spread's pasteboard has its top-left
//   corner at (0, 0). A spread's pasteboard is the union of its pages grown by
//   kPasteboardMarginX left and right and kPasteboardMarginY above and below.
//
// Page items sit on spread layers (never on pages), so their positions are in spread
// coordinates; which page "owns" an item is worked out from where it lies (LayoutUtils).
#pragma once

#include "IPMUnknown.h"
#include "LayoutIDs.h"
#include "PMGeometry.h"

constexpr PMReal kPasteboardMarginX = 144;  // two inches
constexpr PMReal kPasteboardMarginY = 72;   // one inch

// On spreads, pages and page items.
class IGeometry : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IGEOMETRY;
    // Bounds in inner coordinates. A group answers the union of its children; a spread the
    // union of its pages.
    virtual PMRect GetInnerBounds() const = 0;
    // For commands. A group scales its matrix so that its bounds become `bounds`; a spread
    // ignores it (its pages decide).
    virtual void SetInnerBounds(const PMRect& bounds) = 0;
    virtual PMMatrix GetInnerToParentMatrix() const = 0;
    // For commands. A spread ignores it (its matrix is the identity).
    virtual void SetInnerToParentMatrix(const PMMatrix& matrix) = 0;
};
