// Story text edits through the host's text commands, for callers that hold a text model.
#pragma once

#include "ITextModel.h"
#include "PMTypes.h"

#include <string>

// Inserts `text` (UTF-8) at `index`. The insert command's status; 1 without a model.
[[nodiscard]] ErrorCode InsertStoryText(ITextModel* model, int32 index, const std::string& text);
// Deletes [start, start + length). The delete command's status; 1 without a model.
[[nodiscard]] ErrorCode DeleteStoryText(ITextModel* model, int32 start, int32 length);
