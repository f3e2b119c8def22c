// Whether a page item, or anything inside it, carries the system's links: the question that decides
// whether a template needs merging at all and which items of it do.
#pragma once

#include "FrameCallback.h"
#include "PMTypes.h"
#include "StoryCallback.h"
#include "UIDRef.h"

// 1 when `item` or any item inside it (group members and children at any depth, the stories of
// its text frames and their inline items, text on a path) carries a link, else 0. An item counts
// when it is marked as variable, has a frame rule the rules plug-in accepts, is a graphic frame
// whose placed file is one of the generated pictures ("KVZ..." or "PLOTWYRM..." names), or when
// the link-check walkers, run over it and its text, set *found to 1. The walkers are the caller's
// (the frame and text link checks, made with `found` as their flag); *found is read, never cleared.
[[nodiscard]] int16 PageItemTreeHasLinks(const UIDRef& item, IFrameCallback* frameWalker, IStoryCallback* storyWalker,
                                         const int16* found);
