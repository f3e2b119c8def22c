// Keyword links.
#include "KeywordLinks.h"

// Staged: the merge engine's keywords do not exist yet, so no link is a keyword link and every
// value stays as it was fetched.
int16 EvaluateKeywordLink(const ExtractionRecord*, void**, int32*, int16*, const UIDRef&, int32, int16, int16 status) {
    return status;
}
