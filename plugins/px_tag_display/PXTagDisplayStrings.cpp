// The string tables of "VRQ PX Tag Display": the texts behind the keys its code shows.
//
// Numbered messages are kept in two tables below, one line per number in ascending order, so that
// the text of message N is found by its number: error messages (string key "0x1B9B00kTGPXErrStr"
// N "Key", 1 to 377) and informational messages ("0x1B9B00kTGPXMsgStr" N "Key", 1 to 236). The
// keys are made from the numbers by GetErrorMessageKey and GetInfoMessageKey, the one place that
// knows which numbers end in "Keyy" instead. An error number with no line here shows as
// "error N" (an informational one as "message N"). "^0" to "^3" stand for the parameters a
// message is shown with.
//
// English is the only language the tables carry: the host looks a key up in the user's language
// first and then in English, so every language sees these texts until it has its own.
#include "Messages.h"
#include "PlugInEntry.h"
#include "TableTagAttr.h"

#include <deque>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Builds one English string table out of four sources: fixed pairs of key and text, the table-tag
// strings, and two tables of numbered texts. A NumberedText holds a number and its text but no
// key; the key is made at run time, when StringTables hands each numbered table to AddNumbered
// together with the key function of its family. Before that, the compiler has checked the numbers
// of both tables through NumberedInOrder. The keys made at run time live in one static deque that
// both families share, because the finished entries point into it, while the texts are string
// literals.
struct NumberedText {
    // The number is the identity of the message: AddNumbered passes it to the key function of its
    // table, and the finished entry keeps only the resulting key. A message moved to another
    // number therefore gets another key, and code that asks for the old number no longer finds its
    // text. Gaps are allowed, as between 33 and 38 among the errors, so a dropped message can
    // leave its number unused instead of shifting its neighbours. The two families count
    // separately: 14 is an out-of-memory text among the errors and the start of a file question
    // among the informational messages.
    int16 number;
    // AddNumbered passes the pointer on, not the characters, so a text must live as long as the
    // finished table, which a string literal does. Literals spread over lines are joined exactly
    // as written, which is why the first part of error 201 ends in a blank after "been". Blanks,
    // quotation marks and "\r" at the ends count as well: informational text 14 ends in an opening
    // quotation mark, and 17 is a lone one for composed texts. Markers such as "^1" must survive a
    // rewording, since the parameters are placed by them.
    const char* text;
};

// ---- Error messages ------------------------------------------------------------------------
constexpr NumberedText kErrorMessages[] = {
    // Reading a record index; the build uses 1, 3 and 5 when it cannot take a table's length.
    {1, "The key directory of the record index could not be read."},
    {2, "There is not enough memory to read the key directory of the record index."},
    {3, "The key table of the record index could not be read."},
    {4, "There is not enough memory to read the key table of the record index."},
    {5, "The record table of the record index could not be read."},
    {6, "There is not enough memory to read the record table of the record index."},
    {7, "The data file of the record index could not be read."},
    {8, "There is not enough memory to read the data file of the record index."},
    {9, "The header of the record index could not be read."},
    {10, "There is not enough memory to open the record index."},
    {11, "The modification date of the data file could not be read."},
    // Building a record index.
    {12, "The path of a temporary file for the record index could not be made."},
    {13, "A file could not be opened while the record index was being built."},
    {14, "There is not enough memory to build the record index."},
    {15, "Sorted records could not be written while the record index was being built."},
    {16, "The data file could not be read while it was being indexed."},
    {17, "The list of sorted runs could not be written while the record index was being built."},
    {18, "The list of sorted runs could not be read while the record index was being built."},
    {19, "Sorted records could not be read while the record index was being built."},
    {20, "Merged records could not be written while the record index was being built."},
    {21, "The list of merged runs could not be written while the record index was being built."},
    {22, "The sorted records could not be read while the record index was being written."},
    {23, "The record table of the new record index could not be written."},
    {24, "The key table of the new record index could not be written."},
    {25, "The key directory of the new record index could not be written."},
    {26, "A temporary file could not be read while the record index was being put together."},
    {27, "The new record index could not be written."},
    {28, "There is not enough memory to put the record index together."},
    {29, "The header of the new record index could not be written."},
    // Data sources.
    {30, "There is not enough memory to open the data source."},
    {31, "The data file does not exist."},
    {32, "The record index file could not be created."},
    {33, "There is not enough memory for the data of a field."},
    // Record definitions.
    {38, "There is not enough memory for the set of record definitions."},
    {39, "The record definitions could not be read."},
    {40, "There is not enough memory to read the record definitions."},
    {41, "There is not enough memory for a new record definition."},
    {42, "There is not enough memory for the signature or the name of a record definition."},
    {43, "There is not enough memory for a new search criteria record."},
    {44, "There is not enough memory for a new extraction record."},
    {45, "The file could not be opened."},
    {46, "The record definitions could not be saved: the temporary file could not be made."},
    {47, "The record definitions could not be written."},
    {48, "The export file could not be replaced."},
    {49, "The export file could not be created."},
    {50, "The header of the new record index file could not be written."},
    {51, "The new record index file could not be opened."},
    {54, "The file \"Record Definitions\" could not be created."},
    {60, "A record index file could not be deleted."},
    {61, "There is not enough memory to queue a record index file for deletion."},
    {64, "This document uses the record definition \"^1\", which is not installed."},
    {67, "A record of the data file has 1,500 fields or more. Check the field delimiter of the record definition."},
    {69, "There is not enough memory for the link report."},
    {86, "The name is too short or holds a character that is not allowed."},
    {87, "The name is too long."},
    {94, "The document could not be opened, or the list of open documents is not available."},
    {95, "A variable link holds an entry that this version does not know."},
    {96, "The custom field delimiter of the record definition is empty."},
    {98, "There is not enough memory for a new price style record."},
    {105, "This document uses the record definition \"^1\", which is not installed, and the document carries no copy of it."},
    {106, "The record definitions file could not be exchanged with its new copy."},
    {108, "The file holds no record definitions signature."},
    {110, "There is not enough memory for the header of a record index."},
    {111, "There is not enough memory to check the layout of the data file."},
    {112, "There is not enough memory for a copy of the record definition."},
    {113, "There is not enough memory for the data of a variable link."},
    {119, "A temporary file could not take the place of the record index."},
    // The outcomes of a merge whose data could not be read (MergeOutcomeMessage).
    {120, "The data file of the record index could not be found, and the document was not merged."},
    {121, "The data could not be merged into the document."},
    {122, "No data source could be opened for the record definition, and the document was not merged."},
    {123, "No data source could be opened for the record definition; the document was left as it was."},
    {124, "The data file has no record index, and the document was not merged."},
    {125, "The check of the data file stopped the merge of the document."},
    {129, "There is not enough memory for a variable link."},
    {134, "There is not enough memory to copy the text of the record definition."},
    {135, "There is not enough memory to write the text of the record definition."},
    {136, "A value of the record definition is too long to be written."},
    {170, "Record numbers could not be written while the record index was being built."},
    {171, "The list of record-number runs could not be written while the record index was being built."},
    {172, "Record numbers could not be read while the record index was being built."},
    {173, "Merged record numbers could not be written while the record index was being built."},
    {174, "The list of merged record-number runs could not be written while the record index was being built."},
    {175, "The length of the new record index could not be read."},
    {176, "The header of the new record index could not be written after its number table."},
    {177, "Record numbers could not be read while the number table was being added to the record index."},
    {178, "The number table could not be added to the new record index."},
    {179, "A record number of the record index could not be read."},
    {180, "The number table of the record index could not be read."},
    {181, "There is not enough memory to read the number table of the record index."},
    {191, "The range to merge begins past the last record of the data; nothing was merged."},
    {196, "A variable link names an extraction record that the record definition does not have."},
    {198, "The data ran out inside a page set: its places past the last record show the end-of-data text."},
    {201,
     "The preferences file of PX Tag Display was made by another version or is damaged. The preferences have been "
     "reset to their defaults."},
    {202, "A temporary file for the record index could not be created."},
    {203, "An old temporary file of the record index could not be deleted."},
    {205, "The file could not be opened (^1)."},
    {262, "The translation tables of the record definition could not be loaded."},
    {264, "The export translation table of the record definition could not be loaded."},
    {280, "The ODBC data module did not answer. Check that it is installed."},
    {281, "The ODBC data source could not be connected. Check its name, user id and password."},
    {282, "There is not enough memory for the ODBC connection."},
    {285, "The ODBC data module could not run the query of the record definition."},
    {305, "There is not enough memory for the page table of the built document."},
    {306, "There is not enough memory for the record-set table of the built document."},
    {307, "The document could not be opened."},
    {308, "There is not enough memory to copy the stack pad text."},
    {313, "There is not enough memory to read a data block of the record definitions."},
    {314, "The record definitions text is damaged at line ^1; the rest was kept."},
    {315, "A data block of the record definitions text has an odd number of digits at line ^1."},
    {316, "There is not enough memory to copy the rule set of the record definition."},
    {317, "There is not enough memory for the rule set of a new record definition."},
    {318, "There is not enough memory to read the record definitions."},
    {320, "The document could not be saved."},
    {321, "The document saved last could not be opened."},
    {322, "A copy of the job document could not be saved in the folder \"TempFiles\"."},
    {323, "The job document could not be opened."},
    {324, "The job document could not be closed."},
    {325, "The pages of a record set could not be made from the template pages."},
    {326, "The pages that received no record could not be removed."},
    {334, "The document holds more than one control box of the same type."},
    {342, "A record set has no free slot for a record past the end of the data."},
    {346, "The chosen document carries no record definition."},
    {347, "There is not enough memory to collect the assets of the pre-flight."},
    {349, "The no-data text must not be empty."},
    {350, "The encoding of the data file could not be determined."},
    {362, "There is no record definition."},
    {363, "The HTTP data module did not answer. Check that it is installed."},
    {364, "The HTTP data source could not be connected. Check its address, user id and password."},
    {365, "There is not enough memory for the HTTP connection."},
    {368, "The HTTP data module could not run the request of the record definition."},
    {370, "An asset was collected out of the order of the asset table."},
    {372, "The variable table could not be stored with the table."},
    {373, "The variable table of the table could not be read."},
    {374, "The variable table could not be removed from the table."},
    {375, "The action frame could not be stored with every selected item."},
};

