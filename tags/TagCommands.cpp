// Tag commands and text helpers; see TagCommands.h.
#include "TagCommands.h"

#include "AttributeBossList.h"
#include "ErrorUtils.h"
#include "ICommand.h"
#include "IDocument.h"
#include "IHierarchy.h"
#include "ITextCmdData.h"
#include "LayoutIDs.h"
#include "LayoutUtils.h"
#include "PStrings.h"
#include "PageItemGeometry.h"
#include "RunStateHelpers.h"
#include "TextUtils.h"
#include "WorkspaceUtils.h"

#include <cmath>

namespace {

// Takes the command's reference and processes it; 1 when there is no command to process.
ErrorCode ProcessOwned(ICommand* cmd) {
    // The null test lets callers pass a factory's result straight in, as ApplyTextAttribute and
    // ClearTextAttribute do: a command that could not be built becomes kFailure here.
    if (!cmd) return kFailure;
    const ErrorCode status = CmdUtils::ProcessCommand(cmd);
    // The reference is given up whatever the status, so a caller must not touch the command after
    // handing it over.
    cmd->Release();
    return status;
}

ErrorCode ApplyStyleCmd(ClassID cmdClass, const UIDRef& story, int32 start, int32 length, UID style) {
    ICommand* cmd = CmdUtils::CreateCommand(cmdClass);
    if (!cmd) return kFailure;
    InterfacePtr<ITextCmdData> data(cmd, UseDefaultIID());
    if (!data) {
        // ProcessOwned is not reached on this path, so the reference has to be released here.
        cmd->Release();
        return kFailure;
    }
    data->SetRange(start, length);
    data->SetUID(style);
    cmd->SetItemList(UIDList(story));
    return ProcessOwned(cmd);
}

// Runs up to two commands over the same range, root style and then named style. `kind` picks the
// table that the style UIDs come from and `cmdClass` the command that receives them, so the two
// must always be changed together.
ErrorCode ApplyStyleByName(StyleKind kind, ClassID cmdClass, ITextModel* model, int32 start, int32 length,
                           const unsigned char* name) {
    if (!model) return kFailure;
    const UIDRef story = ::GetUIDRef(model);
    IDataBase* db = story.GetDataBase();
    if (!db || !GetDocument(db)) return kFailure;
    InterfacePtr<IStyleTable> table(WorkspaceUtils::QueryStyleTable(db, kind));
    if (!table) return kFailure;
    // The root style first, so that a name the document lacks still leaves the range plain.
    const ErrorCode status = ApplyStyleCmd(cmdClass, story, start, length, table->GetRootStyle());
    // A null name, or one whose length byte is 0, asks for the root style alone. A failed root
    // command also ends here, before the name is looked up.
    if (!name || name[0] == 0 || status != kSuccess) return status;
    PMString styleName;
    PStrToPMString(styleName, name, 0);
    const UID style = table->FindByName(styleName);
    // An unknown name is not an error: the root command's status, kSuccess at this point, is the
    // answer.
    if (!style.IsValid()) return status;
    return ApplyStyleCmd(cmdClass, story, start, length, style);
}

}  // namespace

ErrorCode ApplyTextAttribute(ITextModel* model, int32 start, int32 length, const IPMUnknown* attribute) {
    if (!model || !attribute) return kFailure;
    AttributeBossList list;
    if (!list.ApplyAttribute(attribute)) return kFailure;
    return ProcessOwned(TextAttrUtils::CreateApplyAttributesCmd(::GetUIDRef(model), start, length, list,
                                                                kCharAttrStrandBoss));
}

ErrorCode ApplyTagAttributeToRange(ITextModel* model, int32 start, int32 length, const IPMUnknown* attribute) {
    if (!model) return kFailure;
    // In a story of 100 characters, start 90 and length 10 reach the end, so the length becomes 9
    // and characters 90 to 98 are tagged, leaving the return at 99 alone.
    if (start + length == model->TotalLength()) --length;
    return ApplyTextAttribute(model, start, length, attribute);
}

ErrorCode ClearTextAttribute(ITextModel* model, int32 start, int32 length, ClassID attributeClass) {
    if (!model) return kFailure;
    return ProcessOwned(TextAttrUtils::CreateClearAttributesCmd(::GetUIDRef(model), start, length, {attributeClass},
                                                                kCharAttrStrandBoss));
}

ErrorCode ApplyCharStyleByName(ITextModel* model, int32 start, int32 length, const unsigned char* name) {
    return ApplyStyleByName(StyleKind::kCharacter, kApplyCharStyleCmdBoss, model, start, length, name);
}

ErrorCode ApplyParaStyleByName(ITextModel* model, int32 start, int32 length, const unsigned char* name) {
    return ApplyStyleByName(StyleKind::kParagraph, kApplyParaStyleCmdBoss, model, start, length, name);
}

