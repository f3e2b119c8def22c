// The selection call helpers; see SelectionCalls.h.
#include "SelectionCalls.h"

#include "DataTagManager.h"
#include "EngineState.h"
#include "FrameSelectionSuite.h"
#include "ISession.h"
#include "ITextModel.h"
#include "LinkRecordForm.h"
#include "MainPrefsBlock.h"
#include "Messages.h"
#include "PStrings.h"
#include "StoryText.h"
#include "TableSelectionSuite.h"
#include "TextSelectionSuite.h"

#include <string>

namespace {

constexpr const char* kApplySequenceFailedKey = "0x1B9B00kTGPXErrorApplySequenceFailed";

// The abstract suite `Suite` of the manager's boss when the selection has a concrete suite of
// its kind; null otherwise.
template <class Suite>
InterfacePtr<Suite> QuerySelectionSuite(ISelectionManager* manager) {
    // The suite test has to come first: the manager's boss carries the abstract suite whatever is
    // selected, so querying the interface alone would not show whether the selection supports it.
    // A null manager gives a null suite, which spares callers a check of their own.
    if (!manager || manager->GetTargetSuites(Suite::kDefaultIID).empty()) return InterfacePtr<Suite>();
    return InterfacePtr<Suite>(manager, Suite::kDefaultIID);
}

// The common shape of the wrappers: status first, then the suite, then the slot with status 0.
template <class Suite, class Call>
int16 CallSuite(ISelectionManager* manager, int16 status, Call call) {
    // An earlier error comes back unchanged and the slot is not called, so calls can be chained by
    // passing the status along. A selection without the suite gives 0 as well, so 0 does not prove
    // that the slot ran.
    if (status != 0) return status;
    InterfacePtr<Suite> suite = QuerySelectionSuite<Suite>(manager);
    if (!suite) return 0;
    return call(suite.get());
}

}  // namespace

// The order of the tests decides when a selection offers more than one of the suites: text wins
// over table cells, and table cells win over frames. A null manager fails all three tests and
// gives kSelectionKindNone.
int16 GetSelectionKind(ISelectionManager* manager) {
    if (QuerySelectionSuite<ITGPXSuiteText>(manager)) return kSelectionKindText;
    if (QuerySelectionSuite<ITGPXSuiteTable>(manager)) return kSelectionKindTable;
    if (QuerySelectionSuite<ITGPXSuiteFrame>(manager)) return kSelectionKindFrames;
    return kSelectionKindNone;
}

// ---- Text ----

int16 SequenceTagTextSelection(ISelectionManager* manager, int32 start, int32 length, int32 select,
                               const dbLinkRec* link, int32 mode, int32 keyColumn, int32 tagColumn, int16 status) {
    // The lambda may capture by reference because CallSuite runs it before returning. Its last
    // argument is the slot's own status, 0 because CallSuite has already turned back any other
    // value.
    return CallSuite<ITGPXSuiteText>(manager, status, [&](ITGPXSuiteText* s) {
        return s->SequenceTagTextRange(start, length, select, link, mode, keyColumn, tagColumn, 0);
    });
}

int16 ChangeTextSelectionKeys(ISelectionManager* manager, int32 start, int32 length, int16 select,
                              const unsigned char* newKey, int16 status) {
    return CallSuite<ITGPXSuiteText>(
        manager, status, [&](ITGPXSuiteText* s) { return s->ChangeKeysInRange(start, length, select, newKey, 0); });
}

int16 TrimTextSelection(ISelectionManager* manager, int32& start, int32& length, int16 select, int16 status) {
    // The preference is tested before the status: with the option at 0 the answer is 0 whatever
    // status came in, and start and length stay as the caller gave them.
    if (MainPrefs.Get(kPrefTaggingOption) == 0) return 0;
    return CallSuite<ITGPXSuiteText>(
        manager, status, [&](ITGPXSuiteText* s) { return s->TrimSelectionRange(start, length, select, 0); });
}

int16 RemoveTextSelectionLinks(ISelectionManager* manager, int32 start, int32 length, int16 select, int16 status) {
    return CallSuite<ITGPXSuiteText>(manager, status, [&](ITGPXSuiteText* s) {
        // A length of 0 is a caret with no characters to clear, so the link is removed by
        // position; a real range has its tag attributes cleared over its whole length.
        return length == 0 ? s->RemoveLink(start, 0, select, 0) : s->ClearTagAttributes(start, length, select, 0);
    });
}

