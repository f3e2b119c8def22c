// The link records of text: a text tag's data block is a serialised link record
// (LinkRecordForm.h). These read the link of the next or previous tag run of a story, through the
// session's data tag manager.
#pragma once

#include "ITextModel.h"
#include "LinkRecord.h"
#include "PMTypes.h"

// Returned when there is no such tag run, or it carries no link of the current product mode.
constexpr int16 kTextLinkNotFound = static_cast<int16>(0xFFFF);

// Sets the found flag to -1, asks the data tag manager for the next (previous) tag run from
// `start` and `length` (as GetNextTagRun / GetPreviousTagRun take them) and, when that run is a
// tag of the current mode with a data block, reads the block into `link`: the reader's status
// (found flag 0 on success). `outStart` and `outLength` (each optional) receive the run's start
// and reported length, -1 when there is none. kTextLinkNotFound when there is no such run, it has
// no block, or no tag manager serves the session.
[[nodiscard]] int16 GetNextTextLinkInStory(ITextModel* story, int32 start, int32 length, dbLinkRec* link,
                                           int32* outStart, int32* outLength);
[[nodiscard]] int16 GetPreviousTextLinkInStory(ITextModel* story, int32 start, int32 length, dbLinkRec* link,
                                               int32* outStart, int32* outLength);
