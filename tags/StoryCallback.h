// The story walker base: every pass over the tagged text of a document (merging, proofing,
// counting, converting, reporting) derives from TGPXStoryCallback. A driver hands the walker one
// story at a time with a range of text indexes; the walker goes over the character runs of the
// range, joins adjacent runs whose current-mode tags carry one id into a tag run, and calls the
// derived hooks:
//
//   CanProcess           once, first: 0 skips the story
//   ProcessTagRange      once for each tag run, when it closes
//   OnTagRun             for a tagged run while no tag run is open: exactly 1 opens one
//   OnStoryDone          once, last, unless the walk was cut short
//
// A tag run never crosses the end of its story thread (the main text, a table cell): a tag that
// continues into the next thread is two tag runs. The tag attribute is looked up by the current
// mode's class only, so the other mode's tags are never seen.
//
// A hook that changes the text leaves currentPos at the tag run's new end; the walk reads on from
// there as the text now stands, not from what it read before the change.
//
// A walker whose showProgress is set owns the recorded progress display: the derived constructor
// opens it at 0 % (OpenProgress, which translates progressText once: drivers hand a string key),
// the walk updates it each time it has grown by ten points or more, and the base destructor
// closes it with -1.
#pragma once

#include "DataTagTextAttr.h"
#include "ITextModel.h"
#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

class IAttributeStrand;

class IStoryCallback {
public:
    // Walks [*start, *start + *length) of the story. `frame` is the item that shows the text (an
    // invalid reference when the driver walks whole stories); `stopFlag` may be null. On a
    // finished walk the range, as the hooks changed it, is written back. 0 goes on; anything
    // else makes the driver stop.
    [[nodiscard]] virtual int32 ProcessStory(ITextModel* story, int32* start, int32* length, const UIDRef& frame,
                                             const int16* stopFlag) = 0;
    virtual ~IStoryCallback() = default;
    // 0 when the walker is ready; drivers walk nothing otherwise.
    [[nodiscard]] virtual int32 GetStatus() const = 0;
    virtual void SetTotalCount(int32 total) = 0;
    virtual int16 CanProcess(ITextModel* story, int32* start, int32* length) = 0;
    virtual int32 OnStoryDone(ITextModel* story) = 0;
    virtual int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) = 0;
    virtual int32 ProcessTagRange(ITextModel* story) = 0;
};

class TGPXStoryCallback : public IStoryCallback {
public:
    TGPXStoryCallback();
    // Closes the progress display when the walker owns it; releases an open tag.
    ~TGPXStoryCallback() override;
    TGPXStoryCallback(const TGPXStoryCallback&) = delete;
    TGPXStoryCallback& operator=(const TGPXStoryCallback&) = delete;

    int32 ProcessStory(ITextModel* story, int32* start, int32* length, const UIDRef& frame,
                       const int16* stopFlag) override;
    int32 GetStatus() const override { return status; }
    void SetTotalCount(int32 total) override { totalCount = total; }

    // Base hooks: walk every story, take no tag, change nothing.
    int16 CanProcess(ITextModel* story, int32* start, int32* length) override;
    int32 OnStoryDone(ITextModel* story) override;
    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    int32 ProcessTagRange(ITextModel* story) override;

protected:
    // For derived constructors: translates progressText and opens the progress display with it at
    // 0 %.
    void OpenProgress();
    // False when the current run (currentPos, runLength) is nothing but its thread's closing
    // character (a cell's or the story's last return) or holds an owned item (an inline or
    // anchored frame): such a run carries no text of its own for the walkers that take only text.
    bool RunCarriesOwnText(ITextModel* story) const;

    int16 showProgress = 0;
    const int16* stopFlag = nullptr;
    int32 totalCount = 0;
    // Characters walked in the finished stories (each story's walked length).
    int32 doneCount = 0;
    int32 percent = 0;
    int32 lastPercent = 0;
    PMString progressText;
    int32 status = 0;
    int16 tagsDisplayed = 0;
    int32 rangeStart = 0;
    int32 rangeEnd = 0;
    int32 currentPos = 0;
    int32 runLength = 0;
    // The open tag run's tag; the walker holds one reference while it is set.
    InterfacePtr<ITGPXDataTagTextAttr> openTag;
    int32 tagStart = 0;
    int32 tagLength = 0;
    int32 tagAtThreadEnd = 0;
    int16 closePending = 0;
    UIDRef tagFrame;
    int16 textOption = 0;

private:
    // The current mode's tag on the run at currentPos (null for none); sets runLength to the rest
    // of the run from currentPos, cut at the end of its story thread.
    InterfacePtr<ITGPXDataTagTextAttr> ReadRun(ITextModel* story, const IAttributeStrand* strand, ClassID tagClass);
    // Closes the open tag run: sets tagAtThreadEnd and tagFrame, calls ProcessTagRange and
    // releases the tag. Returns ProcessTagRange's result.
    int32 CloseTagRun(ITextModel* story);
    // Shows the progress of `walked` characters of totalCount when it has grown by ten points.
    void UpdateProgress(int64 walked);
};
