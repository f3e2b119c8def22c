// The data tag manager; see DataTagManager.h.
#include "DataTagManager.h"

#include "CAlert.h"
#include "CommandSequences.h"
#include "EngineState.h"
#include "ErrorUtils.h"
#include "FrameCallback.h"
#include "HostSettings.h"
#include "ICommand.h"
#include "ITextStrands.h"
#include "ItemDataBlocks.h"
#include "MemoryShims.h"
#include "RunStateHelpers.h"
#include "StoryCallback.h"
#include "TagBlocks.h"
#include "TagCommands.h"

#include <algorithm>

namespace {

TagStampState gTagStamps;

// The clock in 1/60-second ticks, truncated to 32 bits.
uint32 CurrentTick() { return static_cast<uint32>(HostSettings::GetTickCountMs() * 60 / 1000); }

uint32 NextStamp(uint32& last) {
    const uint32 tick = CurrentTick();
    last = tick > last ? tick : last + 1;
    return last;
}

// ---- Finding tag runs ------------------------------------------------------------------------

// One tag run: [start, end) within one story thread, its attribute (referenced) and the end of
// its thread.
struct TagRun {
    int32 start = -1;
    int32 end = -1;
    int32 threadEnd = -1;
    InterfacePtr<ITGPXDataTagTextAttr> tag;

    bool Found() const { return tag != nullptr; }
    int32 ReportedLength() const { return end - start - (end == threadEnd ? 1 : 0); }
};

// Which tags a view of the text sees: the tag runs it reports, or every tag of the product, for
// removal. A tag on nothing but its thread's closing character, or over an owned item, is no tag
// run to report, but it is the product's tag all the same (the link checks see it), and untagging
// a range must take it off.
enum class TagsSeen { kTagRuns, kAllTags };

// The text and the current mode's tag class, read once per operation.
class TagText {
public:
    explicit TagText(ITextModel* model, TagsSeen seen = TagsSeen::kTagRuns) : fModel(model), fSeen(seen) {
        if (!model) return;
        fRuns.reset(static_cast<IAttributeStrand*>(model->QueryStrand(kCharAttrStrandBoss, IID_IATTRIBUTESTRAND)));
        fOwned.reset(static_cast<IOwnedItemStrand*>(model->QueryStrand(kOwnedItemStrandBoss, IID_IOWNEDITEMSTRAND)));
        fClass = GetTagAttributeClass(nullptr);
        fWord = PMString(GetProductModeName());
    }
    bool IsValid() const { return fModel && fRuns; }
    int32 Length() const { return fModel->TotalLength(); }
    ClassID TagClass() const { return fClass; }

    // True when `index` is the closing return of its thread.
    bool IsThreadEnd(int32 index) const {
        int32 start = 0, span = 0;
        return fModel->GetThreadAt(index, &start, &span) >= 0 && index == start + span - 1;
    }

    // The character run at `index` clipped to its thread, and the current mode's tag on it when
    // the run may be part of a tag run. The run's bounds are set whether or not a tag is found.
    TagRun RunAt(int32 index) const {
        TagRun run;
        int32 threadStart = 0, threadSpan = 0;
        if (index < 0 || fModel->GetThreadAt(index, &threadStart, &threadSpan) < 0) return run;
        int32 runStart = 0, runLength = 0;
        const AttributeBossList* overrides = fRuns->GetLocalOverrides(index, &runStart, &runLength);
        run.threadEnd = threadStart + threadSpan;
        run.start = std::max(runStart, threadStart);
        run.end = std::min(runStart + runLength, run.threadEnd);
        if (!overrides) return run;
        InterfacePtr<ITGPXDataTagTextAttr> tag(
            static_cast<ITGPXDataTagTextAttr*>(overrides->QueryByClassID(fClass, IID_ITGPXDATATAGTEXTATTR)));
        if (!tag || tag->GetTable() != fWord) return run;
        if (fSeen == TagsSeen::kTagRuns) {
            // Only the closing return carries it: nothing the user could see is tagged.
            if (run.end == run.threadEnd && run.end - run.start <= 1) return run;
            if (fOwned && !fOwned->GetOwnedItems(run.start, run.end - run.start).empty()) return run;
        }
        run.tag = std::move(tag);
        return run;
    }

