// Staged: the pre-flight results JSON holds its root member alone; see PreflightResults.h.
#include "PreflightResults.h"

namespace {
std::vector<PreflightResultsJsonCall> gCalls;
}  // namespace

int16 WritePreflightResultsJson(PMString* text, int16 assetSource, const char* rangeText) {
    gCalls.push_back({assetSource, rangeText ? std::string(rangeText) : std::string()});
    if (!text) return 1;
    *text = PMString("{\"preflightResults\":{}}");
    return 0;
}

const std::vector<PreflightResultsJsonCall>& GetPreflightResultsJsonCalls() { return gCalls; }

void ClearPreflightResultsJsonCalls() { gCalls.clear(); }
