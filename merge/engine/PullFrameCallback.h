// The frame merge walker: puts the data of one record into every tagged page item it is handed. A
// frame whose link takes text (a text frame, or a frame without content whose link is plain data)
// gets the value as its whole story, a barcode frame of the 2D-barcode module a barcode built from
// the value; every other tagged frame takes the value as the name of an asset (a picture, a PDF
// page, a group picture or a linked text file), which the frame asset placement resolves and
// places. The link's data is fetched and finished by the link data steps, as the text merge
// walker's are; a frame rule may skip the frame, delete it or name the PDF page it places, and the
// paragraph and character styles a link's rule names are applied to a frame's new text.
//
// The walker is made by the frame pass (filter kPassOtherFrames) and the text pass (filter
// kPassTextFrames, beside the text merge walker) of a merge, and by the merges of selected frames
// and page items (kPassAllFrames); drivers call ProcessFrame for each page item. The running status
// is the engine's (gEngineState.RunStatus): every step passes a non-zero status on. A frame that
// asks the merge to stop (a failing frame or link rule or style action, the source asking to
// stop, a cancelled import) sets bit 0 of the driver's stop flag.
//
// While assets are collected nothing in the document changes: links are fetched and reported only.
#pragma once

#include "FrameAssetPlacement.h"

#include "DataSource.h"
#include "FirstOnLinkTracker.h"
#include "FrameCallback.h"
#include "LinkStepState.h"
#include "RecordDefinition.h"
#include "ResolvedAssets.h"

#include <memory>
#include <string>

class ITextModel;

class TGPXPullFrameCallback : public TGPXFrameCallback {
public:
    // `filter` is the frame-kind filter (kPassTextFrames, kPassOtherFrames, kPassAllFrames);
    // `passFlag` (may be null) is cleared at each frame and receives whether the frame was merged;
    // the prompt flags (may be null) allow the missing-file question for pictures and for linked
    // text files. Without `definition` or `source` the walker finds the active definition and,
    // when the run updates content, opens its source itself, then loads the definition's
    // translation tables: a failure leaves GetStatus 1 and the running status set (262, 264, or
    // the definition's or source's status). `sourceText` is a length-prefixed string (may be null).
    TGPXPullFrameCallback(int16 show, int32 total, PMString text, int32 filter, int16* passFlag,
                          int16* picturePromptFlag, int16* articlePromptFlag, RecordDefinition* definition,
                          OpenDataSource* source, int16 sourceState, const unsigned char* sourceText,
                          int16 sourceIsUTF8);
    ~TGPXPullFrameCallback() override;

    // What opening the source gave back: its state word and text (length-prefixed, 256 bytes).
    void GetSourceInfo(int16* state, unsigned char* text) const;

    // Which frames are merged: the filter, then the frame rule (which may stop the merge, delete
    // the frame, or, while assets are collected, name its PDF page).
    int16 CanProcessFrame(UIDRef* item, int16* stopFlag) override;
    // 1 when the frame has a link to merge: the link is read and the frame's values reset.
    int16 OnFrameData(void* block) override;
    // The merge of one frame; its outcome is the running status.
    int32 ProcessFrameData() override;
    // Hands the frame's results to the run: missing and damaged assets, control boxes.
    int32 OnFrameDone() override;

protected:
    // The asset state of one frame that the frame asset placement reads and fills (the value and
    // what the frame showed before, the key, the asset's resolution, the link's position and PDF
    // options, the result code, the walker's prompt flags and item count): reset by OnFrameData.
    FrameAsset asset;

    int16 sourceState = 0;
    int16 sourceIsUTF8 = 0;
    unsigned char sourceText[256] = {};
    RecordDefinition* definition = nullptr;
    OpenDataSource* dataSource = nullptr;
    dbLinkRec linkRecord{};
    bool updateContent = false;
    bool collectingAssets = false;
    int16 mergeKind = 0;
    int16* passFlag = nullptr;
    LinkStepState state;
    int16 barcodeStatus = 0;
    int16 isBarcode = 0;
    int16 processed = 0;
    // The page the frame stood on when it was merged (-1 on none): its missing or damaged asset
    // is recorded for that page even when the placement deleted the frame.
    int32 pageIndex = -1;

private:
    // Sets bit 0 of the driver's stop flag: the merge ends after this frame.
    void Stop();
    // The link's data as text: UTF-8 from a UTF-8 source (bad sequences become U+FFFD, nothing is
    // read past the data), else the platform encoding (also for bar text).
    WideString DataText() const;
    // Where the record's data comes from: the key, the text-conversion module for extraction
    // records of type 4.
    void TakeKeyText();
    int16 FetchConvertedData(int16 status);
    // The value as the frame's whole story, or as its 2D barcode; the running status.
    int16 PutTextContent(int16 status);
    int16 PutStoryText(ITextModel* story);
    int16 PutTwoDBarcode(ITextModel* story);
    // Asks about a link without data that is to be deleted; the action (kLinkDeletion...).
    int16 ConfirmDeletion();
    // The story's characters after the first deleted and the first replaced by `text`.
    int16 ReplaceStory(ITextModel* story, const WideString& text);
    // A price style's formatting captured from the frame's text before it is replaced, and the
    // text reset to it, so that the new value takes it.
    int16 ResetPriceFormattingOfStory(ITextModel* story);
    // The frame's entry in the link report; the running status.
    int16 ReportFrame(int16 status);
    FirstOnLinkTracker& TrackerFor(const UIDRef& item);
    bool ItemExists() const;

    unsigned char* frameRuleActions = nullptr;  // RuleActionBlock::kSize bytes
    int32 textStart = 0;
    int32 textLength = 0;
    double capturedSize = 0;
    double capturedBaseline = 0;
    double capturedKern = 0;

    std::unique_ptr<FirstOnLinkTracker> tracker;
    UIDRef trackerDocument;
};

// Extraction record type whose data the text-conversion module makes (request 1320).
constexpr int16 kExtractionTypeConverted = 4;

// The PDF page a frame rule's actions name: the last action kActionPdfPage whose argument reads as
// a number (RuleActionBlock). The count the rules plug-in wrote is held to the block's 32 entries
// and an argument to its field. False, *page untouched, when no action names one.
[[nodiscard]] bool FindRulePdfPage(const unsigned char* actions, int32* page);
