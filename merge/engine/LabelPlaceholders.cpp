// Staged: texts in place of what the merge could not place; see LabelPlaceholders.h.
#include "LabelPlaceholders.h"

#include "ClipboardUtils.h"
#include "GraphicsPort.h"
#include "IDataBase.h"
#include "IPageItemData.h"
#include "LayoutUtils.h"
#include "TextUtils.h"
#include "WideString.h"

#include <vector>

namespace {

// The resolution of a text picture: one pixel a point, so that the picture's natural size is the
// frame's.
constexpr PMReal kTextPictureDPI = 72;

// The text set alone in a scratch text frame over `bounds` of `spread`, snapshot as a TIFF
// picture; the frame and its story are gone again when this returns. False when any step failed.
bool SnapshotText(IDataBase* db, const UIDRef& spread, const PMRect& bounds, const PMString& text,
                  std::vector<uint8>* tiff) {
    const UIDRef scratch = LayoutUtils::CreateFrame(spread, bounds);
    if (!scratch.IsValid()) return false;
    const UIDRef story = TextUtils::CreateStory(db, WideString(text));
    bool made = story.IsValid() && TextUtils::CreateTextFrame(scratch, story).IsValid() &&
                PageDrawing::SnapshotItem(scratch, kTextPictureDPI, tiff) == kSuccess;
    // Both go whatever happened; a scratch item left behind would be merged and printed.
    made = LayoutUtils::DeleteItems(UIDList(scratch)) == kSuccess && made;
    if (story.IsValid() && TextUtils::GetTotalLength(story) >= 0) made = TextUtils::DeleteStory(story) == kSuccess && made;
    return made;
}

}  // namespace

int16 SetTextFrameText(const UIDRef& frame, const PMString& text) {
    InterfacePtr<IGraphicFrameData> data(frame, UseDefaultIID());
    if (!data || !data->HasTextContent()) return kFrameTextRefused;
    const UIDRef story = TextUtils::GetStoryOfFrame(frame);
    const int32 length = TextUtils::GetTotalLength(story);
    if (length < 1) return kFrameTextRefused;
    return TextUtils::ReplaceText(story, 0, length - 1, WideString(text)) == kSuccess ? 0 : kFrameTextRefused;
}

int16 PlaceTextInGraphicFrame(const UIDRef& frame, const PMString& text, bool, int32) {
    IDataBase* db = frame.GetDataBase();
    InterfacePtr<IGraphicFrameData> data(frame, UseDefaultIID());
    if (!db || !data || data->HasTextContent()) return kFrameTextRefused;
    const UIDRef spread = LayoutUtils::GetSpread(frame);
    std::vector<uint8> tiff;
    if (!spread.IsValid() || !SnapshotText(db, spread, LayoutUtils::GetItemBoundsInSpread(frame), text, &tiff))
        return kFrameTextRefused;
    if (ClipboardUtils::SetTIFF(tiff) != kSuccess) return kFrameTextRefused;
    return ClipboardUtils::PasteInto(frame).IsValid() ? 0 : kFrameTextRefused;
}
