// One page item and its hierarchy children walked with a frame walker and a story walker, as the
// frame selection suite proofs and merges the items the user selected.
#pragma once

#include "FrameCallback.h"
#include "StoryCallback.h"

#include <functional>
#include <memory>

class IHierarchy;

struct ItemTreeWalkers {
    std::unique_ptr<IFrameCallback> frames;
    std::unique_ptr<IStoryCallback> stories;
};

// For a frame or a text frame's multi-column item, `makeWalkers` builds the walkers the item needs
// (the story walker for a multi-column item or a frame with text on its path, the frame walker
// for a frame); 1 when one of them is not ready. Walkers that open a data source each would
// take it from each other, so only those needed are made. A multi-column item: its story walked whole (less its closing character)
// with the item as frame; the walk's answer is the item's. A frame: the story set along its path
// (when it has one) walked the same way, its answer not used, then the frame walker on the frame,
// whose answer is the item's. Then, the item's own answer being 0, its children from the last to
// the first, the first non-zero answer of a child stopping the walk. 0 for items of other classes
// without children.
[[nodiscard]] int32 WalkItemTree(IHierarchy* item, const std::function<ItemTreeWalkers(bool frames, bool stories)>& makeWalkers);
