// The frame walkers; see FrameCallbacks.h.
#include "FrameCallbacks.h"

#include "CAlert.h"
#include "ChartTagRecords.h"
#include "DataTagManager.h"
#include "DefinitionSet.h"
#include "DialogHelpers.h"
#include "DocumentDefinitions.h"
#include "DocumentLayout.h"
#include "EngineHooks.h"
#include "EngineState.h"
#include "FontManager.h"
#include "FrameLinkRecord.h"
#include "GraphicLinks.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "IHierarchy.h"
#include "IPageItemData.h"
#include "ISession.h"
#include "ItemDataBlocks.h"
#include "LabelSnapshots.h"
#include "LayoutIDs.h"
#include "LayoutUtils.h"
#include "LinkRecordForm.h"
#include "Links.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeParamsCallback.h"
#include "MergeRunState.h"
#include "ResourceLists.h"
#include "ObjectNameRecord.h"
#include "Reports.h"
#include "ModuleClients.h"
#include "ModuleRequest.h"
#include "PageItemGeometry.h"
#include "PageItemInfo.h"
#include "PlaceholderSearchReplace.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "RulesClient.h"
#include "RunStateHelpers.h"
#include "StoryText.h"
#include "SystemServices.h"
#include "TagDisplayCommands.h"
#include "TextCallbacks.h"
#include "TextUtils.h"
#include "WorkspaceUtils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

using RecordBytes::Get;
using RecordBytes::Set;

namespace {

// The length of such a string sits in one byte, which is why 255 is the limit.
constexpr int32 kPStrLimit = 255;

// Copies a length-prefixed string into a field of `size` bytes, cut to what fits.
void CopyPStr(unsigned char* field, int32 size, const unsigned char* source) {
    // A null source counts as empty. A field of 256 bytes takes a full 255-character string; one
    // of 32 bytes takes 31 characters after its length byte. Bytes behind the copied text keep
    // their old content, so a reader must go by the length byte.
    const int32 length = source ? std::min<int32>(source[0], size - 1) : 0;
    field[0] = static_cast<unsigned char>(length);
    if (length > 0) std::memcpy(field + 1, source + 1, static_cast<size_t>(length));
}

PMString NameOf(const unsigned char* name) {
    PMString text;
    PStrToPMString(text, name, 0);
    return text;
}

// An item without graphic frame data is neither kind, so a false answer for text does not make the
// item a graphic frame.
bool HasFrameContent(const UIDRef& item, FrameContent kind) {
    InterfacePtr<IGraphicFrameData> frame(item, UseDefaultIID());
    return frame && frame->GetContentType() == kind;
}

// A marker's position in the text: -1 when it does not occur.
int32 Find(const std::u16string& text, const char16_t* marker, std::size_t from = 0) {
    const std::size_t at = text.find(marker, from);
    return at == std::u16string::npos ? -1 : static_cast<int32>(at);
}

// A 332-byte rule record holding only the rule name, every other byte zero.
void MakeNamedRuleRecord(const std::u16string& name, unsigned char* record) {
    std::memset(record, 0, RuleRecord::kSize);
    PMStringToPStrLimited(PMString(name), record + RuleRecord::kRuleName, kPStrLimit);
}

// The chart order lists: module state, main thread only.
struct TolveChartLists {
    // Runs in parallel with framePages: index i in both stands for the same frame, so an insert or
    // a clear has to touch both.
    std::vector<UIDRef> frames;
    std::vector<int32> framePages;  // the page of each listed frame
    // Ordered by page, then by number, with no pair listed twice; AddChartNumber keeps it that
    // way.
    std::vector<TolveChartPair> numbers;
};
// The lists outlive the walker that fills them, so a caller can read them after the walk. A second
// walk adds to what is already there unless the lists were cleared in between.
TolveChartLists& ChartLists() {
    static TolveChartLists lists;
    return lists;
}

// Coordinates closer than this are equal.
constexpr PMReal kPositionTolerance = 1e-8;

}  // namespace

// ---- The family's base -------------------------------------------------------------------------

bool IsTextFrameItem(const UIDRef& item) { return HasFrameContent(item, FrameContent::kText); }

bool IsGraphicFrameItem(const UIDRef& item) { return HasFrameContent(item, FrameContent::kGraphic); }

// The status stays 1 until the whole set-up has succeeded, so a driver that asks GetStatus does
// not walk with a half-made walker. The progress display is opened last for the same reason: an
// early return leaves none on the screen.
TGPXFrameWalker::TGPXFrameWalker(int16 show, int32 total, const PMString& text, const FrameWalkerSetup& walkerSetup)
    : setup(walkerSetup), productName(GetProductModeName()) {
    status = 1;
    dataCode = static_cast<int32>(setup.dataCode);
    passOption = setup.passOption;
    if (setup.findsDefinition) {
        const int16 found = FindDefinitionByName(GetActiveDDFName(), &definition, 0);
        if (found != 0 || !definition) {
            // A failed lookup puts its code into the run status. A lookup that reports 0 but
            // yields no definition leaves the run status as it was, and then only GetStatus tells
            // the caller that the walker is unusable.
            gEngineState.RunStatus = found != 0 ? found : gEngineState.RunStatus;
            definition = nullptr;
            return;
        }
    }
    if (setup.parsesLinks) {
        // One link record, with this one handle, serves every item of the walk. The walker owns
        // the handle and the destructor frees it, so a hook must not free it or hand it on.
        linkRecord.auxiliaryKeys = AllocateMemoryHandle(0);
        if (!linkRecord.auxiliaryKeys) return;
    }
    StartProgress(show, total, text);
    status = 0;
}

TGPXFrameWalker::~TGPXFrameWalker() {
    if (linkRecord.auxiliaryKeys) FreeMemoryHandle(linkRecord.auxiliaryKeys);
}

// Answers with code 0 and an empty text whatever happened: failures of a walk are left in the
// engine's run status.
void TGPXFrameWalker::GetLastError(int16* code, unsigned char* text) const {
    if (code) *code = 0;
    if (text) text[0] = 0;
}

// Everything that is not a text frame counts as an other frame, including items without frame
// data. An option outside the three known values accepts nothing.
int16 TGPXFrameWalker::FilterByFrameKind(const UIDRef& frame) const {
    if (IsTextFrameItem(frame)) return passOption == kPassTextFrames || passOption == kPassAllFrames ? 1 : 0;
    return passOption == kPassOtherFrames || passOption == kPassAllFrames ? 1 : 0;
}

int16 TGPXFrameWalker::CanProcessFrame(UIDRef* frame, int16*) {
    if (!setup.filtersFrameKind) return 1;
    return frame ? FilterByFrameKind(*frame) : 0;
}