// ---- Informational messages: titles, names, questions and the parts of composed texts -------
constexpr NumberedText kInfoMessages[] = {
    {14, "Choose the data file of the record definition \""},
    {15, "Import Record Definitions"},
    {16, "Building the record index..."},
    {17, "\""},
    {18, "Default Definition"},
    {19, "Default Criteria"},
    {20, "Default Extraction"},
    {21, "A ^1 named \"^2\" already exists. Use this name anyway?"},
    {32, "Default Price Style"},
    {37, "Export Record Definitions"},
    {38, "Record Definitions.ddf"},
    // The layout check of a data file: a question, its report line, and the names it shows.
    {39, "The record delimiter of the definition is ^1, but the data file uses ^2. Index the file as it is?"},
    {40, "CR"},
    {41, "CR LF"},
    {42, "LF"},
    {43, "Other"},
    {44, "The field delimiter of the definition is ^1, but the data file uses ^2. Index the file as it is?"},
    {45, "Tab"},
    {46, "Comma"},
    {47, "Space"},
    {48, "Caret"},
    {49, "Semicolon"},
    {50, "Unknown"},
    {51, "The definition uses field ^1, but the data file has only ^2 fields. Index the file as it is?"},
    {52, "A record may have at most ^1 fields, but the data file has ^2. Index the file as it is?"},
    {53, "Record delimiter: the definition says ^1, the data file uses ^2."},
    {54, "Field delimiter: the definition says ^1, the data file uses ^2."},
    {55, "Fields per record: at most ^1, the data file has ^2."},
    {56, "Highest field used: ^1, fields in the data file: ^2."},
    {65, "Page"},
    {90,
     "The file \"^0\" of \"^1\" could not be found^2. Continue without it, abort the merge, stop asking, or choose "
     "the file?"},
    {117, "Another frame already is the control box of this kind. Continue to make this frame the control box instead?"},
    {118, "The control boxes lie on a master page. Continue?"},
    // The resource-check question: 212 opens it, 216 ends it, the others are its findings.
    {212, "The resource check of this document found:\r"},
    {213, "- missing or modified links\r"},
    {214, "- overset text\r"},
    {215, "- missing fonts\r"},
    {216, "Do you want to go on with this document?"},
    {217, "Exporting the fonts of the document..."},
    {218, "Exporting the font ^1..."},
    {220, "Finding the longest value of "},
    {221, "Finding the shortest value of "},
    // The encoding check of a data file.
    {229, "The data file is UTF-8 text, but the definition names single-byte text. Index it anyway?"},
    {230, "The data file is UTF-16 text. Index it anyway?"},
    {231, "The data file is in an encoding that the definition does not name. Index it anyway?"},
    {234, "- items the output may not reproduce\r"},
    {235, "- other items that need attention\r"},
    {236, "The definition names UTF-8, but the data file is not UTF-8 text. Index it anyway?"},
};