    // The whole tag run through the tag at `index`: back and forward over adjacent runs of the
    // same thread whose tags carry the same id. Not found when `index` carries no tag.
    TagRun RunCovering(int32 index) const {
        TagRun run = RunAt(index);
        if (!run.Found()) return TagRun();
        const int32 id = run.tag->GetID();
        const int32 threadStart = run.threadEnd - ThreadSpan(index);
        while (run.start > threadStart) {
            const TagRun before = RunAt(run.start - 1);
            if (!before.Found() || before.tag->GetID() != id) break;
            run.start = before.start;
        }
        while (run.end < run.threadEnd) {
            const TagRun after = RunAt(run.end);
            if (!after.Found() || after.tag->GetID() != id) break;
            run.end = after.end;
        }
        return run;
    }

    // The first tag run holding a character of [from, to), searched run by run.
    TagRun FirstRunIn(int32 from, int32 to) const {
        for (int32 at = std::max(from, 0); at < std::min(to, Length());) {
            const TagRun run = RunAt(at);
            if (run.Found()) return RunCovering(at);
            at = std::max(run.end, at + 1);
        }
        return TagRun();
    }

    // The tag run at `index`, or else the nearest one before it.
    TagRun RunAtOrBefore(int32 index) const {
        for (int32 at = std::min(index, Length() - 1); at >= 0;) {
            const TagRun run = RunAt(at);
            if (run.Found()) return RunCovering(at);
            at = std::min(run.start, at) - 1;
        }
        return TagRun();
    }

    // The run GetTagRunAt reports: the one covering `start`, or with a length the first one that
    // begins inside the range.
    TagRun RunForRange(int32 start, int32 length) const {
        TagRun run = RunCovering(start);
        if (!run.Found() && length > 0) run = FirstRunIn(start, start + length);
        return run;
    }

private:
    int32 ThreadSpan(int32 index) const {
        int32 start = 0, span = 0;
        fModel->GetThreadAt(index, &start, &span);
        return span;
    }

    ITextModel* fModel;
    TagsSeen fSeen;
    InterfacePtr<IAttributeStrand> fRuns;
    InterfacePtr<IOwnedItemStrand> fOwned;
    ClassID fClass;
    PMString fWord;
};

void ClearReport(int32* outStart, int32* outLength, void** block) {
    if (outStart) *outStart = -1;
    if (outLength) *outLength = -1;
    if (block) *block = nullptr;
}

void Report(const TagRun& run, tagDataRec& names, int32& start, int32& length, void** block, int32* outStart,
            int32* outLength) {
    if (!run.Found()) return;
    names.table = run.tag->GetTable();
    names.key = run.tag->GetKey();
    names.field = run.tag->GetField();
    names.value = run.tag->GetValue();
    if (block) *block = run.tag->CopyBlock();
    start = run.start;
    length = run.ReportedLength();
    if (outStart) *outStart = start;
    if (outLength) *outLength = length;
}

// Removes, whole, every tag of the product that holds a character of the range; stops at the
// first removal that fails and answers its status.
ErrorCode RemoveTagRunsInRange(ITextModel* model, int32 start, int32 length) {
    const TagText text(model, TagsSeen::kAllTags);
    const int32 end = start + length;
    for (int32 at = start; at < end;) {
        TagRun run = text.RunCovering(at);
        if (!run.Found()) run = text.FirstRunIn(at, end);
        if (!run.Found()) break;
        const ErrorCode status = ClearTextAttribute(model, run.start, run.end - run.start, text.TagClass());
        if (status != kSuccess) return status;
        at = run.end;
    }
    return kSuccess;
}

void RemovalFailedAlert() { CAlert::ErrorAlert(PMString(kTGPXErrorRemoveSequenceFailedKey)); }

// Begins the command sequence a walker runs in; null (after the alert) when the host begins none.
ICommandSequence* BeginWalkSequence(const char* name) {
    ICommandSequence* sequence = BeginNamedCommandSequence(name && *name ? name : nullptr);
    if (!sequence) CAlert::ErrorAlert(PMString(kTGPXErrorMergeSequenceFailedKey));
    return sequence;
}

// Ends a walker's sequence. A walker that answered non-zero did not finish its work: the global
// error code makes the host roll back everything it did, so a half-done walk leaves no trace and
// no undo step. Answers the walker's result, or the sequence's failing status when the walker
// answered 0 but one of its commands failed (the host rolled the sequence back).
int32 EndWalkSequence(ICommandSequence* sequence, int32 walked) {
    if (walked != 0 && ErrorUtils::PMGetGlobalErrorCode() == kSuccess) ErrorUtils::PMSetGlobalErrorCode(kFailure);
    const ErrorCode ended = EndCommandSequenceIfAny(sequence);
    return walked != 0 ? walked : ended;
}

// Page-item records: which tag data holds each.
int16 CurrentMode() { return gEngineState.ProductMode; }

// The manager's record slots answer a status: 0 when stored or found, 1 when not.
constexpr int16 kRecordSlotDone = 0;
constexpr int16 kRecordSlotNotDone = 1;

int16 SetRecord(const UIDRef& item, uint32 key, void* block, int16 mode) {
    const int32 length = block ? GetMemoryBlockSize(block) : 0;
    return SetItemDataBlock(item, kItemDataPageItem, key, block, length, mode) ? kRecordSlotDone : kRecordSlotNotDone;
}

int16 GetRecord(const UIDRef& item, uint32 key, void** block, int16 mode) {
    void* copy = nullptr;
    const bool found = GetItemDataBlock(item, kItemDataPageItem, key, &copy, nullptr, mode);
    if (block)
        *block = copy;
    else
        FreeMemoryBlock(copy);
    return found ? kRecordSlotDone : kRecordSlotNotDone;
}

}  // namespace

