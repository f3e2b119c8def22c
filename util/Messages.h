// Alerts and numbered messages of the data-merge plug-in: every error, warning and question the
// user sees goes through here.
//
// - Numbered messages: error message N (1 to 377) is the translation of the string key
//   "0x1B9B00kTGPXErrStr" N "Key", informational message N (1 to 236) that of
//   "0x1B9B00kTGPXMsgStr" N "Key"; a few numbers of each family end in "Keyy" instead (see
//   GetErrorMessageKey). Numbers outside the ranges have no text. A number in range whose key
//   no string table holds shows as "error N" (informational: "message N"), never as its key.
// - Error reports show a host error alert, except during a run that a module request started
//   (RequestRunActive): the alert is then shown only when the requester asked for alerts, and
//   the text is appended to the requester's error file either way (AppendToErrorFile).
// - Questions always show, also while the host has alerts switched off.
//
// Length-prefixed strings here hold the platform 8-bit encoding (Windows-1252), at most 255
// characters.
#pragma once

#include "PMString.h"
#include "PMTypes.h"

#include <cstddef>
#include <string>

class IDocument;

constexpr int16 kFirstErrorMessage = 1;
constexpr int16 kLastErrorMessage = 377;
constexpr int16 kFirstInfoMessage = 1;
constexpr int16 kLastInfoMessage = 236;

// Button titles of the questions and of the prompt.
constexpr const char* kContinueButtonTitleKey = "0x1B9B00kTGPXContinueButtonTitleKey";
constexpr const char* kAbortButtonTitleKey = "0x1B9B00kTGPXAbortButtonTitleKey";
constexpr const char* kNoPromptButtonTitleKey = "0x1B9B00kTGPXNoPromptButtonTitleKey";
constexpr const char* kChooseFileButtonTitleKey = "0x1B9B00kTGPXChooseFileButtonTitleKey";
// The title of the plug-in's prompt.
constexpr const char* kPromptTitle = "PX Tag Display";
// The error shown when the prompt cannot be shown.
constexpr const char* kPromptUnavailableKey = "0x1B9B00kTGPXPromptUnavailableKey";

// ---- Message texts ---------------------------------------------------------------------------

// The string key of error message N, or an empty string outside 1 to 377.
std::string GetErrorMessageKey(int16 number);
// The string key of informational message N, or an empty string outside 1 to 236.
std::string GetInfoMessageKey(int16 number);
// The translated text of error message N as a length-prefixed string in a 256-byte destination,
// cut to 255 characters; "error N" when no string table has a text for N; empty for N outside
// 1 to 377.
void GetErrorMessagePStr(unsigned char* destination, int16 number);
// The same for informational message N, 1 to 236 ("message N" when it has no text).
void GetMessagePStr(unsigned char* destination, int16 number);

// ---- Questions (true when the first button was chosen) ---------------------------------------
//
// Two buttons: "Yes" and "No" when yesNo is not 0, else Continue and Abort; the first is the
// default. The icon is the caller's choice of alert kind; this host draws no icons.

bool ConfirmAlertPStr(const unsigned char* message, uint8 yesNo, int16 icon);
// The message after ReplaceCaretArgsPStr with the three parameters (each may be null).
bool ConfirmAlertPStrWithArgs(const unsigned char* message, const unsigned char* param1,
                              const unsigned char* param2, const unsigned char* param3, uint8 yesNo,
                              int16 icon);
bool ConfirmAlert(const PMString& message, uint8 yesNo, int16 icon);
// The message is the key's translation.
bool ConfirmAlertKey(const char* key, uint8 yesNo, int16 icon);

// ---- Error reports ---------------------------------------------------------------------------

// Reports the text when one is given (not null, not empty), else error message N. Returns 0;
// with no text and N outside 1 to 377 nothing is reported.
int16 ReportError(const unsigned char* text, int16 number);
// As ReportError after ReplaceCaretArgsPStr with the three parameters. Returns 1, or 0 when
// nothing was reported because N was out of range.
int16 ReportErrorWithArgs(const unsigned char* text, int16 number, const unsigned char* param1,
                          const unsigned char* param2, const unsigned char* param3);
