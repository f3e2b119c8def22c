/*
 * Builds a JSON report of the links and rules of the current definition and of the tags in a
 * document. TagsReportRequest reads the argument slots and runs three steps on one TagsReport in a
 * fixed order: the definition's links and rules, then the document's tags and rule states, then
 * the counts, which can only be added to links and rules already listed. WriteTagsReportJson then
 * turns the filled report into text. Two codes travel side by side: the engine's run status, and
 * outStatus for failures of the report itself; either one stops the later steps.
 */
#include "TagsReport.h"

#include "CurrentDefinitionState.h"
#include "DataSource.h"
#include "DefinitionSet.h"
#include "EngineState.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "IPageItemData.h"
#include "MainPrefsBlock.h"
#include "ModuleRequestService.h"
#include "PageItemInfo.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "ReportPasses.h"
#include "RequestRecords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The rules engine's answer for a rule it has no references for: not a failure of the report.
constexpr int16 kRuleRefsNone = -1014;
constexpr int32 kReportNameChars = 31;

std::string PStrText(const unsigned char* text) {
    return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

// A length-prefixed copy of `text`, cut to `limit` characters.
std::array<unsigned char, 256> ToPStr(const std::string& text, size_t limit = 255) {
    std::array<unsigned char, 256> out{};
    // The length has to fit in one byte, so 255 holds even against a larger limit: 300 characters
    // with the default limit give a length byte of 255 and the first 255 characters.
    const size_t n = std::min({text.size(), limit, size_t(255)});
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out.data() + 1, text.data(), n);
    return out;
}

// Platform 8-bit text as UTF-8.
std::string PlatformToUtf8(const std::string& text) {
    if (text.empty()) return text;
    PMString host;
    // The text passes through a length-prefixed copy, so only its first 255 bytes are converted.
    PStrToPMString(host, ToPStr(text).data(), 0);
    return host.GetUTF8String();
}

TagsReportLink* FindLink(TagsReport& report, const std::string& name) {
    for (TagsReportLink& link : report.links)
        if (link.name == name) return &link;
    return nullptr;
}

TagsReportRule* FindRule(TagsReport& report, const std::string& name) {
    for (TagsReportRule& rule : report.rules)
        if (rule.name == name) return &rule;
    return nullptr;
}

// What a tag of the report shows: text tags and links of text frames are text; a graphic frame's
// link is a picture; any other frame's link is a box.
ReportLinkType LinkTypeOf(const VariableLinkReportEntry& entry) {
    // A tag with a length is a run of text, so its frame is not asked. Only text, picture and box
    // come out of this function; the article and group picture counts are therefore not raised by
    // CountLinkUsageForReport.
    if (entry.length > 0) return ReportLinkType::kText;
    InterfacePtr<IGraphicFrameData> frame(entry.item, UseDefaultIID());
    if (!frame) return ReportLinkType::kBox;
    switch (frame->GetContentType()) {
    case FrameContent::kText: return ReportLinkType::kText;
    case FrameContent::kGraphic: return ReportLinkType::kPicture;
    default: return ReportLinkType::kBox;
    }
}

const char* LinkTypeKey(ReportLinkType type) {
    switch (type) {
    case ReportLinkType::kText: return "0x1B9B00kTGPXLinkTypeTextStringKey";
    case ReportLinkType::kPicture: return "0x1B9B00kTGPXLinkTypePictureStringKey";
    case ReportLinkType::kArticle: return "0x1B9B00kTGPXLinkTypeArticleStringKey";
    case ReportLinkType::kGroupPicture: return "0x1B9B00kTGPXLinkTypeGroupPictureStringKey";
    case ReportLinkType::kBox: break;
    }
    return "0x1B9B00kTGPXLinkTypeBoxStringKey";
}

