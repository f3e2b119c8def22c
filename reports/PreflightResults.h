// The pre-flight results and their JSON text: a compact UTF-8 JSON text under the root member
// "preflightResults", which a pre-flight run stores with its document.
// Staged: the results tables are not built yet, so the text holds the root member alone
// ({"preflightResults":{}}). Each call is recorded, with its asset source and range text, and
// read back through GetPreflightResultsJsonCalls; ClearPreflightResultsJsonCalls empties it.
#pragma once

#include "PMString.h"
#include "PMTypes.h"

#include <string>
#include <vector>

struct PreflightResultsJsonCall {
    int16 assetSource = 0;  // 0 the resolved-asset table, else the pre-flight asset table
    std::string rangeText;  // empty when none was given
};

// Builds the JSON text into `*text`. 0, or 1 without a place for the text.
[[nodiscard]] int16 WritePreflightResultsJson(PMString* text, int16 assetSource, const char* rangeText);

const std::vector<PreflightResultsJsonCall>& GetPreflightResultsJsonCalls();
void ClearPreflightResultsJsonCalls();
