// The data tag manager: where the data-merge plug-in creates, finds, extends and removes tags in
// text, and reads and writes the keyed records of page items. It keeps no state of its own: every
// operation works on the text model or page item it is given.
//
// A tag is a character attribute of the current product mode's class (GetTagAttributeClass) whose
// table name is the mode's product word (GetProductModeName); anything else, the other mode's tags
// among them, is left alone by every operation.
//
// A tag run is a stretch of one story thread whose character runs all carry a tag with the same
// id, even where other formatting splits the host's runs. A run holding an owned item (an inline
// or anchored object) is never part of a tag run. When a tag run reaches its thread's closing
// return the length reported is one less, so the closing character is never in a reported range.
// Removal is wider than finding: untagging (and tagging anew) takes off every tag of the product
// that the range touches, one over an owned item or on nothing but a closing character included,
// so that no tag the link checks still see is left behind.
#pragma once

#include "DataTagTextAttr.h"
#include "ITableModel.h"
#include "ITextModel.h"
#include "PMString.h"
#include "PMTypes.h"
#include "TableTagAttr.h"
#include "UIDRef.h"

class IFrameCallback;
class IStoryCallback;

// The four names of a tag, in and out.
struct tagDataRec {
    PMString table;
    PMString key;
    PMString field;
    PMString value;
};

// ---- Tag attributes ----------------------------------------------------------------------------

// Tag ids: a 1/60-second tick stamp, one per tag made. A tag made within the tick of the last one
// takes the last stamp plus one, so two tags made in a row never share an id and nothing waits
// for the clock. Text and table tags keep separate last stamps.
struct TagStampState {
    uint32 lastTextStamp = 0;
    uint32 lastTableStamp = 0;
};
void InitTagStamps();
// The next stamp of text tags (table tags: NextTableTagStamp).
int32 NextTextTagStamp();
int32 NextTableTagStamp();

// A new tag attribute of the mode's class (0 merge, 1 catalog) with the four names, a fresh id and
// `block` (a memory block of the service, or null), referenced for the caller; null for another
// mode or when the host cannot make it. The block is taken over in every case (freed on failure).
ITGPXDataTagTextAttr* CreateTagRecord(const PMString& table, const PMString& key, const PMString& field,
                                      const PMString& value, void* block, int16 productMode);

// A new table tag attribute (TableTagAttr.h) with the four names, a fresh table-tag id and `block`
// (or null), referenced for the caller; it does not look at the product mode. Null when the host
// cannot make it; the block is taken over in every case (freed on failure).
IVLMDataTagTableAttr* CreateTableTagRecord(const PMString& table, const PMString& key, const PMString& field,
                                           const PMString& value, void* block);

// Fills the names every tag the system makes carries: the mode's product word ("Plexora" for 0,
// "Tarrigo" for 1; left as it is for another mode), "Highlight", "Green", "Spare".
void GetSlugNames(PMString& table, PMString& key, PMString& field, PMString& value, int16 productMode);

// ---- The service -------------------------------------------------------------------------------

constexpr InterfaceID IID_ITGPXDATATAGMANAGER{0x1B9C01};
constexpr ImplementationID kTGPXDataTagManagerImpl{0x1B9C05};

// The error alerts of a removal or a command sequence that failed.
constexpr const char* kTGPXErrorRemoveSequenceFailedKey = "0x1B9B00kTGPXErrorRemoveSequenceFailed";
constexpr const char* kTGPXErrorMergeSequenceFailedKey = "0x1B9B00kTGPXErrorMergeSequenceFailed";