// Adds the rule's criteria and action uses of links to those links' references to the rule.
int16 CountRuleLinkRefs(TagsReport& report, const std::string& ruleName) {
    std::vector<std::string> criteria, actions;
    int16 status = 0;
    if (!GetRuleSetLinkNames(ruleName, &criteria, &actions, &status)) return status;
    // Finds the link's entry for this rule or adds one with zero counts. The reference is used at
    // once, because a later push_back to the same list may move the entries.
    const auto refOf = [&ruleName](TagsReportLink& link) -> TagsReportRuleRef& {
        for (TagsReportRuleRef& ref : link.ruleRefs)
            if (ref.name == ruleName) return ref;
        link.ruleRefs.push_back(TagsReportRuleRef{ruleName, 0, 0});
        return link.ruleRefs.back();
    };
    // Each mention counts, and names that are not links of the definition are passed over. With
    // criteria A, A, B and action A, and only A in the report, A gets criteriaCount 2 and
    // actionCount 1; a second tag with the same rule makes them 4 and 2.
    for (const std::string& name : criteria)
        if (TagsReportLink* link = FindLink(report, name)) ++refOf(*link).criteriaCount;
    for (const std::string& name : actions)
        if (TagsReportLink* link = FindLink(report, name)) ++refOf(*link).actionCount;
    return 0;
}

const char* RuleTypeText(int16 type) {
    switch (type) {
    case 1: return "Link";
    case 2: return "Frame";
    case 3: return "Page";
    default: return nullptr;
    }
}

// The pieces that differ between the compact and the indented layout.
struct JsonLayout {
    std::string separator, objectStart, objectEnd, listStart, listEnd, lineBreak;
    explicit JsonLayout(bool indented) {
        // Indented here means line breaks only; no leading spaces are written. The spaces inside
        // the brackets and after the comma are there in both layouts.
        const std::string lf = indented ? "\n" : "";
        separator = ", " + lf;
        objectStart = "{ " + lf;
        objectEnd = " }" + lf;
        listStart = "[ " + lf;
        listEnd = " ]" + lf;
        lineBreak = lf;
    }
};

std::string Key(const char* key) { return std::string("\"") + key + "\" : "; }

// Set platform only for text still in the platform's 8-bit encoding; text that is UTF-8 already
// would be converted a second time.
void AppendStringPair(const char* key, const std::string& value, bool platform, std::string* out) {
    *out += Key(key) + JsonQuoted(value, platform);
}

void AppendNumberPair(const char* key, int32 number, std::string* out) { *out += Key(key) + std::to_string(number); }

// A list: its key, a line break and the entries that `write` accepts, separated.
template <class Entries, class WriteEntry>
void WriteList(const JsonLayout& j, const char* name, const Entries& entries, WriteEntry write, std::string* out) {
    *out += Key(name) + j.lineBreak + j.listStart;
    bool first = true;
    for (const auto& entry : entries) {
        std::string text;
        // A refused entry is skipped before the separator is written, so it leaves no stray comma:
        // with the middle one of three refused, the list holds the first, one separator and the
        // third.
        if (!write(entry, &text)) continue;
        if (!first) *out += j.separator;
        first = false;
        *out += text;
    }
    *out += j.listEnd;
}

void WriteRuleRefsJson(const JsonLayout& j, const std::vector<TagsReportRuleRef>& refs, std::string* out) {
    WriteList(j, "ruleRefs", refs, [&j](const TagsReportRuleRef& ref, std::string* text) {
        *text += j.objectStart;
        AppendStringPair("name", ref.name, true, text);
        *text += j.separator;
        AppendNumberPair("criteriaRefCount", ref.criteriaCount, text);
        *text += j.separator;
        AppendNumberPair("actionRefCount", ref.actionCount, text);
        *text += j.lineBreak + j.objectEnd;
        return true;
    }, out);
}

void WriteDefinitionLinksJson(const JsonLayout& j, const TagsReport& report, bool usedOnly, std::string* out) {
    WriteList(j, "variableLinks", report.links, [&](const TagsReportLink& link, std::string* text) {
        const bool used = std::any_of(std::begin(link.counts), std::end(link.counts), [](int32 c) { return c != 0; });
        // A link that no tag shows still counts as used when a rule in use in the document names
        // it.
        if (usedOnly && !used && link.ruleRefs.empty()) return false;
        *text += j.objectStart;
        AppendStringPair("name", link.name, true, text);
        *text += j.separator;
        AppendNumberPair("fieldNumber", link.fieldNumber, text);
        *text += j.separator;
        AppendStringPair("sqlFragment", "", false, text);
        *text += j.separator;
        AppendStringPair("httpFragment", "", false, text);
        // Position i names counts[i], and CountLinkUsageForReport indexes counts with the number
        // of the ReportLinkType, so this order has to follow that enumeration.
        static const char* const kCountKeys[5] = {"textLinkRefCount", "pictureLinkRefCount", "articleLinkRefCount",
                                                  "groupPictureLinkRefCount", "boxLinkRefCount"};
        for (int32 i = 0; i < 5; ++i) {
            *text += j.separator;
            AppendNumberPair(kCountKeys[i], link.counts[i], text);
        }
        *text += j.separator;
        WriteRuleRefsJson(j, link.ruleRefs, text);
        *text += j.objectEnd;
        return true;
    }, out);
}

