// The merge-parameters walker; see MergeParamsCallback.h.
#include "MergeParamsCallback.h"

#include "Barcodes.h"
#include "DefinitionSet.h"
#include "DocumentDefinitions.h"
#include "EngineHooks.h"
#include "MergeRunState.h"
#include "ModuleRequest.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "SystemServices.h"

namespace {

PMString NameOf(const unsigned char* name) {
    PMString text;
    PStrToPMString(text, name, 0);
    return text;
}

// The key is translated when the string is built, so link names and data functions are compared
// with the keyword in the user's language, not with the key itself.
PMString Keyword(const char* key) { return PMString(key, PMString::kTranslateDuringCall); }

}  // namespace

bool IsModuleBarcodeName(const PMString& name) {
    // The prefix must stand at the very start: an index above 0, as in "A_BARCODE_X", does not
    // count. Both prefixes are literal and untranslated, while the two excluded names are
    // translated keywords.
    const bool prefixed = name.IndexOf(PMString("_BARCODE_", PMString::kDontTranslateDuringCall)) == 0 || name.IndexOf(PMString("_VRQ_BARCODE_", PMString::kDontTranslateDuringCall)) == 0;
    return prefixed && name != Keyword(kBarcodePostnetKeywordKey) && name != Keyword(kBarcodeUSPSIMKeywordKey);
}

TGPXGetPxTextParamsCallback::TGPXGetPxTextParamsCallback(int16 show, int32* links, int32* highest,
                                                         int16* consecutive, int16* barcode, PMString text,
                                                         int32* type2, int32* actionFrames, int32* importFilter,
                                                         PMString* type2Name, PMString* importFilterName)
    : TGPXTextCallback(show, 0, text, Options{true, true}),
      linkCount(links),
      highestSequence(highest),
      consecutiveNumbers(consecutive),
      barcodes(barcode),
      type2Count(type2),
      actionFrameCount(actionFrames),
      importFilterCount(importFilter),
      firstType2Name(type2Name),
      firstImportFilterName(importFilterName) {}

int16 TGPXGetPxTextParamsCallback::OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) {
    return AcceptOwnerExtentAndParse(story, tag);
}

// The order matters: the link is counted and its sequence number compared before its extraction
// record is looked up, so a link that stops the walk with 1 is still in both figures. The checks
// after the lookup need the record.
int32 TGPXGetPxTextParamsCallback::ProcessTagRange(ITextModel*) {
    int32 sequence = 0;
    PStrToNum(linkRecord.searchKey, &sequence);
    if (linkCount) ++*linkCount;
    // The caller's starting value takes part in the comparison: from 0, the keys 3, 7 and 5 leave
    // 7.
    if (highestSequence && sequence > *highestSequence) *highestSequence = sequence;

    ExtractionRecord* extraction = nullptr;
    if (FindExtractionRecord(definition, linkRecord.extractionRecord, &extraction, 0) != 0 || !extraction) return 1;
    const PMString linkName = NameOf(linkRecord.extractionRecord);

    if (consecutiveNumbers) {
        const PMString keyword = Keyword(kConsecutiveNumberKeywordKey);
        // The names are length-prefixed, so a zero first byte means an empty one. Only a type 0
        // record can match through its data function; a link named by the keyword itself matches
        // whatever the type.
        const bool byFunction = extraction->type == 0 && extraction->dataFunction[0] != 0 &&
                                NameOf(extraction->dataFunction) == keyword;
        // The flag is only ever raised here, so the caller has to clear it before the walk. The
        // same holds for the barcode flag.
        if (linkName == keyword || byFunction) *consecutiveNumbers = 1;
    }
    if (barcodes) {
        // A data format on the record outranks the link's name; the name is judged only when the
        // format is empty.
        const PMString name = extraction->dataFormat[0] != 0 ? NameOf(extraction->dataFormat) : linkName;
        if (IsModuleBarcodeName(name)) *barcodes = 1;
    }
    if (sequence != 0) AddUsedSequenceNumber(sequence);
    if (type2Count && extraction->type == 2) {
        // The name is taken while the count is still 0, so the caller must start the count at 0 to
        // receive it. With a null count the name is not filled either.
        if (*type2Count == 0 && firstType2Name) *firstType2Name = NameOf(extraction->name);
        ++*type2Count;
    }
    if (importFilterCount && extraction->type == 0 && extraction->importFilter != 0) {
        if (*importFilterCount == 0 && firstImportFilterName) *firstImportFilterName = NameOf(extraction->name);
        ++*importFilterCount;
    }
    // The text is unchanged, so the walk resumes right behind the run: start 40 and length 6 give
    // 46.
    currentPos = tagStart + tagLength;
    return 0;
}

int32 TGPXGetPxTextParamsCallback::OnStoryDone(ITextModel* story) {
    if (!story) return 0;
    const int32 result = EngineHook::EvaluateActionFrames(::GetUIDRef(story), 0, actionFrameCount);
    // Without the engine no action frame was counted: the walk says so rather than pass a count
    // of none for a true one. A frame whose record cannot be read was reported by the reader; the
    // count goes on without it.
    return result == kModuleAbsentResult ? result : 0;
}