// Each table lists a number once, in ascending order and within its family's range, so that a
// reader finds message N where N belongs and no number has two texts.
template <std::size_t N>
constexpr bool NumberedInOrder(const NumberedText (&texts)[N], int16 last) {
    // Starting at 0 makes 1 the smallest number a table may hold, because the loop wants each
    // number to be greater than the one before. The error table begins with 1, and 1 <= 0 is
    // false, so the check goes on; a first entry numbered 0 or below would fail at once. Nothing
    // asks for the first number to be 1, so the informational table may begin at 14. The variable
    // is local to one call, so checking one table has no effect on the check of the other.
    int16 previous = 0;
    // The array comes in by reference, so its length N is deduced from its type and the loop
    // covers the whole table without a count passed by hand. With a plain pointer parameter the
    // length would be lost and this loop would not compile. A line added to a table is therefore
    // checked without any change here. The loop and the changing local variable need C++14 or
    // later in a constexpr function.
    for (const NumberedText& t : texts) {
        // The first comparison catches two mistakes: a number out of place and a number used
        // twice. After 38, another 38 fails because 38 <= 38, and a 33 fails because 33 <= 38,
        // while 39 passes. As the order is strict, comparing neighbours is enough to prove that no
        // two numbers anywhere in the table are equal. The second comparison keeps the range: a
        // number equal to last is still allowed, one above it is not. The first bad entry ends the
        // check, and the result does not tell which entry it was.
        if (t.number <= previous || t.number > last) return false;
        // This must come after the test. Set earlier, the number would be compared with itself,
        // and t.number <= previous would reject even the first entry. One remembered number is
        // enough, since in a table that has passed so far it is also the largest. Where the error
        // table steps from 33 to 38, previous jumps along with it, so a later line numbered 34 to
        // 37 would fail; such a line belongs between those two.
        previous = t.number;
    }
    // Reached only when every entry has passed. The result speaks for the numbers alone: gaps are
    // accepted, and a number that is left out simply gets no entry in the string table from here.
    // The texts are not looked at, so an empty text, a lost "^1" or the same wording under two
    // numbers passes too. Errors 40 and 318, for example, have identical texts under separate
    // numbers. Whoever edits a text has to check it by eye.
    return true;
}
// The compiler evaluates the check, so a table out of order stops the build and nothing is spent
// on it at run time. That needs the table to stay constexpr and the limit to be a constant
// expression. The highest error listed is 375, so the limit may not be lower than that. A message
// numbered above the limit needs kLastErrorMessage raised along with it, or t.number > last
// becomes true and the build stops. The limit itself needs no line in the table.
static_assert(NumberedInOrder(kErrorMessages, kLastErrorMessage), "error messages out of order or range");
// Each numbered table needs an assertion of its own with the limit of its own family; a further
// table would go unchecked until it got one too. The last line of this table is 236, and with a
// range that ends at 236 it passes because the limit itself counts as inside, while a 237 would
// stop the build. Nothing compares the two tables with each other: the numbers 14 to 21 stand in
// both, and that is no clash, because each family makes its keys through a different function.
static_assert(NumberedInOrder(kInfoMessages, kLastInfoMessage), "informational messages out of order or range");

