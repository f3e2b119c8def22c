// Requests to the frame-tagging plug-in ("VRQ Brevolt", module code "ZazG"). Each goes in large
// form: a cleared status record as args and a cleared extended argument record as extra, preset
// to -1018 so that an absent plug-in answers -1018. A request whose required output the caller
// does not give is not sent and answers -1.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

constexpr int32 kBrevoltEditDataFrameOp = 1350;
constexpr int32 kBrevoltGetDataFrameInfoOp = 1352;
constexpr int32 kBrevoltReadDataFrameValuesOp = 1353;
// The answer of a request the caller gave too little to send.
constexpr int16 kBrevoltRequestNotSent = -1;
// The data-frame kind of a frame's labels.
constexpr int16 kDataFrameKindLabels = 0;

// Has the frame-tagging plug-in tag the frame as a data frame, or edit it when it is one, through
// its dialog. The plug-in's answer (0 when nothing was done); -1018 when it is absent.
[[nodiscard]] int16 BrevoltEditDataFrame(const UIDRef& frame);

// The texts the frame-tagging plug-in may describe a data frame with: each the address of a
// 256-byte length-prefixed text, or null (not asked for).
struct DataFrameInfoTexts {
    unsigned char* text = nullptr;
    unsigned char* typeName = nullptr;
    unsigned char* scopeName = nullptr;
    unsigned char* name = nullptr;
};

// Asks whether the item is a data frame: *answer receives the plug-in's answer (non-zero for a
// data frame) and stays as the caller set it when the plug-in does not answer; `texts` (may be
// null) the descriptions. The plug-in's answer, -1018 when it is absent, -1 without `answer`.
[[nodiscard]] int16 BrevoltGetDataFrameInfo(const UIDRef& item, int16* answer, const DataFrameInfoTexts* texts = nullptr);

// The values of the data frames of `kind` that apply to `item`: *block receives a memory block
// (the caller frees it with FreeMemoryBlock) or stays null, *length its length as the plug-in
// states it. The block comes from another plug-in: its reader checks it against its size. Answers
// the low 16 bits of the block's result; -1 (nothing sent) without `block` or `length`.
[[nodiscard]] int16 BrevoltReadDataFrameValues(const UIDRef& item, int16 kind, void** block, int32* length);

// The data-frame type that the frame-tagging plug-in reports for the item (request 1352): 0 when
// the item is no data frame or the plug-in does not answer.
[[nodiscard]] int16 GetDataFrameType(const UIDRef& item);

// Has the frame-tagging plug-in read the values of the item's data frames (labels); the block it
// hands back is freed here, since only the plug-in's own reading matters to this caller.
void ReadDataFrameValues(const UIDRef& item);