// ---- Tag attributes ----------------------------------------------------------------------------

void InitTagStamps() { gTagStamps = TagStampState(); }

int32 NextTextTagStamp() { return static_cast<int32>(NextStamp(gTagStamps.lastTextStamp)); }
int32 NextTableTagStamp() { return static_cast<int32>(NextStamp(gTagStamps.lastTableStamp)); }

namespace {

// Gives a new text or table tag its four names, its block (taken over) and the next stamp of its
// kind; without a tag the block is freed.
template <class Tag>
Tag* FillTagRecord(Tag* tag, const PMString& table, const PMString& key, const PMString& field, const PMString& value,
                   void* block, int32 (*nextStamp)()) {
    if (!tag) {
        FreeMemoryBlock(block);
        return nullptr;
    }
    tag->SetTable(table);
    tag->SetKey(key);
    tag->SetField(field);
    tag->SetValue(value);
    tag->SetBlock(block);
    tag->SetID(nextStamp());
    return tag;
}

}  // namespace

ITGPXDataTagTextAttr* CreateTagRecord(const PMString& table, const PMString& key, const PMString& field,
                                      const PMString& value, void* block, int16 productMode) {
    ClassID cls;
    if (productMode == kProductModeMerge)
        cls = kTGPXDataTagTextAttrBoss;
    else if (productMode == kProductModeCatalog)
        cls = kTGDataTagTextAttrBoss;
    return FillTagRecord(cls.IsValid() ? CreateObject2<ITGPXDataTagTextAttr>(cls) : nullptr, table, key, field,
                         value, block, NextTextTagStamp);
}

IVLMDataTagTableAttr* CreateTableTagRecord(const PMString& table, const PMString& key, const PMString& field,
                                           const PMString& value, void* block) {
    return FillTagRecord(CreateObject2<IVLMDataTagTableAttr>(kVLMDataTagTableAttrBoss), table, key, field, value, block,
                         NextTableTagStamp);
}

void GetSlugNames(PMString& table, PMString& key, PMString& field, PMString& value, int16 productMode) {
    if (productMode == kProductModeMerge)
        table = PMString(kPlexoraProductWord);
    else if (productMode == kProductModeCatalog)
        table = PMString(kTarrigoProductWord);
    key = PMString("Highlight");
    field = PMString("Green");
    value = PMString("Spare");
}

// ---- Text --------------------------------------------------------------------------------------

ErrorCode TGPXDataTagManager::ApplyTagToText(ITextModel* model, const tagDataRec& names, void* block, int32 start,
                                             int32 length) const {
    TagText text(model);
    if (!text.IsValid()) {
        FreeMemoryBlock(block);
        return kFailure;
    }
    // The new tag is made before anything is removed: when it cannot be made, the old tags stay.
    InterfacePtr<ITGPXDataTagTextAttr> tag;
    if (block) {
        tag.reset(CreateTagRecord(names.table, names.key, names.field, names.value, block, CurrentMode()));
        if (!tag) return kFailure;
    }
    const ErrorCode removed = RemoveTagRunsInRange(model, start, length);
    if (removed != kSuccess) {
        RemovalFailedAlert();
        return removed;
    }
    if (!tag) return kSuccess;
    return ApplyTagAttributeToRange(model, start, length, tag);
}

