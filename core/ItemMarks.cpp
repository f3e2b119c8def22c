// Item marks; see ItemMarks.h.
#include "ItemMarks.h"

#include "EngineState.h"
#include "ICommand.h"
#include "GraphicHelper.h"
#include "ISwatchList.h"
#include "ItemDataBlocks.h"
#include "LayoutUtils.h"
#include "MemoryShims.h"
#include "ModuleClients.h"
#include "ModuleRequest.h"
#include "PStrings.h"
#include "TagBlocks.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr PMReal kControlBoxFillTint = 20.0;
constexpr PMReal kControlBoxStrokeTint = 100.0;
constexpr PMReal kControlBoxStrokeWeight = 5.0;

// Gives the frame the mark's colour (the swatch of that name), tints, stroke weight and stroke type
// in one go, then makes it print or not.
int32 SetMarkAttributes(const UIDRef& frame, const char* swatchName, PMReal fillTint, PMReal strokeTint,
                        PMReal weight, ClassID strokeType, bool nonPrinting) {
    VLMGraphicHelper helper(frame);
    UID swatch;
    helper.GetSwatchUID(swatch, PMString(swatchName), frame.GetDataBase());
    helper.AddFillRendering(swatch);
    helper.AddFillTint(fillTint);
    helper.AddStrokeRendering(swatch);
    helper.AddStrokeTint(strokeTint);
    helper.AddStrokeWeight(weight);
    helper.AddStrokeType(strokeType);
    if (const ErrorCode err = helper.ApplyAttributes(); err != kSuccess) return err;
    GraphicAttributes printing;
    printing.nonPrinting = nonPrinting;
    return LayoutUtils::SetGraphicAttributes(UIDList(frame), printing, GraphicAttributes::kNonPrinting);
}

}  // namespace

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

const char* GetControlBoxSwatchName(int32 kind) {
    if (kind == kControlBoxCopies) return "Cyan";
    if (kind >= kControlBoxPostScriptDocumentStart && kind <= kControlBoxPostScriptPageEnd) return "Yellow";
    return "Magenta";
}

int32 MakeControlBox(const UIDRef& frame, uint32 kind) {
    void* block = AllocateMemoryBlock(static_cast<int32>(sizeof(int32)));
    if (!block) return kControlBoxNotStored;
    const auto value = static_cast<int32>(kind);
    std::memcpy(block, &value, sizeof value);
    if (!SetItemDataBlock(frame, kItemDataPageItem, kControlBoxTagKey, block, sizeof value, kProductModeMerge))
        return kControlBoxNotStored;
    if (const int32 err = SetMarkAttributes(frame, GetControlBoxSwatchName(value), kControlBoxFillTint,
                                            kControlBoxStrokeTint, kControlBoxStrokeWeight, kDashedPathStrokerBoss, true))
        return err;
    if (const int32 err = LayoutUtils::AddAdornment(UIDList(frame), kControlBoxAdornmentClass)) return err;
    const PMString name = GetControlBoxKindName(value);
    if (name.IsEmpty()) return 0;
    unsigned char label[256] = {};
    PMStringToPStrLimited(name, label, 255);
    const int16 named = ScriptModuleSetItemText(frame, label, nullptr, nullptr, nullptr);
    // Without the scripting-support module the frame keeps no name; that is no failure.
    return named == kModuleAbsentResult ? 0 : named;
}

int32 RemoveControlBox(const UIDRef& frame) {
    if (!SetItemDataBlock(frame, kItemDataPageItem, kControlBoxTagKey, nullptr, 0, kProductModeMerge))
        return kControlBoxNotStored;
    if (const int32 err = SetMarkAttributes(frame, kNoneSwatchName, 0, 0, 0, kSolidPathStrokerBoss, false))
        return err;
    return LayoutUtils::RemoveAdornment(UIDList(frame), kControlBoxAdornmentClass);
}

int32 TogglePassThroughMark(const UIDRef& frame) {
    if (!frame.IsValid()) return kControlBoxNotStored;
    const bool marked = IsImagePassThrough(frame);
    // Without a sequence (one could not begin) the two steps are two undo steps; the work goes on.
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    if (sequence)
        sequence->SetName(PMString(marked ? "0x1B9D00kTGPXUnMarkImageAsPassThruMenuKey"
                                          : "0x1B9D00kTGPXMarkImageAsPassThruMenuKey",
                                   PMString::kTranslateDuringCall));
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
    bool stored = false;
    if (marked) {
        stored = SetItemDataBlock(frame, kItemDataPageItem, kPassThroughTagKey, nullptr, 0, kProductModeMerge);
    } else if (void* block = AllocateClearedMemoryBlock(4)) {
        // The block is taken over whatever the answer.
        stored = SetItemDataBlock(frame, kItemDataPageItem, kPassThroughTagKey, block, 4, kProductModeMerge);
    }
    if (!stored) return Finish(kControlBoxNotStored);
    const UIDList frames(frame);
    return Finish(marked ? LayoutUtils::RemoveAdornment(frames, kPassThroughAdornmentClass)
                         : LayoutUtils::AddAdornment(frames, kPassThroughAdornmentClass));
}

// ---- Small stored records ------------------------------------------------------------------
// The pre-flight information kept by document database until it is stored; see ItemMarks.h.

namespace {
std::vector<std::pair<IDataBase*, PMString>> gPreflightInfo;
}  // namespace

int16 SetPreflightInfoData(const UIDRef& document, const PMString& text) {
    IDataBase* db = document.GetDataBase();
    if (!db) return 1;
    for (auto& entry : gPreflightInfo) {
        if (entry.first != db) continue;
        entry.second = text;
        return 0;
    }
    gPreflightInfo.emplace_back(db, text);
    return 0;
}

PMString GetPreflightInfoData(const UIDRef& document) {
    for (const auto& entry : gPreflightInfo)
        if (entry.first == document.GetDataBase()) return entry.second;
    return PMString();
}

void ClearPreflightInfoData() { gPreflightInfo.clear(); }
