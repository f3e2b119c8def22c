// Placeholder search and replace over the fields of a link record: the rules of the main
// preferences block's search-and-replace settings (kPrefSearchKeyRule... to kPrefStyleRecordRule...)
// change a link's search key, its auxiliary keys and the names of its extraction record, style
// record and search criteria. The search-and-replace walkers hand each link to
// ApplyPlaceholderSearchReplace and write it back.
#pragma once

#include "LinkRecord.h"
#include "PMTypes.h"

// The edit operations of the two key rules, applied to a target text with the rule's replacement.
enum PlaceholderEdit : int16 {
    kEditReplace = 1,        // the target becomes the replacement (any code not listed does so too)
    kEditPrefix = 2,         // the replacement, then the target
    kEditRemovePrefix = 3,   // a target beginning with the replacement loses it
    kEditAppend = 4,         // the target, then the replacement
    kEditRemoveSuffix = 5,   // a target ending with the replacement loses it
    kEditRemoveChars = 6,    // every character of the target that occurs in the replacement goes
    kEditLowerCase = 7,      // A to Z become a to z
    kEditUpperCase = 8,      // a to z become A to Z
};

// Applies the settings to the link in place, in this order: the search key rule, the auxiliary key
// rule (each key of the block in turn), then the extraction record, style record and search
// criteria rules. A rule applies when it is enabled, its find text differs from its replacement and
// the find text is "*" (as the whole find text) or equals the field; the key rules compare with
// regard to case when the case flag is set, the name rules always without. The name rules replace
// the name; the key rules apply their edit operation. Every result is cut to its field (a search
// key to 64 characters, a name to 31, an auxiliary key to 255); a field is read within its size
// whatever its length byte says. The auxiliary keys are walked within their block's size: a key
// whose length reaches past the end ends the walk, and the bytes from there on are kept as they
// are. Answers 0; kPlaceholderNoLink without a record.
[[nodiscard]] int16 ApplyPlaceholderSearchReplace(dbLinkRec* link);
constexpr int16 kPlaceholderNoLink = -1;
// Applies one edit operation to the length-prefixed `target` (256 bytes), cut to `limit`
// characters (at most 255).
void EditPString(int16 operation, const unsigned char* replacement, unsigned char* target, int32 limit = 255);
// Replaces the index-th (0-based) length-prefixed string of the packed strings in `*handle` by
// `text`: a new handle holds the bytes before it, the text and the bytes after it (a damaged tail
// kept as it was), and replaces the caller's (the old one is freed). The strings are walked as
// ApplyPlaceholderSearchReplace walks them. Answers the index reached: `index` when the string
// was there (replaced), less when the block ended first (nothing changed); -1 for a missing handle
// or text. When the new handle cannot be had the list stays as it was and -1 is the answer.
int32 ReplacePStrInList(MemoryHandle* handle, int32 index, const unsigned char* text);
