// Requests to the frame-tagging plug-in ("VRQ Brevolt", module code "ZazG"). Each goes in large
// form: a cleared status record as args and a cleared extended argument record as extra, preset
// to -1018 so that an absent plug-in answers -1018.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

constexpr int32 kBrevoltReadDataFrameValuesOp = 1353;
// The data-frame kind of a frame's labels.
constexpr int16 kDataFrameKindLabels = 0;

// The values of the data frames of `kind` that apply to `item`: *block receives a memory block
// (the caller frees it with FreeMemoryBlock) or stays null, *length its length as the plug-in
// states it. The block comes from another plug-in: its reader checks it against its size. Answers
// the low 16 bits of the block's result.
[[nodiscard]] int16 BrevoltReadDataFrameValues(const UIDRef& item, int16 kind, void** block, int32* length);
