/*
 * Puts the text-selection operations of the merge product on the host's selection: linking,
 * sequence tagging, reading and removing links, walking tag runs, and variable-table records. A
 * call enters the abstract suite, which passes it through `TextCall` to the concrete suite on the
 * selection. A concrete slot that carries a running status returns a non-zero one at once;
 * otherwise the slots open the story of the text target, do their work and usually reselect the
 * range. Helpers in `text_suite` hold what the table suite needs too. Merging walks also share
 * engine-wide flags and counters, which have to be reset before a walk and read after it.
 */
#include "TextSelectionSuite.h"

#include "SequenceTagger.h"

#include "CAlert.h"
#include "DocumentLayout.h"
#include "EngineState.h"
#include "ISelectionManager.h"
#include "ISession.h"
#include "LinkRecordForm.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "PullStoryCallback.h"
#include "RunFlags.h"
#include "RunStateHelpers.h"
#include "StoryText.h"
#include "SuiteDispatch.h"
#include "TagCommands.h"
#include "TagsDisplayed.h"
#include "TextCallbacks.h"
#include "TextTrim.h"
#include "VariableTables.h"

#include <memory>

// ---- Shared with the table suite -------------------------------------------------------------------

namespace text_suite {

void Alert(const char* key) { CAlert::ErrorAlert(PMString(key)); }

// Picks the walker for one kind of walk and, through `sequenceName`, the name its command sequence
// will carry. `pullSequence` is used by the pull walk alone and `newKey` by the key change alone,
// so other callers may pass null for `newKey`. The walker may come back with a non-zero status;
// the caller has to check it before walking.
std::unique_ptr<TGPXTextCallback> MakeSelectionWalker(SelectionWalk which, int16 show, int32 total,
                                                      const PMString& progressText, const char* pullSequence,
                                                      const uint8* newKey, const char** sequenceName) {
    switch (which) {
        case SelectionWalk::kPull:
            *sequenceName = pullSequence;
            return std::make_unique<TGPXPullStoryCallback>(show, total, progressText, nullptr, nullptr, nullptr,
                                                           nullptr, nullptr, 0, nullptr, 0);
        case SelectionWalk::kChangeKeys: {
            *sequenceName =
                gEngineState.ProductMode == kProductModeMerge ? kTGPXChangeSeqNumKey : kTGPXChangeKeysKey;
            // The key is handed over only when the walker started; a failed one goes back as it
            // is, so that the caller sees its status.
            auto walker = std::make_unique<TGPXChangeKeysTextCallback>(show, total, progressText);
            if (walker->GetStatus() == 0) walker->SetNewKey(newKey);
            return walker;
        }
        // Proofing is handled after the switch, so a value outside the enumeration also ends in a
        // proof walk instead of a null walker.
        case SelectionWalk::kProof:
            break;
    }
    *sequenceName = kTGPXProofRangeKey;
    return std::make_unique<TGPXProofStoryCallback>(show, total, progressText);
}

// Turns the answer of the table attribute calls into a status that tells which operation failed:
// any non-zero answer from a read, whatever its value, becomes `kVarTableAttrNotRead`. An
// operation outside the enumeration does nothing and gives 0.
int16 DoVarTableSlotOp(VarTableSlotOp op, ITableModel* table, VarTableAttrRec* record) {
    switch (op) {
        case VarTableSlotOp::kWrite:
            return WriteVarTableAttr(table, record) == 0 ? 0 : kVarTableAttrNotWritten;
        case VarTableSlotOp::kRead:
            return ReadVarTableAttr(table, record) == 0 ? 0 : kVarTableAttrNotRead;
        case VarTableSlotOp::kRemove:
            return RemoveVarTableAttr(table) == 0 ? 0 : kVarTableAttrNotRemoved;
    }
    return 0;
}

InterfacePtr<ITGPXDataTagManager> TagManager() {
    return InterfacePtr<ITGPXDataTagManager>(GetExecutionContextSession(), UseDefaultIID());
}

// Asks for the names under the product mode in force at the moment of the call, so the record
// should not be kept across a change of mode.
tagDataRec SlugNames() {
    tagDataRec names;
    GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
    return names;
}

// The table name of a tag doubles as the mark of its mode: it has to equal the current product
// mode's name, or callers treat the tag as if none were there.
bool IsCurrentModeTag(const tagDataRec& names) { return names.table == PMString(GetProductModeName()); }

// Frees the block on whichever return leaves the scope. Code that gives the block away has to null
// the member first, as `ReadLink` does with `std::exchange`, or it would be freed twice.
BlockHolder::~BlockHolder() {
    if (block) FreeMemoryBlock(block);
}

// Gives the text model of the selection's story, or null when there is nothing to work on. A
// missing concrete selection stays silent even with `alerts`; a missing story and a story without
// a text model each have their own alert. `focus` may be null and is written only on success, so
// callers must test the model before they read it.
InterfacePtr<ITextModel> OpenTextTarget(const IPMUnknown* boss, bool alerts, TextTarget* focus) {
    InterfacePtr<IConcreteSelection> target(boss, UseDefaultIID());
    if (!target) return InterfacePtr<ITextModel>();
    const TextTarget text = target->GetTextTarget();
    if (!text.story.IsValid()) {
        if (alerts) Alert(kTGPXErrorNoTextFocusKey);
        return InterfacePtr<ITextModel>();
    }
    InterfacePtr<ITextModel> model(text.story, UseDefaultIID());
    if (!model) {
        if (alerts) Alert(kTGPXErrorInsertSequenceFailedKey);
        return model;
    }
    if (focus) *focus = text;
    return model;
}

// `select` is the caller's wish: 0 leaves the user's selection as it is. The story is read again
// from the current text target, so the range is taken to belong to the story that is selected now.
void SelectTextRange(const IPMUnknown* boss, int16 select, int32 start, int32 length) {
    if (select == 0) return;
    InterfacePtr<IConcreteSelection> target(boss, UseDefaultIID());
    ISelectionManager* manager = GetSelectionManager();
    if (!target || !manager) return;
    const UIDRef story = target->GetTextTarget().story;
    if (!story.IsValid()) return;
    (void)manager->SelectText(story, start, length);  // a range outside the text is not selected
}

// Inserts the tag's own text at the position (replacing `length` characters) and tags it with
// `attribute`, in one named sequence.
static int32 InsertTagText(ITextModel* model, int32 position, int32 length, ITGPXDataTagTextAttr* attribute) {
    // Deletion, insertion and tagging share one sequence, so the user undoes them as a single
    // step.
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    if (!sequence) return kInsertTagNoSequence;
    sequence->SetName(PMString(kTGPXInsertSequenceKey));
    int32 result = 0;
    // The position goes in by address and the insertion uses what the deletion leaves in it. With
    // an insertion point (length 0) nothing is deleted and the text goes in at the original
    // position.
    if (length > 0) result = DeleteStoryText(model, &position, length);
    if (result == 0) {
        // The inserted text follows the display setting: the tag's description while tags are
        // displayed, else its value.
        const PMString& text = GetTagsDisplayed() != 0 ? attribute->GetDescription() : attribute->GetValue();
        result = InsertStoryText(model, position, text.GetUTF8String());
        // The text goes in as UTF-8 but the tagged range counts characters, so the length comes
        // from the wide string: "Größe" is 7 bytes in UTF-8 but 5 characters, and 5 is what must
        // be tagged.
        if (result == 0) result = ApplyTagAttributeToRange(model, position, WideString(text).CharCount(), attribute);
    }
    // The host rolls a sequence back at its end when the global error code is set. A failed step
    // that did not set it is therefore recorded here, before the sequence ends; a code that is
    // already set is kept as the more precise one.
    if (result != 0 && ErrorUtils::PMGetGlobalErrorCode() == kSuccess) ErrorUtils::PMSetGlobalErrorCode(result);
    const ErrorCode ended = CmdUtils::EndCommandSequence(sequence);
    // The failure of a step takes precedence over the answer of ending the sequence, which counts
    // only when all steps succeeded.
    return result != 0 ? result : ended;
}

// Builds a tag from the given names and data and puts it at the selection, replacing selected
// text. `data` is handed over with the call: the caller must not use or free it afterwards. The
// answer 0 does not prove an insertion, since having no text target also gives 0, after the alert
// of `OpenTextTarget`.
int32 InsertTag(const IPMUnknown* boss, tagDataRec& tag, uint8* data) {
    TextTarget focus;
    InterfacePtr<ITextModel> model = OpenTextTarget(boss, true, &focus);
    if (!model) {
        if (data) FreeMemoryBlock(data);  // the new tag would have owned it
        return 0;
    }
    InterfacePtr<ITGPXDataTagTextAttr> attribute(
        CreateTagRecord(tag.table, tag.key, tag.field, tag.value, data, gEngineState.ProductMode));
    if (!attribute) return 0;
    const int32 result = InsertTagText(model.get(), focus.start, focus.length, attribute.get());
    if (result != 0) Alert(kTGPXErrorInsertSequenceFailedKey);
    return result;
}

}  // namespace text_suite

