// TextAttrReport: what the host asks plug-in attributes through IAttrReport.
#include "IAttrReport.h"
#include "ITableAttrReport.h"

#include "TextUtils.h"

namespace {

// Puts questions to attribute objects through their report interfaces and turns the replies into
// plain values: a list of adornment requests for one text position, or a short string of answers
// for one attribute. For adornments, a collector is handed to the report of each override in turn
// and gathers what they add. An override without the interface adds nothing, and describing such
// an attribute gives an empty string.
class AdornmentCollector : public IAttrReportTarget {
public:
    void AddTextAdornment(ClassID attrClass, ClassID adornmentClass, int32 flags) override {
        fRequests.push_back(TextAdornmentRequest{attrClass, adornmentClass, flags});
    }
    std::vector<TextAdornmentRequest> fRequests;
};

}  // namespace

std::vector<TextAdornmentRequest> TextAttrReport::CollectAdornments(const UIDRef& story, int32 index) {
    AttributeBossList overrides;
    if (TextAttrUtils::GetRunAt(story, index, nullptr, nullptr, &overrides) < 0) return {};
    AdornmentCollector collector;
    // The override list is sorted by class, so requests come out in ascending attribute class, and
    // within one class in the order its report made them.
    for (int32 n = 0; n < overrides.CountBosses(); ++n) {
        InterfacePtr<IAttrReport> report(static_cast<IAttrReport*>(overrides.QueryBossN(n, IID_IATTRREPORT)));
        if (report) report->ReportAdornments(story, index, &collector);
    }
    return collector.fRequests;
}

std::string TextAttrReport::DescribeAnswers(const IPMUnknown* attr) {
    InterfacePtr<IAttrReport> report(attr, IID_IATTRREPORT);
    if (!report) return std::string();
    const bool answers[] = {report->IsParagraphAttribute(), report->IsCharacterAttribute(),
                            report->TravelsWithText(),      report->AffectsComposition(),
                            report->IsShownInFormatting(),  report->SurvivesReplace(),
                            report->KeepsApartFromStyle()};
    // Answers are told apart by position alone, as in "1 0 1 1 0 0 1", so reordering the array
    // changes what the string means.
    std::string text;
    for (bool answer : answers) {
        if (!text.empty()) text += ' ';
        text += answer ? '1' : '0';
    }
    return text;
}

std::string TableAttrReport::DescribeAnswers(const IPMUnknown* attr) {
    InterfacePtr<ITableAttrReport> report(attr, IID_ITABLEATTRREPORT);
    if (!report) return std::string();
    report->WillDescribe();
    return std::to_string(report->GetScope()) + " " + std::to_string(report->GetDrawingFlags());
}
