// Document tag settings that the walkers read once when they are made.
#pragma once

#include "PMTypes.h"

// The tags-displayed setting of the front document's data block; 0 when no document is open or
// it has no data block.
int16 GetTagsDisplayed();
