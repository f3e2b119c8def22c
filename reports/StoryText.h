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

// Import filters of a link (its extraction record's `importFilter`).
constexpr int16 kImportFilterTaggedTextData = 1;  // the host's tagged text

// Staged: the import of marked-up data comes with the story text replacement of reports; until
// then filter 1 goes through the host's tagged-text import and every other filter fails.
// Replaces [*start, *start + length) of the story with `text`, data that carries markup of
// `filter`. `*inserted` tells whether the range was replaced, `*insertedLength` how many characters
// went in, `*addedReturn` whether the import added a closing return of its own (the host's import
// adds none). 0, or non-zero with the story unchanged and `*message` (when given) saying why.
[[nodiscard]] ErrorCode InsertTaggedTextData(ITextModel* story, int32* start, int32 length, const WideString& text,
                                             int16 filter, int16* inserted, int32* insertedLength, int16* addedReturn,
                                             std::string* message = nullptr);

// The most bytes the path of a linked text file may have.
constexpr size_t kLinkedTextPathMax = 1024;

// Staged: linked text files are found as the merge's assets are found once asset resolution
// exists; until then the path is taken as it stands, a native (absolute POSIX) path, and the
// missing-file question is not asked.
// Replaces [*start, *start + length) of the story with the contents of the text file that `path`
// names (UTF-8; kLinkedTextPathMax bytes at most). With `checkOnly` the file is only looked for.
// `*inserted` and `*insertedLength` as for InsertTaggedTextData. 0 when the file was imported (or,
// checking only, found); 1 when it is missing, its path is no native path or too long, or the
// import refused it, the story unchanged and `*message` (when given) saying why.
[[nodiscard]] ErrorCode ImportTextFileIntoStory(ITextModel* story, int32* start, int32 length, const std::string& path,
                                                bool checkOnly, int16* inserted, int32* insertedLength,
                                                std::string* message = nullptr);
