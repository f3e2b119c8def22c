// Requests to the frame-tagging plug-in ("VRQ Brevolt", module code "ZazG"). Each goes in large
// form: a cleared status record as args and a cleared extended argument record as extra, preset
// to -1018 so that an absent plug-in answers -1018.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

constexpr int32 kBrevoltGetDataFrameInfoOp = 1352;
constexpr int32 kBrevoltReadDataFrameValuesOp = 1353;
// The data-frame kind of a frame's labels.
constexpr int16 kDataFrameKindLabels = 0;

// The values of the data frames of `kind` that apply to `item`: *block receives a memory block
// (the caller frees it with FreeMemoryBlock) or stays null, *length its length as the plug-in
// states it. The block comes from another plug-in: its reader checks it against its size. Answers
// the low 16 bits of the block's result.
[[nodiscard]] int16 BrevoltReadDataFrameValues(const UIDRef& item, int16 kind, void** block, int32* length);

// The data-frame type that the frame-tagging plug-in reports for the item (request 1352): 0 when
// the item is no data frame or the plug-in does not answer.
[[nodiscard]] int16 GetDataFrameType(const UIDRef& item);

// Has the frame-tagging plug-in read the values of the item's data frames (labels); the block it
// hands back is freed here, since only the plug-in's own reading matters to this caller.
void ReadDataFrameValues(const UIDRef& item);