// The set-up picks what reaches ProcessFrameData. With kKeepBlock there is certain to be a block;
// with kEveryItem the method also runs for items without a record, so dataBlock may be null there
// and must not be read unchecked.
int16 TGPXFrameWalker::OnFrameData(void* block) {
    switch (setup.dataHook) {
        case FrameWalkerSetup::DataHook::kParseLink: return ParseLinkHook(block);
        case FrameWalkerSetup::DataHook::kKeepBlock: return block ? 1 : 0;
        case FrameWalkerSetup::DataHook::kEveryItem: return 1;
    }
    return 0;
}

// Answers 1 even when the record did not parse, so ProcessFrameData still runs and linkRecord may
// then be incomplete. The outcome is only in the run status; a walker that writes or reports the
// link has to look there first.
int16 TGPXFrameWalker::ParseLinkHook(void* block) {
    if (!block) return 0;
    gEngineState.RunStatus = ParseLinkRecord(block, false, &linkRecord, gEngineState.RunStatus);
    return 1;
}

// Looks up the extraction record named by the link parsed last, so it belongs after ParseLinkHook.
// The pointer is cleared first, so that a failed lookup cannot leave the record of the previous
// item in place. A lookup that reports 0 without a record gives false and leaves the run status
// alone.
bool TGPXFrameWalker::FindLinkExtractionRecord() {
    extractionRecord = nullptr;
    const int16 found = FindExtractionRecord(definition, linkRecord.extractionRecord, &extractionRecord, 0);
    if (found != 0) gEngineState.RunStatus = found;
    return found == 0 && extractionRecord;
}

void TGPXFrameWalker::AppendItem(const UIDRef& frame) {
    // A UIDList holds bare UIDs of a single database, so an item of another database would turn
    // into a different item in it. Without a list, or with an item already listed, nothing
    // happens.
    if (!itemList || !frame.IsValid() || frame.GetDataBase() != itemList->GetDataBase()) return;
    if (itemList->Contains(frame.GetUID())) return;
    itemList->Append(frame.GetUID());
}

// ---- Key change --------------------------------------------------------------------------------

TGPXChangeKeysFrameCallback::TGPXChangeKeysFrameCallback(int16 show, int32 total, PMString text)
    : TGPXFrameWalker(show, total, text, FrameWalkerSetup{}) {}

void TGPXChangeKeysFrameCallback::SetNewKey(const unsigned char* key) { CopyPStr(newKey, 256, key); }

// Builds "SEQ-" and the key, at most 255 bytes. A key of up to 251 bytes fits whole. From a longer
// one the cut falls at byte 255 and moves back while the first byte left out is a UTF-8
// continuation byte, so a three-byte character that begins at byte 253 is dropped entirely and the
// label has 253 bytes.
void TGPXChangeKeysFrameCallback::MakeSequenceLabel(const unsigned char* key, unsigned char* label) {
    std::string text = "SEQ-";
    if (key) text.append(reinterpret_cast<const char*>(key + 1), key[0]);
    std::size_t length = std::min<std::size_t>(text.size(), kPStrLimit);
    // A label cut inside a character would end in half of it.
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    label[0] = static_cast<unsigned char>(length);
    std::memcpy(label + 1, text.data(), length);
}

// Collects the three places where an item may hold the key: the link record, the rule record and
// the script module's values. One of them is enough to keep the item, so ProcessFrameData also
// runs with a null dataBlock and goes by linkParsed, ruleReadable and scriptKnown instead.
int16 TGPXChangeKeysFrameCallback::OnFrameData(void* block) {
    bool taken = false;
    linkParsed = false;
    if (block) {
        // Parsed with a status of 0 instead of the running one, and stored only on failure: an
        // error from an earlier item does not decide this parse, and a good parse does not wipe
        // that error.
        const int16 parsed = ParseLinkRecord(block, false, &linkRecord, 0);
        if (parsed != 0) gEngineState.RunStatus = parsed;
        linkParsed = parsed == 0;
        taken = true;
    } else {
        linkRecord.foundFlag = -1;
    }
    // Decided for this item alone: a frame without a readable rule record says nothing of the next.
    ruleReadable = RulesGetFrameRuleRecord(item, ruleRecord, nullptr) == 0;
    taken = taken || ruleReadable;
    scriptLabel[0] = 0;
    scriptData = nullptr;
    scriptFlag = 0;
    // The values point into members of this walker, so the answers are still there when
    // ProcessFrameData writes them back.
    ScriptItemValues values;
    values.label = scriptLabel;
    values.data = &scriptData;
    values.flag = &scriptFlag;
    for (int32 i = 0; i < 3; ++i) values.values[i] = &scriptValues[i];
    scriptKnown = ScriptModuleQueryItem(item, values) == 0;
    // A query that fails may still have handed over a block. It is freed here because
    // ProcessFrameData frees the block only when scriptKnown is set.
    if (!scriptKnown && scriptData) {
        FreeMemoryBlock(scriptData);
        scriptData = nullptr;
    }
    return taken || scriptKnown ? 1 : 0;
}

int32 TGPXChangeKeysFrameCallback::ProcessFrameData() {
    // The key goes into the parsed record in any case, but the record is written back only when
    // linkParsed is set.
    CopyPStr(linkRecord.searchKey, kLinkKeySize, newKey);

    if (scriptKnown) {
        // Only a label that starts with "SEQ-" is rebuilt from the new key; other labels stay as
        // they are. The length test comes first so that the comparison stays within the label's
        // own text.
        if (scriptLabel[0] >= 4 && std::memcmp(scriptLabel + 1, "SEQ-", 4) == 0) {
            unsigned char label[256] = {};
            MakeSequenceLabel(newKey, label);
            int32* values[3] = {&scriptValues[0], &scriptValues[1], &scriptValues[2]};
            const int16 stored = ScriptModuleSetItemText(item, label, scriptData, &scriptFlag, values);
            if (stored != 0 && gEngineState.RunStatus == 0) gEngineState.RunStatus = stored;
        }
        // Freed whether or not the label was rewritten. Clearing the pointer and the flag keeps
        // the next item from using a freed block.
        if (scriptData) FreeMemoryBlock(scriptData);
        scriptData = nullptr;
        scriptKnown = false;
    }

    if (linkParsed) {
        const int16 written = WriteFrameLinkRecord(item, &linkRecord, 0);
        if (written != 0 && gEngineState.RunStatus == 0) gEngineState.RunStatus = written;
    }

    if (ruleReadable) {
        // The slot takes at most kRuleRecordKeyLimit characters; the extra one in the size is for
        // the length byte. A longer key is cut here, while the link record has its own limit, so
        // the two may hold different lengths of the same key.
        CopyPStr(ruleRecord + RuleRecord::kSlotText, kRuleRecordKeyLimit + 1, newKey);
        if (RulesSetFrameRuleRecord(item, ruleRecord) != 0) gEngineState.RunStatus = kRuleRecordNotStored;
    }
    return 0;
}

