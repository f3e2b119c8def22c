// The text walkers; see TextCallbacks.h.
#include "TextCallbacks.h"

#include "CAlert.h"
#include "FrameCallback.h"
#include "IDataBase.h"
#include "IHierarchy.h"
#include "LayoutIDs.h"
#include "TextComposer.h"
#include "TextUtils.h"
#include "DataTagManager.h"
#include "DefinitionSet.h"
#include "DocumentDefinitions.h"
#include "DocumentLayout.h"
#include "EngineState.h"
#include "ITextStrands.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "ResourceLists.h"
#include "PageItemInfo.h"
#include "PlaceholderSearchReplace.h"
#include "PStrings.h"
#include "RunFlags.h"
#include "RunStateHelpers.h"
#include "StoryText.h"
#include "TextIDs.h"
#include "TagCommands.h"
#include "TextEncoding.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Copies a length-prefixed string into a field of `size` bytes, cut to what fits.
void CopyPStr(unsigned char* field, int32 size, const unsigned char* source) {
    const int32 length = source ? std::min<int32>(source[0], size - 1) : 0;
    field[0] = static_cast<unsigned char>(length);
    if (length > 0) std::memcpy(field + 1, source + 1, static_cast<size_t>(length));
}

}  // namespace

TGPXTextCallback::TGPXTextCallback(int16 show, int32 total, const PMString& text, Options options)
    : productName(GetProductModeName()) {
    status = 1;
    if (options.findsDefinition &&
        (FindDefinitionByName(GetActiveDDFName(), &definition, 0) != 0 || definition == nullptr))
        return;
    if (options.parsesLinks) {
        linkRecord.auxiliaryKeys = AllocateMemoryHandle(0);
        if (!linkRecord.auxiliaryKeys) return;
    }
    showProgress = show;
    totalCount = total;
    progressText = text;
    if (showProgress) OpenProgress();
    status = 0;
}

TGPXTextCallback::TGPXTextCallback() : productName(GetProductModeName()) {}

TGPXTextCallback::~TGPXTextCallback() {
    if (linkRecord.auxiliaryKeys) FreeMemoryHandle(linkRecord.auxiliaryKeys);
}

void TGPXTextCallback::GetLastError(int16* code, unsigned char* text) const {
    if (code) *code = errorCode;
    if (text) std::memcpy(text, errorText, static_cast<size_t>(errorText[0]) + 1);
}

int32 TGPXTextCallback::WalkPageItem(IDataBase* db, UID item, IStoryCallback* storyWalker,
                                   IFrameCallback* frameWalker, const PageItemWalkOptions& options) {
    if (options.returnOnNoItem && item == kInvalidUID) return 0;
    if (options.returnOnStop && stopFlag && *stopFlag == 1) return 0;
    if (!db || item == kInvalidUID || !storyWalker) return 0;
    UIDRef ref(db, item);
    const ClassID kind = db->GetClass(item);
    if (kind == kGroupItemBoss) {
        InterfacePtr<IHierarchy> group(ref, UseDefaultIID());
        for (int32 i = 0; group && i < group->GetChildCount(); ++i) {
            if (const int32 answer = WalkPageItem(db, group->GetChildUID(i), storyWalker, frameWalker, options))
                return answer;
        }
        return 0;
    }
    // Only frames show text; what a frame holds (a placed image) is the frame's, not walked apart.
    if (kind != kSplineItemBoss) return 0;
    int16 localStop = 0;
    int16* frameStop = options.stopFlagToFrameWalker && stopFlag ? const_cast<int16*>(stopFlag) : &localStop;
    if (frameWalker) {
        if (const int32 answer = frameWalker->ProcessFrame(&ref, frameStop)) return answer;
    }
    const UIDRef story = TextUtils::GetStoryOfFrame(ref);
    const UIDRef frame = options.passFrame ? ref : UIDRef();
    const int16* storyStop = options.passStopFlag ? stopFlag : nullptr;
    if (InterfacePtr<ITextModel> text(story, UseDefaultIID()); text) {
        int32 start = 0;
        int32 length = text->TotalLength() - (options.lengthLessOne ? 1 : 0);
        if (const int32 answer = storyWalker->ProcessStory(text.get(), &start, &length, frame, storyStop)) return answer;
    }
    // Text set along the item's path is a story of its own, walked after the frame's text and
    // always without its closing character.
    InterfacePtr<ITextModel> pathText(TextComposer::GetPathStory(ref), UseDefaultIID());
    if (!pathText) return 0;
    int32 start = 0;
    int32 length = pathText->TotalLength() - 1;
    return storyWalker->ProcessStory(pathText.get(), &start, &length, frame, storyStop);
}

