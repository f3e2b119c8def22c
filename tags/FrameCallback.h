// The frame walker base: every pass over the page items of a document that looks at the tag
// record an item carries derives from TGPXFrameCallback. A driver (WalkDocumentWithCallbacks in
// reports/walk/DocumentWalk.h, the selection suites, the merge passes) hands it one page item at a
// time through ProcessFrame; the base reads the item's record of one four-character data code from
// the page-item tag data of the current product mode, offers it to the derived class's hooks,
// frees it, counts the item for the progress display and tells the driver whether to go on.
//
// Calling order for one item: CanProcessFrame; when it accepts: the record is read, OnFrameData,
// ProcessFrameData (only when OnFrameData kept the block), the block is freed, OnFrameDone; then
// the progress count, for skipped items too.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "TagBlockFormat.h"
#include "UIDRef.h"

// The callback interface that the document drivers call.
class IFrameCallback {
public:
    // Works on the page item at `*item` and writes back the item the driver is to go on with (a
    // hook may have replaced it). 0 to go on; non-zero makes the driver stop. `stopFlag` is the
    // driver's stop flag for this call and may be null.
    virtual int32 ProcessFrame(UIDRef* item, int16* stopFlag) = 0;
    virtual ~IFrameCallback() = default;
    // 0 when the walker is ready; drivers do not walk with a walker that is not.
    virtual int32 GetStatus() = 0;
    // The number of page items the driver will hand over: the denominator of the progress.
    virtual void SetTotalCount(int32 total) = 0;
    // The key of the record the following calls read.
    virtual void SetDataCode(int32 code) = 0;
};

class TGPXFrameCallback : public IFrameCallback {
public:
    TGPXFrameCallback();
    ~TGPXFrameCallback() override;
    TGPXFrameCallback(const TGPXFrameCallback&) = delete;
    TGPXFrameCallback& operator=(const TGPXFrameCallback&) = delete;

    int32 ProcessFrame(UIDRef* item, int16* stopFlag) override;
    int32 GetStatus() override { return status; }
    void SetTotalCount(int32 total) override { totalCount = total; }
    void SetDataCode(int32 code) override { dataCode = code; }

    // Hooks, in calling order. The base looks at every item, keeps no record and goes on.
    // 0 skips the item: no record is read and no hook but the progress count runs.
    virtual int16 CanProcessFrame(UIDRef* item, int16* stopFlag);
    // `block` is the record's data, or null when the item has no record of `dataCode`. Exactly 1
    // keeps the block in `dataBlock` for ProcessFrameData (also when there is none: ProcessFrameData
    // then runs with `dataBlock` null); any other value drops it.
    virtual int16 OnFrameData(void* block);
    // Works on `item` and `dataBlock`; its result is not looked at. It stops a walk by setting
    // *stopFlag to 1 or through the engine's running status word.
    virtual int32 ProcessFrameData();
    // Called for every accepted item, with a record or without; its result is ProcessFrame's.
    virtual int32 OnFrameDone();

    // Frame-kind filters that derived walkers take from their callers (passOption).
    static constexpr int32 kPassTextFrames = 0;
    static constexpr int32 kPassOtherFrames = 1;
    static constexpr int32 kPassAllFrames = 2;

protected:
    // Opens the progress display at 0 % with `text` (translated when it is a string key) when
    // `show` is set, and remembers the total; the destructor closes what this opened. Derived
    // constructors call it last, when their set-up succeeded.
    void StartProgress(int16 show, int32 total, const PMString& text);
    // The percentage of the items handed over so far: doneCount x 100 / totalCount, 100 when the
    // total is 0. Computed in 64 bits so that large counts cannot overflow.
    int32 ComputePercent() const;

    int16 showProgress = 0;
    int16* stopFlag = nullptr;
    int32 totalCount = 0;
    int32 doneCount = 0;
    int32 percent = 0;
    int32 lastPercent = 0;
    PMString progressText;
    int32 status = 0;
    int16 tagsDisplayed = 0;
    void* dataBlock = nullptr;
    int16 hasData = 0;
    UIDRef item;
    int32 dataCode = static_cast<int32>(MakeTagKey("AQMp"));
    int32 passOption = 0;
    int16 textOption = 0;

private:
    void CountProgress();
    bool progressOpen = false;
};

// Reads the record of `key` from the page-item tag data of `productMode` on `item` into a new
// memory block (the caller frees it); null when the item has no tag data of that mode, no record
// of the key, or the copy fails.
void* CopyFrameTagRecord(const UIDRef& item, uint32 key, int16 productMode);