// ---- Link and resource checks ------------------------------------------------------------------

TGPXCheckForFrameLinksCallback::TGPXCheckForFrameLinksCallback(int16 show, int32 total, PMString text,
                                                               int16* hasLinks)
    : TGPXFrameWalker(show, total, text, FrameWalkerSetup{}) {
    hasLinksOut = hasLinks;
}

int32 TGPXCheckForFrameLinksCallback::ProcessFrameData() {
    hasLink = 1;
    return 0;
}

int32 TGPXCheckForFrameLinksCallback::OnFrameDone() {
    // The result is ORed in, so a caller's flag that was already set stays set, and one linked
    // frame anywhere in the walk is enough. The flag hasLink is not reset between items.
    if (hasLinksOut) *hasLinksOut |= hasLink;
    return 0;
}

TGPXCheckRsrcsFrameCallback::TGPXCheckRsrcsFrameCallback(int16 show, int32 total, PMString text, int16* hasLinks)
    : TGPXFrameWalker(show, total, text, FrameWalkerSetup{}) {
    hasLinksOut = hasLinks;
}

// Unlike the plain link check, this walker clears the caller's flag for each item, so after a call
// the flag speaks of that item alone.
int16 TGPXCheckRsrcsFrameCallback::CanProcessFrame(UIDRef*, int16*) {
    if (hasLinksOut) *hasLinksOut = 0;
    return 1;
}

int32 TGPXCheckRsrcsFrameCallback::ProcessFrameData() {
    hasLink = 1;
    return 0;
}

// Checks only graphic frames that carry no link record of the product: for the others
// ProcessFrameData has set hasLink before this runs. Since the result is also that of
// ProcessFrame, a status or font check that fails makes the driver stop.
int32 TGPXCheckRsrcsFrameCallback::OnFrameDone() {
    if (hasLinksOut) *hasLinksOut |= hasLink;
    int32 result = 0;
    if (!hasLink && IsGraphicFrameItem(item)) {
        InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
        // A frame that shows no placed graphic has no link and no fonts to check.
        const bool hasGraphic = hierarchy && hierarchy->GetChildCount() > 0 &&
                                InterfacePtr<IPlacedGraphicData>(UIDRef(item.GetDataBase(), hierarchy->GetChildUID(0)),
                                                                 UseDefaultIID());
        if (hasGraphic) {
            int16 linkStatus = 0;
            unsigned char fileName[256] = {};
            // For an embedded graphic the name buffer is withheld, so fileName stays empty and an
            // entry made for it carries no file name.
            const bool embedded = LinkUtils::GetStatus(UIDRef(item.GetDataBase(), hierarchy->GetChildUID(0))) ==
                                  LinkStatus::kEmbedded;
            result = GetGraphicLinkStatus(item, &linkStatus, embedded ? nullptr : fileName);
            PageInfo page;
            (void)GetPageInfoOfItem(item, &page);  // an item on no page gives index -1 and no name
            // Modified and missing links are listed with their own status. Any other abnormal
            // status is listed as embedded, except in a 2D barcode frame, whose picture is not
            // reported.
            if (result == 0 && linkStatus != kGraphicLinkNormal) {
                if (linkStatus == kGraphicLinkModified || linkStatus == kGraphicLinkMissing) {
                    AddLinkProblemEntry(fileName, page.pageName, 0, linkStatus);
                } else if (!Is2DBarcodeFrame(item, 0, nullptr)) {
                    AddLinkProblemEntry(fileName, page.pageName, 0, kGraphicLinkEmbedded);
                }
            }
            if (result == 0) result = CheckPlacedGraphicFonts(page.pageName);
        }
    }
    // Reset for the next item: left at 1, it would make the walker pass over every following
    // graphic.
    hasLink = 0;
    return result;
}

// Lists each font of the frame's first child that the font manager does not have. The result is 1
// for a frame without a child, which the caller has ruled out beforehand, and 0 otherwise, missing
// fonts included: those go into the report and do not stop the walk.
int32 TGPXCheckRsrcsFrameCallback::CheckPlacedGraphicFonts(const unsigned char* pageName) {
    InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
    if (!hierarchy || hierarchy->GetChildCount() < 1) return 1;
    const UIDRef graphic(item.GetDataBase(), hierarchy->GetChildUID(0));
    for (const PMString& font : LinkUtils::GetUsedFonts(graphic)) {
        // A PostScript name is the family, then the style after a hyphen ("Helvetica-Bold"), its
        // words run together ("BoldOblique"): the font manager knows them apart.
        const std::string name = font.GetUTF8String();
        const std::size_t hyphen = name.find('-');
        // Without a hyphen the position is npos and the whole name becomes the family, with
        // "Regular" as its style.
        const PMString family(name.substr(0, hyphen).c_str());
        std::string styleWords;
        if (hyphen != std::string::npos) {
            for (std::size_t i = hyphen + 1; i < name.size(); ++i) {
                // A space goes in only where a capital follows a small letter: "BoldOblique"
                // becomes "Bold Oblique" and "BoldMT" becomes "Bold MT", because the T follows
                // another capital. The first letter after the hyphen never gets one.
                const bool wordStarts = i > hyphen + 1 && std::isupper(static_cast<unsigned char>(name[i])) &&
                                        std::islower(static_cast<unsigned char>(name[i - 1]));
                if (wordStarts) styleWords += ' ';
                styleWords += name[i];
            }
        }
        const PMString style(hyphen == std::string::npos ? "Regular" : styleWords.c_str());
        if (!FontManager::IsAvailable(family, style)) AddMissingFontEntry(font, pageName, 2, 1);
    }
    return 0;
}

// ---- Tag frames --------------------------------------------------------------------------------

PMString UnmatchedTagFramesMessage(int32 count) {
    return PMString(("This document contains " + std::to_string(count) +
                     " VRQ Tag frame(s) with no corresponding standard frame.")
                        .c_str());
}

TGPXConvertFrameTagsToLinksCallback::TGPXConvertFrameTagsToLinksCallback(int16 show, UIDList* frames, PMString text)
    : TGPXFrameWalker(show, 0, text, FrameWalkerSetup{false, false, false, FrameWalkerSetup::DataHook::kEveryItem}),
      standardFrames(frames) {}

// The alert waits for the end of the walker's life, so the user sees one total instead of a
// message for each frame.
TGPXConvertFrameTagsToLinksCallback::~TGPXConvertFrameTagsToLinksCallback() {
    if (unmatchedCount > 0) CAlert::ErrorAlert(UnmatchedTagFramesMessage(unmatchedCount));
}