using text_suite::Alert;
using text_suite::BlockHolder;
using text_suite::IsCurrentModeTag;
using text_suite::OpenTextTarget;
using text_suite::SelectTextRange;
using text_suite::SlugNames;
using text_suite::TagManager;

// ---- The abstract suite ----------------------------------------------------------------------------

namespace {
using TextCall = AbstractSuiteCall<ITGPXSuiteText>;
}

// The abstract slots hold no logic of their own. Their lambdas capture by reference, so output
// parameters filled by a concrete suite are the caller's own variables.
int16 TGPXSuiteTextASB::HasTextFocus() const {
    return TextCall(this).AnyTrue([](ITGPXSuiteText* s) { return s->HasTextFocus(); });
}
int32 TGPXSuiteTextASB::GetTextSelection(int32& start, int32& length, UIDRef& story) {
    return TextCall(this).ErrorCodeResult([&](ITGPXSuiteText* s) { return s->GetTextSelection(start, length, story); });
}
// The running status goes to the dispatch helper and again to the concrete slot, which returns a
// non-zero one before touching anything. The other slots that take a status follow the same
// pattern.
int16 TGPXSuiteTextASB::TrimSelectionRange(int32& start, int32& length, int16 select, int16 status) {
    return TextCall(this).Status(
        status, [&](ITGPXSuiteText* s) { return s->TrimSelectionRange(start, length, select, status); });
}
int16 TGPXSuiteTextASB::InsertLinkedText(int32 start, int32 length, const PMString* text, int16 wholeLength,
                                         const dbLinkRec* link, int32& tagStart, int32& tagLength, int16 status) {
    return TextCall(this).Status(status, [&](ITGPXSuiteText* s) {
        return s->InsertLinkedText(start, length, text, wholeLength, link, tagStart, tagLength, status);
    });
}
int16 TGPXSuiteTextASB::SequenceTagTextRange(int32 start, int32 length, int32 select, const dbLinkRec* link,
                                             int32 mode, int32 keyColumn, int32 tagColumn, int16 status) {
    return TextCall(this).Status(status, [&](ITGPXSuiteText* s) {
        return s->SequenceTagTextRange(start, length, select, link, mode, keyColumn, tagColumn, status);
    });
}
int16 TGPXSuiteTextASB::GetLinkAt(int32 start, int32 length, int16 select, dbLinkRec* link, int32& runStart,
                                  int32& runLength, int16 status) {
    return TextCall(this).Status(status, [&](ITGPXSuiteText* s) {
        return s->GetLinkAt(start, length, select, link, runStart, runLength, status);
    });
}
int16 TGPXSuiteTextASB::GetNextLink(int32 start, int32 length, int16 select, dbLinkRec* link, int32& runStart,
                                    int32& runLength, int16 status) {
    return TextCall(this).Status(status, [&](ITGPXSuiteText* s) {
        return s->GetNextLink(start, length, select, link, runStart, runLength, status);
    });
}
int16 TGPXSuiteTextASB::GetPreviousLink(int32 start, int32 length, int16 select, dbLinkRec* link,
                                        int32& runStart, int32& runLength, int16 status) {
    return TextCall(this).Status(status, [&](ITGPXSuiteText* s) {
        return s->GetPreviousLink(start, length, select, link, runStart, runLength, status);
    });
}
int16 TGPXSuiteTextASB::RemoveLink(int32 start, int32 length, int16 select, int16 status) {
    return TextCall(this).Status(status,
                                 [&](ITGPXSuiteText* s) { return s->RemoveLink(start, length, select, status); });
}
int16 TGPXSuiteTextASB::PullTextRange(int32 start, int32 length, int16 select, int16 status) {
    return TextCall(this).Status(status,
                                 [&](ITGPXSuiteText* s) { return s->PullTextRange(start, length, select, status); });
}
int16 TGPXSuiteTextASB::ApplyVarTableAttr(int32 textIndex, int32 unused, int16 unusedFlag, VarTableAttrRec* record,
                                          int16 status) {
    return TextCall(this).Status(status, [&](ITGPXSuiteText* s) {
        return s->ApplyVarTableAttr(textIndex, unused, unusedFlag, record, status);
    });
}
int16 TGPXSuiteTextASB::GetVarTableAttr(int32 textIndex, int32 unused, int16 unusedFlag, VarTableAttrRec* record,
                                        int16 status) {
    return TextCall(this).Status(status, [&](ITGPXSuiteText* s) {
        return s->GetVarTableAttr(textIndex, unused, unusedFlag, record, status);
    });
}
int16 TGPXSuiteTextASB::ClearVarTableAttr(int32 textIndex, int32 unused, int16 unusedFlag, int16 status) {
    return TextCall(this).Status(
        status, [&](ITGPXSuiteText* s) { return s->ClearVarTableAttr(textIndex, unused, unusedFlag, status); });
}
int16 TGPXSuiteTextASB::ChangeKeysInRange(int32 start, int32 length, int16 select, const uint8* newKey,
                                          int16 status) {
    return TextCall(this).Status(
        status, [&](ITGPXSuiteText* s) { return s->ChangeKeysInRange(start, length, select, newKey, status); });
}
int16 TGPXSuiteTextASB::ClearTagAttributes(int32 start, int32 length, int16 select, int16 status) {
    return TextCall(this).Status(
        status, [&](ITGPXSuiteText* s) { return s->ClearTagAttributes(start, length, select, status); });
}
int16 TGPXSuiteTextASB::ProofTextRange(int32 start, int32 length, int16 select, int16 status) {
    return TextCall(this).Status(status,
                                 [&](ITGPXSuiteText* s) { return s->ProofTextRange(start, length, select, status); });
}
int32 TGPXSuiteTextASB::InsertTag(tagDataRec& tag, uint8* data) {
    return TextCall(this).ErrorCodeResult([&](ITGPXSuiteText* s) { return s->InsertTag(tag, data); });
}
int32 TGPXSuiteTextASB::RefreshPanel(IPanelControlData* panel) {
    return TextCall(this).ErrorCodeResult([&](ITGPXSuiteText* s) { return s->RefreshPanel(panel); });
}

