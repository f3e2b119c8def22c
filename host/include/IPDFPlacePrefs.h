// The application's preferences for placing PDF pages, on the session workspace (kWorkspaceBoss),
// kept between sessions with the other application preferences. The PDF import reads them: the
// page placed when the caller names none, the page box that gives the placed page its bounds, and
// whether the page's background is drawn transparent. Every caller that places PDF pages uses
// these; nobody keeps a copy.
#pragma once

#include "IPMUnknown.h"
#include "PlaceIDs.h"

// The boxes a PDF page is placed by. The first five are the boxes a page defines; a page that does
// not define one answers the box it falls back to (crop to media; trim, bleed and art to crop).
// The last three are measured: the bounding box of the page's visible content (the pixels its
// drawing marks within the crop box), the bounding box of all its content (the same here: the PDF
// renderer draws every layer that is visible by default and cannot show the hidden ones), and the
// content box (the crop box, within which a viewer shows the page's content). A page without marks
// answers its crop box for both bounding boxes. docs/host.md tells how they are measured.
enum class PDFCrop : int32 {
    kMedia = 0,
    kCrop = 1,
    kTrim = 2,
    kBleed = 3,
    kArt = 4,
    kVisibleContent = 5,
    kAllContent = 6,
    kContentBox = 7,
};
constexpr int32 kPDFCropCount = 8;

class IPDFPlacePrefs : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IPDFPLACEPREFS;
    // 1-based; 1 by default. False (nothing changes) below 1.
    virtual int32 GetPageNumber() const = 0;
    virtual bool SetPageNumber(int32 page) = 0;
    // The crop box by default. False (nothing changes) for a value outside PDFCrop.
    virtual PDFCrop GetCrop() const = 0;
    virtual bool SetCrop(PDFCrop crop) = 0;
    // True by default.
    virtual bool GetTransparentBackground() const = 0;
    virtual void SetTransparentBackground(bool transparent) = 0;
};

// The application setting 0x250F: two values of the same preferences, read and written together.
// The first is the crop (a PDFCrop value as int32), the second the transparent background (0 or
// 1; any other value counts as 1). They are the preferences' own values, not a copy: setting them
// changes what the PDF import does. A merge-mode run saves them when it is set up, sets them from
// its own preferences and puts them back when it ends.
class IPDFPlaceSetting : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IPDFPLACESETTING;
    virtual void GetValues(int32* first, int16* second) const = 0;
    // False, nothing changed, when the first value is no PDFCrop value.
    virtual bool SetValues(int32 first, int16 second) = 0;
};