// Finds the text between two markers; skip counts from the start of the opening one. With skip 4,
// "<PT>abc</PT>" gives start 4 and length 3, and "<PT></PT>" gives an empty match. With skip 5 one
// character after the marker is passed over, so "<BR></BR>" would start at 5, behind the closing
// marker at 4, and gives false. On false the outputs are untouched.
bool TGPXConvertFrameTagsToLinksCallback::FindMarkedText(const std::u16string& text, const char16_t* open,
                                                         const char16_t* close, int32 skip, int32* start,
                                                         int32* length) {
    const int32 opened = Find(text, open);
    if (opened < 0) return false;
    const int32 closed = Find(text, close, static_cast<std::size_t>(opened));
    const int32 from = opened + skip;
    if (closed < 0 || closed < from) return false;
    *start = from;
    *length = closed - from;
    return true;
}

// A tag frame is text laid over the frame it describes. Its markers are moved to that frame as
// real link and rule records, and the tag frame is then deleted. One that matches no frame stays
// in the document and is counted for the closing alert.
int32 TGPXConvertFrameTagsToLinksCallback::ProcessFrameData() {
    if (!item.IsValid() || !IsTagFrame(item)) return 0;
    const PMRect bounds = LayoutUtils::GetItemBoundsInSpread(item);
    // The whole story without its closing character, as UTF-16 units (the story's indexes).
    PMString story;
    GetFrameStoryText(item, &story, 0, 0);
    const std::u16string& text = story.GetUTF16String();
    auto near = [](PMReal a, PMReal b, PMReal tolerance) { return std::fabs(a - b) < tolerance; };
    // A tag frame of 72 by 72 at the spread's origin speaks for the page, not for a frame below
    // it, so it is handled before the search for a standard frame.
    if (near(bounds.Left(), 0, kPositionTolerance) && near(bounds.Top(), 0, kPositionTolerance) &&
        near(bounds.Width(), 72, kPositionTolerance) && near(bounds.Height(), 72, kPositionTolerance)) {
        ConvertPageRuleFrame(text);
        if (const ErrorCode deleted = LayoutUtils::DeleteItems(UIDList(item))) gEngineState.RunStatus = deleted;
        return 0;
    }
    constexpr PMReal kEdgeTolerance = 1.99999999;
    // Spread coordinates start again on every spread: only a frame of the tag frame's own spread
    // can lie under it.
    const UIDRef spread = LayoutUtils::GetSpread(item);
    UIDRef standard;
    for (int32 i = 0; standardFrames && i < standardFrames->Length(); ++i) {
        const UIDRef candidate = standardFrames->GetRef(i);
        // The list was made before this walk and may hold frames deleted since, so the UID is
        // tested before the spread and the bounds are asked for.
        if (candidate == item || !candidate.GetDataBase()->IsValidUID(candidate.GetUID())) continue;
        if (LayoutUtils::GetSpread(candidate) != spread) continue;
        const PMRect other = LayoutUtils::GetItemBoundsInSpread(candidate);
        // All four edges have to lie within just under 2 units of the tag frame's. A left edge of
        // 101.5 matches one of 100, and one of 102 does not. The first frame in list order that
        // fits is taken, even if a later one lies closer.
        if (near(other.Top(), bounds.Top(), kEdgeTolerance) && near(other.Bottom(), bounds.Bottom(), kEdgeTolerance) &&
            near(other.Left(), bounds.Left(), kEdgeTolerance) && near(other.Right(), bounds.Right(), kEdgeTolerance)) {
            standard = candidate;
            break;
        }
    }
    if (!standard.IsValid()) {
        ++unmatchedCount;
        return 0;
    }
    ConvertToStandardFrame(standard, text);
    if (const ErrorCode deleted = LayoutUtils::DeleteItems(UIDList(item))) gEngineState.RunStatus = deleted;
    return 0;
}

void TGPXConvertFrameTagsToLinksCallback::ConvertToStandardFrame(const UIDRef& standard, const std::u16string& text) {
    int32 start = 0, length = 0;
    // A "<BT>" decides the link whenever it is there: one left open gives none rather than the
    // "<PT>" link, which it was written to stand in for.
    const bool linked = Find(text, u"<BT>") >= 0 ? FindMarkedText(text, u"<BT>", u"</BT>", 4, &start, &length)
                                                 : FindMarkedText(text, u"<PT>", u"</PT>", 4, &start, &length);
    if (linked) {
        InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
        InterfacePtr<ITextModel> story(TextUtils::GetStoryOfFrame(item), UseDefaultIID());
        if (manager && story) {
            tagDataRec names;
            GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
            void* block = nullptr;
            int32 foundStart = -1;
            (void)manager->GetTagRunAt(story.get(), names, start, length, &block, &foundStart, nullptr);  // always 0
            // The markers' text positions are also story positions, so the tag run can be looked
            // up with them directly. Without a tag there the block stays null and the standard
            // frame gets no link.
            if (block && manager->SetLinkRecordBlock(standard, block) != 0 && gEngineState.RunStatus == 0)
                gEngineState.RunStatus = kFrameLinkNotStored;
        }
    }
    // Independent of the link above: a tag frame may carry both, and the rule is attached even
    // when no link was found.
    if (FindMarkedText(text, u"<BR>", u"</BR>", 5, &start, &length)) {
        alignas(8) unsigned char record[RuleRecord::kSize];
        MakeNamedRuleRecord(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)), record);
        const int16 attached = RulesSetFrameRuleRecord(standard, record);
        if (attached != 0 && gEngineState.RunStatus == 0) gEngineState.RunStatus = attached;
    }
}

void TGPXConvertFrameTagsToLinksCallback::ConvertPageRuleFrame(const std::u16string& text) {
    int32 start = 0, length = 0;
    if (!FindMarkedText(text, u"<PR>", u"</PR>", 5, &start, &length)) return;
    PageInfo page;
    if (!GetPageInfoOfItem(item, &page) || page.pageIndex < 0) return;
    alignas(8) unsigned char record[RuleRecord::kSize];
    MakeNamedRuleRecord(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)), record);
    // The page index counts from 0 and the rule call takes a number one higher, so the first page
    // is passed as 1. An item on no page has index -1 and was turned away above, as it would
    // otherwise become page 0.
    const int16 attached = RulesSetPageRuleRecord(item.GetDataBase()->GetDocument(), page.pageIndex + 1, record);
    if (attached != 0 && gEngineState.RunStatus == 0) gEngineState.RunStatus = attached;
}

TGPXCreateFrameListCallback::TGPXCreateFrameListCallback(int16 show, UIDList* list, PMString text)
    : TGPXFrameWalker(show, 0, text, FrameWalkerSetup{false, false, false, FrameWalkerSetup::DataHook::kEveryItem}) {
    itemList = list;
}

int32 TGPXCreateFrameListCallback::ProcessFrameData() {
    // Only frames are standard frames: what a frame holds (its text area and columns, its picture)
    // lies where the frame lies, and a tag frame would otherwise find its own columns.
    if (!item.IsValid() || item.GetDataBase()->GetClass(item.GetUID()) != kSplineItemBoss || IsTagFrame(item)) return 0;
    AppendItem(item);
    return 0;
}

