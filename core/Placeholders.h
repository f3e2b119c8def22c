// Placeholders: variable links named inline in a text, "<$name>" or "[$name]", standing for the
// data of the current definition's extraction record of that name for the record being merged.
// A name ending in "++" means the next record, one ending in "--" the previous one; a backslash
// before both the opener and the closer ('\<$name\>') escapes the placeholder, which is left as
// plain text without the backslashes. One text uses one kind of delimiter: "<$" ... ">" when an
// "<$" has a ">" after it, else "[$" ... "]".
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

// The longest name a placeholder's fetch uses (a link's extraction record name).
constexpr int32 kPlaceholderNameMax = 31;

// Expands (`fetch` not 0) or only checks the placeholders of `text` in place for data record
// `record` (0 the data file's first record). `count` (may be null) receives the number of
// placeholders met, escaped and empty ones included; `item` (may be null) goes to the fetch for
// the link's rule. Fetch mode: the outcome of the last placeholder handled (0 when its data went
// in). Check mode: -1 when any name is no extraction record of the current definition, else 0.
int16 ExpandPlaceholders(PMString& text, int32 record, int16 fetch, int32* count, const UIDRef* item);

// Expands the placeholders of the text of *length bytes in the memory block *buffer (fetch mode),
// in the encoding of the data it holds: UTF-8 when `utf8` is not 0, else the platform code page.
// When the expansion succeeded and met a placeholder, the block is replaced by one holding the new
// text in that same encoding (its terminator beyond *length); when that block cannot be had the
// old one stays. Returns the expansion's result (0 for a missing or empty buffer).
int16 ExpandPlaceholdersInBuffer(uint8** buffer, int32* length, int32 record, const UIDRef* item, int16 utf8);

// A placeholder name ending in an em dash, which typing made of "--", ends in "--" again.
// Escaped placeholders are left alone.
void RepairEmDashInPlaceholders(PMString& text);