class ITGPXDataTagManager : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXDATATAGMANAGER;

    // Tags [start, start + length) with the names and `block` (taken over): the attribute is made
    // first, then every tag run the range touches is removed whole, then the new tag goes on (the
    // story's final return excepted). Without a block the range is only untagged. 0 when done; 1
    // when no attribute could be made (nothing changed); the failing removal's status (after its
    // alert) or the apply command's status.
    [[nodiscard]] virtual ErrorCode ApplyTagToText(ITextModel* model, const tagDataRec& names, void* block,
                                                   int32 start, int32 length) const = 0;
    // The tag run covering `start`, or when none does and a length is given the first one
    // beginning inside the range. On finding one: the names, a copy of its block when `block` is
    // given (the caller frees it), its start and reported length in `start`/`length` and in
    // `outStart`/`outLength`. Else the outs are -1 and no block. A position on its thread's last
    // character with length 0 finds nothing. Always 0.
    virtual int16 GetTagRunAt(ITextModel* model, tagDataRec& names, int32& start, int32& length, void** block,
                              int32* outStart, int32* outLength) const = 0;
    // The first tag run after the one GetTagRunAt finds (from the position itself when none is
    // found, or when the found run starts exactly there and the length is 0).
    virtual int16 GetNextTagRun(ITextModel* model, tagDataRec& names, int32& start, int32& length, void** block,
                                int32* outStart, int32* outLength) const = 0;
    // The nearest tag run before the one GetTagRunAt finds (before the position when none).
    virtual int16 GetPreviousTagRun(ITextModel* model, tagDataRec& names, int32& start, int32& length,
                                    void** block, int32* outStart, int32* outLength) const = 0;
    // Removes the tags the range touches, each whole; with length 0 the tag covering `start`.
    // The range is written back. 0, or the failing removal's status after its alert.
    [[nodiscard]] virtual ErrorCode RemoveTagRuns(ITextModel* model, int32& start, int32& length) const = 0;
    // Runs `walker` over the range widened to whole tag runs (with length 0: the tag run holding
    // `start`, or nothing), inside one command sequence named by the string key `sequenceName`
    // (null or empty: unnamed). A walker answering non-zero has everything it did rolled back;
    // otherwise the sequence is one undo step. Afterwards the tag run at the range's start is
    // written back (its reported length), or the walked range when no tag run is there. The
    // walker's result; when it answered 0, the sequence's failing status; 0 when no sequence
    // could be begun (after the alert; the walker does not run). The range is kept to the text.
    [[nodiscard]] virtual int32 ProcessTagRuns(ITextModel* model, IStoryCallback* walker, const char* sequenceName,
                                               int32& start, int32& length) const = 0;
    // Runs the frame walker's ProcessFrame on `item` inside one command sequence named as above,
    // rolled back when the walker answers non-zero. Results as ProcessTagRuns.
    [[nodiscard]] virtual int32 RunInCommandSequence(const UIDRef& item, IFrameCallback* walker,
                                                     const char* sequenceName) const = 0;

    // Records of page items, each one undoable set-data command: the link record ("AQMp") and the
    // chart tag ("AQMq") in the current mode's tag data, the action-frame and variable-table
    // records ("zazP") in merge-mode tag data in both modes. Sets take the block over; a null
    // block, like removal, stores no data. Set and remove: 0 stored, 1 not. Gets: 0 found (a
    // copy in *block, the caller's), 1 not (null); GetActionRecordsBlock answers 0 always.
    [[nodiscard]] virtual int16 SetLinkRecordBlock(const UIDRef& item, void* block) const = 0;
    [[nodiscard]] virtual int16 GetLinkRecordBlock(const UIDRef& item, void** block) const = 0;
    [[nodiscard]] virtual int16 RemoveLinkRecordBlock(const UIDRef& item) const = 0;
    [[nodiscard]] virtual int16 SetChartTagBlock(const UIDRef& item, void* block) const = 0;
    [[nodiscard]] virtual int16 GetChartTagBlock(const UIDRef& item, void** block) const = 0;
    [[nodiscard]] virtual int16 RemoveChartTagBlock(const UIDRef& item) const = 0;
    [[nodiscard]] virtual int16 SetActionRecordsBlock(const UIDRef& item, void* block) const = 0;
    virtual int16 GetActionRecordsBlock(const UIDRef& item, void** block) const = 0;
    [[nodiscard]] virtual int16 RemoveActionRecordsBlock(const UIDRef& item) const = 0;

    // Tables. The table tag attribute is a table-level attribute override, applied and cleared
    // through the table's commands (one undo step each).
    // Tags the table with the names and `block` (taken over). 0 when no block is given (nothing
    // changes); 1 when no attribute could be made; else the status of applying the override.
    [[nodiscard]] virtual ErrorCode ApplyTableTag(ITableCommands* table, const tagDataRec& names,
                                                  void* block) const = 0;
    // The table's tag: its names and, when `block` is given, a copy of its block (the caller
    // frees it; null without one). 0 found; 1 not (names untouched, *block null).
    [[nodiscard]] virtual int16 GetTableTag(ITableModel* table, tagDataRec& names, void** block) const = 0;
    // Tags the table with the names and no block, when the table takes attribute overrides.
    // 0 (also when it does not); 1 when no attribute could be made; the apply's failing status.
    [[nodiscard]] virtual ErrorCode ApplyEmptyTableTag(ITableCommands* table, const tagDataRec& names) const = 0;
    // Removes the table's tag with the clear-overrides command (one undo step): the command's
    // status (a table without the tag succeeds, changing nothing); 1 when it cannot be built.
    [[nodiscard]] virtual ErrorCode ClearTableOverrides(ITableModel* table, const tagDataRec& names) const = 0;
};

