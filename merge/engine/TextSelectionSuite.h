// The text selection suite: how dialogs, palettes, actions and module requests read, trim, tag,
// remove, merge, proof and re-key the tags of the user's text selection, and keep the
// variable-table record of the table at a text position.
//
// Callers query ITGPXSuiteText from the selection manager and get the abstract suite
// (TGPXSuiteTextASB, on the abstract selection boss); it forwards each slot to the concrete suite
// of the current selection (TGPXSuiteTextCSB, on the text selection boss) through the abstract
// suite dispatch (util/SuiteDispatch.h). The concrete suite works on the text target of its boss.
//
// Every slot with a status argument returns it at once when it is not 0. Failures are shown as
// error alerts by the slot, which then returns 0; other results are named per slot.
#pragma once

#include "ActionFrameRecords.h"
#include "DataTagManager.h"
#include "IPMUnknown.h"
#include "ISelectionManager.h"
#include "ITextModel.h"
#include "LinkRecord.h"
#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <memory>

class IPanelControlData;
class TGPXTextCallback;
class ITableModel;

constexpr InterfaceID IID_ITGPXSUITETEXT{0x1B9B02};
constexpr ImplementationID kTGPXSuiteTextASBImpl{0x1B9B08};
constexpr ImplementationID kTGPXSuiteTextCSBImpl{0x1B9B09};

// Messages of the variable-table slots (shown by the caller).
constexpr int16 kVarTableAttrNotWritten = 372;
constexpr int16 kVarTableAttrNotRead = 373;
constexpr int16 kVarTableAttrNotRemoved = 374;
// InsertTag without a command sequence.
constexpr int32 kInsertTagNoSequence = 2;

// Alerts and sequence names of the selection suites.
constexpr const char* kTGPXErrorNoTextFocusKey = "0x1B9B00kTGPXErrorNoTextFocus";
constexpr const char* kTGPXErrorInsertSequenceFailedKey = "0x1B9B00kTGPXErrorInsertSequenceFailed";
constexpr const char* kTGPXErrorApplySequenceFailedKey = "0x1B9B00kTGPXErrorApplySequenceFailed";
constexpr const char* kTGPXProcessingTextSelectionKey = "0x1B9B00kTGPXProcessingTextSelectionMessageStringKey";
constexpr const char* kTGPXPriceRangeKey = "0x1B9B00kTGPXPriceRangeStringKey";
constexpr const char* kTGPXChangeKeysKey = "0x1B9B00kTGPXChangeKeysStringKey";
constexpr const char* kTGPXChangeSeqNumKey = "0x1B9B00kTGPXChangeSeqNumStringKey";
constexpr const char* kTGPXProofRangeKey = "0x1B9B00kTGPXProofRangeStringKey";
constexpr const char* kTGPXInsertSequenceKey = "0x1B9B00kTGPXInsertSequenceStringKey";

// Range walkers show progress from this many characters on (the show-progress switch on).
constexpr int32 kSuiteProgressThreshold = 1024;

class ITGPXSuiteText : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXSUITETEXT;

    // 1 when the selection has a text focus.
    virtual int16 HasTextFocus() const = 0;
    // The focus's start, length and story (kInvalidUIDRef when it has no text model); the
    // arguments keep what they held without a focus. 0.
    virtual int32 GetTextSelection(int32& start, int32& length, UIDRef& story) = 0;
    // Moves start past, and shortens length by, the white space at both ends of the range.
    virtual int16 TrimSelectionRange(int32& start, int32& length, int16 select, int16 status) = 0;
    // Replaces the range by `text` (when given) and tags it with `link`: the whole of it when
    // wholeLength is non-zero, all but its last character when it is 0.
    virtual int16 InsertLinkedText(int32 start, int32 length, const PMString* text, int16 wholeLength,
                                   const dbLinkRec* link, int32& tagStart, int32& tagLength, int16 status) = 0;
    // Tags the cells of tab-separated text in sequence.
    virtual int16 SequenceTagTextRange(int32 start, int32 length, int32 select, const dbLinkRec* link, int32 mode,
                                       int32 keyColumn, int32 tagColumn, int16 status) = 0;
    // The link of the tag at, after or before the range; found flag -1 before, 0 when read.
    virtual int16 GetLinkAt(int32 start, int32 length, int16 select, dbLinkRec* link, int32& runStart,
                            int32& runLength, int16 status) = 0;
    virtual int16 GetNextLink(int32 start, int32 length, int16 select, dbLinkRec* link, int32& runStart,
                              int32& runLength, int16 status) = 0;
    virtual int16 GetPreviousLink(int32 start, int32 length, int16 select, dbLinkRec* link, int32& runStart,
                                  int32& runLength, int16 status) = 0;
    // Removes the tags the range touches (at an insertion point, the tag there).
    virtual int16 RemoveLink(int32 start, int32 length, int16 select, int16 status) = 0;
    // Merges the current record into the tags of the range.
    virtual int16 PullTextRange(int32 start, int32 length, int16 select, int16 status) = 0;
    // The variable-table record of the table that holds textIndex: 372, 373, 374 on failure.
    virtual int16 ApplyVarTableAttr(int32 textIndex, int32 unused, int16 unusedFlag, VarTableAttrRec* record,
                                    int16 status) = 0;
    virtual int16 GetVarTableAttr(int32 textIndex, int32 unused, int16 unusedFlag, VarTableAttrRec* record,
                                  int16 status) = 0;
    virtual int16 ClearVarTableAttr(int32 textIndex, int32 unused, int16 unusedFlag, int16 status) = 0;
    // Gives the tags of the range the length-prefixed key `newKey`.
    virtual int16 ChangeKeysInRange(int32 start, int32 length, int16 select, const uint8* newKey, int16 status) = 0;
    // Takes the tag attributes of both product modes off the range.
    virtual int16 ClearTagAttributes(int32 start, int32 length, int16 select, int16 status) = 0;
    virtual int16 ProofTextRange(int32 start, int32 length, int16 select, int16 status) = 0;
    // Replaces the selection by a new tag whose text is the tag itself; `data` (a memory block,
    // or null) goes to the new tag. The host's error code.
    virtual int32 InsertTag(tagDataRec& tag, uint8* data) = 0;
    // Nothing to refresh; 0.
    virtual int32 RefreshPanel(IPanelControlData* panel) = 0;
};