int16 GetTextSelectionLink(ISelectionManager* manager, int32 start, int32 length, int16 select, dbLinkRec* link,
                           int32& runStart, int32& runLength, int16 status) {
    // Set before the first return, so that a caller can tell "no link read" from the record even
    // when the result is 0. The run start and length get no such preset: they keep the caller's
    // values unless the slot writes them.
    if (link) link->foundFlag = -1;
    if (!manager) return 0;
    return CallSuite<ITGPXSuiteText>(manager, status, [&](ITGPXSuiteText* s) {
        return s->GetLinkAt(start, length, select, link, runStart, runLength, 0);
    });
}

int16 GetNextTextSelectionLink(ISelectionManager* manager, int32 start, int32 length, int16 select, dbLinkRec* link,
                               int32& runStart, int32& runLength, int16 status) {
    // The preset matters to a caller that steps through links with one record: without it, a call
    // that never reaches the slot would leave the previous link's flag standing.
    if (link) link->foundFlag = -1;
    if (!manager) return 0;
    return CallSuite<ITGPXSuiteText>(manager, status, [&](ITGPXSuiteText* s) {
        return s->GetNextLink(start, length, select, link, runStart, runLength, 0);
    });
}

int16 GetPreviousTextSelectionLink(ISelectionManager* manager, int32 start, int32 length, int16 select,
                                   dbLinkRec* link, int32& runStart, int32& runLength, int16 status) {
    // The preset also happens when a non-zero status stops the call, so the record's old flag does
    // not survive an error.
    if (link) link->foundFlag = -1;
    if (!manager) return 0;
    return CallSuite<ITGPXSuiteText>(manager, status, [&](ITGPXSuiteText* s) {
        return s->GetPreviousLink(start, length, select, link, runStart, runLength, 0);
    });
}

int16 GetTextSelectionRange(ISelectionManager* manager, int32& start, int32& length, int16 status) {
    // Both stay -1 when no text is selected, which keeps that case apart from a caret, whose
    // length is 0.
    start = -1;
    length = -1;
    InterfacePtr<ITGPXSuiteText> suite = QuerySelectionSuite<ITGPXSuiteText>(manager);
    UIDRef story;  // stays inside: callers get the range only
    if (suite) (void)suite->GetTextSelection(start, length, story);  // always 0
    // The incoming status does not stop the reading, unlike in the CallSuite wrappers; it is only
    // handed back. A caller must therefore look at the range, not at the result, to learn whether
    // text was selected.
    return status;
}

int16 ProofTextSelection(ISelectionManager* manager, int32 start, int32 length, int16 select, int16 status) {
    return CallSuite<ITGPXSuiteText>(manager, status,
                                     [&](ITGPXSuiteText* s) { return s->ProofTextRange(start, length, select, 0); });
}

int16 InsertLinkedTextAtSelection(ISelectionManager* manager, int32 start, int32 length, const PMString* text,
                                  int16 wholeLength, const dbLinkRec* link, int32& tagStart, int32& tagLength,
                                  int16 status) {
    // The tag start and length go to the slot by reference; without a text suite, or with an
    // earlier error, they keep what the caller put there.
    return CallSuite<ITGPXSuiteText>(manager, status, [&](ITGPXSuiteText* s) {
        return s->InsertLinkedText(start, length, text, wholeLength, link, tagStart, tagLength, 0);
    });
}

int16 PullTextSelection(ISelectionManager* manager, int32 start, int32 length, int16 select, int16 status) {
    return CallSuite<ITGPXSuiteText>(manager, status,
                                     [&](ITGPXSuiteText* s) { return s->PullTextRange(start, length, select, 0); });
}

// ---- Table cells ----

int16 SequenceTagTableSelection(ISelectionManager* manager, const GridArea& area, int16 select, const dbLinkRec* link,
                                int32 mode, int32 keyColumn, int32 tagColumn, int16 status) {
    return CallSuite<ITGPXSuiteTable>(manager, status, [&](ITGPXSuiteTable* s) {
        return s->SequenceTagCells(area, select, link, mode, keyColumn, tagColumn, 0);
    });
}

