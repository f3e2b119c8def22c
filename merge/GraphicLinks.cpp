// The host link of a frame's graphic; see GraphicLinks.h.
#include "GraphicLinks.h"

#include "IHierarchy.h"
#include "IPageItemData.h"
#include "Links.h"

#include <cstring>
#include <string>

namespace {

// The length prefix is one byte, so 255 is the most it can state; with it the name fills the
// caller's 256 bytes exactly.
constexpr std::size_t kNameLimit = 255;

// The frame's first child when it is a placed graphic (image or PDF page) with a linked file or an
// embedded picture; an invalid reference otherwise.
UIDRef PlacedGraphicOf(const UIDRef& frame, const IHierarchy* hierarchy) {
    if (hierarchy->GetChildCount() < 1) return UIDRef();
    const UIDRef child(frame.GetDataBase(), hierarchy->GetChildUID(0));
    // The child counts as a graphic only if it carries placed-graphic data, so callers may use
    // that interface on a valid result without a null check.
    InterfacePtr<IPlacedGraphicData> placed(child, UseDefaultIID());
    return placed ? child : UIDRef();
}

GraphicLinkStatus StatusOf(LinkStatus status) {
    switch (status) {
        case LinkStatus::kNormal: return kGraphicLinkNormal;
        case LinkStatus::kModified: return kGraphicLinkModified;
        case LinkStatus::kMissing: return kGraphicLinkMissing;
        case LinkStatus::kEmbedded: return kGraphicLinkEmbedded;
    }
    // Reached only by a status outside the four cases, which then reads as missing rather than up
    // to date.
    return kGraphicLinkMissing;
}

}  // namespace

int16 GetGraphicLinkStatus(const UIDRef& frame, int16* status, unsigned char* name) {
    // Cleared before the first return, so a caller that gets 1 for a missing hierarchy still reads
    // defined outputs.
    if (status) *status = kGraphicLinkNormal;
    if (name) name[0] = 0;
    InterfacePtr<IHierarchy> hierarchy(frame, UseDefaultIID());
    if (!hierarchy) return 1;
    const UIDRef graphic = PlacedGraphicOf(frame, hierarchy.get());
    std::string fileName;
    if (graphic.IsValid()) {
        InterfacePtr<IPlacedGraphicData> placed(graphic, UseDefaultIID());
        const LinkStatus linkStatus = LinkUtils::GetStatus(graphic);
        if (status) *status = StatusOf(linkStatus);
        // An embedded picture leaves the name empty: a caller asking for it gets 1, though the
        // status is already set.
        if (!placed->IsEmbedded()) {
            const std::string path = placed->GetLinkPath().GetUTF8String();
            const std::size_t slash = path.rfind('/');
            fileName = slash == std::string::npos ? path : path.substr(slash + 1);
        }
    }
    if (!name) return 0;
    std::size_t length = fileName.size();
    // The loop backs up while the first byte dropped is a UTF-8 continuation byte. With a
    // three-byte character at offsets 254 to 256, byte 255 is one and byte 254 is not, so 254
    // bytes stay.
    if (length > kNameLimit) {
        length = kNameLimit;
        while (length > 0 && (static_cast<unsigned char>(fileName[length]) & 0xC0) == 0x80) --length;
    }
    name[0] = static_cast<unsigned char>(length);
    std::memcpy(name + 1, fileName.data(), length);
    return length == 0 ? 1 : 0;
}

int32 RelinkGraphicToFile(const UIDRef& frame, const char* path) {
    InterfacePtr<IHierarchy> hierarchy(frame, UseDefaultIID());
    if (!hierarchy || !path) return 1;
    const UIDRef graphic = PlacedGraphicOf(frame, hierarchy.get());
    if (!graphic.IsValid()) return 0;
    // A picture kept in the document has no link; relinking would swap it for a file.
    if (InterfacePtr<IPlacedGraphicData>(graphic, UseDefaultIID())->IsEmbedded()) return 0;
    return LinkUtils::Relink(graphic, PMString(path));
}

int32 UpdateGraphicLinkIfOutdated(const UIDRef& frame) {
    InterfacePtr<IHierarchy> hierarchy(frame, UseDefaultIID());
    if (!hierarchy) return 1;
    const UIDRef graphic = PlacedGraphicOf(frame, hierarchy.get());
    // The validity test comes first, so the link status is asked only of a real graphic.
    if (!graphic.IsValid() || LinkUtils::GetStatus(graphic) != LinkStatus::kModified) return 0;
    return LinkUtils::UpdateLink(graphic);
}