// The texts of the keys that name no number.
std::vector<StringEntry> NamedStrings() {
    // These keys are written out because they have no number to be made from, and an ending such
    // as "Keyy" is part of the key. No compile-time check covers this list, so a key typed twice
    // still compiles. Keyword texts change in pairs: "_DATE" stands under the engine's key and
    // again under popup item 3. If "_TIME" were tried before "_TIME_START", it would match the
    // beginning of the longer keyword and leave "_START" over. Texts such as "Opening " and ",
    // step by ^0" are joined to other text, so their outer blanks and commas must stay.
    return {
        // ---- Buttons and titles of questions and prompts --------------------------------
        {"0x1B9B00kTGPXContinueButtonTitleKey", "Continue"},
        // The tag display: the PDF page label and the names of the PDF crop settings it shows.
        {"0x1B9B00kTGPXPDFPageNumberAdornmentLabelTextKey", "Page"},
        {"0x1B9D00kTGPXPDFPlacePrefsCropToPopupMenuUseDefaultItemKey", "Default"},
        {"0x1B9D00kTGPXPDFPlacePrefsCropToBBoxVisibleKey", "Bounding Box (Visible Layers Only)"},
        {"0x1B9D00kTGPXPDFPlacePrefsCropToBBoxAllKey", "Bounding Box (All Layers)"},
        {"0x1B9D00kTGPXPDFPlacePrefsCropToPopupItemArtKey", "Art"},
        {"0x1B9D00kTGPXPDFPlacePrefsCropToPopupItemCropKey", "Crop"},
        {"0x1B9D00kTGPXPDFPlacePrefsCropToPopupItemTrimKey", "Trim"},
        {"0x1B9D00kTGPXPDFPlacePrefsCropToPopupItemBleedKey", "Bleed"},
        {"0x1B9D00kTGPXPDFPlacePrefsCropToPopupItemMediaKey", "Media"},
        {"0x1B9B00kTGPXAbortButtonTitleKey", "Abort"},
        {"0x1B9B00kTGPXNoPromptButtonTitleKey", "Don't Ask Again"},
        {"0x1B9B00kTGPXChooseFileButtonTitleKey", "Choose File..."},
        {"0x1B9B00kTGPXPromptUnavailableKey", "The plug-in's prompt could not be shown; it goes on as if Continue was chosen."},

        // ---- Resource check and document fonts ------------------------------------------
        {"0x1B9B00kTGPXCheckRsrcsTextFrameMessageStringKey", "Text frame with overset text"},
        {"0x1B9B00kTGPXCheckingDocumentResourcesMessageStringKey", "Checking the document's resources..."},
        {"0x1B9E00kTGPXErrorCopyingDocumentFontsFolderKey",
         "The \"Document fonts\" folder ^0 could not be copied for the job: ^1"},

        // ---- Run state -----------------------------------------------------------------
        {"0x1B9E00kTGPXErrorReplaceableParamErrorStringMemory",
         "There is not enough memory for the message details. Messages will be shown without them."},
        {"0x1B9E00kTGPXLeftPasteboardString", "Left pasteboard"},
        {"0x1B9E00kTGPXRightPasteboardString", "Right pasteboard"},
        {"0x1B9E00kTGPXMonthJanuary", "January"},
        {"0x1B9E00kTGPXMonthFebruary", "February"},
        {"0x1B9E00kTGPXMonthMarch", "March"},
        {"0x1B9E00kTGPXMonthApril", "April"},
        {"0x1B9E00kTGPXMonthMay", "May"},
        {"0x1B9E00kTGPXMonthJune", "June"},
        {"0x1B9E00kTGPXMonthJuly", "July"},
        {"0x1B9E00kTGPXMonthAugust", "August"},
        {"0x1B9E00kTGPXMonthSeptember", "September"},
        {"0x1B9E00kTGPXMonthOctober", "October"},
        {"0x1B9E00kTGPXMonthNovember", "November"},
        {"0x1B9E00kTGPXMonthDecember", "December"},

        // ---- Tags in text ----------------------------------------------------------------
        {"0x1B9B00kTGPXErrorRemoveSequenceFailed", "The tags could not be removed from the text."},
        {"0x1B9B00kTGPXErrorMergeSequenceFailed", "The changes to the tagged text could not be started."},
        {"0x1B9B00kTGPXErrorApplySequenceFailed", "The tag could not be applied to the text."},
        {"0x1B9B00kTGPXPriceDocumentStringKey", "Process Document"},
        {"0x1B9B00kTGPXErrorActionFrameTextUnreachable",
         "The text of an action frame could not be read: no page was left out of the output."},
        {"0x1B9B00kTGPXErrorActionFramePageNotOmitted", "Page ^0 could not be left out of the output."},
        // ---- The record editors of action frames and variable tables ----
        {"0x1B9E00kTGPXActionFrameEditAttrCreateAttrDialogTitleKeyy", "New Action Frame"},
        {"0x1B9E00kTGPXActionFrameEditAttrEditAttrDialogTitleKeyy", "Edit Action Frame"},
        {"0x1B9E00kTGPXActionFrameEditAttrDialogMissingCompareStringMsgKey", "Type the text that the frame's text must contain."},
        {"0x1B9E00kTGPXActionFrameEditAttrDialogCompareStringTooLongMsgKey",
         "The text cannot be kept as a default: a default holds at most 1,023 bytes (UTF-8) and no NUL character."},
        {"0x1B9E00kTGPXVarTableEditAttrCreateAttrDialogTitleKeyy", "New Variable Table"},
        {"0x1B9E00kTGPXVarTableEditAttrEditAttrDialogTitleKeyy", "Edit Variable Table"},
        {"0x1B9E00kTGPXVarTableEditAttrDialogMissingCompareStringMsgKey", "Type the text that the cells must contain."},
        {"0x1B9E00kTGPXVarTableEditAttrDialogCompareStringTooLongMsgKey",
         "The text cannot be kept as a default: a default holds at most 1,023 bytes (UTF-8) and no NUL character."},
        // ---- Plain-text tags that cannot be converted ----
        {"0x1B9E00kTGPXErrorInvalidTagBmediaNotAllowed", "A plain-text tag of link kind 1 cannot tag text."},
        {"0x1B9E00kTGPXErrorInvalidTagNoSearchKey", "A plain-text tag has no search key."},
        {"0x1B9E00kTGPXErrorInvalidTagNoExtractionRecord", "A plain-text tag has no extraction record."},
        {"0x1B9E00kTGPXErrorInvalidTagMissingField", "A plain-text tag lacks a required field."},
        {"0x1B9E00kTGPXErrorInvalidTagNoBmediaData", "A plain-text tag has no hexadecimal data."},
        {"0x1B9E00kTGPXErrorInvalidTagError", "A plain-text tag cannot be read (error ^0)."},
        {"0x1B9B00kTGPXTagAlertStringKey", "Tag ^1 at ^2, ^3 characters long. Show the next tag?"},
        {"0x1B9B00kTGPXLeftChevronStringKey", "\u00AB"},
        {"0x1B9B00kTGPXRightChevronStringKey", "\u00BB"},
        {"0x1B9B00kTGPXLinkDeletedStringKey", "<link deleted>"},
        // ---- The plug-in's menus and the main preferences dialog ----
        {"0x1B9B00kTGPXMainMenuKey", "PX Tag Display"},
        {"0x1B9B00kTGPXOptionsMenuKey", "Options"},
        {"0x1B9B00kTGPXMainPrefsMenuKey", "Preferences..."},
        {"0x1B9B00kTGPXErrorParsingMenuDescKey", "A menu description file (VRQMenus.xml) could not be read: it is not well-formed XML."},
        {"0x1B9B00kTGPXMenuDescTooLargeKey", "The menu description file ^0 is larger than 1 MB and is not read."},
        {"0x1B9B00kTGPXMenuDescTooDeepKey", "The menu description file ^0 nests its elements more than 16 deep and is not read."},
        {"0x1B9B00kTGPXMenuDescTooManyEntriesKey", "The Options menu shows the first 100 entries of its description files; the others are left out."},
        {"0x1B9B00kTGPXMainPrefsErrorFlagsTitleKey", "Error Flags"},
        {"0x1B9B00kTGPXMainPrefsPlaceholdersFrameTitleKey", "Placeholders"},
        {"0x1B9B00kTGPXMainPrefsErrorStringsTitleKey", "Error Strings"},
        {"0x1B9B00kTGPXMainPrefsVarLinksTitleKey", "Variable Links"},
        {"0x1B9C00kTGPXMainPrefsConfirmRestoreDefaultsKey", "Restore the default preferences? Your changes in this dialog are replaced."},
        // ---- What a tag of the tag inventory report shows ----
        {"0x1B9B00kTGPXLinkTypeTextStringKey", "Text"},
        {"0x1B9B00kTGPXLinkTypePictureStringKey", "Picture"},
        {"0x1B9B00kTGPXLinkTypeArticleStringKey", "Article"},
        {"0x1B9B00kTGPXLinkTypeGroupPictureStringKey", "Group Picture"},
        {"0x1B9B00kTGPXLinkTypeBoxStringKey", "Box"},
        // ---- The pre-flight list: file types, link types and asset states of its rows ----
        {"0x1B9B00kTGPXFileTypeGenericStringKey", "Generic"},
        {"0x1B9B00kTGPXFileTypeGroupPictureStringKey", "Group Picture"},
        {"0x1B9B00kTGPXFileTypeGroupPictureMasterStringKey", "Group Picture Master"},
        {"0x1B9B00kTGPXFileTypeBarCodeProStringKey", "Bar Code Pro"},
        {"0x1B9B00kTGPXLinkTypeArticleStringKeyy", "Article"},
        {"0x1B9B00kTGPXLinkTypeGroupPictureStringKeyy", "Group Picture"},
        {"0x1B9B00kTGPXLinkTypePXImageStringKey", "PX Image"},
        {"0x1B9B00kTGPXPreFlightAssetStatusOKStringKey", "OK"},
        {"0x1B9B00kTGPXPreFltAssetStatusMissingStringKey", "Missing"},
        {"0x1B9B00kTGPXPreFlightAssetStatusVerifiedStringKey", "Verified"},
        {"0x1B9B00kTGPXPreFlightAssetStatusDamagedStringKey", "Damaged"},
        // ---- The document's stored pre-flight information checked and cloned ----
        {"0x1B9D00kTGPXErrorPreflightInfoReadErrorKey", "The document's pre-flight information cannot be read."},
        {"0x1B9D00kTGPXErrorPreflightInfoParseErrorKey", "The stored pre-flight results do not parse."},
        {"0x1B9D00kTGPXErrorPreflightInfoMissingErrorKey", "The stored pre-flight results are incomplete."},
        {"0x1B9D00kTGPXErrorPreflightInfoVersionErrorKey", "The stored pre-flight results are of another version."},
        {"0x1B9D00kTGPXErrorPreflightInfoDatabaseErrorKey",
         "The stored pre-flight results belong to another data source."},
        {"0x1B9D00kTGPXErrorPreflightInfoDatabaseModifiedErrorKey", "The data source changed after the pre-flight."},
        {"0x1B9D00kTGPXErrorPreflightInfoDocumentModifiedErrorKey", "The document changed after the pre-flight."},
        {"0x1B9D00kTGPXErrorPreflightInfoRecordsNotPreflightedErrorKey",
         "Not all of the records to merge were pre-flighted."},
        {"0x1B9D00kTGPXPreflightInfoMissingAssetsWarningKey", "Files the pre-flight found are missing now."},
        {"0x1B9D00kTGPXPreflightInfoErrorContinueKey", "^0 Run the pre-flight again now?"},
        {"0x1B9D00kTGPXPreflightInfoCloneErrorContinueKey",
         "The picture \"^0\" could not be prepared for the merge. Go on with the other pictures?"},
        {"0x1B9D00kTGPXPreflightInfoCloningProgressMsgKey", "Preparing the pre-flight pictures..."},
        // ---- Keyword links: the engine's keywords, tried in this order (a text that begins
        // with another's comes first), and the dialog's keywords, which are the same texts ----
        {"0x1B9D00kTGPXKeywordLinksDravikKeywordStringKey", "_CREDITS"},
        {"0x1B9D00kTGPXKeywordLinksTimeStartKeywordStringKey", "_TIME_START"},
        {"0x1B9D00kTGPXKeywordLinksTimeKeywordStringKey", "_TIME"},
        {"0x1B9D00kTGPXKeywordLinksDateLongKeywordStringKey", "_DATE_LONG"},
        {"0x1B9D00kTGPXKeywordLinksDateKeywordStringKey", "_DATE"},
        {"0x1B9D00kTGPXKeywordLinksCurDocNameKeywordStringKey", "_DOC_NAME"},
        {"0x1B9D00kTGPXKeywordLinksPageNameKeywordStringKey", "_PAGE_NAME"},
        {"0x1B9D00kTGPXKeywordLinksPageNumKeywordStringKey", "_PAGE_NUM"},
        {"0x1B9D00kTGPXKeywordLinksRecordNumKeywordStringKey", "_RECORD_NUM"},
        {"0x1B9D00kTGPXKeywordLinksConsecutiveNumberKeywordStringKey", "_CONSECUTIVE_NUM"},
        {"0x1B9D00kTGPXKeywordLinksPageSetPageNumberKeywordStringKey", "_PAGESET_PAGE_NUM"},
        {"0x1B9D00kTGPXKeywordLinksPageSetPageCountKeywordStringKey", "_PAGESET_PAGE_COUNT"},
        {"0x1B9D00kTGPXKeywordLinksJobCountKeywordStringKey", "_JOB_COUNT"},
        {"0x1B9D00kTGPXKeywordLinksJobsToProcessKeywordStringKey", "_JOBS_TO_PROCESS"},
        {"0x1B9D00kTGPXKeywordLinksDayKeywordStringKey", "_DAY"},
        {"0x1B9D00kTGPXKeywordLinksMonthNameKeywordStringKey", "_MONTH_NAME"},
        {"0x1B9D00kTGPXKeywordLinksMonthKeywordStringKey", "_MONTH"},
        {"0x1B9D00kTGPXKeywordLinksYearLongKeywordStringKey", "_YEAR_LONG"},
        {"0x1B9D00kTGPXKeywordLinksYearKeywordStringKey", "_YEAR"},
        {"0x1B9D00kTGPXKeywordLinksRead2DBarcodeDataKeywordStringKey", "_2D_CODE_DATA"},
        {"0x1B9D00kTGPXKeywordLinksSheetCounterKeywordStringKey", "_SHEET_COUNTER"},
        {"0x1B9D00kTGPXKeywordLinksJobSheetCounterKeywordStringKey", "_JOB_SHEET_COUNTER"},
        {"0x1B9D00kTGPXKeywordLinksSideNumberKeywordStringKey", "_SIDE_NUMBER"},
        {"0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem3Key", "_DATE"},
        {"0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem4Key", "_DATE_LONG"},
        {"0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem5Key", "_TIME"},
        {"0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem6Key", "_DOC_NAME"},
        {"0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem7Key", "_PAGE_NUM"},
        {"0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem8Key", "_PAGE_NAME"},
        {"0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem9Key", "_RECORD_NUM"},
        {"0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem10Key", "_CONSECUTIVE_NUM"},
        {"0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem15Key", "_PAGESET_PAGE_NUM"},
        {"0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem16Key", "_PAGESET_PAGE_COUNT"},
        {"0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem17Key", "_JOB_COUNT"},
        {"0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem18Key", "_JOBS_TO_PROCESS"},
        {"0x1B9B00kTGPXTextLinkFunctionDateKey", "Date"},
        {"0x1B9B00kTGPXTextLinkFunctionDateLongKey", "Long Date"},
        {"0x1B9B00kTGPXTextLinkFunctionTimeKey", "Time"},
        {"0x1B9B00kTGPXTextLinkFunctionDocNameKey", "Document Name"},
        {"0x1B9B00kTGPXTextLinkFunctionPageNumberKey", "Page Number"},
        {"0x1B9B00kTGPXTextLinkFunctionPageNameKey", "Page Name"},
        {"0x1B9B00kTGPXTextLinkFunctionRecordNumKey", "Record Number"},
        {"0x1B9B00kTGPXTextLinkFunctionConsecutiveNumKey", "Consecutive Number"},
        {"0x1B9B00kTGPXTextLinkFunctionPageSetPageNumKey", "Page-Set Page Number"},
        {"0x1B9B00kTGPXTextLinkFunctionPageSetPageCountKey", "Page-Set Page Count"},
        {"0x1B9B00kTGPXTextLinkFunctionJobCountKey", "Job Count"},
        {"0x1B9B00kTGPXTextLinkFunctionJobsToProcessKey", "Jobs to Process"},
        {"0x1B9B00kTGPXTextLinkFunctionDayOfMonthKey", "Day of Month"},
        {"0x1B9B00kTGPXTextLinkFunctionMonthOfYearKey", "Month of Year"},
        {"0x1B9B00kTGPXTextLinkFunctionMonthNameKey", "Month Name"},
        {"0x1B9B00kTGPXTextLinkFunctionTimeStartKey", "Start Time"},
        {"0x1B9B00kTGPXTextLinkFunctionYearKey", "Two-Digit Year"},
        {"0x1B9B00kTGPXTextLinkFunctionYearLongKey", "Year"},
        {"0x1B9B00kTGPXTextLinkFunctionRead2DBarcodeDataKey", "2D Barcode Data"},
        {"0x1B9B00kTGPXTextLinkFunctionSheetCounterKey", "Sheet Counter"},
        {"0x1B9B00kTGPXTextLinkFunctionJobSheetCounterKey", "Job Sheet Counter"},
        {"0x1B9B00kTGPXTextLinkFunctionSideNumberKey", "Side Number"},

        // ---- Barcode links: keywords (none begins with another), popup items, messages ------
        {"0x1B9D00kTGPXKeywordLinksBarcodePostnetKeywordStringKey", "_BARCODE_POSTNET_ZIP"},
        {"0x1B9D00kTGPXKeywordLinksBarcodeUSPSIMKeywordStringKey", "_BARCODE_USPS_IM"},
        {"0x1B9D00kTGPXKeywordLinksBarcodeVRQPostnetKeywordStringKey", "_BARCODE_POSTNET_FONT"},
        {"0x1B9B00kTGPXVariableLinksBarcodeFormatPopupItem0Key", "None"},
        {"0x1B9B00kTGPXVariableLinksBarcodeFormatPopupItem1Key", "USPS Intelligent Mail"},
        {"0x1B9B00kTGPXVariableLinksBarcodeFormatPopupItem2Key", "PostNet (bar font)"},
        {"0x1B9E00kTGPXErrorBadZipCode", "** Bad Zip Code **"},
        {"0x1B9E00kTGPXErrorTranslatingPostNetBarCode", "A zip code could not be made into a PostNet barcode: ^0"},
        {"0x1DB400kTGPXErrorBarCodeBadLength", "The data of link \"^0\" has the wrong length for a ^1 barcode. ^2"},
        {"0x1DB400kTGPXErrorBarCodeInvalidData", "The data of link \"^0\" cannot be a ^1 barcode. ^2"},
        {"0x1DB400kTGPXErrorBarCodeInternal", "The ^1 barcode of link \"^0\" could not be made. ^2"},
        {"0x1DB400kTGPXBarCodeLengthBetweenHint", "The data must be ^0 to ^1 characters long."},
        {"0x1DB400kTGPXBarCodeDataDigitsOnlyHint", "The data must be digits only."},
        {"0x1B9E00kTGPXErrorUSPSIMEncoding", "The Intelligent Mail barcode could not be encoded."},
        {"0x1B9E00kTGPXErrorUSPSIMByteConversionFailed", "The Intelligent Mail data could not be converted."},
        {"0x1B9E00kTGPXErrorUSPSIMRetrieveTableFailed", "The Intelligent Mail character tables could not be made."},
        {"0x1B9E00kTGPXErrorUSPSIMCodewordConversionFailed", "The Intelligent Mail codewords are out of range."},
        {"0x1B9E00kTGPXErrorUSPSIMCharacterRangeError", "An Intelligent Mail character is out of range."},
        {"0x1B9E00kTGPXErrorUSPSIMTrackingStringLength", "The tracking code must be 20 digits."},
        {"0x1B9E00kTGPXErrorUSPSIMTrackingStringNotDigits", "The tracking code must be digits only."},
        {"0x1B9E00kTGPXErrorUSPSIMTrackingStringInvalidDigit2", "The tracking code's second digit must be 0 to 4."},
        {"0x1B9E00kTGPXErrorUSPSIMRoutingStringLength", "The routing code must be 0, 5, 9 or 11 digits."},
        {"0x1B9E00kTGPXErrorUSPSIMRoutingStringNotDigits", "The routing code must be digits only."},

        // ---- Folder write test: the folder's path follows the first text, the system's
        // reason, the second text and the error number in brackets follow it.
        {"0x1DB400kTGPXUnableToWriteTestFileToFolderKey",
         "PX Tag Display could not create and write a test file in the folder \""},
        {"0x1DB400kVRQSupportContactMessageKey",
         "Please make the folder writable, or contact Velmora support and quote the error number "},

        // ---- Record counts: "^0" is the count with its thousands separated.
        {"0x1DB400kTGPXRecordCountDisplayStringKey", "Records: ^0"},

        // ---- Preferences ---------------------------------------------------------------
        {"0x1B9E00kTGPXDefaultNoneString", "None"},
        {"0x1B9E00kTGPXDefaultNoDataString", "No Data"},
        {"0x1B9E00kTGPXDefaultNoMatchString", "No Match"},
        {"0x1B9E00kTGPXDefaultBadTagString", "Bad Tag"},
        {"0x1B9E00kTGPXDefaultMissingArticleString", "Missing Article"},
        {"0x1B9E00kTGPXDefaultMissingPictureString", "Missing Picture"},
        {"0x1B9E00kTGPXDefaultEOFString", "End of File"},
        {"0x1B9E00kTGPXDefaultStackPadString", "Stack Pad"},
        {"0x1B9B00kTGPXPrefsFileWriteErrorKey", "The preferences file \"^1\" could not be written."},
        {"0x1B9D00kTGPXUnableToDeleteFolderError", "The folder \"^0\" could not be deleted."},
        {"0x1B9D00kTGPXPlexoraPSDriverNotInstalledKey", "PostScript\u00AE Driver Not Installed"},

        // ---- Merge results (the merge dialog's result pop-up, the undo steps of the runs) ----
        {"0x1B9D00kTGPXPlexoraMergeResultsFileBuildDocKey", "Build Document File"},
        {"0x1B9D00kTGPXPlexoraMergeResultsMergeCurrentDocumentKey", "Merge into Current Document"},
        {"0x1B9D00kTGPXPlexoraMergeResultsPreviewPopupItemKey", "Preview"},
        {"0x1B9D00kTGPXPlexoraMergeResultsProofLinksKey", "Proof Links"},
        {"0x1B9D00kTGPXPlexoraMergeResultsLinkReportKey", "Link Report"},
        {"0x1B9D00kTGPXPlexoraMergeResultsShortestLineTestKey", "Shortest Line Test"},
        {"0x1B9D00kTGPXPlexoraMergeResultsLongestLineTestKey", "Longest Line Test"},
        {"0x1B9D00kTGPXPlexoraMergeResultsPreflightReportKey", "Pre-flight Report"},
        {"0x1B9D00kTGPXPlexoraMergeResultsTestPopupItem8Key", "Test"},
        {"0x1B9D00kTGPXPlexoraMergeResultsOversetTextReportKey", "Overset Text Report"},

        // ---- Starting a merge-mode run ------------------------------------------------------
        {"0x1B9E00kTGPXNoOpenDocumentMessageKey", "Please open the document to merge first."},
        {"0x1B9B00kTGPXDocumentNotSavedMsgKey",
         "The document has picture or frame links: please save it before you merge, so that their files can be found."},
        {"0x1B9B00kTGPXNoBarCodeModuleWarningKey",
         "The document uses barcodes, but the barcode module is not installed. The barcodes will not be drawn."},
        {"0x1B9B00kTGPXNoGroupPictureModuleWarningKey",
         "The document uses group pictures, but the group-picture module is not installed."},
        {"0x1DB400kTGPXRead2DBarcodeDataFuncAssignedToNon2DBarcodeFrameWarningKey",
         "The variable link \"^0\" reads 2D barcode data, but its frame is not a 2D barcode frame."},
        {"0x1B9B00kTGPXRulesDisabledWarningKey", "Page rules are switched off. Merge without them?"},
        {"0x1B9B00kTGPXCopyFitDisabledWarningKey", "The document has copy-fit frames, but copy fitting is switched off. Merge without it?"},
        {"0x1B9E00kPXBuildDocWithPageRulesWarning",
         "The template's page rules show and hide layers. Build the document with them?"},
        {"0x1B9C00kTGPXRecordDuplicationAndCopiesControlFrameErrorKey",
         "Record duplication cannot be used together with a copies control frame. Switch one of them off."},
        {"0x1B9E00kTGPXRecordDuplicationInvalidDataErrorKey",
         "The number of copies in the field \"^0\" of record ^1 is not valid: it must be a whole number from 1 to "
         "1,000,000, and all copies together may not pass 1,000,000 records."},
        {"0x1B9E00kTGPXControlFrameCopiesInvalidDataErrorKey",
         "The number of copies in the field \"^0\" of record ^1 is not a whole number of 1 or more."},
        {"0x1B9E00kTGPXControlFrameCopiesMultipleVariableLinksErrorKey",
         "The copies control frame holds more than one variable link."},
        {"0x1B9E00kTGPXControlFrameCopiesBothLinkAndStaticTextError",
         "The copies control frame holds a variable link and other text: it may hold only the link."},
        {"0x1B9E00kTGPXControlFrameCopiesRuleErrorKey", "The variable link of the copies control frame may not have a rule."},
        {"0x1B9E00kTGPXControlFrameCopiesInvalidNumberErrorKey",
         "The copies control frame must hold a whole number of copies, or one variable link."},

        // ---- Record range texts and the recent range settings ------------------------------
        {"0x1B9E00kPXRecordRangeEmptyErrorMsgKey", "Please enter a record range."},
        {"0x1B9E00kPXRecordRangeInvalidCharactersErrorMsgKey",
         "A record range may hold only record numbers, blanks, \"-\" and \",\"."},
        {"0x1B9E00kPXRecordRangeIncompleteSequenceErrorMsgKey",
         "A record range has a \"-\" without a record number on each side."},
        {"0x1B9E00kPXRecordRangeOrderErrorMsgKey", "The records of a record range must be in ascending order."},
        {"0x1B9E00kPXRecordRangeInvalidNumberErrorMsgKey", "A record range holds a number that is not valid."},
        {"0x1B9E00kPXRecordRangeDuplicateRecordsErrorMsgKey", "A record range names a record twice."},
        {"0x1B9E00kPXRecordRangeNoRecordNumbersErrorMsgKey", "The record range holds no record numbers."},
        {"0x1B9E00kPXRecordRangeRecordZeroErrorMsgKey", "Records are numbered from 1: there is no record 0."},
        {"0x1B9E00kPXRecordRangeTooManyRecordsErrorMsgKey",
         "The record range lists more than 1,000,000 records. Please give a from-to range alone instead."},
        {"0x1B9E00kTGPXRecordRangeAllRecords", "All records"},
        {"0x1B9E00kTGPXRecordRangeFromTo", "Records ^0 to ^1"},
        {"0x1B9E00kTGPXRecordRangeStepBy", ", step by ^0"},
        {"0x1B9E00kTGPXRecordRangeCutAndStack", ", cut and stack"},
        {"0x1B9E00kTGPXRecordRangeStackRange", ", stack range"},
        {"0x1B9E00kTGPXRecordRangeStackSubset", ", stack subset"},
        {"0x1B9E00kTGPXRecordRangeLabelSort", ", label sort"},
        {"0x1B9E00kTGPXRecordRangeSkipFirstRecord", ", skip first record"},
        {"0x1B9E00kTGPXRecordRangeIncludeFirstRecord", ", include first record"},
        {"0x1B9E00kTGPXTextFileTooLargeKey", "The file \"^0\" is larger than 4 MB and was not read."},
        {"0x1B9E00kTGPXErrorReadingTransTable", "Error reading the translation table \"^0\" at line ^1."},

        // ---- Field data ----------------------------------------------------------------
        {"0x1B9E00kTGPXLinkRuleDataTooLongKey",
         "A variable link's data is longer than 32767 bytes, too long for its rule \"^0\". The rule was not applied."},
        {"0x1B9E00kTGPXDataFrameValuesDamagedKey",
         "The frame-tagging plug-in answered damaged data-frame values. The frame's labels were not read."},

        // ---- Document watch --------------------------------------------------------------
        {"0x1B9D00kTGPXDataPreviewSaveDocErrorKey",
         "This document cannot be saved while the data preview shows it with print simulation. Close the "
         "data preview first."},
        {"0x1B9D00kTGPXDataPreviewRevertDocErrorKey",
         "This document cannot be reverted while the data preview shows it with print simulation. Close "
         "the data preview first."},

        // ---- Batch processor -------------------------------------------------------------
        // Each progress text is followed directly by the document's file name.
        {"0x1B9D00kVLMBatProcProgressDialogOpeningItemKey", "Opening "},
        {"0x1B9D00kVLMBatProcProgressDialogProcessingItemKey", "Processing "},
        {"0x1B9D00kVLMBatProcProgressDialogClosingItemKey", "Closing "},
        {"0x1B9D00kVLMBatProcProgressDialogCompletedItemKey", "Completed "},
        {"0x1B9D00kVLMBatProcProgressDialogSkippedItemKey", "Skipped "},
        {"0x1B9D00kVLMBatProcEditListChooseFileDialogTitleKey1", "Add Documents to the Batch"},

        // ---- Start-up, current definition, idle task ------------------------------------
        {"0x1B9E00kTGPXCodexaModuleMemoryError",
         "The rules plug-in has not enough memory for the rule set of the current record definition."},
        {"0x1B9E00kTGPXCodexaModuleVersionError",
         "The rules plug-in is not the version PX Tag Display works with. The rule set of the current "
         "record definition was not handed over."},
        {"0x1B9E00kTGPXCodexaModuleError",
         "The rules plug-in could not take the rule set of the current record definition (error ^1)."},
        {"0x1B9B00kTGPXIdleTaskKey", "PX Tag Display idle task"},

        // ---- Module requests and rules ------------------------------------------------
        {"0x1B9E00kTGPXLinkTypeRuleErrorWithName", "The rule \"^1\" of a variable link could not be applied."},
        {"0x1B9E00kTGPXBoxTypeRuleErrorWithName", "The rule \"^1\" of a frame could not be applied."},
        {"0x1B9E00kTGPXPageTypeRuleErrorWithName", "The rule \"^1\" of a page could not be applied."},
        {"0x1B9E00kTGPXUnknownTypeRuleErrorWithName", "The rule \"^1\" could not be applied."},
        {"0x1B9E00kTGPXGenericRuleManagerError", "A rule could not be applied."},
        {"0x1B9E00kTGPXRuleErrorVariableLinkNotDefined", "The variable link is not defined."},
        {"0x1B9E00kTGPXRuleErrorRecordNotFound", "The record was not found."},
        {"0x1B9E00kTGPXRuleErrorEmptyField", "The field is empty."},
        {"0x1B9E00kTGPXRuleErrorInternalError", "The rules module had an internal error."},
        {"0x1B9E00kTGPXRuleErrorBoxRuleNotFound", "The frame has no rule."},
        {"0x1B9E00kTGPXRuleErrorPageRuleNotFound", "The page has no rule."},
        {"0x1B9E00kTGPXRuleErrorDocRuleSetNotFound", "The document's rule set was not found."},
        {"0x1B9E00kTGPXRuleErrorRuleSetNotDefined", "The rule set is not defined."},
        {"0x1B9E00kTGPXRuleErrorRuleSetsNotDefined", "No rule sets are defined."},
        {"0x1B9E00kTGPXRuleErrorRuleSetsFull", "There is no room for another rule set."},
        {"0x1B9E00kTGPXRuleErrorRuleSetVerificationFailed", "The rule set failed its check."},
        {"0x1B9E00kTGPXRuleErrorRuleSetsReadError", "The rule sets could not be read."},
        {"0x1B9E00kTGPXRuleErrorRuleSetsWriteError", "The rule sets could not be written."},
        {"0x1B9E00kTGPXRuleErrorEvaluateRuleError", "The rule could not be evaluated."},
        {"0x1B9E00kTGPXRuleErrorUndefinedRule", "The rule is not defined."},
        {"0x1B9E00kTGPXRuleErrorUndefinedAction", "The rule's action is not defined."},
        {"0x1B9E00kTGPXRuleErrorExecuteActionError", "The rule's action could not be carried out."},
        {"0x1B9E00kTGPXRuleErrorDeleteDefaultRuleSetError", "The default rule set cannot be deleted."},
        {"0x1B9E00kTGPXRuleErrorCommandNotProcessed", "The rules module did not process the request."},
        {"0x1B9E00kTGPXRuleErrorInvalidDocument", "The document is not valid for rules."},
        {"0x1B9E00kTGPXRuleErrorInvalidPage", "The page is not valid for rules."},
        {"0x1B9E00kTGPXRuleErrorInvalidBox", "The frame is not valid for rules."},
        {"0x1B9E00kTGPXRuleErrorInvalidType", "The rule type is not valid."},
        {"0x1B9E00kTGPXRuleErrorScriptingModuleNotAvailable", "The scripting module is not available."},
        {"0x1B9E00kTGPXRuleErrorInvalidVersion", "The rules module has a version this plug-in cannot use."},
        {"0x1B9E00kTGPXRuleErrorLaunchingExternalScript", "An outside script of the rule could not be run."},
        {"0x1B9E00kTGPXRuleErrorUnknown", "The rules module reported an unknown error."},
        {"0x1B9E00kTGPXRuleErrorContinuePrompt", "Continue the merge?"},
        {"0x1B9E00kTGPXErrorCodexaModuleNotPresent", "The rules module is not installed."},
        {"0x1B9B00kTGPXErrorSavingSlugWithDocument", "The setup could not be stored with the document."},

        // ---- ODBC and HTTP statements: "^0" is the statement that failed --------------------------
        {"0x1B9E00kTGPXErrorSQLPrologueFailed", "The SQL prologue of the record definition failed: ^0"},
        {"0x1B9E00kTGPXErrorSQLEpilogueFailed", "The SQL epilogue of the record definition failed: ^0"},
        {"0x1B9E00kTGPXErrorREQPrologueFailed", "The request prologue of the record definition failed: ^0"},
        {"0x1B9E00kTGPXErrorREQEpilogueFailed", "The request epilogue of the record definition failed: ^0"},

        // ---- ODBC sources: "^0" is the data-source name, "^1" the driver's reason -------------------
        {"0x1B9E00kTGPXErrorODBCConnectFailed", "The ODBC data source \"^0\" could not be connected: ^1"},
        {"0x1B9E00kTGPXErrorODBCStatementFailed",
         "The ODBC data source \"^0\" could not run a statement of the record definition: ^1"},

        // ---- The record definition a document names or carries: "^0" is its name ------------------
        {"0x1B9E00kTGPXWarningMissingDDF",
         "This document uses the record definition \"^0\", which is not installed. Install the copy the "
         "document carries?"},
        {"0x1B9B00kTGPXImportDDFNameTitleKey", "Name of the imported record definition"},
        {"0x1B9B00kTGPXGetUserRecordNameTitleKey", "Name of the new record"},
        {"0x1B9B00kTGPXGetNameUnavailableKey", "The dialog that asks for a name could not be shown; nothing was named."},
        {"0x1B9B00kTGPXWarningCantChangeDDFDuringDataPreview",
         "The record definition cannot be changed while the data preview is open."},
        {"0x1B9B00kTGPXConfirmDocumentDefinitionStatements",
         "The record definition \"^0\" came with a document. Whoever made the document wrote its data "
         "source's statements and queries. Connect to the data source and run them?"},
        {"0x1B9B00kTGPXErrorDocumentDefinitionUnconfirmed",
         "The record definition \"^0\" came with a document: its data source is not used until you open it "
         "yourself and agree to run its statements."},
    };
}

