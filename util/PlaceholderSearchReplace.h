// Staged: the placeholder search-and-replace settings are not built yet; until then applying them
// leaves the link as it is.
// Placeholder search and replace over the fields of a link record.
#pragma once

#include "LinkRecord.h"
#include "PMTypes.h"

// Applies the search-and-replace settings of the main preferences block to the link's key and
// names. Answers 0.
[[nodiscard]] int16 ApplyPlaceholderSearchReplace(dbLinkRec* link);