int16 TGPXTextCallback::ParseOpenTag(ITGPXDataTagTextAttr* tag) {
    // A tag without a block has no link: the parse reports it, and the walk stops on it.
    void* block = tag->CopyBlock();
    const int16 parsed = block ? ParseLinkRecord(block, true, &linkRecord, 0) : int16(1);
    if (parsed != 0) gEngineState.RunStatus = parsed;
    return 1;
}

int16 TGPXTextCallback::AcceptOwner(const ITGPXDataTagTextAttr* tag) const {
    return tag && tag->GetTable() == productName ? 1 : 0;
}

int16 TGPXTextCallback::AcceptOwnerAndParse(ITGPXDataTagTextAttr* tag) {
    if (!AcceptOwner(tag)) return 0;
    return ParseOpenTag(tag);
}

int16 TGPXTextCallback::AcceptOwnerExtentAndParse(ITextModel* story, ITGPXDataTagTextAttr* tag) {
    if (!story || !AcceptOwner(tag)) return 0;
    if (!RunCarriesOwnText(story)) return 0;
    return ParseOpenTag(tag);
}

// ---- Key change --------------------------------------------------------------------------------

TGPXChangeKeysTextCallback::TGPXChangeKeysTextCallback(int16 show, int32 total, PMString text)
    : TGPXTextCallback(show, total, text, Options{}) {}

void TGPXChangeKeysTextCallback::SetNewKey(const unsigned char* key) { CopyPStr(newKey, sizeof newKey, key); }

int16 TGPXChangeKeysTextCallback::OnTagRun(ITextModel*, ITGPXDataTagTextAttr* tag) {
    return AcceptOwnerAndParse(tag);
}

int32 TGPXChangeKeysTextCallback::ProcessTagRange(ITextModel* story) {
    // The key field holds fewer characters than a key handed in may have: it is cut to fit.
    CopyPStr(linkRecord.searchKey, sizeof linkRecord.searchKey, newKey);
    void* block = nullptr;
    gEngineState.RunStatus = SerializeLinkRecord(&linkRecord, &block, gEngineState.RunStatus);
    if (gEngineState.RunStatus != 0) return 1;
    // A new tag, and so a new id: adjacent tags given one key stay two tag runs.
    InterfacePtr<ITGPXDataTagTextAttr> created(CreateTagRecord(openTag->GetTable(), openTag->GetKey(),
                                                               openTag->GetField(), emptyValue, block,
                                                               gEngineState.ProductMode));
    if (!created) return 1;
    const ErrorCode applied = ApplyTagAttributeToRange(story, tagStart, tagLength, created.get());
    currentPos = tagStart + tagLength;
    return applied;
}

// ---- Link checks and counts -------------------------------------------------------------------

TGPXCheckForTextLinksCallback::TGPXCheckForTextLinksCallback(int16 show, int32 total, PMString text,
                                                             int16* hasLinks)
    : TGPXTextCallback(show, total, text, Options{}), callerFlag(hasLinks) {}

int16 TGPXCheckForTextLinksCallback::OnTagRun(ITextModel*, ITGPXDataTagTextAttr* tag) {
    return AcceptOwnerAndParse(tag);
}

int32 TGPXCheckForTextLinksCallback::ProcessTagRange(ITextModel*) {
    ownWord |= 1;
    currentPos = tagStart + tagLength;
    return 0;
}

int32 TGPXCheckForTextLinksCallback::OnStoryDone(ITextModel*) {
    if (callerFlag) *callerFlag |= ownWord;
    return 0;
}

TGPXCheckRsrcsTextCallback::TGPXCheckRsrcsTextCallback(int16 show, int32 total, PMString text, int16* hasLinks,
                                                       int16 special)
    : TGPXTextCallback(show, total, text, Options{}), callerFlag(hasLinks), checkSpecial(special) {}

int32 TGPXCheckRsrcsTextCallback::WalkPageItem(IDataBase* db, UID item, IStoryCallback* storyWalker,
                                               IFrameCallback* frameWalker) {
    PageItemWalkOptions options;
    options.lengthLessOne = true;
    options.passFrame = true;
    options.passStopFlag = true;
    return TGPXTextCallback::WalkPageItem(db, item, storyWalker, frameWalker, options);
}

int16 TGPXCheckRsrcsTextCallback::OnTagRun(ITextModel*, ITGPXDataTagTextAttr* tag) { return AcceptOwnerAndParse(tag); }

int32 TGPXCheckRsrcsTextCallback::ProcessTagRange(ITextModel*) {
    ownWord |= 1;
    currentPos = tagStart + tagLength;
    return 0;
}