// One entry per numbered text, under the key its number is shown through. The table points at
// the keys, so they are kept in a deque, whose elements stay where they are while it grows.
void AddNumbered(std::vector<StringEntry>& entries, const NumberedText* texts, std::size_t count,
                 std::string (*keyOf)(int16)) {
    // Static, so that the keys outlive the call: the entries hold bare pointers, and with a local
    // container they would all dangle once this function returned. Both calls from StringTables
    // share this one object, error keys first and informational keys behind them. A vector would
    // move its strings when it grows, and as a short string usually keeps its characters inside
    // the string object, the pointers to them would change. Nothing is ever removed here: another
    // run of StringTables adds a new set of keys, and the pointers given out before stay valid.
    // Clearing the deque would break those earlier tables.
    static std::deque<std::string> keys;
    // The table arrives as a pointer, so its length has to come from the caller and must be the
    // true number of elements; a larger count would read past the array, a smaller one would
    // silently drop the last messages. A count of 0 adds nothing. New entries go behind those that
    // entries already holds, in the order of the table. They are not compared with what is there,
    // so a key that is already present would get a second entry.
    for (std::size_t i = 0; i < count; ++i) {
        // keyOf returns its string by value, and that temporary ends with this statement, so it is
        // moved into the deque before anything points at it. On the first pass over the error
        // table i is 0, texts[0].number is 1, and the key for error 1 becomes the last element of
        // the deque. Making the key through the function passed in, instead of spelling it here,
        // keeps the irregular endings out of this loop and lets one loop serve both families.
        keys.push_back(keyOf(texts[i].number));
        // back() is the key stored by the statement above, so the two must stay together and in
        // this order. Swapped, the very first pass would call back() on an empty deque, and later
        // passes would pair each text with the key before it, so that the text of error 2 would
        // stand under the key of error 1. The entries vector may move its elements as it grows;
        // that does no harm, since the characters they point at stay in the deque. A stored key
        // must not be modified afterwards, because that could move its characters.
        entries.push_back({keys.back().c_str(), texts[i].text});
    }
}

}  // namespace

