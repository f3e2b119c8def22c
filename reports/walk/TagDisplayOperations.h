// The document operations behind the tag menu: the tag display switched between descriptions and
// values, the conversions between plain-text tags and data tags, and the tag trace. Each of the
// first three runs in one command sequence, one undo step; one that fails midway is rolled back
// whole, with its alert, so that a document is never left half rewritten.
#pragma once

#include "PMTypes.h"

class IDataBase;
class IDocument;

// Switches the front document between showing its tags' descriptions and their values, and
// rewrites every tag run to match. The host's result of ending the sequence (a failure's error
// after the rollback); 0 when no sequence could be begun (after the alert).
[[nodiscard]] int32 ToggleTagTextDisplay();

// Plain-text tags of every story become data tags, then the tag frames give their links and
// rules to the standard frames they lie over. The same results as ToggleTagTextDisplay.
[[nodiscard]] int32 ConvertTextTagsToVarLinks(IDocument* document);

// Every data tag of the current mode is written out as a plain-text tag and its attribute taken
// off. The same results.
[[nodiscard]] int32 ConvertVarLinksToTextTags(IDocument* document);

// Shows each data tag of the front document in a Yes/No alert; after a No no further one. No
// sequence, nothing changed.
void TraceTags();

// The tag frames of the document in `db` converted to links (ConvertTextTagsToVarLinks' second
// step): 0, or the first failure's status.
[[nodiscard]] int32 ConvertTagFramesToLinks(IDataBase* db);