// ---- The concrete suite ----------------------------------------------------------------------------

int16 TGPXSuiteTextCSB::HasTextFocus() const {
    // Text has the focus when the selection's target names a valid story; an insertion point
    // counts as well, because the length is not looked at.
    InterfacePtr<IConcreteSelection> target(this, UseDefaultIID());
    return target && target->GetTextTarget().story.IsValid() ? 1 : 0;
}

// Answers 0 in every case, so the outputs carry the result. Without a text target they stay as the
// caller set them, which is why the caller should initialise `story` to an invalid reference.
int32 TGPXSuiteTextCSB::GetTextSelection(int32& start, int32& length, UIDRef& story) {
    InterfacePtr<IConcreteSelection> target(this, UseDefaultIID());
    if (!target) return 0;
    const TextTarget focus = target->GetTextTarget();
    if (!focus.story.IsValid()) return 0;
    start = focus.start;
    length = focus.length;
    InterfacePtr<ITextModel> model(focus.story, UseDefaultIID());
    // A story that offers no text model is reported as invalid, although `start` and `length` have
    // already been filled; callers should judge by `story`.
    story = model ? focus.story : UIDRef();
    return 0;
}

// Narrows the range in place by looking at a copy of its text, then selects the narrowed range if
// asked. The document's text is not changed, and without a text target the range stays as it was.
int16 TGPXSuiteTextCSB::TrimSelectionRange(int32& start, int32& length, int16 select, int16 status) {
    if (status != 0) return status;
    InterfacePtr<ITextModel> model = OpenTextTarget(this, true, nullptr);
    if (!model) return 0;
    WideString text;
    // The copy takes an end position, not a length: start 10 and length 5 copy from 10 to 15.
    CopyTextRange(text, model.get(), start, start + length);
    (void)TrimTextRange(text, &start, &length, 1);  // always 0
    SelectTextRange(this, select, start, length);
    return 0;
}

