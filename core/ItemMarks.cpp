// Item marks; see ItemMarks.h.
#include "ItemMarks.h"

#include "CommandSequences.h"
#include "EngineState.h"
#include "FrontDocument.h"
#include "ICommand.h"
#include "GraphicHelper.h"
#include "ISwatchList.h"
#include "ItemDataBlocks.h"
#include "LayoutUtils.h"
#include "MemoryShims.h"
#include "ModuleClients.h"
#include "ModuleRequest.h"
#include "PStrings.h"
#include "PdfPlaceOptions.h"
#include "TagBlocks.h"

#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Keeps small records in the tag data of page items and in the document data block, and brings a
// marked frame's look in step with its record. The page-item functions change the record first and
// touch colours or adornments only once that succeeded, so a refused record leaves the look alone.
// The document functions first settle which object stands for the document, falling back to the
// front one. A block handed to SetItemDataBlock is given away, while a block got from
// GetItemDataBlock must be freed here. Pre-flight and PDF page records follow
// gEngineState.ProductMode; the others stay in merge mode.
constexpr PMReal kControlBoxFillTint = 20.0;
constexpr PMReal kControlBoxStrokeTint = 100.0;
constexpr PMReal kControlBoxStrokeWeight = 5.0;

// Gives the frame the mark's colour (the swatch of that name), tints, stroke weight and stroke type
// in one go, then makes it print or not.
int32 SetMarkAttributes(const UIDRef& frame, const char* swatchName, PMReal fillTint, PMReal strokeTint,
                        PMReal weight, ClassID strokeType, bool nonPrinting) {
    VLMGraphicHelper helper(frame);
    UID swatch;
    // A UID means something only within its own database, so the swatch is looked up in the
    // frame's.
    helper.GetSwatchUID(swatch, PMString(swatchName), frame.GetDataBase());
    helper.AddFillRendering(swatch);
    helper.AddFillTint(fillTint);
    helper.AddStrokeRendering(swatch);
    helper.AddStrokeTint(strokeTint);
    helper.AddStrokeWeight(weight);
    helper.AddStrokeType(strokeType);
    // An error here returns before the printing flag is touched, so the flag keeps its old value.
    if (const ErrorCode err = helper.ApplyAttributes(); err != kSuccess) return err;
    GraphicAttributes printing;
    printing.nonPrinting = nonPrinting;
    // Only nonPrinting was filled in above, and kNonPrinting names it as the one attribute to set.
    return LayoutUtils::SetGraphicAttributes(UIDList(frame), printing, GraphicAttributes::kNonPrinting);
}

}  // namespace

// MakeControlBox uses these texts as frame labels and takes an empty one as the sign to set no
// label.
PMString GetControlBoxKindName(int32 kind) {
    switch (kind) {
        case kControlBoxFileName: return PMString("File Name");
        case kControlBoxCopies: return PMString("Number of Copies");
        case kControlBoxPostScriptDocumentStart: return PMString("Insert PostScript At Document Start");
        case kControlBoxPostScriptDocumentEnd: return PMString("Insert PostScript At Document End");
        case kControlBoxPostScriptPageStart: return PMString("Insert PostScript At Page Start");
        case kControlBoxPostScriptPageEnd: return PMString("Insert PostScript At Page End");
        default: return PMString();
    }
}

// The range test relies on the four PostScript kinds being consecutive, 2 to 5; a new kind
// numbered between them would turn yellow too. The result is a string literal, so callers must not
// free it.
const char* GetControlBoxSwatchName(int32 kind) {
    if (kind == kControlBoxCopies) return "Cyan";
    if (kind >= kControlBoxPostScriptDocumentStart && kind <= kControlBoxPostScriptPageEnd) return "Yellow";
    return "Magenta";
}

