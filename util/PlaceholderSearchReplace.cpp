// Staged: placeholder search and replace; see PlaceholderSearchReplace.h.
#include "PlaceholderSearchReplace.h"

int16 ApplyPlaceholderSearchReplace(dbLinkRec*) { return 0; }