// Links a range of text, first replacing it when `text` is not empty; with null or empty text the
// existing characters are linked. `tagStart` and `tagLength` are written only at the end, so after
// an early return they still hold the caller's values, even where the answer is 0.
int16 TGPXSuiteTextCSB::InsertLinkedText(int32 start, int32 length, const PMString* text, int16 wholeLength,
                                         const dbLinkRec* link, int32& tagStart, int32& tagLength, int16 status) {
    if (status != 0) return status;
    if (!link) return 0;
    InterfacePtr<ITextModel> model = OpenTextTarget(this, true, nullptr);
    if (!model) return 0;
    InterfacePtr<ITGPXDataTagManager> manager = TagManager();
    if (!manager) return 0;
    const tagDataRec names = SlugNames();

    int32 position = start;
    if (text && !text->IsEmpty()) {
        const WideString inserted(*text);
        // A replacement that failed leaves other text standing there: tagging it would link the
        // wrong text, so the failure ends the slot.
        const ErrorCode replaced = ReplaceStoryText(model.get(), &position, length, inserted);
        if (replaced != kSuccess) {
            Alert(kTGPXErrorInsertSequenceFailedKey);
            return static_cast<int16>(replaced);
        }
        // From here on the length is that of the new text: replacing 3 characters with 8 makes 8
        // the length to tag.
        length = inserted.CharCount();
    }
    // An insertion point without replacement text has no characters that could carry a link.
    if (length == 0) return 0;

    void* blob = nullptr;
    const int16 serialised = SerializeLinkRecord(link, &blob, 0);
    if (serialised != 0) return serialised;
    if (!blob) return 0;
    // With `wholeLength` 0 the last character stays outside the link: 6 characters at position 20
    // give a tag on 20 to 24, and the character at 25 is left untagged.
    const int32 tagged = wholeLength != 0 ? length : length - 1;
    if (manager->ApplyTagToText(model.get(), names, blob, position, tagged) != kSuccess) {
        Alert(kTGPXErrorApplySequenceFailedKey);
    }
    // `wholeLength` serves as the select switch too, so the shortened range is tagged and reported
    // but not selected.
    SelectTextRange(this, wholeLength, position, tagged);
    tagStart = position;
    tagLength = tagged;
    return 0;
}

