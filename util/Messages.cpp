#include "Messages.h"

#include "EngineState.h"
#include "CAlert.h"
#include "ErrorFile.h"
#include "IDocument.h"
#include "PStrings.h"
#include "PromptDialog.h"
#include "TextEncoding.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The numbers whose keys end in "Keyy".
constexpr std::array<int16, 5> kErrorKeyyNumbers = {124, 234, 247, 328, 363};
constexpr std::array<int16, 6> kInfoKeyyNumbers = {65, 87, 88, 122, 158, 232};

constexpr int32 kMaxPStr = 255;

template <std::size_t N>
std::string MessageKey(const char* family, int16 number, const std::array<int16, N>& keyyNumbers) {
    std::string key = family;
    key += std::to_string(number);
    key += std::find(keyyNumbers.begin(), keyyNumbers.end(), number) != keyyNumbers.end() ? "Keyy" : "Key";
    return key;
}

// The text of a numbered message: the translation of its key, in the user's language or else in
// English (the host falls back by itself). A number that no string table gives a text shows as
// `word` and the number ("error 17"): the user can still quote it, and never sees a bare key.
// An empty key (a number out of range) gives the empty string.
void NumberedMessagePStr(const std::string& key, const char* word, int16 number, unsigned char* destination) {
    if (!destination) return;
    destination[0] = 0;
    if (key.empty()) return;
    PMString text(key.c_str());
    if (!text.Translate()) {
        text = PMString((std::string(word) + " " + std::to_string(number)).c_str());
        text.SetTranslatable(false);
    }
    PMStringGetPString(text, destination, 256, kPStrDefaultEncoding);
}

PMString DataString(const unsigned char* pstr) {
    PMString text;
    PStrToPMString(text, pstr, 0);
    return text;
}

PMString Translated(const PMString& text) {
    PMString copy(text);
    if (copy.IsTranslatable()) copy.Translate();
    copy.SetTranslatable(false);
    return copy;
}

// Runs `show` with the host's alerts switched on, restoring the switch afterwards.
template <class Show>
auto WithAlertsOn(Show show) {
    const bool wasOn = CAlert::GetShowAlerts();
    if (!wasOn) CAlert::SetShowAlerts(true);
    auto result = show();
    if (!wasOn) CAlert::SetShowAlerts(false);
    return result;
}

// The one way an error reaches the user: an error alert unless a requested run suppresses it,
// and during a requested run a line of the requester's error file.
void ReportErrorText(const PMString& message) {
    const PMString text = Translated(message);
    const EngineState& s = gEngineState;
    if (!s.RequestRunActive || s.RequesterWantsAlerts) {
        WithAlertsOn([&] {
            CAlert::ErrorAlert(text);
            return 0;
        });
    }
    if (s.RequestRunActive) {
        unsigned char line[256];
        PMStringGetPString(text, line, sizeof line, kPStrSystemEncoding);
        (void)AppendToErrorFile(line + 1, line[0]);  // a line the error file cannot take has nowhere else to go
    }
}

// Shows the plug-in's prompt and answers the number of the button chosen (1 to 4). Without the
// prompt (the data-merge plug-in is not loaded) the user is told, and the first chosen button
// stands as the answer.
int32 OpenPrompt(const PromptFields& content) {
    const int32 answer = RunPromptDialog(content);
    if (answer != 0) return answer;
    ReportErrorText(PMString(kPromptUnavailableKey));
    return content.firstChosen;
}

// The prompt's fields with the title and the Continue, Abort and No Prompt buttons; Continue is
// chosen at first.
PromptFields ContinueAbortPromptFields(const PMString& message) {
    PromptFields fields;
    fields.title = PMString(kPromptTitle);
    fields.buttons[0] = PMString(kContinueButtonTitleKey);
    fields.buttons[1] = PMString(kAbortButtonTitleKey);
    fields.buttons[2] = PMString(kNoPromptButtonTitleKey);
    fields.firstChosen = 1;
    fields.message = message;
    return fields;
}

}  // namespace

