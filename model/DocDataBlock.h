// The document data block: ITGPXDocPrefs on the document workspace, one per document. It holds
// the document's tag display settings and one tag block (TagBlocks.h) whose records are the
// current-setup record ("AQMs"), the record definition text ("AQMg"), the label-sort settings
// ("zazN") and the pre-flight information ("zazO"). The host saves it with the document.
//
// Stored form (host stream, big-endian), in this order:
//
// | # | item           | form                                                                   |
// |---|----------------|------------------------------------------------------------------------|
// | 1 | tags displayed | int16 boolean                                                          |
// | 2 | flags          | int16: bit 0 tags highlighted, bit 1 chart tags displayed, others kept |
// | 3 | block length   | int32: the tag block's size; -1 when no block was ever set             |
// | 4 | tag block      | block-length raw bytes (none for -1)                                   |
//
// A block length below -1 or longer than what the stream still holds fails the read (the
// stream's error is set) and leaves no block.
#pragma once

#include "IPMUnknown.h"
#include "PMTypes.h"

constexpr InterfaceID IID_ITGPXDOCPREFS{0xC3902};
constexpr ImplementationID kTGPXDocPrefsImpl{0xC3906};

constexpr int16 kDocPrefsTagsHighlightedBit = 0x0001;
constexpr int16 kDocPrefsChartTagsDisplayedBit = 0x0002;
constexpr int16 kDocPrefsDefaultFlags = kDocPrefsTagsHighlightedBit | kDocPrefsChartTagsDisplayedBit;
// The block length of an object that was never given a block.
constexpr int32 kDocPrefsNoBlockLength = -1;

class ITGPXDocPrefs : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXDOCPREFS;

    // The setters change nothing when the value is already held, and nothing when the object lives
    // in no database; otherwise they dirty the object (undoable inside a command).
    virtual bool16 GetTagDisplayValue() const = 0;
    virtual void SetTagDisplayValue(bool16 displayed) = 0;
    virtual bool16 GetTagsHighlighted() const = 0;  // 0 or 1
    virtual void SetTagsHighlighted(bool16 highlighted) = 0;
    virtual void SetChartTagsDisplayed(bool16 displayed) = 0;
    virtual bool16 GetChartTagsDisplayed() const = 0;  // 0 or 1

    // A new memory block with a copy of the tag block, owned by the caller; null when no block was
    // ever set (block length -1) or memory runs out.
    virtual void* CopyBlock() const = 0;
    // Replaces the tag block by a copy of `block` (the caller keeps its own); null leaves a
    // zero-byte block with block length -1. Returns false, changing nothing, when the object lives
    // in no database or the copy cannot be allocated.
    [[nodiscard]] virtual bool SetBlock(const void* block) = 0;
    // The block length as stored: the held block's size, or -1.
    virtual int32 GetBlockLength() const = 0;
};