int16 TGPXSuiteTextCSB::SequenceTagTextRange(int32 start, int32 length, int32 select, const dbLinkRec* link,
                                             int32 mode, int32 keyColumn, int32 tagColumn, int16 status) {
    if (status != 0) return status;
    if (!link) return 0;
    InterfacePtr<ITextModel> model = OpenTextTarget(this, true, nullptr);
    if (!model) return 0;
    // Starts as null because the grid is freed below whether or not the collection filled it.
    CellRangeGrid* grid = nullptr;
    const int16 collected = CollectTabbedTextCellRanges(model, start, length, &grid, 0);
    // The collector's status is passed on as the running status, so the tagger's answer stands for
    // both steps and there is no early return that would skip freeing the grid.
    const int16 result = RunSequenceTagger(model, grid, link, mode, keyColumn, tagColumn, collected);
    FreeCellRangeGrid(&grid);
    // `select` is wider here than in the other slots and only its low 16 bits count: 0x10001
    // selects, 0x10000 does not. The range is selected after a failure as well.
    SelectTextRange(this, static_cast<int16>(select & 0xFFFF), start, length);
    return result;
}

// Common body of the three link lookups, which differ only in the manager call. The caller reads
// the result from `link->foundFlag`: 0 when a link was read, -1 when the lookup found none it
// could use. The returned status alone does not tell, as a lookup without a result also answers 0.
int16 TGPXSuiteTextCSB::ReadLink(LinkLookup which, int32 start, int32 length, int16 select, dbLinkRec* link,
                                 int32& runStart, int32& runLength, int16 status) {
    if (status != 0) return status;
    if (!link) return 0;
    InterfacePtr<ITextModel> model = OpenTextTarget(this, true, nullptr);
    if (!model) return 0;
    InterfacePtr<ITGPXDataTagManager> manager = TagManager();
    if (!manager) return 0;
    tagDataRec names;
    // Set before the lookup, so that each return below, a failed parse included, leaves -1 unless
    // a link was really read. The returns above this line leave the flag as the caller had it.
    link->foundFlag = -1;
    BlockHolder data;
    switch (which) {
        case LinkLookup::kAt:
            (void)manager->GetTagRunAt(model.get(), names, start, length, &data.block, &runStart, &runLength);
            break;
        case LinkLookup::kNext:
            (void)manager->GetNextTagRun(model.get(), names, start, length, &data.block, &runStart, &runLength);
            break;
        case LinkLookup::kPrevious:
            (void)manager->GetPreviousTagRun(model.get(), names, start, length, &data.block, &runStart, &runLength);
            break;
    }  // each answers 0 always; what it found is in its outputs
    // A run tagged in the other product mode counts as not found. The run outputs may have been
    // filled by then, so they mean something only when `foundFlag` is 0.
    if (!IsCurrentModeTag(names) || !data.block) return 0;
    // The block passes to the parser; the exchange empties the holder so that its destructor does
    // not free the same block.
    const int16 parsed = ParseLinkRecord(std::exchange(data.block, nullptr), true, link, 0);
    if (parsed != 0) return parsed;
    link->foundFlag = 0;
    SelectTextRange(this, select, start, length);
    return 0;
}

