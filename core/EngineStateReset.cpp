// Start-up and shut-down of the run state; see EngineStateReset.h.
#include "EngineStateReset.h"

#include "CurrentDefinitionState.h"
#include "EngineHooks.h"
#include "EngineState.h"

#include "FileLayer.h"
#include "ImportProviders.h"
#include "Messages.h"
#include "OutputFormats.h"
#include "RunFlags.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

// The index of the host's import provider offering the format `formatName` (case ignored), asked
// in the host's order; when none does, the index of the provider offering "Text Import Filter", the
// host's plain-text import that stands in for a format it lacks; when that is missing too,
// kFallbackImportProviderIndex. The run state keeps the indices for the importers that ask for them.
constexpr int32 kFallbackImportProviderIndex = 6;
constexpr const char* kPlainTextFormatName = "Text Import Filter";

bool SameFormatName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

int32 FindImportProviderIndex(const char* formatName) {
    int32 plainText = kFallbackImportProviderIndex;
    for (int32 i = 0; i < ImportProviders::GetCount(); ++i) {
        const ImportProvider* provider = ImportProviders::GetNth(i);
        if (!provider) break;
        for (const std::string& name : provider->formatNames) {
            if (SameFormatName(name, formatName)) return i;
            if (SameFormatName(name, kPlainTextFormatName)) plainText = i;
        }
    }
    return plainText;
}

constexpr const char* kMonthKeys[12] = {
    "0x1B9E00kTGPXMonthJanuary",   "0x1B9E00kTGPXMonthFebruary", "0x1B9E00kTGPXMonthMarch",
    "0x1B9E00kTGPXMonthApril",     "0x1B9E00kTGPXMonthMay",      "0x1B9E00kTGPXMonthJune",
    "0x1B9E00kTGPXMonthJuly",      "0x1B9E00kTGPXMonthAugust",   "0x1B9E00kTGPXMonthSeptember",
    "0x1B9E00kTGPXMonthOctober",   "0x1B9E00kTGPXMonthNovember", "0x1B9E00kTGPXMonthDecember",
};

// Frees the run state's memory blocks (the service ignores null) and forgets them.
void ReleaseBuffers(EngineState& s) {
    (void)PathFree(&s.ErrorFilePath);  // the variable is ours: PathFree fails only for a missing one
    FreeMemoryHandle(s.FieldListHandle);
    s.FieldListHandle = nullptr;
    FreeMemoryHandle(s.WorkHandle3);
    s.WorkHandle3 = nullptr;
    FreeMemoryHandle(s.WorkHandle2);
    s.WorkHandle2 = nullptr;
    FreeMemoryBlock(s.MessageParamText);
    s.MessageParamText = nullptr;
}

}  // namespace

void InitEngineState() {
    EngineState& s = gEngineState;
    // Buffers of an earlier reset are released, so that a second reset leaks nothing; everything
    // else starts from the struct's reset values, so that no field is forgotten.
    ReleaseBuffers(s);
    ClearOutputJobParameters();
    EngineHook::ClearLineTestResults();
    ResetRunFlags();
    const int16 uiIsEnglish = s.UIIsEnglish;
    s = EngineState{};
    s.UIIsEnglish = uiIsEnglish;
    ClearCurrentDefinition();

    s.MessageParamText = static_cast<unsigned char*>(AllocateMemoryBlock(kEnginePStrSize));
    if (s.MessageParamText)
        s.MessageParamText[0] = 0;
    else
        ReportErrorKey("0x1B9E00kTGPXErrorReplaceableParamErrorStringMemory");

    s.FieldListHandle = AllocateMemoryHandle(0);
    s.WorkHandle2 = AllocateMemoryHandle(0);
    s.WorkHandle3 = AllocateMemoryHandle(0);

    s.RTFImportProviderIndex = FindImportProviderIndex("RTF Import Filter");
    s.TaggedTextImportProviderIndex = FindImportProviderIndex("InDesign Tagged Text");
    s.TextImportProviderIndex = FindImportProviderIndex("Text Import Filter");

    s.MonthNames.reserve(12);
    for (const char* key : kMonthKeys) {
        PMString name(key);
        name.Translate();
        s.MonthNames.push_back(name);
    }
}

void FreeEngineState() {
    EngineState& s = gEngineState;
    ReleaseBuffers(s);
    ClearOutputJobParameters();
    EngineHook::ClearLineTestResults();
    std::memset(s.CurrentSetupRecord, 0, sizeof s.CurrentSetupRecord);
    // The definitions were freed before this runs: a pointer kept would dangle.
    ClearCurrentDefinition();
    ResetRunFlags();
    s.RunStatus = 0;
}