// Puts the table together anew on each call; only the keys in AddNumbered's deque remain from one
// call to the next. That deque is shared and grows without a lock, so calls must not overlap. The
// four sources are joined without a search for duplicates, so a new key has to be unique across
// all of them, not just within its own list. A second language would be a second StringTableDef
// with its own texts under the same keys; the key functions could serve it unchanged, but the
// numbered tables could not, as they hold a single text per number.
std::vector<StringTableDef> StringTables() {
    // NamedStrings returns a new vector each time, so the steps below extend only this local list,
    // and the next call starts again from the named texts alone. It comes first because it creates
    // the list that the other sources are appended to. Beyond that, the sources do not depend on
    // one another: the order of the later steps decides the order of the entries and nothing else
    // in this function.
    std::vector<StringEntry> english = NamedStrings();
    // The texts for table tags are kept with other code and join the same English table here;
    // without this line the finished table would lack their keys. The list that TableTagStrings
    // returns stays alive until the loop ends, and push_back copies each entry out of it. An entry
    // points at its key rather than owning it, so the characters behind these entries must outlive
    // this call, as string literals do.
    for (const StringEntry& entry : TableTagStrings()) english.push_back(entry);
    // The table and the key function must belong to the same family, and the compiler cannot tell
    // if they do not: both functions have the same signature, and the assertions above look only
    // at numbers. With GetInfoMessageKey here, the text of error 14, about memory for building the
    // index, would be filed under the key of informational message 14, which asks for a data file.
    // std::size takes the element count from the array itself, so it follows when lines are added
    // or removed; it needs C++17.
    AddNumbered(english, kErrorMessages, std::size(kErrorMessages), &GetErrorMessageKey);
    // The second use of AddNumbered puts its keys into the same deque, behind the error keys. The
    // entries of the line above already point at those, which is why the container may not move
    // its elements when it grows here. Numbers that occur in both tables stay apart because this
    // call makes its keys with the other function: 16 gives one entry for a data file that could
    // not be read and another for the progress text of building the index.
    AddNumbered(english, kInfoMessages, std::size(kInfoMessages), &GetInfoMessageKey);
    // The outer braces make the list of tables and the inner ones its single element, a language
    // name with its entries. The list english is complete only at this point, so a further source
    // of strings has to be appended above this line. What leaves the function still refers to the
    // keys in the static deque and to the string literals, so the table is usable only as long as
    // the plug-in that holds them stays loaded. The name "English" is what marks the language of
    // these texts, so entries in another language must not be added to this list.
    return {{"English", english}};
}
