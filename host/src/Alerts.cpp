// Alerts recorded instead of shown, questions answered from a queue.
#include "CAlert.h"
#include "HostInternal.h"
#include "ISession.h"

#include <deque>

namespace {

// Nothing here reaches the screen: each alert becomes an AlertRecord in gLog, and a question takes
// its answer at once from the front of gAnswers, which has to be filled beforehand through
// QueueAnswer. Clearing the log leaves queued answers waiting, while ResetAlerts empties both and
// turns the shown flag back on. That flag is only copied into later records and does not stop the
// logging.
std::vector<AlertRecord> gLog;
std::deque<int32> gAnswers;
bool gShowAlerts = true;

std::string Shown(const PMString& text) {
    // The caller's string is const, so a copy is translated and the log holds the translated text.
    PMString copy(text);
    if (copy.IsTranslatable()) copy.Translate();
    return copy.GetUTF8String();
}

void Record(CAlert::Kind kind, const PMString& message) {
    AlertRecord record;
    record.kind = kind;
    record.text = Shown(message);
    record.shown = gShowAlerts;
    gLog.push_back(std::move(record));
}

}  // namespace

void CAlert::ErrorAlert(const PMString& message) { Record(Kind::kError, message); }
void CAlert::WarningAlert(const PMString& message) { Record(Kind::kWarning, message); }
void CAlert::InformationAlert(const PMString& message) { Record(Kind::kInformation, message); }

int32 CAlert::ModalAlert(const PMString& message, const PMString& button1, const PMString& button2,
                         const PMString& button3, const PMString& button4, int32 defaultButton) {
    AlertRecord record;
    record.kind = Kind::kQuestion;
    record.text = Shown(message);
    // Empty captions are skipped, so button numbers count only the captions given: with "Yes", ""
    // and "No", answer 2 means "No".
    for (const PMString* b : {&button1, &button2, &button3, &button4}) {
        if (!b->IsEmpty()) record.buttons.push_back(Shown(*b));
    }
    const int32 buttons = static_cast<int32>(record.buttons.size());
    // Buttons count from 1, so a default of 3 on a two-button alert becomes 1. This comes before
    // the queue is read because an unusable queued answer falls back to it.
    if (defaultButton < 1 || defaultButton > buttons) defaultButton = 1;
    int32 answer = defaultButton;
    if (!gAnswers.empty()) {
        answer = gAnswers.front();
        gAnswers.pop_front();
        // An answer naming a button the alert does not have takes the default.
        if (answer < 1 || answer > buttons) answer = defaultButton;
    } else {
        record.answeredByDefault = true;
        // A test that causes a question says how it is answered.
        HostSession::AddStrictViolation("question alert with no queued answer: \"" + record.text + "\"");
    }
    record.answer = answer;
    gLog.push_back(std::move(record));
    return answer;
}

void CAlert::SetShowAlerts(bool show) { gShowAlerts = show; }
bool CAlert::GetShowAlerts() { return gShowAlerts; }

const std::vector<AlertRecord>& AlertLog::Entries() { return gLog; }
void AlertLog::Clear() { gLog.clear(); }
void AlertLog::QueueAnswer(int32 button) { gAnswers.push_back(button); }
int32 AlertLog::PendingAnswers() { return static_cast<int32>(gAnswers.size()); }

namespace hostimpl {
void ResetAlerts() {
    gLog.clear();
    gAnswers.clear();
    gShowAlerts = true;
}
}  // namespace hostimpl
