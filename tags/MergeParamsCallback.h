// The merge-parameters walker: before a merge, one walk over a document's tagged text gathers
// what the merge needs to know of its links: how many there are, the highest sequence number (a
// link's key) and the distinct numbers used, whether consecutive numbers or barcodes (other than
// PostNet and USPS Intelligent Mail) occur, the links of type 2 and those with an import filter
// (each with the first one's name), and how many action frames the walked stories run through.
#pragma once

#include "TextCallbacks.h"

struct RecordDefinition;

class TGPXGetPxTextParamsCallback : public TGPXTextCallback {
public:
    // Every pointer belongs to the caller and may be null. The status stays 1 when no active
    // definition is found or the link record's handle cannot be allocated.
    TGPXGetPxTextParamsCallback(int16 show, int32* linkCount, int32* highestSequence, int16* consecutiveNumbers,
                                int16* barcodes, PMString text, int32* type2Count, int32* actionFrameCount,
                                int32* importFilterCount, PMString* firstType2Name, PMString* firstImportFilterName);

    // The product's own links with text of their own (variant B).
    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    // Takes the link into the counts; 1 (the walk stops) when the active definition has no
    // extraction record of the link's name.
    int32 ProcessTagRange(ITextModel* story) override;
    // Counts the action frames the story runs through. 0.
    int32 OnStoryDone(ITextModel* story) override;

private:
    int32* linkCount = nullptr;
    int32* highestSequence = nullptr;
    int16* consecutiveNumbers = nullptr;
    int16* barcodes = nullptr;
    int32* type2Count = nullptr;
    int32* actionFrameCount = nullptr;
    int32* importFilterCount = nullptr;
    PMString* firstType2Name = nullptr;
    PMString* firstImportFilterName = nullptr;
};

// How the walker walks a page item: whatever the item and the stop flag, a frame's story without
// its closing return, the frame and the walker's stop flag handed on.
constexpr PageItemWalkOptions kPxTextParamsWalkOptions{false, false, true, true, true, false};

// A barcode link of the barcode module's formats: its name begins with "_BARCODE_" or
// "_VRQ_BARCODE_" and is neither of the two barcodes the engine draws itself (PostNet, USPS
// Intelligent Mail).
bool IsModuleBarcodeName(const PMString& name);

constexpr const char* kRead2DBarcodeDataKeywordKey = "0x1B9D00kTGPXKeywordLinksRead2DBarcodeDataKeywordStringKey";
constexpr const char* kConsecutiveNumberKeywordKey = "0x1B9D00kTGPXKeywordLinksConsecutiveNumberKeywordStringKey";
