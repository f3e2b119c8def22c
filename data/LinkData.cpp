// Staged: the link fetch before the run's record selection and default texts; see LinkData.h.
#include "LinkData.h"

#include "MemoryShims.h"

// Resolves the link's three named records, gathers them with the link's texts into one request,
// and then either reports a bad tag or hands the request to FetchRecordData. The caches belong to
// the caller and are filled here for its next call.
int16 FetchLinkDataForRecord(RecordDefinition* definition, OpenDataSource* source, const dbLinkRec* link,
                             int16 utf8, int16 slot, MemoryHandle labelTree, uint8** data, int32* length,
                             int16* kind, bool* updatable, ExtractionRecord** cachedExtraction,
                             StyleRecord** cachedStyle, int32& position, const UIDRef&, int16 status) {
    if (status != 0) return status;
    if (!link || !data || !length || !kind) return 0;
    if (updatable) *updatable = false;

    FetchRequest request;
    request.definitionName = definition ? definition->Name() : nullptr;
    request.extractionName = link->extractionRecord;
    request.searchCriteriaName = link->searchCriteria;
    request.styleName = link->styleRecord;
    request.key = link->searchKey;
    for (int32 i = 0; i < 3; ++i) request.noteTexts[i] = link->notes[i];
    request.labelNodes = labelTree;
    request.recordNumber = position;
    request.defaultTextSlot = slot;

    // A cached record is used without comparing its name with the link's, so a cache may only be
    // passed on for links that name the same record.
    ExtractionRecord* extraction = cachedExtraction && *cachedExtraction ? *cachedExtraction : nullptr;
    if (!extraction) status = FindExtractionRecord(definition, link->extractionRecord, &extraction, status);
    SearchCriteria* criteria = nullptr;
    uint8 criteriaNamed = 0;
    status = FindSearchCriteria(definition, link->searchCriteria, &criteria, &criteriaNamed, status);
    StyleRecord* style = cachedStyle && *cachedStyle ? *cachedStyle : nullptr;
    if (!style) status = FindStyleRecord(definition, link->styleRecord, &style, status);
    if (status != 0) return status;
    if (cachedStyle) *cachedStyle = style;
    request.extraction = extraction;
    request.wantSearchCriteria = criteriaNamed;
    request.searchCriteria = criteria;

    // An empty name is no error: the record stays null and the fetch goes ahead. Only a name that
    // was given and not found counts as missing.
    const bool missing = (link->extractionRecord[0] && !extraction) || (criteriaNamed && !criteria) ||
                         (link->styleRecord[0] && !style);
    if (missing) {
        FreeMemoryBlock(*data);
        *data = nullptr;
        *length = 0;
        *kind = kFetchBadTag;
    } else if (*kind == kFetchFound && position >= 0) {
        // With a negative position or a kind other than kFetchFound on entry, data, length and
        // kind stay as the caller passed them.
        status = FetchRecordData(source, &request, utf8, data, length, kind, status);
    }
    if (updatable) *updatable = !link->locked && !(extraction && extraction->locked);
    if (cachedExtraction) *cachedExtraction = extraction;
    return status;
}