int32 TGPXCheckRsrcsTextCallback::OnStoryDone(ITextModel* story) {
    if (callerFlag) *callerFlag |= ownWord;
    const int16 linked = callerFlag ? *callerFlag : ownWord;
    ownWord = 0;
    if (linked != 0 || !story) return 0;
    // Text that a merge fills may run over and back: only a story without links whose text is
    // hidden now is a finding. It is asked as composed, without composing it again.
    int16 overset = 0;
    const int16 checked = CheckStoryOverset(::GetUIDRef(story), 0, &overset, tagFrame);
    if (checked == 0 && overset) {
        PageInfo page;
        (void)GetPageInfoOfItem(tagFrame, &page);  // an item on no page gives index -1 and no name
        AddOversetTextEntry(page.pageIndex, page.pageName);
    }
    if (checkSpecial && !specialFound) {
        const int32 last = story->TotalLength() - 1;
        for (int32 i = 0; i < last; ++i) {
            const textchar c = story->GetChar(i);
            if (c == kTextChar_PageNumber || c == kTextChar_SectionName) {
                specialFound = 1;
                break;
            }
        }
    }
    return checked;
}

TGPXGetTgTextLinkCountCallback::TGPXGetTgTextLinkCountCallback(int16 show, int32* count, PMString text,
                                                               const unsigned char* extraction)
    : TGPXTextCallback(show, 0, text, Options{}), counter(count), countAll(extraction == nullptr) {
    if (extraction) CopyPStr(extractionName, sizeof extractionName, extraction);
}

int16 TGPXGetTgTextLinkCountCallback::OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) {
    return AcceptOwnerExtentAndParse(story, tag);
}

int32 TGPXGetTgTextLinkCountCallback::ProcessTagRange(ITextModel*) {
    const bool match = countAll || std::memcmp(linkRecord.extractionRecord, extractionName,
                                               static_cast<size_t>(extractionName[0]) + 1) == 0;
    if (counter && match) ++*counter;
    currentPos = tagStart + tagLength;
    return 0;
}

// ---- Search and replace -----------------------------------------------------------------------

TGPXSrchRplcPhTextCallback::TGPXSrchRplcPhTextCallback(int16 show, int32 total, PMString text)
    : TGPXTextCallback(show, total, text, Options{}) {}

void TGPXSrchRplcPhTextCallback::SetNewKey(const unsigned char* key) { CopyPStr(newKey, sizeof newKey, key); }

int16 TGPXSrchRplcPhTextCallback::OnTagRun(ITextModel*, ITGPXDataTagTextAttr* tag) {
    return AcceptOwnerAndParse(tag);
}

int32 TGPXSrchRplcPhTextCallback::ProcessTagRange(ITextModel* story) {
    (void)ApplyPlaceholderSearchReplace(&linkRecord);  // always 0
    ErrorCode result = kSuccess;
    if (linkRecord.searchKey[0] != 0 && linkRecord.extractionRecord[0] != 0) {
        void* block = nullptr;
        gEngineState.RunStatus = SerializeLinkRecord(&linkRecord, &block, gEngineState.RunStatus);
        if (gEngineState.RunStatus != 0) return 1;
        // The tag in the story is the document's: it is never changed where it lies (its setters
        // mark nothing for undo). A new attribute with its names and id is applied instead.
        InterfacePtr<ITGPXDataTagTextAttr> replaced(CreateTagRecord(openTag->GetTable(), openTag->GetKey(),
                                                                    openTag->GetField(), openTag->GetValue(), block,
                                                                    gEngineState.ProductMode));
        if (!replaced) return 1;
        (void)replaced->SetID(openTag->GetID());
        result = ApplyTagAttributeToRange(story, tagStart, tagLength, replaced.get());
    } else if (MainPrefs.Get(kPrefSearchReplaceRemoveEmptied) != 0) {
        result = ClearTextAttribute(story, tagStart, tagLength, GetTagAttributeClass(nullptr));
    }
    currentPos = tagStart + tagLength;
    return result;
}

// ---- Removal -----------------------------------------------------------------------------------

TGPXRemoveInfoCallback::TGPXRemoveInfoCallback(int16 show, int32 total, PMString text)
    : TGPXTextCallback(show, total, text, Options{false}) {}

int16 TGPXRemoveInfoCallback::OnTagRun(ITextModel*, ITGPXDataTagTextAttr* tag) { return AcceptOwner(tag); }

int32 TGPXRemoveInfoCallback::ProcessTagRange(ITextModel* story) {
    const ErrorCode cleared = ClearTextAttribute(story, tagStart, tagLength, GetTagAttributeClass(nullptr));
    currentPos = tagStart + tagLength;
    return cleared;
}

// ---- Proofing ---------------------------------------------------------------------------------