int16 ChangeTableSelectionKeys(ISelectionManager* manager, const GridArea& area, int16 select,
                               const unsigned char* newKey, int16 status) {
    return CallSuite<ITGPXSuiteTable>(manager, status,
                                      [&](ITGPXSuiteTable* s) { return s->ChangeCellKeys(area, select, newKey, 0); });
}

// Unlike the text call there is no separate case for an empty selection: the area goes to the slot
// as it is.
int16 RemoveTableSelectionLinks(ISelectionManager* manager, const GridArea& area, int16 select, int16 status) {
    return CallSuite<ITGPXSuiteTable>(manager, status,
                                      [&](ITGPXSuiteTable* s) { return s->RemoveCellLinks(area, select, 0); });
}

int16 GetTableSelectionLink(ISelectionManager* manager, const GridArea& area, int16 select, dbLinkRec* link,
                            int32& runStart, int32& runLength, int16 status) {
    // Same preset as for text links: -1 stands unless the slot changes it, also after an error or
    // without a table selection.
    if (link) link->foundFlag = -1;
    if (!manager) return 0;
    return CallSuite<ITGPXSuiteTable>(manager, status, [&](ITGPXSuiteTable* s) {
        return s->GetCellLink(area, select, link, runStart, runLength, 0);
    });
}

int16 GetTableSelectionArea(ISelectionManager* manager, GridArea& area, int16 status) {
    // An area of four -1 values means that no cells are selected; the result does not say so, as
    // it only repeats the incoming status.
    area = GridArea{-1, -1, -1, -1};
    InterfacePtr<ITGPXSuiteTable> suite = QuerySelectionSuite<ITGPXSuiteTable>(manager);
    if (suite) (void)suite->GetTableSelection(area);  // always 0
    return status;
}

int16 ProofTableSelection(ISelectionManager* manager, const GridArea& area, int16 select, int16 status) {
    return CallSuite<ITGPXSuiteTable>(manager, status,
                                      [&](ITGPXSuiteTable* s) { return s->ProofCells(area, select, 0); });
}

int16 ApplyLinkToTableSelection(ISelectionManager* manager, const GridArea& area, int16 select, const dbLinkRec* link,
                                int32& firstStart, int32& firstLength, int16 status) {
    // firstStart and firstLength are written by the slot alone, so callers should preset them if
    // they read them after a call that may find no table selection.
    return CallSuite<ITGPXSuiteTable>(manager, status, [&](ITGPXSuiteTable* s) {
        return s->ApplyLinkToCells(area, select, link, firstStart, firstLength, 0);
    });
}

int16 PullTableSelection(ISelectionManager* manager, const GridArea& area, int16 select, int16 status) {
    return CallSuite<ITGPXSuiteTable>(manager, status,
                                      [&](ITGPXSuiteTable* s) { return s->PullCells(area, select, 0); });
}

// ---- Whatever is selected ----

namespace {

// Reads the selection of its kind and hands it to the matching slot; the outcome is left in the
// running status. Text ranges go on as (start, length): the slots take a length, and an end in
// its place would reach the tags past the selection.
template <class TextCall, class TableCall, class FrameCall>
void ForSelection(ISelectionManager* manager, TextCall onText, TableCall onCells, FrameCall onFrames) {
    // A reference to the engine's running status, so each assignment below changes the shared
    // value at once. That is how ChangeSelectionKeys and PullSelection, which return nothing,
    // report their outcome.
    int16& status = gEngineState.RunStatus;
    switch (GetSelectionKind(manager)) {
        case kSelectionKindText: {
            int32 start = -1, length = -1;
            // The reader hands back the status it was given, so an error already in the running
            // status survives this line and keeps the slot from being called in the next one.
            status = GetTextSelectionRange(manager, start, length, status);
            // Example: a selection of characters 10 to 14 goes on as (10, 5). Passing the end, 15,
            // as the second value would cover characters 10 to 24.
            if (status == 0) status = onText(start, length);
            break;
        }
        case kSelectionKindTable: {
            GridArea area;
            status = GetTableSelectionArea(manager, area, status);
            if (status == 0) status = onCells(area);
            break;
        }
        case kSelectionKindFrames: {
            UIDList items;
            status = GetSelectedFrames(manager, items, 1, status);
            if (status == 0) status = onFrames(items);
            break;
        }
        // With nothing selected the running status keeps its value, an earlier error included.
        default:
            break;
    }
}

}  // namespace