// Reports the key's translation.
void ReportErrorKey(const char* key);
// Reports the host string (translated first when it is still a key).
void ReportErrorString(PMString text);
// Replaces the first "^0" by the first string, then the first "^1" by the second, then the first
// "^2" by the third (a missing marker or a null string skips that step), then reports.
void ReportErrorStringWithArgs(PMString text, const PMString* arg0 = nullptr, const PMString* arg1 = nullptr,
                               const PMString* arg2 = nullptr);
// Reports the key's translation after ReplaceCaretArgs with the strings given.
void ReportErrorKeyWithArgs(const char* key, const PMString* arg1 = nullptr, const PMString* arg2 = nullptr,
                            const PMString* arg3 = nullptr);
// Shows a pending RunStatus (gEngineState) once as a numbered message, with MessageParamText as
// "^1" when it is not empty, and clears both (the idle task and the module request service show
// what is pending).
void ShowPendingRunStatus();

// ---- The plug-in's prompt --------------------------------------------------------------------
//
// A message with a title and up to four buttons (a button whose title is empty is hidden); the
// answer is the number of the button chosen less one (0 Continue, 1 Abort, 2 No Prompt,
// 3 Choose File). The prompt is the plug-in's dialog 306 (util/PromptDialog), opened modally;
// one closed without a button answers its first chosen button (Continue). Where the dialog cannot
// be shown (the data-merge plug-in is not loaded) an error says so and Continue stands.

// The prompt's answers.
constexpr int16 kPromptContinue = 0;
constexpr int16 kPromptAbort = 1;
constexpr int16 kPromptNoPrompt = 2;
constexpr int16 kPromptChooseFile = 3;

// The message (a key is translated) after ReplaceCaretArgs with the text, the file name and,
// when a download status with a code other than -1 is given, " [" + its text + "]" (else an
// empty third parameter, so that the message's marker for it does not show). Buttons
// Continue, Abort, No Prompt and Choose File; Continue is chosen at first.
int16 ShowMissingFilePrompt(const PMString& message, const PMString& text, const unsigned char* fileName);
int16 ShowMissingFilePromptWithStatus(const PMString& message, const PMString& text, const unsigned char* fileName,
                                      int32 statusCode, const PMString& statusText);
inline int16 ShowMissingFilePrompt(const PMString& message, const PMString& text, const unsigned char* fileName,
                                   std::nullptr_t) {
    return ShowMissingFilePrompt(message, text, fileName);
}
// Any download status record with an int32 `code` and a host string `message`; null means none.
template <class DownloadStatus>
int16 ShowMissingFilePrompt(const PMString& message, const PMString& text, const unsigned char* fileName,
                            const DownloadStatus* status) {
    if (!status) return ShowMissingFilePrompt(message, text, fileName);
    return ShowMissingFilePromptWithStatus(message, text, fileName, status->code, status->message);
}
// The key's translation after ReplaceCaretArgs with the strings given. Buttons Continue, Abort and
// No Prompt (no fourth button); Continue is chosen at first.
int16 ShowContinueAbortPrompt(const char* key, const PMString* arg1 = nullptr, const PMString* arg2 = nullptr,
                              const PMString* arg3 = nullptr);

// ---- Text helpers ----------------------------------------------------------------------------

// Takes the strings given, in order (null ones are skipped, so the first given string is the first
// parameter); each replaces the first marker still present when trying "^0", "^1", "^2", "^3" in
// that order. A parameter for which no marker is left is dropped; markers left over stay.
void ReplaceCaretArgs(PMString& text, const PMString* arg1 = nullptr, const PMString* arg2 = nullptr,
                      const PMString* arg3 = nullptr, const PMString* arg4 = nullptr);
// Rewrites the length-prefixed string in place (256-byte buffer): "^1" to "^3" become the
// parameters; a caret followed by any other character, or by a digit whose parameter is null,
// disappears with that character; a caret at the very end stays. The result is cut at 255
// characters.
void ReplaceCaretArgsPStr(unsigned char* text, const unsigned char* param1 = nullptr,
                          const unsigned char* param2 = nullptr, const unsigned char* param3 = nullptr);

// The front document (no reference added), or null when no document is open.
IDocument* GetFrontDocument();