int16 TGPXSuiteTextCSB::GetLinkAt(int32 start, int32 length, int16 select, dbLinkRec* link, int32& runStart,
                                  int32& runLength, int16 status) {
    return ReadLink(LinkLookup::kAt, start, length, select, link, runStart, runLength, status);
}
int16 TGPXSuiteTextCSB::GetNextLink(int32 start, int32 length, int16 select, dbLinkRec* link, int32& runStart,
                                    int32& runLength, int16 status) {
    return ReadLink(LinkLookup::kNext, start, length, select, link, runStart, runLength, status);
}
int16 TGPXSuiteTextCSB::GetPreviousLink(int32 start, int32 length, int16 select, dbLinkRec* link,
                                        int32& runStart, int32& runLength, int16 status) {
    return ReadLink(LinkLookup::kPrevious, start, length, select, link, runStart, runLength, status);
}

// Works through the tag manager, unlike `ClearTagAttributes`, which strips the text attributes
// directly.
int16 TGPXSuiteTextCSB::RemoveLink(int32 start, int32 length, int16 select, int16 status) {
    if (status != 0) return status;
    InterfacePtr<ITextModel> model = OpenTextTarget(this, true, nullptr);
    if (!model) return 0;
    InterfacePtr<ITGPXDataTagManager> manager = TagManager();
    if (!manager) return 0;
    // The manager has shown its alert when a removal failed; the slot still selects the range.
    (void)manager->RemoveTagRuns(model.get(), start, length);
    SelectTextRange(this, select, start, length);
    return 0;
}