void ChangeSelectionKeys(ISelectionManager* manager, const unsigned char* newKey) {
    // The three calls get status 0 because ForSelection calls them only after finding the running
    // status 0. One of them runs at most, chosen by the kind of selection.
    ForSelection(
        manager,
        [&](int32 start, int32 length) { return ChangeTextSelectionKeys(manager, start, length, 1, newKey, 0); },
        [&](const GridArea& area) { return ChangeTableSelectionKeys(manager, area, 1, newKey, 0); },
        [&](const UIDList& items) { return ChangeFrameSelectionKeys(manager, items, 1, newKey, 0); });
}

void PullSelection(ISelectionManager* manager) {
    ForSelection(
        manager, [&](int32 start, int32 length) { return PullTextSelection(manager, start, length, 1, 0); },
        [&](const GridArea& area) { return PullTableSelection(manager, area, 1, 0); },
        [&](const UIDList& items) { return PullFrameSelection(manager, items, 1, 0); });
}

int16 ChangeFrameSelectionKeys(ISelectionManager* manager, const UIDList& items, int16 select,
                               const unsigned char* newKey, int16 status) {
    return CallSuite<ITGPXSuiteFrame>(manager, status,
                                      [&](ITGPXSuiteFrame* s) { return s->ChangeFrameKeys(items, select, newKey, 0); });
}

int16 RemoveFrameSelectionLinks(ISelectionManager* manager, const UIDList& items, int16 select, int16 status) {
    return CallSuite<ITGPXSuiteFrame>(manager, status,
                                      [&](ITGPXSuiteFrame* s) { return s->RemoveFrameLinks(items, select, 0); });
}

int16 GetFrameSelectionLink(ISelectionManager* manager, const UIDList& items, int16 select, dbLinkRec* link,
                            int16 status) {
    // Set first for the same reason as in the text and table calls. A frame link has no character
    // range, so this flag is the only sign of a link that is preset here.
    if (link) link->foundFlag = -1;
    if (!manager) return 0;
    return CallSuite<ITGPXSuiteFrame>(manager, status,
                                      [&](ITGPXSuiteFrame* s) { return s->GetFrameLink(items, select, link, 0); });
}

int16 GetSelectedFrames(ISelectionManager* manager, UIDList& items, int16 keepGroups, int16 status) {
    // The caller's list is emptied in any case, so after a call without a frame selection it is
    // empty and holds no items from before.
    items.Clear();
    InterfacePtr<ITGPXSuiteFrame> suite = QuerySelectionSuite<ITGPXSuiteFrame>(manager);
    if (suite) (void)suite->GetSelectedFrameList(items, keepGroups);  // always 0
    return status;
}

int16 ProofFrameSelection(ISelectionManager* manager, const UIDList& items, int16 select, int16 status) {
    return CallSuite<ITGPXSuiteFrame>(manager, status,
                                      [&](ITGPXSuiteFrame* s) { return s->ProofFrames(items, select, 0); });
}

int16 ApplyLinkToFrameSelection(ISelectionManager* manager, const UIDList& items, int16 select, const dbLinkRec* link,
                                int16 status) {
    return CallSuite<ITGPXSuiteFrame>(manager, status,
                                      [&](ITGPXSuiteFrame* s) { return s->ApplyLinkToFrames(items, select, link, 0); });
}