TGPXProofStoryCallback::TGPXProofStoryCallback(int16 show, int32 total, PMString text)
    : TGPXTextCallback(show, total, text, Options{}) {}

PMString MakeLinkProofText(const dbLinkRec& link) {
    PMString proof(kTGPXLeftChevronStringKey);
    proof.Translate();
    PMString name;
    PStrToPMString(name, link.extractionRecord, 0);
    proof.Append(name);
    const bool keyIsOne = link.searchKey[0] == 1 && link.searchKey[1] == '1';
    if (!keyIsOne || GetShowSequenceNumbersFlag() != 0) {
        PMString key;
        PStrToPMString(key, link.searchKey, 0);
        proof.Append("(");
        proof.Append(key);
        proof.Append(")");
    }
    PMString right(kTGPXRightChevronStringKey);
    right.Translate();
    proof.Append(right);
    return proof;
}

int16 TGPXProofStoryCallback::OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) {
    return AcceptOwnerExtentAndParse(story, tag);
}

int32 TGPXProofStoryCallback::ProcessTagRange(ITextModel* story) {
    if (gEngineState.RunStatus != 0) return 0;
    const PMString proof = MakeLinkProofText(linkRecord);

    // The thread's closing character (a cell's or the story's last return) stays outside the edit.
    const int32 textLength = tagLength - tagAtThreadEnd;
    ErrorCode result = kSuccess;
    if (textLength > 1) {
        int32 from = tagStart + 1;
        result = DeleteStoryText(story, &from, textLength - 1);
    }
    if (result == kSuccess) {
        int32 from = tagStart;
        result = ReplaceStoryText(story, &from, 1, WideString(proof));
    }
    if (result == kSuccess) {
        const int32 shown = proof.CharCount();
        totalCount += shown + tagAtThreadEnd - tagLength;
        rangeEnd += shown + tagAtThreadEnd - tagLength;
        tagLength = shown + tagAtThreadEnd;
    }
    // A failed edit skips the rest of this tag's change; the walk goes on.
    currentPos = tagStart + tagLength;
    return 0;
}

// ---- Display toggle ---------------------------------------------------------------------------

int16 TGPXToggleStoryCallback::OnTagRun(ITextModel*, ITGPXDataTagTextAttr* tag) { return tag ? 1 : 0; }

int32 TGPXToggleStoryCallback::ProcessTagRange(ITextModel* story) {
    const PMString shown = tagsDisplayed == 1 ? openTag->GetDescription() : openTag->GetValue();
    // A tag without a value (a key change leaves none) has nothing to show in place of its text:
    // replaced by nothing, the text would go and the tag with it. A tag on nothing but its
    // thread's closing character has no text to show anything in place of: the shown text would
    // be put into the cell or story from nowhere. Either run stays as it is.
    if (shown.IsEmpty() || tagLength - tagAtThreadEnd <= 0) {
        currentPos = tagStart + tagLength;
        return 0;
    }
    int32 from = tagStart;
    // The thread's closing character (a cell's or the story's last return) stays outside the edit.
    ErrorCode result = ReplaceStoryText(story, &from, tagLength - tagAtThreadEnd, WideString(shown));
    if (result != kSuccess) return result;
    result = ApplyTagAttributeToRange(story, tagStart, shown.CharCount(), openTag.get());
    if (result != kSuccess) return result;
    // The run's new end lies past the closing character it kept: left at that character, the walk
    // would read it as a tag run of its own and fill it with the text again.
    currentPos = tagStart + shown.CharCount() + tagAtThreadEnd;
    rangeEnd = story->TotalLength();
    return 0;
}

// ---- Tracing -----------------------------------------------------------------------------------

int16 TGPXTraceStoryCallback::OnTagRun(ITextModel*, ITGPXDataTagTextAttr* tag) { return tag ? 1 : 0; }

int32 TGPXTraceStoryCallback::ProcessTagRange(ITextModel*) {
    if (quit) return 0;
    PMString message(kTGPXTagAlertStringKey);
    message.Translate();
    std::string text = message.GetUTF8String();
    const std::string params[] = {openTag->GetDescription().GetUTF8String(), std::to_string(tagStart),
                                  std::to_string(tagLength)};
    // The translation names its parameters ^1 to ^3; one without them gets them appended.
    for (int i = 0; i < 3; ++i) {
        const std::string mark = "^" + std::to_string(i + 1);
        const size_t at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, mark.size(), params[i]);
        else
            text += " " + params[i];
    }
    PMString shown(text.c_str(), PMString::kDontTranslateDuringCall);
    shown.SetTranslatable(false);
    if (CAlert::ModalAlert(shown, PMString("Yes"), PMString("No"), PMString(), PMString(), 1) == 2) quit = 1;
    return 0;
}