int16 TGPXDataTagManager::GetTagRunAt(ITextModel* model, tagDataRec& names, int32& start, int32& length,
                                      void** block, int32* outStart, int32* outLength) const {
    ClearReport(outStart, outLength, block);
    TagText text(model);
    if (!text.IsValid() || (length == 0 && text.IsThreadEnd(start))) return 0;
    Report(text.RunForRange(start, length), names, start, length, block, outStart, outLength);
    return 0;
}

int16 TGPXDataTagManager::GetNextTagRun(ITextModel* model, tagDataRec& names, int32& start, int32& length,
                                        void** block, int32* outStart, int32* outLength) const {
    ClearReport(outStart, outLength, block);
    TagText text(model);
    if (!text.IsValid()) return 0;
    const TagRun current = text.RunForRange(start, length);
    const bool itself = current.Found() && current.start == start && length == 0;
    const int32 from = current.Found() && !itself ? current.end : start;
    Report(text.FirstRunIn(from, text.Length()), names, start, length, block, outStart, outLength);
    return 0;
}

int16 TGPXDataTagManager::GetPreviousTagRun(ITextModel* model, tagDataRec& names, int32& start, int32& length,
                                            void** block, int32* outStart, int32* outLength) const {
    ClearReport(outStart, outLength, block);
    TagText text(model);
    if (!text.IsValid()) return 0;
    int32 from = start;
    if (!(length == 0 && text.IsThreadEnd(start))) {
        const TagRun current = text.RunForRange(start, length);
        if (current.Found()) from = current.start > 0 ? current.start - 1 : 0;
    }
    Report(text.RunAtOrBefore(from), names, start, length, block, outStart, outLength);
    return 0;
}

ErrorCode TGPXDataTagManager::RemoveTagRuns(ITextModel* model, int32& start, int32& length) const {
    const TagText text(model, TagsSeen::kAllTags);
    if (!text.IsValid()) return kFailure;
    int32 from = start, count = length;
    if (count == 0) {
        const TagRun run = text.RunCovering(start);
        if (!run.Found()) return kSuccess;
        from = run.start;
        count = run.end - run.start;
    }
    const ErrorCode removed = RemoveTagRunsInRange(model, from, count);
    if (removed != kSuccess) {
        RemovalFailedAlert();
        return removed;
    }
    start = from;
    length = count;
    return kSuccess;
}

int32 TGPXDataTagManager::ProcessTagRuns(ITextModel* model, IStoryCallback* walker, const char* sequenceName,
                                         int32& start, int32& length) const {
    TagText text(model);
    if (!text.IsValid() || !walker) return 1;
    // The range is kept to the text, so the walker never reads past it.
    const int32 total = text.Length();
    int32 from = std::clamp(start, 0, total);
    int32 to = std::clamp(length > 0 ? from + std::min(length, total - from) : from, from, total);
    if (to > from) {
        const TagRun first = text.RunCovering(from);
        if (first.Found()) from = first.start;
        const TagRun last = text.RunCovering(to - 1);
        if (last.Found()) to = std::max(to, last.start + last.ReportedLength());
    } else {
        const TagRun run = text.RunCovering(from);
        if (run.Found()) {
            from = run.start;
            to = run.start + run.ReportedLength();
        }
    }

    ICommandSequence* sequence = BeginWalkSequence(sequenceName);
    if (!sequence) return 0;
    int32 walkStart = from, walkLength = to - from;
    const int32 walked = walker->ProcessStory(model, &walkStart, &walkLength, UIDRef(), nullptr);
    const int32 result = EndWalkSequence(sequence, walked);

    // The walker may have changed the text: the tag run at the start is read anew.
    const TagText after(model);
    const TagRun run = after.RunCovering(walkStart);
    start = run.Found() ? run.start : walkStart;
    length = run.Found() ? run.ReportedLength() : walkLength;
    return result;
}

int32 TGPXDataTagManager::RunInCommandSequence(const UIDRef& item, IFrameCallback* walker,
                                               const char* sequenceName) const {
    if (!walker) return 1;
    ICommandSequence* sequence = BeginWalkSequence(sequenceName);
    if (!sequence) return 0;
    UIDRef current = item;
    const int32 walked = walker->ProcessFrame(&current, nullptr);
    return EndWalkSequence(sequence, walked);
}

// ---- Page-item records -------------------------------------------------------------------------