// ---- Group pictures, counts, merge parameters --------------------------------------------------

TGPXDeleteGroupPictureCallback::TGPXDeleteGroupPictureCallback(int16 show, int32 total, PMString text,
                                                               int32 frameKind)
    : TGPXFrameWalker(show, total, text,
                      FrameWalkerSetup{true, true, true, FrameWalkerSetup::DataHook::kParseLink, kFrameLinkTagKey,
                                       frameKind}) {}

int16 TGPXDeleteGroupPictureCallback::OnFrameData(void* block) {
    extractionRecord = nullptr;
    return ParseLinkHook(block);
}

// The tests run from cheap to costly and end with the question to the user, so the dialog appears
// only for a picture that could really be deleted: no error so far, neither record locked, not a
// text frame, and both state flags of the group picture set.
int32 TGPXDeleteGroupPictureCallback::ProcessFrameData() {
    if (!FindLinkExtractionRecord()) return 0;
    if (IsTextFrameItem(item)) return 0;
    if (gEngineState.RunStatus != 0 || linkRecord.locked != 0 || extractionRecord->locked != 0) return 0;
    uint8 first = 0, second = 0;
    if (GroupPictureGetFrameState(item, &first, &second) != 0 || first == 0 || second == 0) return 0;
    // Only an extraction record with nodata equal to 1 calls for the question. Once the user has
    // chosen to apply the answer to all, applyToAll stays set in this walker and later frames are
    // deleted without asking.
    if (extractionRecord->nodata == 1 && applyToAll == 0) {
        // Nothing is deleted unless the user says so: a dialog that cannot be shown, or one
        // cancelled, keeps the picture and ends the walk.
        GroupPictureConfirmation& confirmation = GetGroupPictureConfirmation();
        // The answer is preset to keep because the object is shared by all uses of the dialog and
        // could still hold the delete of the last one.
        confirmation.answer = kGroupPictureAnswerKeep;
        confirmation.applyToAll = applyToAll;
        const bool shown = OpenPluginDialog(kGroupPictureConfirmDialog, 0, 0, -1, -1, kGroupPictureAnswerDelete);
        applyToAll = confirmation.applyToAll;
        if (!shown || confirmation.answer != kGroupPictureAnswerDelete) {
            // The stop flag is needed because the result of ProcessFrameData is not looked at. The
            // picture of this frame stays, and so do those of the frames not yet reached.
            if (stopFlag) *stopFlag = 1;
            return 0;
        }
    }
    const int16 deleted = GroupPictureDeleteFromFrame(item);
    if (deleted != 0 && gEngineState.RunStatus == 0) gEngineState.RunStatus = deleted;
    return 0;
}

// The one object through which the dialog and the walker exchange the answer; it keeps its values
// from one dialog to the next.
GroupPictureConfirmation& GetGroupPictureConfirmation() {
    static GroupPictureConfirmation confirmation;
    return confirmation;
}

TGPXGetTgFrameLinkCountCallback::TGPXGetTgFrameLinkCountCallback(int16 show, int32* count, PMString text,
                                                                 int32 frameKind, const unsigned char* extraction)
    : TGPXFrameWalker(show, 0, text,
                      FrameWalkerSetup{true, false, true, FrameWalkerSetup::DataHook::kParseLink, kFrameLinkTagKey,
                                       frameKind}),
      counter(count),
      countAll(extraction == nullptr) {
    if (extraction) CopyPStr(extractionName, 256, extraction);
}

int32 TGPXGetTgFrameLinkCountCallback::ProcessFrameData() {
    // A null extraction name in the constructor means that every parsed link counts. The counter
    // is only raised, never set to 0, so the caller provides the starting value.
    if (counter && (countAll || PStrCompare(linkRecord.extractionRecord, extractionName) == 0)) ++*counter;
    return 0;
}

TGPXGetPxFrameParamsCallback::TGPXGetPxFrameParamsCallback(int16 show, PMString text, int32 frameKind,
                                                           const FrameParamsOutputs& outputs)
    : TGPXFrameWalker(show, 0, text,
                      FrameWalkerSetup{true, true, true, FrameWalkerSetup::DataHook::kParseLink, kFrameLinkTagKey,
                                       frameKind}),
      out(outputs) {}

// Gathers many facts about the linked frames in one pass. Each output is optional, and flags are
// only set and counters only raised, so the caller has to initialise them. Count and sequence come
// before the extraction record lookup, so a link whose record is not in the definition still adds
// to them.
int32 TGPXGetPxFrameParamsCallback::ProcessFrameData() {
    int32 sequence = 0;
    PStrToNum(linkRecord.searchKey, &sequence);
    if (out.linkCount) ++*out.linkCount;
    if (out.highestSequence && sequence > *out.highestSequence) *out.highestSequence = sequence;
    // The sequence starts at 0, and a key that reads as 0 is not entered among the used numbers.
    if (sequence != 0) AddUsedSequenceNumber(sequence);
    if (!FindLinkExtractionRecord()) return 0;
    const ExtractionRecord& extraction = *extractionRecord;
    const PMString linkName = NameOf(linkRecord.extractionRecord);
    auto keyword = [](const char* key) { return PMString(key, PMString::kTranslateDuringCall); };

    if (out.consecutiveNumbers) {
        const PMString consecutive = keyword(kConsecutiveNumberKeywordKey);
        // The keyword counts in two forms: as the link's own name, or as the data function of a
        // type 0 record.
        const bool byFunction = extraction.type == 0 && extraction.dataFunction[0] != 0 &&
                                NameOf(extraction.dataFunction) == consecutive;
        if (linkName == consecutive || byFunction) *out.consecutiveNumbers = 1;
    }
    if (extraction.type == 2) {
        // The name is taken while the counter is still 0, thus from the first such link. A caller
        // that wants the name must also pass a counter that starts at 0.
        if (out.type2Count && *out.type2Count == 0 && out.firstType2Name) *out.firstType2Name = NameOf(extraction.name);
        if (out.type2Count) ++*out.type2Count;
    }
    if (extraction.type == 0 && extraction.importFilter != 0) {
        if (out.importFilterCount && *out.importFilterCount == 0 && out.firstImportFilterName)
            *out.firstImportFilterName = NameOf(extraction.name);
        if (out.importFilterCount) ++*out.importFilterCount;
    }
    // A data format set in the record decides on its own; the link's name is looked at only when
    // the format is empty.
    if (out.barcodes && IsModuleBarcodeName(extraction.dataFormat[0] != 0 ? NameOf(extraction.dataFormat) : linkName))
        *out.barcodes = 1;
    if (out.type3Links && extraction.type == 3) *out.type3Links = 1;
    if (out.rule29Count && FrameRulesHaveCode29(item)) ++*out.rule29Count;
    // The test for an empty name keeps the first one found. A frame that is itself a 2D barcode
    // does not qualify.
    if (out.twoDBarcodeDataName && out.twoDBarcodeDataName->IsEmpty() && extraction.type == 0 &&
        NameOf(extraction.dataFunction) == keyword(kRead2DBarcodeDataKeywordKey) && !Is2DBarcodeFrame(item, 0, nullptr))
        *out.twoDBarcodeDataName = NameOf(extraction.name);
    if (out.insideSpline && IsInsideSplineItem(item)) *out.insideSpline = 1;
    if (out.ruleCodes14To18 && FrameRulesHaveCodes14To18(item)) *out.ruleCodes14To18 = 1;
    if (out.textFrameWithoutColumn && IsTextFrameItem(item)) {
        InterfacePtr<IGraphicFrameData> frame(item, UseDefaultIID());
        if (!frame || !frame->GetTextContentUID().IsValid()) *out.textFrameWithoutColumn = 1;
    }
    return 0;
}

