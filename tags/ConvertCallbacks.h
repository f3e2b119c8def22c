// The two conversion walkers between data tags and their plain-text form (PlainTextTags.h):
// links to plain-text tags, and plain-text tags back to links. Each walks whole stories of the
// page items a driver hands it (nothing for UID 0 or while its stop flag holds 1, no frame walker,
// no frame or stop flag handed to the story walk).
#pragma once

#include "TextCallbacks.h"

// Writes each product link of the walked text as a plain-text tag around its text and takes the
// data tag off. A tag on nothing but its thread's closing character, or one holding an owned item,
// is left as it is.
class TGPXConvertLinksToTagsCallback : public TGPXTextCallback {
public:
    TGPXConvertLinksToTagsCallback(int16 show, int32 total, PMString text);

    using TGPXTextCallback::WalkPageItem;
    // The page item with this walker's own walk options.
    [[nodiscard]] int32 WalkPageItem(IDataBase* db, UID item);

    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    // The plain-text tag is written first and the data tag removed after it, both in a command
    // sequence of their own: when either fails the sequence is rolled back, so the link stays a
    // data tag and the text as it was. That failure's status stops the walk.
    int32 ProcessTagRange(ITextModel* story) override;

    static constexpr PageItemWalkOptions kWalkOptions{};
};

// Turns the plain-text tags of each walked story into data tags (ConvertPlainTextTags over the
// walked range). It never walks attribute runs; with progress shown it updates the display after
// every story.
class TGPXConvertStoryCallback : public TGPXTextCallback {
public:
    TGPXConvertStoryCallback(int16 show, int32 total, PMString text);

    using TGPXTextCallback::WalkPageItem;
    [[nodiscard]] int32 WalkPageItem(IDataBase* db, UID item);

    // 1 for a null story; the conversion's status otherwise (0, or 6 when the scan ran out of
    // memory), or the failure a tag's conversion left pending (the host's global error code). The
    // range is left as given.
    int32 ProcessStory(ITextModel* story, int32* start, int32* length, const UIDRef& frame,
                       const int16* stopFlag) override;

    static constexpr PageItemWalkOptions kWalkOptions{};
};
