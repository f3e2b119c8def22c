// Capturing entries of the run's placed-picture table; see PlacedPictureRecords.h.
#include "PlacedPictureRecords.h"

#include "IDataBase.h"
#include "IHierarchy.h"
#include "IItemTransform.h"
#include "PageItemGeometry.h"
#include "PageItemInfo.h"
#include "PlacedPictureTable.h"

namespace {

int32 ClassOf(const UIDRef& item) { return static_cast<int32>(item.GetDataBase()->GetClass(item.GetUID()).Get()); }

}  // namespace

// The entry is built in a local and appended only by the last statement, so each early -1 leaves
// the table as it was. The geometry is measured from the frame as it stands now, so the content
// must already be placed and fitted when this is called.
int32 RecordPlacedPicture(const UIDRef& frame, const PMString& path, int32 kind, int32 option) {
    IDataBase* db = frame.GetDataBase();
    if (!db) return -1;
    PlacedPictureEntry entry;
    entry.kind = kind;
    entry.option = option;
    entry.filePath = path;

    GetItemBoundsInSpread(&entry.frameBounds, frame);
    GetItemBoundsOnPage(&entry.boundsOnPage, frame);
    MeasureItemOverhangBeyondMargins(&entry.marginOverhang, frame);
    MeasureItemOverhangBeyondCenteredBox(&entry.boxOverhang, frame);
    entry.frameClass = ClassOf(frame);
    GetItemBoundsInSpread(&entry.frameReferenceBounds, frame);

    InterfacePtr<IItemTransform> frameTransform(frame, UseDefaultIID());
    if (!frameTransform) return -1;
    frameTransform->GetTransformValues(entry.frameTransform.values);

    // The placed content is the frame's first child; a frame without one shows nothing to reuse.
    InterfacePtr<IHierarchy> hierarchy(frame, UseDefaultIID());
    if (!hierarchy || hierarchy->GetChildCount() < 1) return -1;
    const UIDRef content(db, hierarchy->GetChildUID(0));
    entry.contentClass = ClassOf(content);
    PMRect contentBounds;
    GetItemBoundsInSpread(&contentBounds, content);
    InterfacePtr<IItemTransform> contentTransform(content, UseDefaultIID());
    if (!contentTransform) return -1;
    contentTransform->GetTransformValues(entry.contentTransform.values);
    // The content's left and top are kept as offsets from the frame's corner, while right and
    // bottom stay in spread coordinates. With a frame at left 100, top 50 and content at 110, 60,
    // 210, 160, the entry holds 10, 10, 210, 160.
    entry.contentBounds = PMRect(contentBounds.Left() - entry.frameReferenceBounds.Left(),
                                 contentBounds.Top() - entry.frameReferenceBounds.Top(), contentBounds.Right(),
                                 contentBounds.Bottom());

    entry.pageIndex = PageIndexOfItem(frame);
    return AppendPlacedPictureEntry(entry);
}

int32 RecordPlacedPictureFile(const UIDRef& frame, const std::filesystem::path& file, int32 kind, int32 option) {
    PMString path;
    path.SetUTF8String(file.string().c_str());
    // A path is data, not a string key; marked untranslatable, it is not looked up for
    // translation.
    path.SetTranslatable(false);
    return RecordPlacedPicture(frame, path, kind, option);
}
