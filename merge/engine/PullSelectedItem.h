// Staged: the merge of one selected page item, until the document utilities that own it are
// built: the item and its hierarchy children walked as the frame selection suite proofs them,
// with the merge walkers in place of the proof walkers.
#pragma once

#include "PMTypes.h"

class IHierarchy;

// Merges the current record into the item and its children (WalkItemTree): a frame merge walker
// and a text merge walker, both without progress, made for each frame and text item. 1 when a
// walker is not ready (the running status tells why); otherwise the item's merge result, or the
// first child's that is not 0.
[[nodiscard]] int32 PullSelectedItem(IHierarchy* item);
