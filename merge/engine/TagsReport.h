// The tag inventory report: which links and rules the current record definition holds, how often
// the document uses each of them and where its tags and rule tags are, written as JSON text for a
// requester (module request 612).
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "Reports.h"
#include "RulesClient.h"

#include <string>
#include <vector>

class IDocument;
struct RecordDefinition;

constexpr int16 kTagsReportNoDefinition = -6002;   // no current record definition
constexpr int16 kTagsReportRulesSilent = -1040;    // the rules engine does not answer for the definition
constexpr int16 kTagsReportRuleRefsFailed = -6087; // a rule reference query failed (not with -1014)
constexpr int32 kTagsReportMostEntries = 1500;     // links, and rules, the report lists at most

// A rule whose criteria or actions name a link, with how often each names it.
struct TagsReportRuleRef {
    std::string name;  // platform text, at most 31 characters
    int32 criteriaCount = 0;
    int32 actionCount = 0;
};

// How many tags of the document use a link, by what the tag shows.
enum class ReportLinkType : int16 { kText, kPicture, kArticle, kGroupPicture, kBox };

struct TagsReportLink {
    std::string name;  // the extraction record's name (platform text)
    int32 fieldNumber = -1;
    int32 counts[5] = {};  // by ReportLinkType
    std::vector<TagsReportRuleRef> ruleRefs;
};

struct TagsReportRule {
    std::string name;  // platform text, at most 31 characters
    int16 type = 0;    // 1 link rule, 2 frame rule, 3 page rule
    int32 refCount = 0;
};

// One report: owned by the request that builds it, with the lists it collected.
struct TagsReport {
    RecordDefinition* definition = nullptr;
    std::vector<TagsReportLink> links;
    std::vector<TagsReportRule> rules;
    std::vector<VariableLinkReportEntry> tags;  // the document's tags, as the report walks found them
    RuleStatusList ruleStatus;                  // the document's rule tags, as the rules engine lists them
};

struct TagsReportOptions {
    bool usedOnly = false;
    bool wrap = true;
    bool definition = true;
    bool tags = true;
    bool indented = false;
};

// Each step returns a non-zero running status unchanged; a failure goes to *outStatus.
[[nodiscard]] int16 CollectDefinitionLinksForReport(TagsReport& report, int16* outStatus, int16 status);
[[nodiscard]] int16 CollectDocumentTagsForReport(IDocument* document, TagsReport& report, int16* outStatus,
                                                 int16 status);
[[nodiscard]] int16 CountLinkUsageForReport(TagsReport& report, int16* outStatus, int16 status);
// Writes the report as JSON (UTF-8 text; every string escaped so that any character stays valid
// JSON) into *out, which is cleared first.
[[nodiscard]] int16 WriteTagsReportJson(IDocument* document, const TagsReport& report,
                                        const TagsReportOptions& options, std::string* out, int16 status);

// A JSON string of `text` (platform text when `platform`, else UTF-8) between double quotes:
// backslash, quote and every control character escaped.
std::string JsonQuoted(const std::string& text, bool platform);

// The link names that a rule's criteria and actions use, from the rules engine; true when it
// answered 0. *status is kTagsReportRuleRefsFailed for failures other than -1014, else 0; an empty
// rule name gives false.
bool GetRuleSetLinkNames(const std::string& ruleName, std::vector<std::string>* criteria,
                         std::vector<std::string>* actions, int16* status);

// Module request 612: S0 the document's UIDRef, S1 the PMString that receives the JSON, S2 used-only
// (default 0), S3 wrap, S4 definition, S5 tags (default 1 each), S6 indented (default 0). The
// collectors' status goes to the run status; the answer is 1 when a collector failed, else 0.
[[nodiscard]] int16 TagsReportRequest(void* args, int16 status);