int16 ApplyFrameLinkToItems(const UIDList* items, const unsigned char* extractionRecord,
                            const unsigned char* styleRecord, const unsigned char* ruleName, uint8 locked,
                            const int32* fieldNumber) {
    // The names are length-prefixed strings, so a first byte of 0 is an empty extraction name.
    // Without items or that name nothing is applied, and the answer is 0, as after success.
    if (!items || items->IsEmpty() || !extractionRecord || extractionRecord[0] == 0) return 0;
    // The word a frame link made for a list of items carries; it is not stored with the link.
    constexpr int16 kItemListLinkWord = 6;
    // The zeroed record is needed below: the search key is built by appending, which must start
    // from an empty string, and a style or rule name that is not given stays empty.
    dbLinkRec link{};
    link.callerWord = kItemListLinkWord;
    link.linkKind = 0;
    link.locked = locked;
    // The field number is stored as text: 12 becomes "12", and a null pointer gives "1".
    const std::string key = std::to_string(fieldNumber ? *fieldNumber : 1);
    PStrAppendCStr(link.searchKey, key.c_str());
    PStrCopyLimited(link.extractionRecord, extractionRecord, kLinkNameSize);
    if (styleRecord) PStrCopyLimited(link.styleRecord, styleRecord, kLinkNameSize);
    // The rule name field has a size constant of its own; the limit in each copy must be that of
    // the field it fills, or the copy could run into the next one.
    if (ruleName) PStrCopyLimited(link.ruleName, ruleName, kLinkRuleNameSize);
    // The items are given by the caller, but the call still goes through the selection manager:
    // when the current selection has no frame suite, CallSuite returns 0 and no link is applied.
    // The record is a local, valid only during the call.
    return ApplyLinkToFrameSelection(GetSelectionManager(), *items, 0, &link, 0);
}

int16 RemoveFrameLinksFromItems(const UIDList* items) {
    if (!items || items->IsEmpty()) return 0;
    // Here too the items come from the caller while the suite comes from the current selection, so
    // 0 can also mean that no frame suite was there to do the work.
    return RemoveFrameSelectionLinks(GetSelectionManager(), *items, 0, 0);
}

int16 PullFrameSelection(ISelectionManager* manager, const UIDList& items, int16 select, int16 status) {
    // The items are passed on without being compared with the selection; callers that want the
    // selected frames read them first with GetSelectedFrames, as ForSelection does.
    return CallSuite<ITGPXSuiteFrame>(manager, status,
                                      [&](ITGPXSuiteFrame* s) { return s->PullFrames(items, select, 0); });
}

int16 InsertLinkedTextIntoStory(ITextModel* story, int32 position, int32 length, const PMString* text, int16 flag,
                                const dbLinkRec* link, int32* outStart, int32* outLength, int16 status) {
    if (status != 0) return status;
    // Comes before the text is touched, so a call without a story or a link changes nothing.
    if (!story || !link) return 0;
    // With null or empty text nothing is replaced, and the characters already at the position are
    // tagged over the given length.
    if (text && !text->IsEmpty()) {
        // A replacement that failed leaves other text standing there: it is not tagged.
        const ErrorCode replaced = ReplaceStoryText(story, &position, length, WideString(*text));
        if (replaced != kSuccess) return static_cast<int16>(replaced);
        // Until here length counted the characters to replace; from now on it counts those to tag.
        // Replacing 4 characters with a text of 9 makes it 9. The position was passed by address,
        // so the tag follows any change made to it there.
        length = text->CharCount();
    }
    // Must precede the decrement below, which would otherwise turn 0 into -1 and let a negative
    // length through to the tagging.
    if (length == 0) return 0;
    // A non-zero flag keeps the last character out of the tag: 9 characters inserted, 8 tagged. A
    // single character leaves nothing to tag, so the call ends with 0 although the text has been
    // replaced.
    if (flag != 0 && --length == 0) return 0;
    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    if (!manager) return 0;
    tagDataRec names;
    // The names the tag is stored under depend on the engine's product mode, so they are fetched
    // for each call.
    GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
    void* blob = nullptr;
    const int16 serialised = SerializeLinkRecord(link, &blob, 0);
    // The text is already replaced at this point: an error from here tells the caller that the
    // link was not applied, not that the story is unchanged.
    if (serialised != 0) return serialised;
    // A refused tag is reported by a message only. The range is still written and 0 returned, so
    // the result does not tell the caller whether the tag is there.
    if (manager->ApplyTagToText(story, names, blob, position, length) != kSuccess) {
        ReportErrorKey(kApplySequenceFailedKey);
    }
    // Only this path writes the range; after any earlier return, also one with 0, the outputs keep
    // the caller's values. The length is the tagged one, without the character that the flag
    // leaves out.
    if (outStart) *outStart = position;
    if (outLength) *outLength = length;
    return 0;
}
