// The definition and link query requests of the module request service: what other modules read
// of the current record definition (its data-source settings, fields, extraction records, search
// criteria and rules) and of the links a document carries (a page item's frame link, the text
// link before or after a text position, the extraction record behind a frame), without the
// plug-in's dialogs. The index plug-in finds the search-key and price tags of story text with ops
// 591 and 592.
//
// Every output slot an op names is cleared before the lookup, so a request that fails leaves
// cleared outputs. The definition is the one the definition set holds under the current name;
// when there is none every request answers kRequestNothingToDo, except 584 and 1234
// (kRequestNoCurrentDefinition).
#pragma once

#include "PMTypes.h"

constexpr int32 kReqGetExtractionRecordType = 584;
constexpr int32 kReqGetExtractionRecordInfoCatalog = 590;
constexpr int32 kReqGetExtractionRecordInfo = 594;
constexpr int32 kReqReadFrameLinkCatalog = 591;
constexpr int32 kReqReadFrameLink = 598;
constexpr int32 kReqGetAdjacentTextLinkCatalog = 592;
constexpr int32 kReqGetAdjacentTextLink = 597;
constexpr int32 kReqGetDefinitionInfoCatalog = 599;
constexpr int32 kReqGetDefinitionInfo = 593;
constexpr int32 kReqGetFieldNameOrNumberCatalog = 595;
constexpr int32 kReqGetFieldNameOrNumber = 1237;
constexpr int32 kReqFindRuleCatalog = 1268;
constexpr int32 kReqFindRule = 596;
constexpr int32 kReqGetSearchCriteriaInfo = 622;
constexpr int32 kReqTranslateText = 1234;
constexpr int32 kReqGetFrameExtractionRecord = 1278;

// Answers of the family.
constexpr int16 kQueryNothingFound = 1;             // no definition, record, link or item
constexpr int16 kQueryNoSuchExtractionRecord = -6006;
constexpr int16 kQueryTransTableFailed = -6015;
constexpr int16 kQueryCollectionFailed = -6028;     // the link texts stopped at a link not found
constexpr int16 kQueryCollectionNotReached = -6029; // the link texts reported -1
constexpr int16 kQueryNoSuchRule = -6046;
constexpr int16 kQueryFieldNumberOutside = -6048;   // a field number below 1 or past the last field
constexpr int16 kQueryFieldNameUnknown = -6049;
constexpr int16 kQueryNoRulesPlugIn = -6050;
constexpr int16 kQueryRectangleKindOutside = -6077; // a rectangle kind other than 0 to 4
constexpr int16 kQueryRectangleFailed = -6078;

// Hands the family's ops to the request frame (RegisterRequestOps); the engine's start-up calls it.
void RegisterDefinitionQueryRequests();