int16 TGPXDataTagManager::SetLinkRecordBlock(const UIDRef& item, void* block) const {
    return SetRecord(item, kFrameLinkTagKey, block, CurrentMode());
}
int16 TGPXDataTagManager::GetLinkRecordBlock(const UIDRef& item, void** block) const {
    return GetRecord(item, kFrameLinkTagKey, block, CurrentMode());
}
int16 TGPXDataTagManager::RemoveLinkRecordBlock(const UIDRef& item) const {
    return SetRecord(item, kFrameLinkTagKey, nullptr, CurrentMode());
}

int16 TGPXDataTagManager::SetChartTagBlock(const UIDRef& item, void* block) const {
    return SetRecord(item, kChartTagKey, block, CurrentMode());
}
int16 TGPXDataTagManager::GetChartTagBlock(const UIDRef& item, void** block) const {
    return GetRecord(item, kChartTagKey, block, CurrentMode());
}
int16 TGPXDataTagManager::RemoveChartTagBlock(const UIDRef& item) const {
    return SetRecord(item, kChartTagKey, nullptr, CurrentMode());
}

// The action-frame and variable-table records are merge-mode data in both product modes.
int16 TGPXDataTagManager::SetActionRecordsBlock(const UIDRef& item, void* block) const {
    return SetRecord(item, kActionFrameTagKey, block, kProductModeMerge);
}
int16 TGPXDataTagManager::GetActionRecordsBlock(const UIDRef& item, void** block) const {
    (void)GetRecord(item, kActionFrameTagKey, block, kProductModeMerge);  // no record is an empty answer
    return 0;
}
int16 TGPXDataTagManager::RemoveActionRecordsBlock(const UIDRef& item) const {
    return SetRecord(item, kActionFrameTagKey, nullptr, kProductModeMerge);
}

// ---- Tables ------------------------------------------------------------------------------------

namespace {

// Applies a new table tag with the names and `block` (taken over) as the table's override.
ErrorCode ApplyNewTableTag(ITableCommands* table, const tagDataRec& names, void* block) {
    InterfacePtr<IVLMDataTagTableAttr> tag(
        CreateTableTagRecord(names.table, names.key, names.field, names.value, block));
    if (!tag) return kFailure;
    AttributeBossList list;
    if (!list.ApplyAttribute(tag)) return kFailure;
    return table->ApplyTableOverrides(list);
}

}  // namespace

ErrorCode TGPXDataTagManager::ApplyTableTag(ITableCommands* table, const tagDataRec& names, void* block) const {
    if (!block) return kSuccess;
    if (!table) {
        FreeMemoryBlock(block);
        return kFailure;
    }
    return ApplyNewTableTag(table, names, block);
}

int16 TGPXDataTagManager::GetTableTag(ITableModel* table, tagDataRec& names, void** block) const {
    if (block) *block = nullptr;
    if (!table) return 1;
    InterfacePtr<IVLMDataTagTableAttr> tag(static_cast<IVLMDataTagTableAttr*>(
        table->GetTableAttributes().QueryByClassID(kVLMDataTagTableAttrBoss, IID_IVLMDATATAGTABLEATTR)));
    if (!tag) return 1;
    names.table = tag->GetTable();
    names.key = tag->GetKey();
    names.field = tag->GetField();
    names.value = tag->GetValue();
    if (block) *block = tag->CopyBlock();
    return 0;
}

ErrorCode TGPXDataTagManager::ApplyEmptyTableTag(ITableCommands* table, const tagDataRec& names) const {
    if (!table) return kFailure;
    if (!table->CanApplyTableOverrides()) return kSuccess;
    return ApplyNewTableTag(table, names, nullptr);
}

ErrorCode TGPXDataTagManager::ClearTableOverrides(ITableModel* table, const tagDataRec& names) const {
    if (!table) return kFailure;
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kVLMClearTableOverridesCmdBoss));
    InterfacePtr<IVLMClearTableOverridesCmdData> data(cmd, UseDefaultIID());
    InterfacePtr<IVLMDataTagTableAttr> tag(CreateTableTagRecord(names.table, names.key, names.field, names.value, nullptr));
    AttributeBossList list;
    if (!cmd || !data || !tag || !list.ApplyAttribute(tag)) return kFailure;
    data->Set(list);
    cmd->SetItemList(UIDList(::GetUIDRef(table)));
    return CmdUtils::ProcessCommand(cmd);
}
