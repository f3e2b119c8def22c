// Attributes the host keeps with placed content (a placed image or PDF page, the child of a
// graphic frame). The host itself does not read them: import filters and plug-ins keep what they
// need to place the file again the same way. They are saved with the document and undone with it;
// set them through kSetPlacedContentAttrCmdBoss (LayoutCmds.h), or inside a command sequence.
#pragma once

#include "IPMUnknown.h"
#include "LayoutIDs.h"

constexpr int32 kPlacedContentFlagCount = 5;
constexpr int32 kPlacedContentShortCount = 2;

struct PlacedContentAttributes {
    int32 firstValue = 0;
    int64 longValue = 0;
    // A pointer-sized value; stored as 64 bits whatever the platform.
    uint64 pointerValue = 0;
    uint8 flags[kPlacedContentFlagCount] = {};
    int16 shorts[kPlacedContentShortCount] = {};

    friend bool operator==(const PlacedContentAttributes& a, const PlacedContentAttributes& b) {
        for (int32 i = 0; i < kPlacedContentFlagCount; ++i)
            if (a.flags[i] != b.flags[i]) return false;
        for (int32 i = 0; i < kPlacedContentShortCount; ++i)
            if (a.shorts[i] != b.shorts[i]) return false;
        return a.firstValue == b.firstValue && a.longValue == b.longValue && a.pointerValue == b.pointerValue;
    }
    friend bool operator!=(const PlacedContentAttributes& a, const PlacedContentAttributes& b) { return !(a == b); }
};

// On kImageItemBoss and kPDFItemBoss. All zero when placed.
class IPlacedContentAttributes : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IPLACEDCONTENTATTRIBUTES;
    virtual PlacedContentAttributes GetAttributes() const = 0;
    virtual void SetAttributes(const PlacedContentAttributes& attributes) = 0;  // in a command or sequence
};