void WriteDefinitionRulesJson(const JsonLayout& j, const TagsReport& report, bool usedOnly, std::string* out) {
    WriteList(j, "rules", report.rules, [&](const TagsReportRule& rule, std::string* text) {
        if (usedOnly && rule.refCount == 0) return false;
        *text += j.objectStart;
        AppendStringPair("name", rule.name, true, text);
        if (const char* type = RuleTypeText(rule.type)) {
            *text += j.separator;
            AppendStringPair("type", type, false, text);
        }
        *text += j.separator;
        AppendNumberPair("refCount", rule.refCount, text);
        *text += j.lineBreak + j.objectEnd;
        return true;
    }, out);
}

// The page string of the page that holds `item` (with its section prefix and absolute number) and
// whether that page is a master page: an item on a master page lies on no document page but on a
// named page.
struct ReportPage {
    std::string page;
    const char* pageType;
};
ReportPage ReportPageOf(const UIDRef& item) {
    PageInfo info;
    const bool onDocumentPage = GetPageInfoOfItem(item, &info, PageNameOptions{true, true, false});
    // An item for which no page name is found counts as Document, with an empty page; only a page
    // name without a document page makes it Master.
    return {PStrText(info.pageName), onDocumentPage || info.pageName[0] == 0 ? "Document" : "Master"};
}

void WriteReportLinksJson(const JsonLayout& j, const TagsReport& report, std::string* out) {
    WriteList(j, "variableLinks", report.tags, [&j](const VariableLinkReportEntry& tag, std::string* text) {
        // The type is a user interface string, so its text follows the language of the
        // application, unlike the fixed words of RuleTypeText. It is UTF-8 already when it is
        // written.
        PMString type(LinkTypeKey(LinkTypeOf(tag)), PMString::kTranslateDuringCall);
        *text += j.objectStart;
        AppendStringPair("name", tag.linkName, true, text);
        *text += j.separator;
        AppendStringPair("ruleName", tag.ruleName, true, text);
        *text += j.separator;
        AppendStringPair("sequence", tag.sequence, true, text);
        *text += j.separator;
        AppendStringPair("type", type.GetUTF8String(), false, text);
        const ReportPage page = ReportPageOf(tag.item);
        *text += j.separator;
        AppendStringPair("page", page.page, true, text);
        *text += j.separator;
        AppendStringPair("pageType", page.pageType, false, text);
        *text += j.separator;
        AppendStringPair("status", std::to_string(tag.status), false, text);
        *text += j.lineBreak + j.objectEnd;
        return true;
    }, out);
}

void WriteReportRulesJson(const JsonLayout& j, const TagsReport& report, std::string* out) {
    WriteList(j, "rules", report.ruleStatus.entries, [&j](const RuleStatusEntry& rule, std::string* text) {
        *text += j.objectStart;
        AppendStringPair("name", PStrText(rule.name.data()), true, text);
        if (const char* type = RuleTypeText(rule.type)) {
            *text += j.separator;
            AppendStringPair("type", type, false, text);
        }
        const ReportPage page = ReportPageOf(rule.item);
        *text += j.separator;
        // The entry's own page text is written as it is. The fallback comes from ReportPageOf in
        // platform text, so it is converted first, since the pair is appended as UTF-8.
        AppendStringPair("page", rule.page.empty() ? PlatformToUtf8(page.page) : rule.page, false, text);
        *text += j.separator;
        AppendStringPair("pageType", page.pageType, false, text);
        *text += j.separator;
        AppendStringPair("status", rule.status, false, text);
        *text += j.lineBreak + j.objectEnd;
        return true;
    }, out);
}