ErrorCode AnchorItemAtTextPosition(const UIDRef& story, int32 position, const UIDRef& pageItem) {
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    InterfacePtr<IHierarchy> item(pageItem, UseDefaultIID());
    // Both interfaces are checked before the insert, so a reference that is no page item leaves
    // the text unchanged.
    if (!model || !item) return kFailure;
    // Nothing below takes this character out again when a later step fails; undoing it is left to
    // the sequence the caller has opened.
    const ErrorCode inserted = TextUtils::InsertText(story, position, WideString(std::u16string(1, kTextChar_ObjectReplacementCharacter)));
    if (inserted != kSuccess) return inserted;
    // The anchor command takes the character just inserted: the range is the insertion point.
    ICommand* cmd = CmdUtils::CreateCommand(kAnchorCmdBoss);
    if (!cmd) return kFailure;
    InterfacePtr<IRangeData> range(cmd, UseDefaultIID());
    InterfacePtr<IUIDData> target(cmd, UseDefaultIID());
    if (!range || !target) {
        cmd->Release();
        return kFailure;
    }
    range->Set(position, position);
    target->Set(pageItem);
    cmd->SetItemList(UIDList(story));
    return ProcessOwned(cmd);
}

int64 ComparePageItemPositions(const UIDRef& a, const UIDRef& b, int32 direction, int32 axis) {
    PMRect boundsA, boundsB;
    GetItemBoundsInSpread(&boundsA, a);
    GetItemBoundsInSpread(&boundsB, b);
    double difference;
    if (axis == 0) {
        const double left = boundsB.Left() - boundsA.Left();
        // With left edges a = 10 and b = 12.5, direction 1 gives 2.5 and any other direction gives
        // -2.5.
        difference = direction == 1 ? left : -left;
    } else {
        const double top = boundsB.Top() - boundsA.Top();
        // `direction` is not read for top edges; the axis value alone picks the sign.
        difference = axis == 3 ? top : -top;
    }
    // 2.5 points become 163840. Adding a half before floor sends halves upward for negative values
    // too: -1.5 units become -1, not -2.
    return static_cast<int64>(std::floor(difference * 65536.0 + 0.5));
}

int16 ShowItemSpreadInView(const UIDRef& pageItem, IPMUnknown* layoutView) {
    const UIDRef spread = LayoutUtils::GetSpread(pageItem);
    if (!spread.GetDataBase() || !spread.GetUID().IsValid() || !layoutView) return 1;
    InterfacePtr<ILayoutControlData> control(layoutView, IID_ILAYOUTCONTROLDATA);
    if (!control) return 1;
    // The view's true for success is turned into this function's 0 for success.
    return control->SetSpread(spread.GetUID()) ? 0 : 1;
}

namespace {
bool IsTagBreak(textchar c) { return c == 0x09 || c == 0x0D || c == 0x0A; }
}  // namespace

ErrorCode TrimTagRangeWhitespace(ITextModel* story, int32* start, int32* length, int32 threadEnd,
                                 const ITGPXDataTagTextAttr* tag, int32* moved) {
    *moved = 0;
    // The closing character is left out of the count. For example, length 8 with threadEnd 1
    // leaves 7 characters to examine, say a tab, "abcd", a return and a line feed.
    const int32 textLength = *length - threadEnd;
    int32 lead = 0;
    while (lead < textLength && IsTagBreak(story->GetChar(*start + lead))) ++lead;
    // The trailing scan stops where the leading one ended, so a run of breaks alone is not counted
    // twice: three tabs give lead 3 and trail 0.
    int32 trail = 0;
    while (trail < textLength - lead && IsTagBreak(story->GetChar(*start + textLength - 1 - trail))) ++trail;
    // Nothing to trim, so no sequence is opened and the tag is left as it is.
    if (lead == 0 && trail == 0) return kSuccess;

    // Untagging and tagging again are one unit: when the second fails the sequence rolls the
    // first back, so the run never loses its tag to a half-done trim.
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    if (!sequence) return kFailure;
    const int32 newStart = *start + lead;
    // The new length still includes the closing character. With start 10 and the 8 characters
    // above, lead is 1 and trail is 2, so the run becomes start 11 and length 5, of which 4
    // characters are tagged again.
    const int32 newLength = *length - lead - trail;
    ErrorCode result = ClearTextAttribute(story, *start, textLength, GetTagAttributeClass(nullptr));
    // When the run held only breaks, no text remains, the second command is skipped and the run
    // stays untagged; that counts as success.
    if (result == kSuccess && newLength - threadEnd > 0)
        result = ApplyTagAttributeToRange(story, newStart, newLength - threadEnd, tag);
    if (result != kSuccess) {
        // Ending a sequence rolls it back only if the global error code is set. A command that
        // could not be built returns kFailure without necessarily setting it, so it is set here; a
        // code that is already there is kept.
        if (ErrorUtils::PMGetGlobalErrorCode() == kSuccess) ErrorUtils::PMSetGlobalErrorCode(result);
        (void)CmdUtils::EndCommandSequence(sequence);  // rolls back; the command's status is the answer
        return result;
    }
    // The caller's range is written only after the sequence has closed successfully. If closing
    // fails, `start` and `length` keep their old values and `moved` stays 0.
    if (const ErrorCode ended = CmdUtils::EndCommandSequence(sequence); ended != kSuccess) return ended;
    *start = newStart;
    *length = newLength;
    *moved = lead + trail;
    return kSuccess;
}

ErrorCode ClearFrameTextDataTags(const UIDRef& frame) {
    const UIDRef story = TextUtils::GetStoryOfFrame(frame);
    if (!story.IsValid()) return kSuccess;
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    if (!model) return kSuccess;
    // Leaves out the story's final return. A story holding nothing else has length 1, which gives
    // 0 and no command.
    const int32 text = model->TotalLength() - 1;
    if (text <= 0) return kSuccess;
    return ClearTextAttribute(model, 0, text, GetTagAttributeClass(nullptr));
}
