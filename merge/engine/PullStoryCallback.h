// The text merge walker: puts the data of one record into every tagged text run of the stories it
// is handed. For each run of this product's tags it fetches the link's field data and finishes it
// (the link data steps: keyword values, prefix and suffix, placeholders, the link rule), turns a
// barcode link's data into bar text, replaces the run's text with the value (plain text, a linked
// text file, or data with markup through the tagged-text import) or deletes the run, formats a
// price, has the paragraph and character styles the link's rule names applied to the run, hands
// the link's data to the asset collection and adds the link to the link report. At the end of each story it deletes the lines that
// deleted links left empty (or all their lines, as the link asks), evaluates the story's variable
// tables, copy-fits its frame and records overset text.
//
// The walker is made by the text pass of a merge, by the selection suites' merge of the current
// record and by the merge of a selected page item; each hands it stories one at a time through
// ProcessStory, directly or through WalkPageItem. The running status is the engine's
// (gEngineState.RunStatus): every step passes a non-zero status on, and the walk ends at the next
// tag run once it is set. A link that asks the merge to stop (a failing link rule or style action,
// the source asking to stop, a cancelled import) sets the walker's stop flag: later runs are left
// alone.
//
// While assets are collected the document is not changed: links are fetched, collected and
// reported only (a linked text file is only looked for).
#pragma once

#include "DataSource.h"
#include "FirstOnLinkTracker.h"
#include "LinkStepState.h"
#include "PriceFormatting.h"
#include "RecordDefinition.h"
#include "ResolvedAssets.h"
#include "TextCallbacks.h"

#include <memory>
#include <string>
#include <vector>

class IFrameCallback;

class TGPXPullStoryCallback : public TGPXTextCallback {
public:
    // `passFlag` (may be null) receives each walked story's touched bit; `articlePromptFlag` allows
    // the missing-file question for linked text files; the picture prompt flag is kept for the frame
    // walker's sake and not read. Without `definition` or `source` the walker finds the active
    // definition and, when the run updates content, opens its data source itself, then loads the
    // definition's translation tables: a failure leaves GetStatus 1 and the running status set
    // (262 import table, 264 export table, or the definition's or source's status). `sourceText`
    // is a length-prefixed string (may be null).
    TGPXPullStoryCallback(int16 show, int32 total, PMString text, int16* passFlag, int16* picturePromptFlag,
                          int16* articlePromptFlag, RecordDefinition* definition, OpenDataSource* source,
                          int16 sourceState, const unsigned char* sourceText, int16 sourceIsUTF8);
    ~TGPXPullStoryCallback() override;

    // What opening the source gave back: its state word and text (length-prefixed, 256 bytes).
    void GetSourceInfo(int16* state, unsigned char* text) const;
    // Bit 0 set once a link asked the merge to stop.
    int16 GetStopFlag() const { return stopWord; }

    // Walks one page item as the merge passes do: its frames through `frameWalker` (may be null)
    // with this walker's stop flag, then each frame's text less its closing character, with the
    // frame. Nothing for UID 0 or once the stop flag is set.
    [[nodiscard]] int32 WalkPageItem(IDataBase* db, UID item, IStoryCallback* storyWalker,
                                     IFrameCallback* frameWalker);

    int16 CanProcess(ITextModel* story, int32* start, int32* length) override;
    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override;
    int32 ProcessTagRange(ITextModel* story) override;
    int32 OnStoryDone(ITextModel* story) override;

private:
    // A line that a deleted link leaves: its start, and whether it goes whatever it still holds.
    struct PendingLine {
        int32 start = 0;
        bool always = false;
    };

    // The run's text as it now stands (the thread's closing character left out).
    std::u16string RunText(ITextModel* story) const;
    // The link's data as text: UTF-8 from a UTF-8 source (bad sequences become U+FFFD, nothing is
    // read past the data), else the platform encoding (also for bar text).
    WideString DataText() const;
    // The replacement of the run's text by the data (or its deletion); the running status.
    int16 ReplaceRunText(ITextModel* story, int16 status);
    // Puts the data into the run: plain text, a linked text file or data with markup.
    int16 PutDataIntoRun(ITextModel* story);
    // Deletes the run's characters after its first and replaces the first by `text`; *inserted
    // the length of the run's own text afterwards (the length put in, or what a failing edit left).
    // The failing edit's status, else 0.
    int16 ReplaceRunByText(ITextModel* story, const WideString& text, int32* inserted);
    // The deletion of a link without data whose extraction record asks for it.
    int16 DeleteRunText(ITextModel* story);
    // After a deleted run that held its line's break: the part of its line before it (from
    // `lineStart` to the run), deleted when the link asks for its line in any case or that part is
    // blank. The failing edit's status, else 0.
    int16 RemoveLineRemnant(ITextModel* story, int32 lineStart);
    // Takes the run's new length: the totals move by the change.
    void TakeNewLength(int32 inserted);
    // The link's asset handed to the asset collection, then its entry in the link report; the
    // running status.
    int16 ReportLink(int16 status);
    // Imports the linked text file that `name` names into the run (or, collecting assets, only
    // looks for it); *inserted and *insertedLength as the import answers.
    void ImportLinkedTextFile(ITextModel* story, const std::string& name, int16* inserted, int32* insertedLength);
    // The price formatting's view of the run, from the walker's members.
    void SyncPriceRun(ITextModel* story);
    // The first-on tracker of the story's document (one per document the walker meets).
    FirstOnLinkTracker& TrackerFor(ITextModel* story);

    int16 sourceState = 0;
    int16 sourceIsUTF8 = 0;
    unsigned char sourceText[256] = {};
    OpenDataSource* dataSource = nullptr;
    bool updateContent = false;
    bool collectingAssets = false;
    int16 mergeKind = 0;
    int16* passFlag = nullptr;
    [[maybe_unused]] int16* picturePromptFlag = nullptr;  // kept for the frame walker, not read here
    int16* articlePromptFlag = nullptr;
    int16 stopWord = 0;

    // Per run.
    LinkStepState state;
    PriceRun price;
    bool replacePending = false;
    int16 barcodeStatus = 0;
    int16 isBarcode = 0;
    // The outcome of finding a linked text file: the download status of a URL and its entry in the
    // resolved-asset table (-1 when none), which the asset collection is told.
    AssetInfo assetStatus;
    int32 assetIndex = -1;
    std::u16string oldText;
    std::u16string newText;

    // Per story.
    std::vector<PendingLine> pendingLines;
    int16 storyTouched = 0;

    std::unique_ptr<FirstOnLinkTracker> tracker;
    UIDRef trackerDocument;
};

// The text that replaces a link deleted by the user's answer.
constexpr const char* kTGPXLinkDeletedStringKey = "0x1B9B00kTGPXLinkDeletedStringKey";
// The tagged-text import of a link's data failed for another reason than the user's cancel.
constexpr int16 kTaggedDataImportFailed = 348;
