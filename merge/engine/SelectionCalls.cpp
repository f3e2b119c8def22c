// The selection call helpers; see SelectionCalls.h.
#include "SelectionCalls.h"

#include "DataTagManager.h"
#include "EngineState.h"
#include "FrameSelectionSuite.h"
#include "ISession.h"
#include "ITextModel.h"
#include "LinkRecordForm.h"
#include "Messages.h"
#include "StoryText.h"

namespace {

constexpr const char* kApplySequenceFailedKey = "0x1B9B00kTGPXErrorApplySequenceFailed";

// The abstract suite `Suite` of the manager's boss when the selection has a concrete suite of
// its kind; null otherwise.
template <class Suite>
InterfacePtr<Suite> QuerySelectionSuite(ISelectionManager* manager) {
    if (!manager || manager->GetTargetSuites(Suite::kDefaultIID).empty()) return InterfacePtr<Suite>();
    return InterfacePtr<Suite>(manager, Suite::kDefaultIID);
}

// The common shape of the wrappers: status first, then the suite, then the slot with status 0.
template <class Suite, class Call>
int16 CallSuite(ISelectionManager* manager, int16 status, Call call) {
    if (status != 0) return status;
    InterfacePtr<Suite> suite = QuerySelectionSuite<Suite>(manager);
    if (!suite) return 0;
    return call(suite.get());
}

}  // namespace

int16 GetSelectionKind(ISelectionManager* manager) {
    if (QuerySelectionSuite<ITGPXSuiteFrame>(manager)) return kSelectionKindFrames;
    return kSelectionKindNone;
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
    if (link) link->foundFlag = -1;
    if (!manager) return 0;
    return CallSuite<ITGPXSuiteFrame>(manager, status,
                                      [&](ITGPXSuiteFrame* s) { return s->GetFrameLink(items, select, link, 0); });
}

int16 GetSelectedFrames(ISelectionManager* manager, UIDList& items, int16 keepGroups, int16 status) {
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

int16 PullFrameSelection(ISelectionManager* manager, const UIDList& items, int16 select, int16 status) {
    return CallSuite<ITGPXSuiteFrame>(manager, status,
                                      [&](ITGPXSuiteFrame* s) { return s->PullFrames(items, select, 0); });
}

int16 InsertLinkedTextIntoStory(ITextModel* story, int32 position, int32 length, const PMString* text, int16 flag,
                                const dbLinkRec* link, int32* outStart, int32* outLength, int16 status) {
    if (status != 0) return status;
    if (!story || !link) return 0;
    if (text && !text->IsEmpty()) {
        // A replacement that failed leaves other text standing there: it is not tagged.
        const ErrorCode replaced = ReplaceStoryText(story, &position, length, WideString(*text));
        if (replaced != kSuccess) return static_cast<int16>(replaced);
        length = text->CharCount();
    }
    if (length == 0) return 0;
    if (flag != 0 && --length == 0) return 0;
    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    if (!manager) return 0;
    tagDataRec names;
    GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
    void* blob = nullptr;
    const int16 serialised = SerializeLinkRecord(link, &blob, 0);
    if (serialised != 0) return serialised;
    if (manager->ApplyTagToText(story, names, blob, position, length) != kSuccess) {
        ReportErrorKey(kApplySequenceFailedKey);
    }
    if (outStart) *outStart = position;
    if (outLength) *outLength = length;
    return 0;
}