// ---- Collecting walkers ------------------------------------------------------------------------

TGPXNameBoxCallback::TGPXNameBoxCallback(int16 show, UIDList* list, PMString text)
    : TGPXFrameWalker(show, 0, text,
                      FrameWalkerSetup{false, false, false, FrameWalkerSetup::DataHook::kKeepBlock, kControlBoxTagKey}) {
    itemList = list;
}

int16 TGPXNameBoxCallback::OnFrameData(void* block) {
    if (block) return 1;
    // The mark is kept in the merge mode's tag data whatever the mode (MakeControlBox), so that
    // catalog mode sees the same boxes.
    void* mark = gEngineState.ProductMode == kProductModeMerge
                     ? nullptr
                     : CopyFrameTagRecord(item, kControlBoxTagKey, kProductModeMerge);
    if (!mark) return 0;
    // The copy was made only to learn whether the mark exists. The item is kept with a null
    // dataBlock, which is enough because ProcessFrameData uses the item alone.
    FreeMemoryBlock(mark);
    return 1;
}

int32 TGPXNameBoxCallback::ProcessFrameData() {
    AppendItem(item);
    return 0;
}

TGPXNamedObjectCallback::TGPXNamedObjectCallback(int16 show, const unsigned char* sought, UIDList* list,
                                                 PMString text)
    : TGPXFrameWalker(show, 0, text,
                      FrameWalkerSetup{false, false, false, FrameWalkerSetup::DataHook::kKeepBlock, kObjectNameTagKey}) {
    itemList = list;
    CopyPStr(name, 256, sought);
}

int32 TGPXNamedObjectCallback::ProcessFrameData() {
    unsigned char stored[kObjectNameTextSize];
    // The block's size goes along so that the record can be checked against it. A block that
    // cannot be read as a name record is passed over without an error.
    if (!ReadObjectNameRecord(static_cast<const uint8*>(dataBlock), GetMemoryBlockSize(dataBlock), stored)) return 0;
    if (PStrCompare(stored, name) == 0) AppendItem(item);
    return 0;
}

TGPXThreadedTextFramesCallback::TGPXThreadedTextFramesCallback(UIDList* list, int16 clearMark, int16 show,
                                                               PMString text)
    : TGPXFrameWalker(show, 0, text,
                      FrameWalkerSetup{false, false, false, FrameWalkerSetup::DataHook::kKeepBlock,
                                       kThreadedFrameTagKey}),
      clear(clearMark) {
    itemList = list;
}

int32 TGPXThreadedTextFramesCallback::ProcessFrameData() {
    // Listed before the mark is cleared, so the frame is in the list even when the clearing fails.
    AppendItem(item);
    if (clear && !SetItemDataBlock(item, kItemDataPageItem, kThreadedFrameTagKey, nullptr, 0, kProductModeMerge) &&
        gEngineState.RunStatus == 0)
        gEngineState.RunStatus = kFrameLinkNotStored;
    return 0;
}

// ---- Merge passes ------------------------------------------------------------------------------

TGPXOptimizeTextFrameCallback::TGPXOptimizeTextFrameCallback(int16 show, int32 total, PMString text,
                                                             int32 frameKind)
    : TGPXFrameWalker(show, total, text,
                      FrameWalkerSetup{true, true, true, FrameWalkerSetup::DataHook::kParseLink, kFrameLinkTagKey,
                                       frameKind}) {}

// The total includes the story's closing character. With a total of 10, eight characters are
// deleted from index 1, which leaves index 0 and the closing character. Below 3 there is nothing
// between the two, and an item without a story also gives 0.
int32 TGPXOptimizeTextFrameCallback::KeepFirstCharacter(const UIDRef& frame) {
    InterfacePtr<ITextModel> story(TextUtils::GetStoryOfFrame(frame), UseDefaultIID());
    if (!story) return 0;
    const int32 total = story->TotalLength();
    if (total < 3) return 0;
    int32 from = 1;
    return DeleteStoryText(story.get(), &from, total - 2);
}

// Shortens the text of a linked text frame to its first character. Frames with a locked link or
// record, records with nodata equal to 1 and, after an earlier error, all frames are left as they
// are.
int32 TGPXOptimizeTextFrameCallback::ProcessFrameData() {
    if (!FindLinkExtractionRecord()) return 0;
    uint8 second = 0;
    if (Is2DBarcodeFrame(item, 0, &second) && second != 0) return 0;
    if (CheckFrameFieldKind(item, extractionRecord, 0) == 0) return 0;
    if (gEngineState.RunStatus != 0 || linkRecord.locked != 0 || extractionRecord->locked != 0 ||
        extractionRecord->nodata == 1 || !IsTextFrameItem(item))
        return 0;
    if (const int32 edited = KeepFirstCharacter(item)) gEngineState.RunStatus = static_cast<int16>(edited);
    return 0;
}

TGPXProofFrameCallback::TGPXProofFrameCallback(int16 show, int32 total, PMString text, int32 frameKind)
    : TGPXFrameWalker(show, total, text,
                      FrameWalkerSetup{true, false, true, FrameWalkerSetup::DataHook::kParseLink, kFrameLinkTagKey,
                                       frameKind}) {}

int16 TGPXProofFrameCallback::OnFrameData(void* block) {
    extractionRecord = nullptr;
    return ParseLinkHook(block);
}

