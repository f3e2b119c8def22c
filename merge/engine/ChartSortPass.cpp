// The chart pre-pass; see ChartSortPass.h.
#include "ChartSortPass.h"

#include "DialogHelpers.h"
#include "DocumentLayout.h"
#include "DocumentWalk.h"
#include "EngineState.h"
#include "FrameCallbacks.h"
#include "IDocument.h"
#include "MainPrefsBlock.h"
#include "MergeDialogs.h"
#include "PageItemInfo.h"
#include "PStrings.h"
#include "RulesClient.h"
#include "TagBlocks.h"

#include <cstring>
#include <string>

namespace {

constexpr int32 kPStrMax = 255;
constexpr const char* kSortProgressKey = "0x1B9B00kTGPXTolveProcessingDocumentFramesMessageStringKey";

// Both length bytes start at 0, and an empty string in either field means that no choice stands
// yet.
struct ChartSelection {
    unsigned char chosenChart[kEnginePStrSize] = {};
    unsigned char chosenPages[kEnginePStrSize] = {};
};

// Shared by the functions below and kept between calls, so a choice made for one document stands
// until ClearTolveChartSelection resets it.
ChartSelection gChart;

// At 255 characters the one-byte length is full. One more increment would wrap it to 0 and make
// the text look empty, so further characters are dropped.
void Append(unsigned char* text, unsigned char c) {
    if (text[0] >= kPStrMax) return;
    text[++text[0]] = c;
}

void CopyPStr(unsigned char* to, const unsigned char* from) { std::memcpy(to, from, static_cast<size_t>(from[0]) + 1); }

// The document's page names joined by ',', whole: a long document's list outgrows a
// length-prefixed string.
std::string JoinDocumentPageNames(IDocument* document) {
    std::string names;
    const int32 count = GetDocumentPageCount(document);
    for (int32 i = 0; i < count; ++i) {
        if (i > 0) names += ',';
        names += GetPageNameByIndex(document, i).GetUTF8String();
    }
    return names;
}

}  // namespace

// Reads the name in three states: chart name, skipping to the "g", then pages. "Sales Q1
// pg1_02_10-v2" gives chart "SalesQ1" and pages "1,2,10": the 0 of "02" follows a comma and is
// dropped, the 0 of "10" follows a digit and stays, and the '-' ends the reading.
void ParseChartDocumentName(const unsigned char* documentName, unsigned char* chartName, unsigned char* pageList) {
    chartName[0] = 0;
    pageList[0] = 0;
    if (!documentName) return;
    int state = 0;
    for (int32 i = 1; i <= documentName[0]; ++i) {
        const unsigned char c = documentName[i];
        if (c == '-' || c == '.') return;
        if (state == 0) {
            if (c == 'p' || c == 'P')
                state = 1;
            else if (c != ' ')
                Append(chartName, c);
        } else if (state == 1) {
            if (c == 'g' || c == 'G') state = 2;
        } else if (c == '_') {
            Append(pageList, ',');
        } else if (c == '0') {
            if (pageList[0] != 0 && pageList[pageList[0]] != ',') Append(pageList, c);
        } else if (c != ' ') {
            Append(pageList, c);
        }
    }
}

