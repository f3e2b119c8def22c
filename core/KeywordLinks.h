// Keyword links: variable links whose value the merge engine makes itself (a date, a record
// number ...) instead of taking it from the data.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

struct ExtractionRecord;

// When `extraction` is a keyword link, replaces the value in *data (a memory block of *length
// bytes) by the keyword's text for the current record; otherwise leaves it unchanged. Returns a
// non-zero status at once, else the evaluation's status.
[[nodiscard]] int16 EvaluateKeywordLink(const ExtractionRecord* extraction, void** data, int32* length, int16* value,
                                        const UIDRef& item, int32 page, int16 outcome, int16 status);