class TGPXDataTagManager : public CPMUnknown<ITGPXDataTagManager> {
public:
    explicit TGPXDataTagManager(BossObject* boss) : CPMUnknown<ITGPXDataTagManager>(boss) {}

    ErrorCode ApplyTagToText(ITextModel* model, const tagDataRec& names, void* block, int32 start,
                             int32 length) const override;
    int16 GetTagRunAt(ITextModel* model, tagDataRec& names, int32& start, int32& length, void** block,
                      int32* outStart, int32* outLength) const override;
    int16 GetNextTagRun(ITextModel* model, tagDataRec& names, int32& start, int32& length, void** block,
                        int32* outStart, int32* outLength) const override;
    int16 GetPreviousTagRun(ITextModel* model, tagDataRec& names, int32& start, int32& length, void** block,
                            int32* outStart, int32* outLength) const override;
    ErrorCode RemoveTagRuns(ITextModel* model, int32& start, int32& length) const override;
    int32 ProcessTagRuns(ITextModel* model, IStoryCallback* walker, const char* sequenceName, int32& start,
                         int32& length) const override;
    int32 RunInCommandSequence(const UIDRef& item, IFrameCallback* walker, const char* sequenceName) const override;

    int16 SetLinkRecordBlock(const UIDRef& item, void* block) const override;
    int16 GetLinkRecordBlock(const UIDRef& item, void** block) const override;
    int16 RemoveLinkRecordBlock(const UIDRef& item) const override;
    int16 SetChartTagBlock(const UIDRef& item, void* block) const override;
    int16 GetChartTagBlock(const UIDRef& item, void** block) const override;
    int16 RemoveChartTagBlock(const UIDRef& item) const override;
    int16 SetActionRecordsBlock(const UIDRef& item, void* block) const override;
    int16 GetActionRecordsBlock(const UIDRef& item, void** block) const override;
    int16 RemoveActionRecordsBlock(const UIDRef& item) const override;

    ErrorCode ApplyTableTag(ITableCommands* table, const tagDataRec& names, void* block) const override;
    int16 GetTableTag(ITableModel* table, tagDataRec& names, void** block) const override;
    ErrorCode ApplyEmptyTableTag(ITableCommands* table, const tagDataRec& names) const override;
    ErrorCode ClearTableOverrides(ITableModel* table, const tagDataRec& names) const override;
};