// Works on local copies and stores them in gChart at the very end, so cancelling either dialog
// leaves the earlier selection as it was.
int16 ChooseTolveChartPages(IDocument* document, const unsigned char* documentName, int16 batch, int16* abortFlag) {
    if (gChart.chosenChart[0] != 0 && gChart.chosenPages[0] != 0) return 1;
    unsigned char chart[kEnginePStrSize];
    unsigned char pages[kEnginePStrSize];
    CopyPStr(chart, gChart.chosenChart);
    CopyPStr(pages, gChart.chosenPages);
    if (documentName && documentName[0] != 0) ParseChartDocumentName(documentName, chart, pages);
    // A batch shows no dialog and leaves gChart untouched, so the next document's name is parsed
    // afresh.
    if (batch) return 1;

    if (!ShowChartDialog(chart, pages, abortFlag)) return 0;
    const std::string names = JoinDocumentPageNames(document);
    // The second dialog appears when the two lists differ as text: pages "1,2" against a document
    // with "1,2,3" asks, an exact match does not.
    if (names != std::string(reinterpret_cast<const char*>(pages + 1), pages[0])) {
        unsigned char answer[kEnginePStrSize] = {};
        if (!ShowChartPageListDialog(pages, names, answer, abortFlag)) return 0;
        CopyPStr(pages, answer);
    }
    CopyPStr(gChart.chosenChart, chart);
    CopyPStr(gChart.chosenPages, pages);
    return 1;
}

void RunTolveSortPass(IDocument* document, const unsigned char* documentName, int16 reports, int16 batch,
                      int16* abortFlag) {
    if (!reports || MainPrefs.Get(kPrefReportFileKind) != 3) return;
    if (MainPrefs.Get(kPrefAuxModulePresent1) == 0 && MainPrefs.Get(kPrefAuxModulePresent2) == 0) return;
    if (!ChooseTolveChartPages(document, documentName, batch, abortFlag)) return;
    // A filled list means that the sort for this document has been done; it has to be cleared
    // before another document can be sorted.
    if (!GetTolveChartFrameList().empty()) return;

    if (!document) return;
    const bool includeMasters = MainPrefs.Get(kPrefPassOption) != 0;
    bool onMaster = false;
    int32 scope = kWalkDocumentPages;
    if (batch)
        scope = includeMasters ? kWalkAllPages : kWalkDocumentPages;
    else if (IsFrontViewOnMaster(document, &onMaster) == 0 && onMaster)
        scope = kWalkMasterPages;
    const EngineState& state = gEngineState;
    const int16 skipHidden = MainPrefs.Get(kPrefWalkerOption19698) != 0 ? 1 : 0;
    const int16 skipPasteboard = MainPrefs.Get(kPrefMergeWalkerOption) != 0 ? 1 : 0;
    // The pre-pass sees the frames the merge passes will: hidden layers too when page rules act on
    // layers.
    const int16 includeHidden = AnyPageRulesHaveLayerCodes(document) ? 1 : 0;
    const int16 show = MainPrefs.Get(kPrefShowProgress) != 0 ? 1 : 0;
    int32 count = 0;
    // The counting walk supplies the total for the progress display and is skipped without one. It
    // takes the same page range, scope and flags as the sorting walk, so that the total fits the
    // frames visited.
    if (show && WalkDocumentWithCallbacks(document, nullptr, nullptr, state.MergeFirstPage, state.MergeLastPage, scope,
                                          skipHidden, skipPasteboard, &count, nullptr, nullptr, includeHidden) != 0)
        return;
    TGPXTolveSortFrameCallback walker(show, count, PMString(kSortProgressKey));
    if (walker.GetStatus() != 0) return;
    walker.SetDataCode(static_cast<int32>(kChartTagKey));
    const int32 walked = WalkDocumentWithCallbacks(document, &walker, nullptr, state.MergeFirstPage, state.MergeLastPage,
                                                   scope, skipHidden, skipPasteboard, nullptr, nullptr, abortFlag,
                                                   includeHidden);
    // An error already in the running status is kept, so the first failure is the one reported.
    if (walked != 0 && gEngineState.RunStatus == 0) gEngineState.RunStatus = static_cast<int16>(walked);
}

// Selection and frame list go together: with the list left filled, RunTolveSortPass would return
// before sorting the next document.
void ClearTolveChartSelection() {
    gChart = ChartSelection{};
    ClearTolveChartFrameList();
}

void GetChosenTolveChart(unsigned char* chartName, unsigned char* pageList) {
    CopyPStr(chartName, gChart.chosenChart);
    CopyPStr(pageList, gChart.chosenPages);
}
