// The tag display setting of the front document, as walkers and palettes read it.
#pragma once

#include "PMTypes.h"

// The tags-displayed value of the front document's data block (ITGPXDocPrefs); 0 when no
// document is open or the document has no data block.
int16 GetTagsDisplayed();