// Puts a description of the link in place of the frame's content: a picture in frames that hold no
// text, barcode text in 2D barcode frames, and plain story text in the rest. An earlier error, a
// failed parse of this link included, leaves the frame unchanged.
int32 TGPXProofFrameCallback::ProcessFrameData() {
    if (gEngineState.RunStatus != 0) return 0;
    PMString proof = MakeLinkProofText(linkRecord);
    if (!IsTextFrameItem(item)) {
        PlaceLabelSnapshotInFrame(item, proof, 1, 0, 1);
        return 0;
    }
    PMString boxTag(kTGPXBoxTagProofStringKey);
    boxTag.Translate();
    // Added after the branch for other frames, so the box tag text appears only in text frames.
    proof.Append(boxTag);
    if (Is2DBarcodeFrame(item, 0, nullptr)) {
        InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
        InterfacePtr<ITextModel> story(TextUtils::GetStoryOfFrame(item), UseDefaultIID());
        if (manager && story) {
            int32 start = 0;
            int32 length = story->TotalLength();
            // The tag runs go before the text is set. If they cannot be removed, the barcode text
            // stays as it was.
            if (const ErrorCode removed = manager->RemoveTagRuns(story.get(), start, length)) {
                gEngineState.RunStatus = static_cast<int16>(removed);
                return 0;
            }
        }
        const int16 shown = TwoDBarcodeSetFrameText(item, proof);
        if (shown != 0) gEngineState.RunStatus = shown;
        return 0;
    }
    // Comes before the length is read below: afterwards the story has at most one character
    // besides the closing one, so replacing a single character is enough. A story of 40 shrinks to
    // 2, and index 0 is then replaced by the proof text.
    if (const int32 cut = TGPXOptimizeTextFrameCallback::KeepFirstCharacter(item)) {
        gEngineState.RunStatus = static_cast<int16>(cut);
        return 0;
    }
    InterfacePtr<ITextModel> story(TextUtils::GetStoryOfFrame(item), UseDefaultIID());
    if (!story) return 0;
    int32 start = 0;
    // The story's closing character stays; a story of that character alone gets the text before it.
    const int32 replaced = story->TotalLength() > 1 ? 1 : 0;
    const ErrorCode result = replaced ? ReplaceStoryText(story.get(), &start, 1, WideString(proof))
                                      : InsertStoryText(story.get(), 0, proof.GetUTF8String());
    if (result != kSuccess) gEngineState.RunStatus = static_cast<int16>(result);
    return 0;
}

TGPXVarLnkRptFrameCallback::TGPXVarLnkRptFrameCallback(int16 show, int32 total, PMString text, int32 frameKind)
    : TGPXFrameWalker(show, total, text,
                      FrameWalkerSetup{true, true, true, FrameWalkerSetup::DataHook::kParseLink, kFrameLinkTagKey,
                                       frameKind}) {}

int32 TGPXVarLnkRptFrameCallback::ProcessFrameData() {
    if (gEngineState.RunStatus != 0) return 0;
    PageInfo page;
    (void)GetPageInfoOfItem(item, &page);  // an item on no page gives index -1 and no name
    VariableLinkPlace place;
    place.item = item;
    place.pageIndex = page.pageIndex;
    // Copies as many bytes as the field in the report's place holds, so the page name in PageInfo
    // has to be at least that large.
    std::memcpy(place.pageName, page.pageName, sizeof place.pageName);
    gEngineState.RunStatus =
        AddVariableLinkReportEntry(definition, linkRecord, place, 0, 0, nullptr, gEngineState.RunStatus);
    return 0;
}

// ---- Chart tags --------------------------------------------------------------------------------

TGPXTolveChartTagFrameCallback::TGPXTolveChartTagFrameCallback(PMString name, int16 clearTag, int16 show,
                                                               UIDList* list, PMString text)
    : TGPXFrameWalker(show, 0, text,
                      FrameWalkerSetup{false, false, false, FrameWalkerSetup::DataHook::kKeepBlock, kChartTagKey}),
      chartName(name),
      clear(clearTag) {
    itemList = list;
}

int32 TGPXTolveChartTagFrameCallback::ProcessFrameData() {
    if (!item.IsValid()) return 0;
    alignas(8) unsigned char record[ChartTagRecord::kSize] = {};
    const int16 copied = CopyChartTagRecord(dataBlock, 0, record, 0);
    if (copied != 0) {
        gEngineState.RunStatus = copied;
        // The result is not looked at by the base; it is the run status that carries the failure
        // to the caller.
        return copied;
    }
    // Names are compared as PMStrings, and a frame with another name keeps its tag even when
    // clearing is asked for.
    if (NameOf(record + ChartTagRecord::kName) != chartName) return 0;
    AppendItem(item);
    if (clear && !SetItemDataBlock(item, kItemDataPageItem, kChartTagKey, nullptr, 0, gEngineState.ProductMode) &&
        gEngineState.RunStatus == 0)
        gEngineState.RunStatus = kFrameLinkNotStored;
    return 0;
}

TGPXTolveSortFrameCallback::TGPXTolveSortFrameCallback(int16 show, int32 total, PMString text)
    : TGPXFrameWalker(show, total, text, FrameWalkerSetup{false, false, false, FrameWalkerSetup::DataHook::kKeepBlock}) {}

int16 TGPXTolveSortFrameCallback::OnFrameData(void* block) {
    if (!block) return 0;
    gEngineState.RunStatus = CopyChartTagRecord(block, 0, chartRecord, gEngineState.RunStatus);
    // The frame is kept even if the copy failed; ProcessFrameData then sees the run status and
    // lists nothing.
    return 1;
}

int32 TGPXTolveSortFrameCallback::ProcessFrameData() {
    if (gEngineState.RunStatus != 0) return 0;
    const int32 page = PageIndexOfItem(item);
    // A named chart tag enters the number list and an unnamed one the frame list, so a frame is
    // never in both.
    if (chartRecord[ChartTagRecord::kName] != 0) {
        AddChartNumber(page);
    } else {
        AddChartFrameByPosition(page);
    }
    return 0;
}

void TGPXTolveSortFrameCallback::AddChartNumber(int32 page) {
    // The host's whole-number reading: "007" is 7, "A7" or a number past int32 no number.
    bool isNumber = false;
    const int32 number = NameOf(chartRecord + ChartTagRecord::kName).AsNumber(&isNumber);
    if (!isNumber) return;
    auto& numbers = ChartLists().numbers;
    // Walks to the first pair that is not smaller. With (1,3), (1,7) and (2,1) listed, the pair
    // (1,5) stops at (1,7) and goes in before it, while a second (1,7) stops at its equal and is
    // dropped.
    auto at = numbers.begin();
    while (at != numbers.end() && (at->page < page || (at->page == page && at->number < number))) ++at;
    if (at != numbers.end() && at->page == page && at->number == number) return;
    numbers.insert(at, TolveChartPair{page, number});
}