// ---- Message texts ---------------------------------------------------------------------------

std::string GetErrorMessageKey(int16 number) {
    if (number < kFirstErrorMessage || number > kLastErrorMessage) return std::string();
    return MessageKey("0x1B9B00kTGPXErrStr", number, kErrorKeyyNumbers);
}

std::string GetInfoMessageKey(int16 number) {
    if (number < kFirstInfoMessage || number > kLastInfoMessage) return std::string();
    return MessageKey("0x1B9B00kTGPXMsgStr", number, kInfoKeyyNumbers);
}

void GetErrorMessagePStr(unsigned char* destination, int16 number) {
    NumberedMessagePStr(GetErrorMessageKey(number), "error", number, destination);
}

void GetMessagePStr(unsigned char* destination, int16 number) {
    NumberedMessagePStr(GetInfoMessageKey(number), "message", number, destination);
}

// ---- Questions -------------------------------------------------------------------------------

bool ConfirmAlert(const PMString& message, uint8 yesNo, int16 /*icon*/) {
    const PMString first = yesNo ? PMString("Yes") : PMString(kContinueButtonTitleKey);
    const PMString second = yesNo ? PMString("No") : PMString(kAbortButtonTitleKey);
    const PMString text = Translated(message);
    return WithAlertsOn([&] { return CAlert::ModalAlert(text, first, second, PMString(), PMString(), 1); }) == 1;
}

bool ConfirmAlertPStr(const unsigned char* message, uint8 yesNo, int16 icon) {
    return ConfirmAlert(DataString(message), yesNo, icon);
}

bool ConfirmAlertPStrWithArgs(const unsigned char* message, const unsigned char* param1, const unsigned char* param2,
                              const unsigned char* param3, uint8 yesNo, int16 icon) {
    unsigned char text[256] = {0};
    PStrCopy(text, message);
    ReplaceCaretArgsPStr(text, param1, param2, param3);
    return ConfirmAlertPStr(text, yesNo, icon);
}

bool ConfirmAlertKey(const char* key, uint8 yesNo, int16 icon) { return ConfirmAlert(PMString(key), yesNo, icon); }

// ---- Error reports ---------------------------------------------------------------------------

int16 ReportError(const unsigned char* text, int16 number) {
    if (text && text[0] != 0) {
        ReportErrorText(DataString(text));
        return 0;
    }
    if (number < kFirstErrorMessage || number > kLastErrorMessage) return 0;
    unsigned char message[256];
    GetErrorMessagePStr(message, number);
    ReportErrorText(DataString(message));
    return 0;
}

int16 ReportErrorWithArgs(const unsigned char* text, int16 number, const unsigned char* param1,
                          const unsigned char* param2, const unsigned char* param3) {
    unsigned char message[256] = {0};
    if (text && text[0] != 0) {
        PStrCopy(message, text);
    } else {
        if (number < kFirstErrorMessage || number > kLastErrorMessage) return 0;
        GetErrorMessagePStr(message, number);
    }
    ReplaceCaretArgsPStr(message, param1, param2, param3);
    ReportErrorText(DataString(message));
    return 1;
}

void ReportErrorKey(const char* key) { ReportErrorText(PMString(key)); }

void ReportErrorString(PMString text) { ReportErrorText(text); }

void ReportErrorStringWithArgs(PMString text, const PMString* arg0, const PMString* arg1, const PMString* arg2) {
    text = Translated(text);
    const PMString* args[3] = {arg0, arg1, arg2};
    const char* markers[3] = {"^0", "^1", "^2"};
    for (int32 i = 0; i < 3; ++i) {
        if (!args[i]) continue;
        const int32 at = text.IndexOf(PMString(markers[i]));
        if (at < 0) continue;
        text.Remove(at, 2);
        text.Insert(*args[i], at);
    }
    ReportErrorText(text);
}

