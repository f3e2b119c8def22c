// Action frames during a merge; see ActionFrames.h.
#include "ActionFrames.h"

#include "ActionFrameCriteria.h"
#include "DocumentLayout.h"
#include "DocumentUtilities.h"
#include "IHierarchy.h"
#include "ITextFrame.h"
#include "ITextModel.h"
#include "Messages.h"
#include "PageItemInfo.h"
#include "RunCounters.h"
#include "TextComposer.h"

#include <algorithm>
#include <string>

namespace {

struct ActionFrameEntry {
    UIDRef item;
    ActionFrameAttrRec record;
};

// One page that holds an evaluated action frame, and whether one of its frames passed.
struct ActionFramePage {
    int32 pageIndex = -1;
    bool matched = false;
};

struct ActionFrameLists {
    std::vector<ActionFrameEntry> story;     // the frames of the story last looked at
    std::vector<ActionFrameEntry> document;  // the frames of the stories merged in this pass
};

ActionFrameLists& Lists() {
    static ActionFrameLists lists;
    return lists;
}

// The page of `item` in the page list, found or appended.
ActionFramePage& PageEntry(std::vector<ActionFramePage>& pages, int32 pageIndex) {
    for (ActionFramePage& page : pages)
        if (page.pageIndex == pageIndex) return page;
    pages.push_back(ActionFramePage{pageIndex, false});
    return pages.back();
}

int32 FirstActionCode(const ActionFrameAttrRec& record) {
    return record.actionList.empty() ? 0 : record.actionList.front().item;
}

}  // namespace

int32 CollectStoryFrames(const UIDRef& story, std::vector<UIDRef>* items) {
    IDataBase* db = story.GetDataBase();
    InterfacePtr<ITextFrameList> frames(story, UseDefaultIID());
    if (!db || !frames || !items) return 1;
    UID previous = kInvalidUID;
    for (int32 n = 0; n < frames->GetColumnCount(); ++n) {
        InterfacePtr<ITextFrameColumn> column(db, frames->GetNthColumnUID(n), UseDefaultIID());
        if (!column) return 1;
        const UID frame = column->GetMultiColumnUID();
        if (frame == kInvalidUID) return 1;
        if (frame == previous) continue;  // another column of the same frame
        previous = frame;
        InterfacePtr<IHierarchy> hierarchy(db, frame, UseDefaultIID());
        if (!hierarchy || hierarchy->GetParentUID() == kInvalidUID) return 1;
        items->push_back(UIDRef(db, hierarchy->GetParentUID()));
    }
    return 0;
}

int32 EvaluateActionFrames(const UIDRef& story, int16 collect, int32* counter) {
    std::vector<UIDRef> items;
    if (const int32 status = CollectStoryFrames(story, &items); status != 0) return status;
    Lists().story.clear();
    for (const UIDRef& item : items) {
        ActionFrameAttrRec record;
        if (const int32 status = ReadActionFrameAttr(item, &record); status != 0) return status;
        if (record.foundFlag != 0) continue;
        if (collect) Lists().story.push_back(ActionFrameEntry{item, record});
        if (counter) ++*counter;
    }
    return 0;
}

int32 KeepEvaluatedActionFrames() {
    ActionFrameLists& lists = Lists();
    lists.document.insert(lists.document.end(), lists.story.begin(), lists.story.end());
    return 0;
}

int32 MatchActionFrameText(const UIDRef& item, const std::vector<AttrItemRec>& criteria, bool* passed) {
    if (passed) *passed = false;
    IDataBase* db = item.GetDataBase();
    InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
    if (!db || !hierarchy || hierarchy->GetChildCount() < 1) return 1;
    const UIDRef frame(db, hierarchy->GetChildUID(0));
    InterfacePtr<IMultiColumnTextFrame> columns(frame, UseDefaultIID());
    if (!columns) return 1;
    InterfacePtr<ITextModel> story(db, columns->GetStoryUID(), UseDefaultIID());
    if (!story) return 1;

    // The story's closing return is no text of the frame's.
    const int32 start = columns->GetTextStart();
    int32 span = columns->GetTextSpan();
    if (start + span == story->TotalLength()) --span;

    bool any = false;
    const std::vector<std::pair<int32, int32>> ranges = TextComposer::GetFrameTextRanges(frame);
    // A frame that shows nothing (a thread's frame after all text fitted the ones before it) has
    // no range, and its text is the empty text, which the criteria are tested on all the same.
    if (ranges.empty()) any = MatchActionFrameText(PMString(), criteria);
    for (size_t n = 0; n < ranges.size() && !any; ++n) {
        // The frame's own span comes first; the cells of its tables keep their threads whole.
        const int32 end = n == 0 ? start + span : ranges[n].first + ranges[n].second;
        WideString text;
        any = MatchActionFrameText(CopyTextRange(text, story, ranges[n].first, end).GetPMString(), criteria);
    }
    if (passed) *passed = any;
    return 0;
}

int32 ApplyActionFrames(const UIDRef& document) {
    ActionFrameLists& lists = Lists();
    if (lists.document.empty()) {
        lists.story.clear();
        return 0;
    }
    (void)RecomposeDocument(document, 0);  // always 0

    std::vector<ActionFramePage> pages;
    int32 status = 0;
    for (const ActionFrameEntry& entry : lists.document) {
        // Frames kept from another document (a pass that ended before its evaluation) are not
        // this document's to test; their database may be gone.
        if (entry.item.GetDataBase() != document.GetDataBase()) continue;
        bool passed = false;
        status = MatchActionFrameText(entry.item, entry.record.critList, &passed);
        if (status != 0) {
            ReportErrorKey(kActionFrameTextUnreachableKey);
            break;
        }
        if (!entry.item.IsValid() || FirstActionCode(entry.record) != 1) continue;
        const int32 pageIndex = PageIndexOfItem(entry.item);
        if (pageIndex < 0) continue;  // on no page: nothing to leave out
        ActionFramePage& page = PageEntry(pages, pageIndex);
        if (passed) page.matched = true;
    }
    if (status == 0) {
        // In page order: each omission numbers the next page from the omitted page's own number,
        // which an omission of an earlier page made afterwards would no longer carry on to it.
        std::stable_sort(pages.begin(), pages.end(),
                         [](const ActionFramePage& a, const ActionFramePage& b) { return a.pageIndex < b.pageIndex; });
        for (const ActionFramePage& page : pages) {
            if (!page.matched) continue;
            status = OmitBuildPage(document, page.pageIndex, 1, 1);
            if (status != 0) {
                const PMString number(std::to_string(page.pageIndex + 1).c_str(), PMString::kDontTranslateDuringCall);
                ReportErrorKeyWithArgs(kActionFramePageNotOmittedKey, &number);
                break;
            }
        }
    }
    lists.document.clear();
    lists.story.clear();
    return status;
}

void ClearActionFrameLists() {
    Lists().story.clear();
    Lists().document.clear();
}

int32 GetStoryActionFrameCount() { return static_cast<int32>(Lists().story.size()); }
int32 GetDocumentActionFrameCount() { return static_cast<int32>(Lists().document.size()); }