// The text suite's operations on one text target, shared with the table suite (whose boss has the
// table's story as its text target).
namespace text_suite {
void Alert(const char* key);
// The session's tag manager (null when the plug-in has none).
InterfacePtr<ITGPXDataTagManager> TagManager();
// The names every tag of the current product mode carries.
tagDataRec SlugNames();
// Whether names read from a tag are those of the current mode's tags.
bool IsCurrentModeTag(const tagDataRec& names);
// Frees a memory block handed out by the tag manager on every path.
struct BlockHolder {
    void* block = nullptr;
    BlockHolder() = default;
    BlockHolder(const BlockHolder&) = delete;
    BlockHolder& operator=(const BlockHolder&) = delete;
    ~BlockHolder();
};
// Steps 3 to 5 of every concrete slot: the model of the text target of `boss`'s selection, and
// the target (its focus). Null without a target, focus (alert when `alerts`) or model (alert).
InterfacePtr<ITextModel> OpenTextTarget(const IPMUnknown* boss, bool alerts, TextTarget* focus);
// Makes [start, start + length) of the target's story the text selection when select is set.
void SelectTextRange(const IPMUnknown* boss, int16 select, int32 start, int32 length);
int32 InsertTag(const IPMUnknown* boss, tagDataRec& tag, uint8* data);
// What a suite's walk over selected text does: merge the current record, change the keys (the
// sequence numbers in merge mode), or proof.
enum class SelectionWalk { kPull, kChangeKeys, kProof };
// The walker of `which` (a change of keys set to `newKey` once it is sound) and, into
// *sequenceName, the command sequence its tag runs are walked under; a merge's is `pullSequence`.
// The caller reads the walker's GetStatus.
std::unique_ptr<TGPXTextCallback> MakeSelectionWalker(SelectionWalk which, int16 show, int32 total,
                                                      const PMString& progressText, const char* pullSequence,
                                                      const uint8* newKey, const char** sequenceName);
// What a suite does with a table's variable-table slot: write, read or remove it.
enum class VarTableSlotOp { kWrite, kRead, kRemove };
// Does `op` on `table`'s slot (from or into `record`); 0, else the slot's message
// (kVarTableAttrNotWritten, kVarTableAttrNotRead, kVarTableAttrNotRemoved).
int16 DoVarTableSlotOp(VarTableSlotOp op, ITableModel* table, VarTableAttrRec* record);
}  // namespace text_suite