void ReportErrorKeyWithArgs(const char* key, const PMString* arg1, const PMString* arg2, const PMString* arg3) {
    PMString text = Translated(PMString(key));
    ReplaceCaretArgs(text, arg1, arg2, arg3);
    ReportErrorText(text);
}

void ShowPendingRunStatus() {
    EngineState& state = gEngineState;
    if (state.RunStatus == 0) return;
    if (state.MessageParamText && state.MessageParamText[0] != 0) {
        ReportErrorWithArgs(nullptr, state.RunStatus, state.MessageParamText, nullptr, nullptr);
        state.MessageParamText[0] = 0;
    } else {
        ReportError(nullptr, state.RunStatus);
    }
    state.RunStatus = 0;
}

// ---- The plug-in's prompt --------------------------------------------------------------------

int16 ShowMissingFilePrompt(const PMString& message, const PMString& text, const unsigned char* fileName) {
    return ShowMissingFilePromptWithStatus(message, text, fileName, -1, PMString());
}

int16 ShowMissingFilePromptWithStatus(const PMString& message, const PMString& text, const unsigned char* fileName,
                                      int32 statusCode, const PMString& statusText) {
    PMString body = Translated(message);
    const PMString name = DataString(fileName);
    // Without a download status the third parameter is empty, so that its marker does not show.
    PMString status;
    status.SetTranslatable(false);
    if (statusCode != -1) {
        status.Append(" [");
        status.Append(statusText);
        status.Append("]");
    }
    ReplaceCaretArgs(body, &text, &name, &status);
    PromptFields fields = ContinueAbortPromptFields(body);
    fields.buttons[3] = PMString(kChooseFileButtonTitleKey);
    return static_cast<int16>(OpenPrompt(fields) - 1);
}

int16 ShowContinueAbortPrompt(const char* key, const PMString* arg1, const PMString* arg2, const PMString* arg3) {
    PMString body = Translated(PMString(key));
    ReplaceCaretArgs(body, arg1, arg2, arg3);
    // No fourth button: its answer would ask the caller to take a file nobody chose.
    return static_cast<int16>(OpenPrompt(ContinueAbortPromptFields(body)) - 1);
}

// ---- Text helpers ----------------------------------------------------------------------------

void ReplaceCaretArgs(PMString& text, const PMString* arg1, const PMString* arg2, const PMString* arg3,
                      const PMString* arg4) {
    static const char* const kMarkers[4] = {"^0", "^1", "^2", "^3"};
    for (const PMString* arg : {arg1, arg2, arg3, arg4}) {
        if (!arg) continue;
        for (const char* marker : kMarkers) {
            const int32 at = text.IndexOf(PMString(marker));
            if (at < 0) continue;
            text.Remove(at, 2);
            text.Insert(*arg, at);
            break;
        }
    }
}

void ReplaceCaretArgsPStr(unsigned char* text, const unsigned char* param1, const unsigned char* param2,
                          const unsigned char* param3) {
    if (!text) return;
    const unsigned char* params[3] = {param1, param2, param3};
    unsigned char result[256];
    int32 length = 0;
    auto put = [&](unsigned char c) {
        if (length < kMaxPStr) result[1 + length++] = c;
    };
    const int32 count = text[0];
    for (int32 i = 1; i <= count; ++i) {
        const unsigned char c = text[i];
        if (c != '^' || i == count) {
            put(c);
            continue;
        }
        const unsigned char next = text[++i];
        if (next < '1' || next > '3') continue;
        const unsigned char* param = params[next - '1'];
        if (!param) continue;
        for (int32 k = 1; k <= param[0]; ++k) put(param[k]);
    }
    result[0] = static_cast<unsigned char>(length);
    std::memcpy(text, result, static_cast<size_t>(length) + 1);
}

IDocument* GetFrontDocument() { return DocumentManager::GetFrontDocument(); }