// The file name of the document's file, "Untitled" for a document that has none.
std::string DocumentFileName(IDocument* document) {
    const std::string path = document->GetFilePath();
    if (path.empty()) return "Untitled";
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string JsonQuoted(const std::string& text, bool platform) {
    const std::string utf8 = platform ? PlatformToUtf8(text) : text;
    std::string out = "\"";
    for (const char c : utf8) {
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (u < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Asks the rules engine which links a rule mentions. Both lists are emptied first, so they hold
// nothing when the result is false. False alone is no error: the status tells a failed query from
// a rule with an empty name or without references.
bool GetRuleSetLinkNames(const std::string& ruleName, std::vector<std::string>* criteria,
                         std::vector<std::string>* actions, int16* status) {
    *status = 0;
    criteria->clear();
    actions->clear();
    if (ruleName.empty()) return false;
    std::array<unsigned char, 256> name = ToPStr(ruleName);
    RuleLinkNameList criteriaList, actionList;
    const int16 answer = RulesGetRuleRefs(GetCurrentDefinitionName(), name.data(), &criteriaList, &actionList);
    if (answer != 0) {
        if (answer != kRuleRefsNone) *status = kTagsReportRuleRefsFailed;
        return false;
    }
    for (const auto& entry : criteriaList.names) criteria->push_back(PStrText(entry.data()));
    for (const auto& entry : actionList.names) actions->push_back(PStrText(entry.data()));
    return true;
}

int16 CollectDefinitionLinksForReport(TagsReport& report, int16* outStatus, int16 status) {
    if (status != 0) return status;
    report.definition = RefreshCurrentDefinition();
    if (!report.definition) {
        *outStatus = kTagsReportNoDefinition;
        return status;
    }
    for (int32 index = 0; index < kTagsReportMostEntries; ++index) {
        ExtractionRecord* extraction = nullptr;
        if (GetExtractionRecordAt(report.definition, index, &extraction, 0) != 0 || !extraction) break;
        int16 number = -1;
        if (LookUpFieldNumber(report.definition, extraction->field, &number, 0) != 0) break;
        TagsReportLink link;
        link.name = PStrText(extraction->name);
        link.fieldNumber = number;
        report.links.push_back(link);
    }
    // When this check fails, the request ends with this code and gives no JSON, even though the
    // links above were read.
    if (!CurrentDefinitionHasRules()) {
        *outStatus = kTagsReportRulesSilent;
        return status;
    }
    for (int32 index = 0; index < kTagsReportMostEntries; ++index) {
        unsigned char name[256] = {0};
        int16 type = 0;
        if (RulesGetRuleNameAt(GetCurrentDefinitionName(), index, name, &type) != 0 || name[0] == 0) break;
        report.rules.push_back(TagsReportRule{PStrText(name).substr(0, kReportNameChars), type, 0});
    }
    return status;
}

int16 CollectDocumentTagsForReport(IDocument* document, TagsReport& report, int16* outStatus, int16 status) {
    // Without a document nothing is collected and the status is kept, so the report can still
    // describe the definition alone.
    if (status != 0 || !document) return status;
    // The collected entries live in a list outside the report. It is emptied before the pass, or
    // entries of an earlier one would be copied too, and again afterwards before the status is
    // looked at, so that a failed pass leaves none behind.
    ClearVariableLinkReport();
    bool abort = false;
    status = CollectVariableLinkUsage(document, kReportPassBoth, &abort, status);
    for (int32 i = 0; i < CountVariableLinkReportEntries(); ++i) {
        VariableLinkReportEntry entry;
        if (GetVariableLinkReportEntry(i, &entry)) report.tags.push_back(entry);
    }
    ClearVariableLinkReport();
    if (status != 0) return status;
    report.ruleStatus.entries.clear();
    *outStatus = RulesGetRuleStatusList(document, &report.ruleStatus);
    return status;
}

int16 CountLinkUsageForReport(TagsReport& report, int16* outStatus, int16 status) {
    if (status != 0) return status;
    for (const VariableLinkReportEntry& tag : report.tags) {
        if (*outStatus != 0) return status;
        // A tag whose link is not in the definition raises no link count but stays in report.tags
        // and is still written in the tags section.
        if (TagsReportLink* link = FindLink(report, tag.linkName)) ++link->counts[int(LinkTypeOf(tag))];
        if (tag.ruleName.empty()) continue;
        // Rule uses add up over both loops: a rule on two tags and in one status entry gets a
        // refCount of 3, and its link references are counted three times.
        if (TagsReportRule* rule = FindRule(report, tag.ruleName)) ++rule->refCount;
        *outStatus = CountRuleLinkRefs(report, tag.ruleName);
    }
    for (const RuleStatusEntry& entry : report.ruleStatus.entries) {
        if (*outStatus != 0) return status;
        const std::string name = PStrText(entry.name.data());
        if (TagsReportRule* rule = FindRule(report, name)) ++rule->refCount;
        *outStatus = CountRuleLinkRefs(report, name);
    }
    return status;
}

int16 WriteTagsReportJson(IDocument* document, const TagsReport& report, const TagsReportOptions& options,
                          std::string* out, int16 status) {
    out->clear();
    if (status != 0) return status;
    const JsonLayout j(options.indented);
    // Without the outer braces the text starts at the documentInfo key, so it is a member to put
    // into another object, not a complete JSON text.
    if (options.wrap) *out += j.objectStart;
    *out += j.lineBreak + Key("documentInfo") + j.lineBreak + j.objectStart;
    bool first = true;
    // Each section is optional, so a separator is written only ahead of the second and later ones.
    // A wrapped, compact report with only the name of Card.indd reads { "documentInfo" : { "name"
    // : "Card.indd" } }.
    const auto item = [&] {
        if (!first) *out += j.separator;
        first = false;
    };
    if (document) {
        item();
        AppendStringPair("name", DocumentFileName(document), false, out);
    }
    if (options.definition) {
        item();
        *out += Key("ddf") + j.lineBreak + j.objectStart;
        AppendStringPair("name", report.definition ? PStrText(report.definition->Name()) : "", true, out);
        *out += j.separator;
        WriteDefinitionLinksJson(j, report, options.usedOnly, out);
        *out += j.separator;
        WriteDefinitionRulesJson(j, report, options.usedOnly, out);
        *out += j.objectEnd;
    }
    if (options.tags) {
        item();
        *out += Key("tagsReport") + j.lineBreak + j.objectStart;
        WriteReportLinksJson(j, report, out);
        *out += j.separator;
        WriteReportRulesJson(j, report, out);
        *out += j.objectEnd;
    }
    *out += j.objectEnd;
    if (options.wrap) *out += j.objectEnd;
    return status;
}

int16 TagsReportRequest(void* args, int16 status) {
    if (status != 0) return status;
    auto* output = static_cast<PMString*>(RecordBytes::Slot(args, 1));
    if (!output) return kRequestArgumentMissing;
    // A missing slot takes the fallback, and a present one is true for any value but 0. With slots
    // 2 to 6 all missing, the report is wrapped and compact and has both sections, with unused
    // entries included.
    const auto option = [args](int32 slot, bool fallback) {
        const auto* value = static_cast<const int16*>(RecordBytes::Slot(args, slot));
        return value ? *value != 0 : fallback;
    };
    TagsReportOptions options;
    options.usedOnly = option(2, false);
    options.wrap = option(3, true);
    options.definition = option(4, true);
    options.tags = option(5, true);
    options.indented = option(6, false);

    IDocument* document = nullptr;
    if (const auto* ref = static_cast<const UIDRef*>(RecordBytes::Slot(args, 0)); ref && ref->GetDataBase())
        document = ref->GetDataBase()->GetDocument();

    TagsReport report;
    int16 outStatus = 0;
    EngineState& state = gEngineState;
    // Each step takes the run status and gives it back, so an error from before this request makes
    // the steps return at once and the request answer 1.
    state.RunStatus = CollectDefinitionLinksForReport(report, &outStatus, state.RunStatus);
    if (outStatus == 0) state.RunStatus = CollectDocumentTagsForReport(document, report, &outStatus, state.RunStatus);
    if (outStatus == 0) state.RunStatus = CountLinkUsageForReport(report, &outStatus, state.RunStatus);
    // An engine error that is already set is kept; the report's own code goes in only when there
    // is none.
    if (outStatus != 0 && state.RunStatus == 0) state.RunStatus = outStatus;
    if (state.RunStatus != 0) return 1;
    std::string json;
    state.RunStatus = WriteTagsReportJson(document, report, options, &json, state.RunStatus);
    output->SetCString(json.c_str());
    // The JSON is data, not a string key, so it must not be looked up for translation.
    output->SetTranslatable(false);
    return 0;
}