// Common body of merging, changing keys and proofing a range. It builds the walker for the wanted
// walk and lets the manager run it over the tags. Changing keys and proofing take one pass;
// merging may take two and then recomposes if the walk asked for it.
int16 TGPXSuiteTextCSB::WalkRange(RangeWalk which, int32 start, int32 length, int16 select, const uint8* newKey,
                                  int16 status) {
    if (status != 0) return status;
    // Cleared before a merge so that the test near the end sees only the rows this walk deleted,
    // not those of an earlier one.
    if (which == RangeWalk::kPull) SetVarTableRowsDeleted(0);
    InterfacePtr<ITextModel> model = OpenTextTarget(this, true, nullptr);
    if (!model) return 0;
    InterfacePtr<ITGPXDataTagManager> manager = TagManager();
    if (!manager) return 0;

    // An insertion point stands for the tag run it is in; outside a tag of this mode: nothing.
    if (length == 0) {
        tagDataRec names;
        BlockHolder data;
        (void)manager->GetTagRunAt(model.get(), names, start, length, &data.block, nullptr, nullptr);
        if (!IsCurrentModeTag(names) || !data.block) return 0;
    }

    // Progress shows only when the preference allows it and the range reaches the threshold; a
    // length exactly at the threshold counts as long enough.
    const int16 show = length >= kSuiteProgressThreshold && MainPrefs.Get(kPrefShowProgress) != 0 ? 1 : 0;
    const PMString progressText(kTGPXProcessingTextSelectionKey);
    const char* sequenceName = nullptr;
    const std::unique_ptr<TGPXTextCallback> walker =
        text_suite::MakeSelectionWalker(which, show, length, progressText, kTGPXPriceRangeKey, newKey, &sequenceName);
    // A walker that could not start (no definition chosen, its source or tables not opened) is a
    // failure even when nothing set the running status: the caller must not take it for a walk.
    if (walker->GetStatus() != 0) return gEngineState.RunStatus != 0 ? gEngineState.RunStatus : 1;

    if (which != RangeWalk::kPull) {
        (void)manager->ProcessTagRuns(model.get(), walker.get(), sequenceName, start, length);  // reported inside
        SelectTextRange(this, select, start, length);
        return 0;
    }

    // A merge: a second pass only when the first met links placed by first-on rules.
    SetRecomposeFlag(0);
    // The second pass has to cover the range as it was before the first, so its bounds are kept
    // here.
    const int32 walkStart = start, walkLength = length;
    SetFirstOnLinkCount(0);
    SetSecondPassFlag(0);
    (void)manager->ProcessTagRuns(model.get(), walker.get(), sequenceName, start, length);
    // Example: a first pass that meets 2 first-on links leaves a count of 2, so the range is
    // restored, the count goes back to 0 and the same walker runs once more. There is no third
    // pass, whatever the second one counts.
    if (GetFirstOnLinkCount() != 0) {
        start = walkStart;
        length = walkLength;
        SetFirstOnLinkCount(0);
        SetSecondPassFlag(1);
        (void)manager->ProcessTagRuns(model.get(), walker.get(), sequenceName, start, length);
        // The flag must be up only during the second pass, or the next walk would be taken for
        // one.
        SetSecondPassFlag(0);
    }
    // Rows a variable table deleted have moved the text: the range no longer means what it did.
    if (select != 0 && GetVarTableRowsDeleted() == 0) SelectTextRange(this, select, start, length);
    // Recomposing waits until both passes are over, so it happens at most once per merge, and it
    // does not depend on whether the range is selected.
    if (GetRecomposeFlag() != 0) {
        (void)RecomposeDocumentOfItem(::GetUIDRef(model.get()), 1);  // always 0
        SetRecomposeFlag(0);
    }
    return 0;
}