// The steps run in the order record, look, adornment, label, and the first failure ends them.
// Nothing done earlier is undone here: if the adornment fails, the record and colours stay unless
// the caller's own sequence is aborted.
int32 MakeControlBox(const UIDRef& frame, uint32 kind) {
    void* block = AllocateMemoryBlock(static_cast<int32>(sizeof(int32)));
    if (!block) return kControlBoxNotStored;
    // The record is signed although the parameter is not: 0xFFFFFFFF is stored as -1, which gets
    // the magenta look and no label.
    const auto value = static_cast<int32>(kind);
    std::memcpy(block, &value, sizeof value);
    // The block belongs to SetItemDataBlock from here on, whatever it answers, so the failure path
    // must not free it.
    if (!SetItemDataBlock(frame, kItemDataPageItem, kControlBoxTagKey, block, sizeof value, kProductModeMerge))
        return kControlBoxNotStored;
    if (const int32 err = SetMarkAttributes(frame, GetControlBoxSwatchName(value), kControlBoxFillTint,
                                            kControlBoxStrokeTint, kControlBoxStrokeWeight, kDashedPathStrokerBoss, true))
        return err;
    if (const int32 err = LayoutUtils::AddAdornment(UIDList(frame), kControlBoxAdornmentClass)) return err;
    const PMString name = GetControlBoxKindName(value);
    if (name.IsEmpty()) return 0;
    unsigned char label[256] = {};
    // The label holds a length byte and then the text, so 255 bytes of text fill the 256-byte
    // buffer exactly; a higher limit would overrun it.
    PMStringToPStrLimited(name, label, 255);
    const int16 named = ScriptModuleSetItemText(frame, label, nullptr, nullptr, nullptr);
    // Without the scripting-support module the frame keeps no name; that is no failure.
    return named == kModuleAbsentResult ? 0 : named;
}

int32 RemoveControlBox(const UIDRef& frame) {
    if (!SetItemDataBlock(frame, kItemDataPageItem, kControlBoxTagKey, nullptr, 0, kProductModeMerge))
        return kControlBoxNotStored;
    // MakeControlBox does not save the frame's earlier fill and stroke, so they cannot come back
    // here; the frame ends up plain.
    if (const int32 err = SetMarkAttributes(frame, kNoneSwatchName, 0, 0, 0, kSolidPathStrokerBoss, false))
        return err;
    return LayoutUtils::RemoveAdornment(UIDList(frame), kControlBoxAdornmentClass);
}

int32 TogglePassThroughMark(const UIDRef& frame) {
    if (!frame.IsValid()) return kControlBoxNotStored;
    // Read once, before anything changes: the step's name, the record change and the adornment
    // change must all follow the same answer, and a second reading after the record changed could
    // give the opposite one.
    const bool marked = IsImagePassThrough(frame);
    // Without a sequence (one could not begin) the two steps are two undo steps; the work goes on.
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    if (sequence)
        sequence->SetName(PMString(marked ? "0x1B9D00kTGPXUnMarkImageAsPassThruMenuKey"
                                          : "0x1B9D00kTGPXMarkImageAsPassThruMenuKey",
                                   PMString::kTranslateDuringCall));
    // Each return after the sequence has begun goes through Finish, which closes it: 0 ends it,
    // anything else aborts it. An error while ending replaces the 0, so success is reported only
    // for a completed sequence.
    const auto Finish = [sequence](int32 result) {
        if (!sequence) return result;
        if (result == 0) {
            const ErrorCode ended = CmdUtils::EndCommandSequence(sequence);
            return ended == kSuccess ? 0 : static_cast<int32>(ended);
        }
        // The record stored or removed before a failing adornment goes back with it.
        CmdUtils::AbortCommandSequence(sequence);
        return result;
    };
    // Stays false when the allocation fails, so running out of memory takes the same abort path as
    // a refused record.
    bool stored = false;
    if (marked) {
        stored = SetItemDataBlock(frame, kItemDataPageItem, kPassThroughTagKey, nullptr, 0, kProductModeMerge);
    } else if (void* block = AllocateClearedMemoryBlock(4)) {
        // The block is taken over whatever the answer.
        stored = SetItemDataBlock(frame, kItemDataPageItem, kPassThroughTagKey, block, 4, kProductModeMerge);
    }
    if (!stored) return Finish(kControlBoxNotStored);
    const UIDList frames(frame);
    // The adornment command runs while the argument is evaluated, thus inside the still open
    // sequence, before Finish closes it.
    return Finish(marked ? LayoutUtils::RemoveAdornment(frames, kPassThroughAdornmentClass)
                         : LayoutUtils::AddAdornment(frames, kPassThroughAdornmentClass));
}

// ---- Pre-flight information ----------------------------------------------------------------------

namespace {

constexpr const char* kStorePreflightInfoSequenceKey = "0x1B9B00kTGPXStorePreflightInfoSequenceStringKey";

// The document workspace of `document`, or of the front document when the reference names no
// database; an invalid reference when there is no document.
UIDRef PreflightInfoOwner(const UIDRef& document) {
    IDocument* doc = DocumentOrFront(document);
    if (!doc || !doc->GetDocDataBase()) return kInvalidUIDRef;
    // For document records any object of the database names the document; here it is the
    // workspace, in LabelSortOwner the root.
    return UIDRef(doc->GetDocDataBase(), doc->GetDocWorkSpace());
}

}  // namespace

