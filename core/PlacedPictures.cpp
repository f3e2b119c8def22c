// Using placed pictures again; see PlacedPictures.h.
#include "PlacedPictures.h"

#include "EngineState.h"
#include "IDataBase.h"
#include "IHierarchy.h"
#include "IItemTransform.h"
#include "ItemDataBlocks.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "PageItemGeometry.h"
#include "PageItemInfo.h"
#include "PlacedPictureTable.h"
#include "TagBlocks.h"

#include <cmath>
#include <cstring>

namespace {

bool Near(PMReal a, PMReal b) { return std::fabs(a - b) <= kGeometryTolerance; }

bool SameTransform(const PMReal a[kTransformValueCount], const PlacedTransform& b) {
    for (int32 i = 0; i < kTransformValueCount; ++i)
        if (!Near(a[i], b.values[i])) return false;
    return true;
}

// Each side of `recorded` is at most the same side of `now` (within the tolerance): the frame
// passes beyond its page at least as far as the recorded one did.
bool OverhangsNotSmaller(const PMRect& recorded, const PMRect& now) {
    return recorded.Top() <= now.Top() + kGeometryTolerance && recorded.Left() <= now.Left() + kGeometryTolerance &&
           recorded.Bottom() <= now.Bottom() + kGeometryTolerance &&
           recorded.Right() <= now.Right() + kGeometryTolerance;
}

// A page's place among the pages of the build-document template (-1 stays -1: off page).
int32 TemplatePosition(int32 pageIndex) {
    int32 templatePages = 0;
    GetTemplatePageCount(&templatePages);
    return templatePages > 0 && pageIndex >= 0 ? pageIndex % templatePages : pageIndex;
}

// The frame lies at the same place of the template as the entry's frame did.
bool SamePagePosition(const UIDRef& frame, int32 recordedPageIndex) {
    return TemplatePosition(PageIndexOfItem(frame)) == TemplatePosition(recordedPageIndex);
}

// The first child of a kPlacementWithGraphic frame against the entry's graphic.
bool SameGraphic(const UIDRef& frame, const PMRect& frameBounds, const PlacedPictureEntry& entry) {
    InterfacePtr<IHierarchy> hierarchy(frame, UseDefaultIID());
    if (!hierarchy || hierarchy->GetChildCount() < 1) return false;
    const UIDRef child(frame.GetDataBase(), hierarchy->GetChildUID(0));
    InterfacePtr<IItemTransform> transform(child, UseDefaultIID());
    if (!transform || frame.GetDataBase()->GetClass(child.GetUID()).Get() != static_cast<uint32>(entry.contentClass))
        return false;
    PMReal values[kTransformValueCount];
    transform->GetTransformValues(values);
    if (!SameTransform(values, entry.contentTransform)) return false;
    PMRect childBounds;
    GetItemBoundsInSpread(&childBounds, child);
    return Near(childBounds.Top() - frameBounds.Top(), entry.contentBounds.Top()) &&
           Near(childBounds.Left() - frameBounds.Left(), entry.contentBounds.Left());
}

}  // namespace

bool SetPlacedPictureIndex(const UIDRef& frame, int32 index, int16 flag) {
    auto* block = static_cast<unsigned char*>(AllocateMemoryBlock(kPlacedPictureMarkSize));
    if (!block) return false;
    std::memset(block, 0, kPlacedPictureMarkSize);
    std::memcpy(block + kPlacedPictureMarkIndex, &index, sizeof index);
    std::memcpy(block + kPlacedPictureMarkFlag, &flag, sizeof flag);
    // Always the merge-mode tag data, where GetPlacedPictureIndex reads it.
    return SetItemDataBlock(frame, kItemDataPageItem, kPlacedPictureTagKey, block, kPlacedPictureMarkSize,
                            kProductModeMerge);
}

bool MatchesPlacedPicture(int32 index, const UIDRef& frame, PMString path, int32 kind, int32 option) {
    const PlacedPictureEntry* entry = GetPlacedPictureEntry(index);
    // Paths compare as the file system names files: on a case-sensitive one "A.jpg" and "a.jpg"
    // are two files, and neither may take the other's placement.
    if (!entry || entry->option != option || entry->filePath.Compare(true, path) != 0) return false;
    IDataBase* db = frame.GetDataBase();
    InterfacePtr<IItemTransform> transform(frame, UseDefaultIID());
    if (!db || !transform) return false;
    PMRect bounds;
    GetItemBoundsInSpread(&bounds, frame);

    if (!IsGeometryMatchingOn()) return bounds == entry->frameBounds && SamePagePosition(frame, entry->pageIndex);

    if (!Near(bounds.Width(), entry->frameBounds.Width()) || !Near(bounds.Height(), entry->frameBounds.Height()))
        return false;
    PMRect margins;
    PMRect box;
    MeasureItemOverhangBeyondMargins(&margins, frame);
    MeasureItemOverhangBeyondCenteredBox(&box, frame);
    if (!OverhangsNotSmaller(entry->marginOverhang, margins) || !OverhangsNotSmaller(entry->boxOverhang, box))
        return false;
    PMReal values[kTransformValueCount];
    transform->GetTransformValues(values);
    if (db->GetClass(frame.GetUID()).Get() != static_cast<uint32>(entry->frameClass) ||
        !SameTransform(values, entry->frameTransform) || entry->kind != kind)
        return false;
    if (kind != kPlacementWithGraphic) return true;
    return SameGraphic(frame, bounds, *entry);
}

bool FindPlacedPictureEntryByPath(const UIDRef& frame, const char* path, int32 kind, int32* index, int32 option) {
    *index = -1;
    if (!path) return false;
    PMString text;
    text.SetUTF8String(path);
    text.SetTranslatable(false);
    for (int32 i = 0; i < GetPlacedPictureCount(); ++i) {
        if (MatchesPlacedPicture(i, frame, text, kind, option)) {
            *index = i;
            return true;
        }
    }
    return false;
}

bool FindPlacedPictureEntry(const UIDRef& frame, const std::filesystem::path& file, int32 kind, int32* index,
                            int32 option) {
    return FindPlacedPictureEntryByPath(frame, file.string().c_str(), kind, index, option);
}

const PlacedPictureEntry* GetFramePlacedPictureEntry(const UIDRef& frame, int16* flag) {
    int32 index = -1;
    int16 markFlag = 0;
    if (!GetPlacedPictureIndex(frame, &index, &markFlag)) return nullptr;
    const PlacedPictureEntry* entry = GetPlacedPictureEntry(index);  // null outside the table
    if (entry && flag) *flag = markFlag;
    return entry;
}