// Keeps the frames in reading order: by page, then from top to bottom, then from left to right.
// Bounds are read anew for each comparison, so the order relies on listed frames neither moving
// nor disappearing while the list is built.
void TGPXTolveSortFrameCallback::AddChartFrameByPosition(int32 page) {
    TolveChartLists& lists = ChartLists();
    PMRect bounds;
    GetItemBoundsInSpread(&bounds, item);
    std::size_t at = 0;
    for (; at < lists.frames.size(); ++at) {
        const int32 listedPage = lists.framePages[at];
        if (listedPage > page) break;
        if (listedPage < page) continue;
        PMRect listed;
        GetItemBoundsInSpread(&listed, lists.frames[at]);
        // A listed frame that lies lower ends the search. For tops that are equal within the
        // tolerance the left edges decide: with lefts of 50 and 200 listed, a new frame at 100
        // goes between them. A full tie runs on, so the frame met first stays first.
        if (listed.Top() - bounds.Top() > kPositionTolerance) break;
        if (std::fabs(listed.Top() - bounds.Top()) < kPositionTolerance && listed.Left() - bounds.Left() > kPositionTolerance)
            break;
    }
    // Both inserts use the same index, which keeps each frame paired with its page.
    lists.frames.insert(lists.frames.begin() + static_cast<std::ptrdiff_t>(at), item);
    lists.framePages.insert(lists.framePages.begin() + static_cast<std::ptrdiff_t>(at), page);
}

// Gives a reference to the live list, not a copy: a later sort walk or clearing changes what the
// caller sees, and iterators into it do not survive that.
const std::vector<UIDRef>& GetTolveChartFrameList() { return ChartLists().frames; }
const std::vector<TolveChartPair>& GetTolveChartNumberList() { return ChartLists().numbers; }

// Empties the frames and their pages together but leaves the number list, which only
// FreeTolveChartLists drops.
void ClearTolveChartFrameList() {
    ChartLists().frames.clear();
    ChartLists().framePages.clear();
}

void FreeTolveChartLists() { ChartLists() = TolveChartLists(); }

// ---- Removal, search and replace, linked files -------------------------------------------------

TGPXRemoveInfoFrameCallback::TGPXRemoveInfoFrameCallback(int16 show, int32 total, PMString text)
    : TGPXFrameWalker(show, total, text, FrameWalkerSetup{false}) {}

// A frame may carry a rule without a link record, so the rule status decides when there is no
// block.
int16 TGPXRemoveInfoFrameCallback::OnFrameData(void* block) {
    if (block) return 1;
    return IsFrameRuleStatusOk(item) ? 1 : 0;
}

int32 TGPXRemoveInfoFrameCallback::ProcessFrameData() {
    // Null data of length 0 takes the link record off the item. The rule is removed next even if
    // this failed, and the first error is the one kept.
    if (!SetItemDataBlock(item, kItemDataPageItem, kFrameLinkTagKey, nullptr, 0, gEngineState.ProductMode) &&
        gEngineState.RunStatus == 0)
        gEngineState.RunStatus = kFrameLinkNotStored;
    const int16 removed = RulesRemoveFrameRule(item);
    // A missing rules module is no failure here, since link records can be removed without it.
    if (removed != 0 && removed != kModuleAbsentResult && gEngineState.RunStatus == 0) gEngineState.RunStatus = removed;
    return 0;
}

TGPXSrchRplcPhFrameCallback::TGPXSrchRplcPhFrameCallback(int16 show, int32 total, PMString text)
    : TGPXFrameWalker(show, total, text, FrameWalkerSetup{}) {}

void TGPXSrchRplcPhFrameCallback::SetNewKey(const unsigned char* key) { CopyPStr(newKey, 256, key); }

int32 TGPXSrchRplcPhFrameCallback::ProcessFrameData() {
    if (gEngineState.RunStatus != 0) return 0;  // a link that did not parse is not written back
    (void)ApplyPlaceholderSearchReplace(&linkRecord);  // always 0
    // A link needs both its key and its extraction record name. If the replacement emptied either
    // one, the record is removed when the preference says so; otherwise the stored record stays as
    // it was before the replacement.
    if (linkRecord.searchKey[0] != 0 && linkRecord.extractionRecord[0] != 0) {
        const int16 written = WriteFrameLinkRecord(item, &linkRecord, 0);
        if (written != 0) gEngineState.RunStatus = written;
    } else if (MainPrefs.Get(kPrefSearchReplaceRemoveEmptied) != 0) {
        if (!SetItemDataBlock(item, kItemDataPageItem, kFrameLinkTagKey, nullptr, 0, gEngineState.ProductMode))
            gEngineState.RunStatus = kFrameLinkNotStored;
    }
    return 0;
}

// The 32-bit flag is reduced to 0 or 1 before narrowing, since a plain cast to 16 bits would turn
// a value such as 65536 into 0.
TGPXUpdtLnkdFilesFrameCallback::TGPXUpdtLnkdFilesFrameCallback(int32 show, int32 total, PMString text, int16)
    : TGPXFrameWalker(static_cast<int16>(show != 0), total, text, FrameWalkerSetup{}) {}

int32 TGPXUpdtLnkdFilesFrameCallback::ProcessFrameData() {
    hasLink = 1;
    return 0;
}

// Tries to relink graphics in frames that carry no link record of the product; hasLink marks those
// that do. A non-zero result, from the status query or from the relinking, makes the driver stop.
int32 TGPXUpdtLnkdFilesFrameCallback::OnFrameDone() {
    int32 result = 0;
    if (!hasLink && IsGraphicFrameItem(item)) {
        int16 linkStatus = 0;
        unsigned char fileName[256] = {};
        InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
        const bool placed = hierarchy && hierarchy->GetChildCount() > 0 &&
                            LinkUtils::GetStatus(UIDRef(item.GetDataBase(), hierarchy->GetChildUID(0))) !=
                                LinkStatus::kEmbedded &&
                            InterfacePtr<IPlacedGraphicData>(UIDRef(item.GetDataBase(), hierarchy->GetChildUID(0)),
                                                             UseDefaultIID());
        // A frame that shows no linked file has nothing to relink.
        if (placed) result = GetGraphicLinkStatus(item, &linkStatus, fileName);
        // Missing files are looked up, and so are links with a status beyond kGraphicLinkEmbedded.
        // A merely modified link is not relinked here.
        if (placed && result == 0 && (linkStatus == kGraphicLinkMissing || linkStatus > kGraphicLinkEmbedded)) {
            const std::string name(reinterpret_cast<const char*>(fileName + 1), fileName[0]);
            char path[1024] = {};
            bool found = false;
            // The search gets the file name from the old link and answers through path and found.
            // An absent module is not an error: found stays false and the graphic keeps its link.
            const int16 looked = EngineHook::FindLinkedFile(item.GetDataBase(), name.c_str(), path, sizeof path, &found);
            if (looked != 0 && looked != kModuleAbsentResult && gEngineState.RunStatus == 0)
                gEngineState.RunStatus = looked;
            if (found) result = RelinkGraphicToFile(item, path);
        }
    }
    // Cleared for the next item, which may have no record and would then never reach
    // ProcessFrameData.
    hasLink = 0;
    return result;
}