int16 GetPreflightInfoData(const UIDRef& document, PMString* text) {
    const UIDRef owner = PreflightInfoOwner(document);
    if (!owner.GetDataBase() || !text) return kPreflightInfoNotStored;
    void* stored = nullptr;
    int32 length = 0;
    if (!GetItemDataBlock(owner, kItemDataDocument, kPreflightInfoTagKey, &stored, &length, gEngineState.ProductMode)) {
        FreeMemoryBlock(stored);
        return kPreflightInfoNotStored;
    }
    // The stored text has no terminator, so the string must be built from the length.
    text->SetUTF8String(std::string(static_cast<const char*>(stored), static_cast<size_t>(length)));
    FreeMemoryBlock(stored);
    return 0;
}

int16 SetPreflightInfoData(const UIDRef& document, const PMString& text) {
    const UIDRef owner = PreflightInfoOwner(document);
    if (!owner.GetDataBase()) return kPreflightInfoNotStored;
    const std::string utf8 = text.GetUTF8String();
    // The record length is an int32; a size above 2147483647 would not survive the cast below.
    if (utf8.size() > size_t(std::numeric_limits<int32>::max())) return kPreflightInfoNotStored;
    void* block = nullptr;
    // For an empty text the block stays null, which SetItemDataBlock takes as an order to remove
    // the record.
    if (!utf8.empty()) {
        block = AllocateClearedMemoryBlock(static_cast<int32>(utf8.size()));
        if (!block) return kPreflightInfoNotStored;
        std::memcpy(block, utf8.data(), utf8.size());
    }
    // Opened only after the checks and the allocation, so the early returns above leave no
    // sequence open.
    ICommandSequence* sequence = BeginNamedCommandSequence(kStorePreflightInfoSequenceKey);
    const bool stored = SetItemDataBlock(owner, kItemDataDocument, kPreflightInfoTagKey, block,
                                         static_cast<int32>(utf8.size()), gEngineState.ProductMode);
    // Ended even when storing failed, since it must not stay open; an error here counts as not
    // stored whatever `stored` says.
    if (EndCommandSequenceIfAny(sequence) != kSuccess) return kPreflightInfoNotStored;
    return stored ? 0 : kPreflightInfoNotStored;
}

// ---- Label-sort settings ------------------------------------------------------------------------

namespace {

constexpr const char* kStoreLabelSortSequenceKey = "0x1B9B00kTGPXStoreLabelSortSequenceStringKey";

// The item whose data block keeps the settings: `document` itself, or the front document's root
// when the reference names no database; an invalid reference when there is no document.
UIDRef LabelSortOwner(const UIDRef& document) {
    // A given reference is passed on unchanged; only its database matters for a document record.
    if (document.GetDataBase()) return document;
    IDocument* front = DocumentManager::GetFrontDocument();
    IDataBase* db = front ? front->GetDocDataBase() : nullptr;
    return db ? UIDRef(db, db->GetRootUID()) : UIDRef();
}

}  // namespace

int16 GetLabelSortSettings(const UIDRef& document, LabelSortSettings* settings) {
    const UIDRef target = LabelSortOwner(document);
    if (!settings || !target.GetDataBase()) return 1;
    void* data = nullptr;
    int32 length = 0;
    if (!GetItemDataBlock(target, kItemDataDocument, kLabelSortTagKey, &data, &length, kProductModeMerge)) return 1;
    // A record shorter than its layout is damaged and settles nothing.
    const bool whole = data && length >= LabelSortRecord::kSize;
    // The settings are filled completely or not at all. A record of 19 bytes is refused; one of 24
    // is accepted and its bytes from 16 on are ignored.
    if (whole) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::memcpy(&settings->columns, bytes + LabelSortRecord::kColumns, sizeof settings->columns);
        std::memcpy(&settings->rows, bytes + LabelSortRecord::kRows, sizeof settings->rows);
        std::memcpy(&settings->order, bytes + LabelSortRecord::kOrder, sizeof settings->order);
        std::memcpy(&settings->firstOption, bytes + LabelSortRecord::kFirstOption, sizeof settings->firstOption);
        std::memcpy(&settings->secondOption, bytes + LabelSortRecord::kSecondOption, sizeof settings->secondOption);
    }
    if (data) FreeMemoryBlock(data);
    return whole ? 0 : 1;
}

