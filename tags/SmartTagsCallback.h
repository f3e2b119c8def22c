// The smart-tags pass: over every story of a document, the tab, return and line-feed characters at
// the two ends of each tag run are moved out of the tag, so that a tag covers the text it names and
// not the breaks around it. On the way the walker counts the product's tag runs and keeps the
// highest numeric link key, for the drivers that number new links after the existing ones.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "TextCallbacks.h"

struct RecordDefinition;

class TGPXSmartTagsCallback : public TGPXTextCallback {
public:
    // `tagCount` and `highestKey` belong to the caller and may be null. The status stays 1 when no
    // active definition is found or the link record's handle cannot be allocated.
    TGPXSmartTagsCallback(int16 show, int32* tagCount, int32* highestKey, const PMString& text);

    // Walks one page item (a group through its children) with `storyWalker`: the text of a text
    // frame up to its last character, given the frame and this walker's stop flag. No frame walker
    // takes part.
    [[nodiscard]] int32 WalkPageItem(IDataBase* db, UID item, IStoryCallback* storyWalker);

    // Takes the product's tags, except one on nothing but its thread's closing character or one
    // holding an owned item (an anchored frame). A blob that does not parse sets the running
    // status, which stops the walk.
    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    // Counts the run, keeps the highest key and trims the run's ends; a failing command stops the
    // walk with its status.
    int32 ProcessTagRange(ITextModel* story) override;

private:
    int32* tagCount = nullptr;
    int32* highestKey = nullptr;
};
