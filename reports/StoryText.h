// Story text edits of the document utilities: deleting and replacing a range of a story, each as
// one host command, so that the command sequence around them takes them back in one undo.
#pragma once

#include "ITextModel.h"
#include "PMTypes.h"
#include "ResolvedAssets.h"
#include "WideString.h"

#include <string>

class IDataBase;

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

// The most bytes the name of a linked text file may have: it is held, with its terminating zero,
// in a path buffer of 1,024 bytes.
constexpr size_t kLinkedTextPathMax = 1023;

// The question that is asked about a missing linked text file (its answers are the prompt's,
// util/Messages.h).
constexpr const char* kMissingLinkedFileMessageKey = "0x1B9B00kTGPXMsgStr90Key";

// How the merge engine's asset resolution looks for a linked text file, as the import hands it.
struct LinkedTextFileSearch {
    const char* searchFolder = "";  // the record definition's own search folder, or empty
    bool searchSubfolders = false;  // ... searched with its subfolders
    bool remember = true;           // the outcome goes into the run's resolved-asset table
};

// What the asset resolution answers.
struct LinkedTextFileFound {
    std::string path;      // the file's UTF-8 path when found
    bool found = false;
    AssetInfo fetch;  // the download's outcome of a URL (code -1 when none was made)
    int32 tableIndex = -1;   // the entry in the resolved-asset table, -1 when none
};

// The merge engine's resolution of a linked text file's name (UTF-8) for the document of `db`:
// the engine sits above this library, so it registers the function at start-up
// (RegisterMergeEngine) and the clearing of the engine's hooks removes it. A non-zero status
// means the resolution failed.
using LinkedTextFileResolver = int16 (*)(IDataBase* db, const std::string& name, const LinkedTextFileSearch& search,
                                         LinkedTextFileFound& answer);
void SetLinkedTextFileResolver(LinkedTextFileResolver resolver);

// How a linked text file is imported.
struct LinkedTextFileImport {
    bool checkOnly = false;  // only look for the file: the story is not changed, nothing is remembered
    LinkedTextFileSearch search;
    // The link's name (length-prefixed), which the missing-file question names; may be null.
    const unsigned char* linkName = nullptr;
    // The caller's switch that allows the missing-file question (null: allowed); the answer "do not
    // ask again" sets it to 0.
    int16* promptSwitch = nullptr;
    // Set to 1 when the user answers the question with Abort (null: Abort goes on as Continue).
    int16* abortFlag = nullptr;
    // Filled with the resolution's outcome when given: the download status and the table index.
    AssetInfo* fetch = nullptr;
    int32* tableIndex = nullptr;
};

// Replaces [*start, *start + length) of the story with the contents of the text file that `name`
// (UTF-8, kLinkedTextPathMax bytes at most) names, found as the merge finds its assets (the
// registered resolver: absolute paths, "./" paths, bare names in the search folders, URLs). A file
// that is not found is asked about (kMissingLinkedFileMessageKey) unless the missing-file
// preference is off, the prompt switch is 0 or a requested run suppresses alerts: Choose File
// imports the file the user picks; Continue, Abort and "do not ask again" import nothing. A name
// that was not resolved is never opened as it stands (it would be read from the working folder).
// `*inserted` and `*insertedLength` as for InsertTaggedTextData. 0 when the file was imported (or,
// checking only, found); 1 when it is missing or refused, the story unchanged and `*message` (when
// given) saying why. The file is read by the format the host's import providers tell from its
// bytes: tagged text by its header, rich text, else plain text.
[[nodiscard]] ErrorCode ImportTextFileIntoStory(ITextModel* story, int32* start, int32 length, const std::string& name,
                                                const LinkedTextFileImport& options, int16* inserted,
                                                int32* insertedLength, std::string* message = nullptr);