int16 SetLabelSortSettings(const UIDRef& document, const LabelSortSettings* settings) {
    const UIDRef target = LabelSortOwner(document);
    if (!settings || !target.GetDataBase()) return 1;
    // Cleared memory makes the reserved bytes 16 to 19 zero in the document, as no copy below
    // fills them.
    void* block = AllocateClearedMemoryBlock(LabelSortRecord::kSize);
    if (!block) return 1;
    auto* bytes = static_cast<unsigned char*>(block);
    std::memcpy(bytes + LabelSortRecord::kColumns, &settings->columns, sizeof settings->columns);
    std::memcpy(bytes + LabelSortRecord::kRows, &settings->rows, sizeof settings->rows);
    std::memcpy(bytes + LabelSortRecord::kOrder, &settings->order, sizeof settings->order);
    std::memcpy(bytes + LabelSortRecord::kFirstOption, &settings->firstOption, sizeof settings->firstOption);
    std::memcpy(bytes + LabelSortRecord::kSecondOption, &settings->secondOption, sizeof settings->secondOption);
    // The document data block is replaced inside a command, which the sequence makes one undo step.
    ICommandSequence* sequence = BeginNamedCommandSequence(kStoreLabelSortSequenceKey);
    const bool stored = SetItemDataBlock(target, kItemDataDocument, kLabelSortTagKey, block, LabelSortRecord::kSize,
                                         kProductModeMerge);
    if (EndCommandSequenceIfAny(sequence) != kSuccess) return 1;
    return stored ? 0 : 1;
}

// The older record of the PDF page: the page number alone, 4 bytes.
constexpr int32 kOldPdfPageFormLength = 4;

void SetPdfPageNumber(const UIDRef& item, int32 pageNumber, const int32* crop, const int16* transparent) {
    if (!item.IsValid()) return;
    ICommandSequence* sequence = BeginNamedCommandSequence("0x1B9D00kTGPXSetPDFPageNumberMenuKey");
    // These defaults hold when the item has no options yet; `crop` and `transparent` then override
    // them separately, so a caller can change one and keep the other.
    int32 cropTo = 0;
    uint16 background = 0;
    (void)GetPdfPlaceOptionsOfFrame(item, nullptr, &cropTo, &background, nullptr);  // none: the defaults
    if (crop) cropTo = *crop;
    const int16 transparentBackground = transparent ? *transparent : static_cast<int16>(background);

    // Read once so that both records go to the tag data of the same mode.
    const int16 mode = gEngineState.ProductMode;
    PMString text;
    FormatPdfPlaceOptions(pageNumber, cropTo, transparentBackground, text);
    const std::string utf8 = text.GetUTF8String();
    bool stored = false;
    if (void* block = AllocateMemoryBlock(static_cast<int32>(utf8.size()))) {
        std::memcpy(block, utf8.data(), utf8.size());
        stored = SetItemDataBlock(item, kItemDataPageItem, kPDFPlaceOptionsTagKey, block,
                                  static_cast<int32>(utf8.size()), mode);
    }
    // Asking for neither block nor length makes this a mere test of presence, with nothing to
    // free.
    if (stored && GetItemDataBlock(item, kItemDataPageItem, kOldPDFPlaceOptionsTagKey, nullptr, nullptr, mode)) {
        // Reset so that a failed allocation below counts as failure and rolls back the new record
        // as well.
        stored = false;
        if (void* block = AllocateMemoryBlock(kOldPdfPageFormLength)) {
            const uint32 page = static_cast<uint32>(pageNumber);
            // The low byte comes first on every machine, unlike the control-box kind: page 258 is
            // stored as 2, 1, 0, 0.
            const uint8 bytes[kOldPdfPageFormLength] = {uint8(page), uint8(page >> 8), uint8(page >> 16), uint8(page >> 24)};
            std::memcpy(block, bytes, sizeof bytes);
            stored = SetItemDataBlock(item, kItemDataPageItem, kOldPDFPlaceOptionsTagKey, block, kOldPdfPageFormLength, mode);
        }
    }
    if (stored) stored = LayoutUtils::AddAdornment(UIDList(item), kPdfPageAdornmentClass) == kSuccess;
    // Aborting takes back the records already written in this call. The function returns nothing,
    // so the caller does not learn of the failure.
    if (!stored && sequence) {
        CmdUtils::AbortCommandSequence(sequence);
        return;
    }
    (void)EndCommandSequenceIfAny(sequence);  // what could be stored without a sequence stays
}
