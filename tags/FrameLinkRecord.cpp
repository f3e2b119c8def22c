// The link record of a page item.
#include "FrameLinkRecord.h"

#include "CurrentDefinitionState.h"
#include "DefinitionSet.h"
#include "EngineState.h"
#include "ItemDataBlocks.h"
#include "LinkRecordForm.h"
#include "MemoryShims.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "TagBlocks.h"

int16 ReadFrameLinkRecord(const UIDRef& item, dbLinkRec* link, int16 status) {
    if (status != 0) return status;
    if (!link) return kLinkRecordBadEntry;
    link->foundFlag = -1;
    void* block = nullptr;
    int32 length = 0;
    if (!GetItemDataBlock(item, kItemDataPageItem, kFrameLinkTagKey, &block, &length, gEngineState.ProductMode))
        return 0;
    // The reader sets the found flag only when the record read.
    return ParseLinkRecord(block, true, link, 0);
}

int16 WriteFrameLinkRecord(const UIDRef& item, const dbLinkRec* link, int16 status) {
    if (status != 0) return status;
    void* block = nullptr;
    if (!link || SerializeLinkRecord(link, &block, 0) != 0 || !block) return kFrameLinkNotStored;
    // The item's record takes the block over, stored or not.
    const int32 length = GetMemoryBlockSize(block);
    if (!SetItemDataBlock(item, kItemDataPageItem, kFrameLinkTagKey, block, length, gEngineState.ProductMode))
        return kFrameLinkNotStored;
    return 0;
}

int16 GetLinkDefinitionOfTag(const UIDRef& item, ExtractionRecord** extraction, PMString* linkName) {
    constexpr int16 kNotFound = 1;
    if (extraction) *extraction = nullptr;
    dbLinkRec link{};
    link.auxiliaryKeys = AllocateMemoryHandle(0);
    int16 status = ReadFrameLinkRecord(item, &link, 0);
    const bool found = status == 0 && link.foundFlag == 0;
    if (found && linkName) PStrToPMString(*linkName, link.searchKey, 0);
    // The auxiliary keys are not part of the answer: the block is freed on every path.
    if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
    if (!found || !extraction) return found ? 0 : kNotFound;
    RecordDefinition* definition = nullptr;
    status = FindDefinitionByName(GetCurrentDefinitionName(), &definition, status);
    status = FindExtractionRecord(definition, link.extractionRecord, extraction, status);
    if (status != 0 || !*extraction) {
        *extraction = nullptr;
        return kNotFound;
    }
    return 0;
}