class TGPXSuiteTextASB : public CPMUnknown<ITGPXSuiteText> {
public:
    explicit TGPXSuiteTextASB(BossObject* boss) : CPMUnknown<ITGPXSuiteText>(boss) {}
    int16 HasTextFocus() const override;
    int32 GetTextSelection(int32& start, int32& length, UIDRef& story) override;
    int16 TrimSelectionRange(int32& start, int32& length, int16 select, int16 status) override;
    int16 InsertLinkedText(int32 start, int32 length, const PMString* text, int16 wholeLength, const dbLinkRec* link,
                           int32& tagStart, int32& tagLength, int16 status) override;
    int16 SequenceTagTextRange(int32 start, int32 length, int32 select, const dbLinkRec* link, int32 mode,
                               int32 keyColumn, int32 tagColumn, int16 status) override;
    int16 GetLinkAt(int32 start, int32 length, int16 select, dbLinkRec* link, int32& runStart, int32& runLength,
                    int16 status) override;
    int16 GetNextLink(int32 start, int32 length, int16 select, dbLinkRec* link, int32& runStart, int32& runLength,
                      int16 status) override;
    int16 GetPreviousLink(int32 start, int32 length, int16 select, dbLinkRec* link, int32& runStart,
                          int32& runLength, int16 status) override;
    int16 RemoveLink(int32 start, int32 length, int16 select, int16 status) override;
    int16 PullTextRange(int32 start, int32 length, int16 select, int16 status) override;
    int16 ApplyVarTableAttr(int32 textIndex, int32 unused, int16 unusedFlag, VarTableAttrRec* record,
                            int16 status) override;
    int16 GetVarTableAttr(int32 textIndex, int32 unused, int16 unusedFlag, VarTableAttrRec* record,
                          int16 status) override;
    int16 ClearVarTableAttr(int32 textIndex, int32 unused, int16 unusedFlag, int16 status) override;
    int16 ChangeKeysInRange(int32 start, int32 length, int16 select, const uint8* newKey, int16 status) override;
    int16 ClearTagAttributes(int32 start, int32 length, int16 select, int16 status) override;
    int16 ProofTextRange(int32 start, int32 length, int16 select, int16 status) override;
    int32 InsertTag(tagDataRec& tag, uint8* data) override;
    int32 RefreshPanel(IPanelControlData* panel) override;
};

class TGPXSuiteTextCSB : public CPMUnknown<ITGPXSuiteText> {
public:
    explicit TGPXSuiteTextCSB(BossObject* boss) : CPMUnknown<ITGPXSuiteText>(boss) {}
    int16 HasTextFocus() const override;
    int32 GetTextSelection(int32& start, int32& length, UIDRef& story) override;
    int16 TrimSelectionRange(int32& start, int32& length, int16 select, int16 status) override;
    int16 InsertLinkedText(int32 start, int32 length, const PMString* text, int16 wholeLength, const dbLinkRec* link,
                           int32& tagStart, int32& tagLength, int16 status) override;
    int16 SequenceTagTextRange(int32 start, int32 length, int32 select, const dbLinkRec* link, int32 mode,
                               int32 keyColumn, int32 tagColumn, int16 status) override;
    int16 GetLinkAt(int32 start, int32 length, int16 select, dbLinkRec* link, int32& runStart, int32& runLength,
                    int16 status) override;
    int16 GetNextLink(int32 start, int32 length, int16 select, dbLinkRec* link, int32& runStart, int32& runLength,
                      int16 status) override;
    int16 GetPreviousLink(int32 start, int32 length, int16 select, dbLinkRec* link, int32& runStart,
                          int32& runLength, int16 status) override;
    int16 RemoveLink(int32 start, int32 length, int16 select, int16 status) override;
    int16 PullTextRange(int32 start, int32 length, int16 select, int16 status) override;
    int16 ApplyVarTableAttr(int32 textIndex, int32 unused, int16 unusedFlag, VarTableAttrRec* record,
                            int16 status) override;
    int16 GetVarTableAttr(int32 textIndex, int32 unused, int16 unusedFlag, VarTableAttrRec* record,
                          int16 status) override;
    int16 ClearVarTableAttr(int32 textIndex, int32 unused, int16 unusedFlag, int16 status) override;
    int16 ChangeKeysInRange(int32 start, int32 length, int16 select, const uint8* newKey, int16 status) override;
    int16 ClearTagAttributes(int32 start, int32 length, int16 select, int16 status) override;
    int16 ProofTextRange(int32 start, int32 length, int16 select, int16 status) override;
    int32 InsertTag(tagDataRec& tag, uint8* data) override;
    int32 RefreshPanel(IPanelControlData* panel) override;

private:
    enum class LinkLookup { kAt, kNext, kPrevious };
    int16 ReadLink(LinkLookup which, int32 start, int32 length, int16 select, dbLinkRec* link, int32& runStart,
                   int32& runLength, int16 status);
    using RangeWalk = text_suite::SelectionWalk;
    int16 WalkRange(RangeWalk which, int32 start, int32 length, int16 select, const uint8* newKey, int16 status);
    using VarTableOp = text_suite::VarTableSlotOp;
    int16 VarTableRecord(VarTableOp op, int32 textIndex, VarTableAttrRec* record, int16 status);
};