int16 TGPXSuiteTextCSB::PullTextRange(int32 start, int32 length, int16 select, int16 status) {
    return WalkRange(RangeWalk::kPull, start, length, select, nullptr, status);
}
int16 TGPXSuiteTextCSB::ChangeKeysInRange(int32 start, int32 length, int16 select, const uint8* newKey,
                                          int16 status) {
    return WalkRange(RangeWalk::kChangeKeys, start, length, select, newKey, status);
}
int16 TGPXSuiteTextCSB::ProofTextRange(int32 start, int32 length, int16 select, int16 status) {
    return WalkRange(RangeWalk::kProof, start, length, select, nullptr, status);
}

// Common body of the three variable-table slots: finds the table whose text thread holds
// `textIndex` and runs the operation on it. Removing needs no record; writing and reading without
// one do nothing. It opens the text without alerts, so a call with no text selected answers 0
// quietly.
int16 TGPXSuiteTextCSB::VarTableRecord(VarTableOp op, int32 textIndex, VarTableAttrRec* record, int16 status) {
    if (status != 0) return status;
    if (op != VarTableOp::kRemove && !record) return 0;
    InterfacePtr<ITextModel> model = OpenTextTarget(this, false, nullptr);
    if (!model) return 0;
    int32 thread = model->GetThreadAt(textIndex);
    // An index outside any thread and a thread that belongs to no table both end as an invalid
    // UID, so ordinary story text gives 0 and leaves the record untouched.
    const UID tableUID = thread >= 0 ? model->GetThreadTable(thread) : kInvalidUID;
    if (tableUID == kInvalidUID) return 0;
    // The thread gives only a UID, which means something only within its database, so the
    // reference is built with the database of the story.
    InterfacePtr<ITableModel> table(UIDRef(::GetUIDRef(model.get()).GetDataBase(), tableUID), UseDefaultIID());
    if (!table) return 0;
    return text_suite::DoVarTableSlotOp(op, table.get(), record);
}

int16 TGPXSuiteTextCSB::ApplyVarTableAttr(int32 textIndex, int32, int16, VarTableAttrRec* record, int16 status) {
    return VarTableRecord(VarTableOp::kWrite, textIndex, record, status);
}
int16 TGPXSuiteTextCSB::GetVarTableAttr(int32 textIndex, int32, int16, VarTableAttrRec* record, int16 status) {
    return VarTableRecord(VarTableOp::kRead, textIndex, record, status);
}
int16 TGPXSuiteTextCSB::ClearVarTableAttr(int32 textIndex, int32, int16, int16 status) {
    return VarTableRecord(VarTableOp::kRemove, textIndex, nullptr, status);
}

// Strips the tag attributes from the range without parsing the tags or asking which mode is
// current. A failed clear does not show in the answer, which is 0 once the text is open.
int16 TGPXSuiteTextCSB::ClearTagAttributes(int32 start, int32 length, int16 select, int16 status) {
    if (status != 0) return status;
    InterfacePtr<ITextModel> model = OpenTextTarget(this, true, nullptr);
    if (!model) return 0;
    // Both modes' tags go; a failed clear has rolled itself back and changes nothing.
    (void)ClearTextAttribute(model.get(), start, length, kTGPXDataTagTextAttrBoss);
    (void)ClearTextAttribute(model.get(), start, length, kTGDataTagTextAttrBoss);
    SelectTextRange(this, select, start, length);
    return 0;
}

int32 TGPXSuiteTextCSB::InsertTag(tagDataRec& tag, uint8* data) {
    InterfacePtr<IConcreteSelection> target(this, UseDefaultIID());
    // Without a concrete selection no tag will come to own `data`, so it is freed here; otherwise
    // that duty passes to the shared `InsertTag` with the call.
    if (!target) {
        if (data) FreeMemoryBlock(data);
        return 0;
    }
    return text_suite::InsertTag(this, tag, data);
}

int32 TGPXSuiteTextCSB::RefreshPanel(IPanelControlData*) {
    // Nothing to refresh. A non-zero answer here would fail every caller through the dispatch
    // (and roll back its sequence) whenever text is selected.
    return 0;
}
