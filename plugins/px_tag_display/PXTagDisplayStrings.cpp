// The string tables of "VRQ PX Tag Display": the texts behind the keys its code shows. Numbered
// messages live under "0x1B9B00kTGPXErrStr" N "Key" (errors) and "0x1B9B00kTGPXMsgStr" N "Key"
// (informational); the numbers 124, 234, 247, 328 and 363 of the errors and 65, 87, 88, 122, 158
// and 232 of the informational messages end in "Keyy". "^0" to "^3" stand for the parameters a
// message is shown with.
#include "PlugInEntry.h"

std::vector<StringTableDef> StringTables() {
    return {
        {"English",
         {
             // ---- Buttons and titles of questions and prompts --------------------------------
             {"0x1B9B00kTGPXContinueButtonTitleKey", "Continue"},
             {"0x1B9B00kTGPXAbortButtonTitleKey", "Abort"},
             {"0x1B9B00kTGPXNoPromptButtonTitleKey", "Don't Ask Again"},
             {"0x1B9B00kTGPXChooseFileButtonTitleKey", "Choose File..."},

             // ---- Run state -----------------------------------------------------------------
             {"0x1B9E00kTGPXErrorReplaceableParamErrorStringMemory",
              "There is not enough memory for the message details. Messages will be shown without them."},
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

             // ---- Folder write test: the folder's path follows the first text, the system's
             // reason, the second text and the error number in brackets follow it.
             {"0x1DB400kTGPXUnableToWriteTestFileToFolderKey",
              "PX Tag Display could not create and write a test file in the folder \""},
             {"0x1DB400kVRQSupportContactMessageKey",
              "Please make the folder writable, or contact Velmora support and quote the error number "},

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

             // ---- Error messages --------------------------------------------------------------
             {"0x1B9B00kTGPXErrStr45Key", "The file could not be opened."},
             {"0x1B9B00kTGPXErrStr64Key",
              "This document uses the record definition \"^1\", which is not installed."},
             {"0x1B9B00kTGPXErrStr86Key", "The name is too short or holds a character that is not allowed."},
             {"0x1B9B00kTGPXErrStr87Key", "The name is too long."},
             {"0x1B9B00kTGPXErrStr124Keyy", "The operation could not be completed (error 124)."},
             {"0x1B9B00kTGPXErrStr198Key",
              "Some text did not fit its frames during the merge. Check the merged pages for overset text."},
             {"0x1B9B00kTGPXErrStr201Key",
              "The preferences file of PX Tag Display was made by another version or is damaged. The "
              "preferences have been reset to their defaults."},
             {"0x1B9B00kTGPXErrStr234Keyy", "The operation could not be completed (error 234)."},
             {"0x1B9B00kTGPXErrStr247Keyy", "The operation could not be completed (error 247)."},
             {"0x1B9B00kTGPXErrStr262Key", "The translation tables of the record definition could not be loaded."},
             {"0x1B9B00kTGPXErrStr280Key", "The ODBC data module did not answer. Check that it is installed."},
             {"0x1B9B00kTGPXErrStr305Key", "There is not enough memory to keep a copy of the build tables."},
             {"0x1B9B00kTGPXErrStr306Key", "There is not enough memory to restore the build tables."},
             {"0x1B9B00kTGPXErrStr308Key", "There is not enough memory to copy the stack pad text."},
             {"0x1B9B00kTGPXErrStr328Keyy", "The operation could not be completed (error 328)."},
             {"0x1B9B00kTGPXErrStr334Key", "The document holds more than one control box of the same type."},
             {"0x1B9B00kTGPXErrStr349Key", "The no-data text must not be empty."},
             {"0x1B9B00kTGPXErrStr362Key", "There is no record definition."},
             {"0x1B9B00kTGPXErrStr363Keyy", "The HTTP data module did not answer. Check that it is installed."},

             // ---- Informational messages ------------------------------------------------------
             {"0x1B9B00kTGPXMsgStr14Key", "Choose the data file of the record definition \""},
             {"0x1B9B00kTGPXMsgStr15Key", "Import Record Definitions"},
             {"0x1B9B00kTGPXMsgStr16Key", "Building the record index..."},
             {"0x1B9B00kTGPXMsgStr17Key", "\""},
             {"0x1B9B00kTGPXMsgStr18Key", "Default Definition"},
             {"0x1B9B00kTGPXMsgStr19Key", "Default Criteria"},
             {"0x1B9B00kTGPXMsgStr20Key", "Default Extraction"},
             {"0x1B9B00kTGPXMsgStr21Key", "A ^1 named \"^2\" already exists. Use this name anyway?"},
             {"0x1B9B00kTGPXMsgStr32Key", "Default Price Style"},
             {"0x1B9B00kTGPXMsgStr37Key", "Export Record Definitions"},
             {"0x1B9B00kTGPXMsgStr38Key", "Record Definitions.ddf"},
             {"0x1B9B00kTGPXMsgStr40Key", "CR"},
             {"0x1B9B00kTGPXMsgStr41Key", "CR LF"},
             {"0x1B9B00kTGPXMsgStr42Key", "LF"},
             {"0x1B9B00kTGPXMsgStr43Key", "Other"},
             {"0x1B9B00kTGPXMsgStr45Key", "Tab"},
             {"0x1B9B00kTGPXMsgStr46Key", "Comma"},
             {"0x1B9B00kTGPXMsgStr47Key", "Space"},
             {"0x1B9B00kTGPXMsgStr48Key", "Caret"},
             {"0x1B9B00kTGPXMsgStr49Key", "Semicolon"},
             {"0x1B9B00kTGPXMsgStr50Key", "Unknown"},
             {"0x1B9B00kTGPXMsgStr65Keyy", "PX Tag Display notice 65."},
             {"0x1B9B00kTGPXMsgStr87Keyy", "PX Tag Display notice 87."},
             {"0x1B9B00kTGPXMsgStr88Keyy", "PX Tag Display notice 88."},
             {"0x1B9B00kTGPXMsgStr90Key",
              "The file \"^0\" of \"^1\" could not be found^2. Continue without it, abort the merge, stop "
              "asking, or choose the file?"},
             {"0x1B9B00kTGPXMsgStr122Keyy", "PX Tag Display notice 122."},
             {"0x1B9B00kTGPXMsgStr158Keyy", "PX Tag Display notice 158."},
             {"0x1B9B00kTGPXMsgStr212Key", "The resource check of this document found:\r"},
             {"0x1B9B00kTGPXMsgStr213Key", "- missing or modified links\r"},
             {"0x1B9B00kTGPXMsgStr214Key", "- overset text\r"},
             {"0x1B9B00kTGPXMsgStr215Key", "- missing fonts\r"},
             {"0x1B9B00kTGPXMsgStr216Key", "Do you want to go on with this document?"},
             {"0x1B9B00kTGPXMsgStr218Key", "Exporting the font ^1..."},
             {"0x1B9B00kTGPXMsgStr232Keyy", "PX Tag Display notice 232."},
             {"0x1B9B00kTGPXMsgStr234Key", "- items the output may not reproduce\r"},
             {"0x1B9B00kTGPXMsgStr235Key", "- other items that need attention\r"},
         }},
    };
}
