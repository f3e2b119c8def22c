// Story text edits of the document utilities: deleting and replacing a range of a story, each as
// one host command, so that the command sequence around them takes them back in one undo.
#pragma once

#include "ITextModel.h"
#include "PMTypes.h"
#include "WideString.h"

#include <string>

// Inserts `text` (UTF-8) at `index`. The insert command's status; 1 without a story.
[[nodiscard]] ErrorCode InsertStoryText(ITextModel* story, int32 index, const std::string& text);

// Deletes [*position, *position + length) of the story; *position stays where the range began.
// A length of 0 or less deletes nothing and answers 0. The delete command's status; 1 without a
// story or for a range outside its text.
[[nodiscard]] ErrorCode DeleteStoryText(ITextModel* story, int32* position, int32 length);

// Replaces [*start, *start + length) of the story with `text`; a range that reaches the story's end
// loses its last character, so that the final return stays. The new text takes the formatting of
// the first replaced character. The replace command's status; 1 without a story or for a range
// outside its text.
[[nodiscard]] ErrorCode ReplaceStoryText(ITextModel* story, int32* start, int32 length, const WideString& text);
