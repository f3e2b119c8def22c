// Alerts. With no screen the host records every alert it shows, with its translated text and
// buttons; question alerts are answered from a queue that tests and host scripts fill. A question
// that finds the queue empty takes its default button, and that is recorded too; in strict mode
// (SessionOptions::strict) it is also a violation naming the question.
#pragma once

#include "HostAPI.h"
#include "PMString.h"

#include <string>
#include <vector>

class CAlert {
public:
    enum class Kind { kError, kWarning, kInformation, kQuestion };

    HOST_API static void ErrorAlert(const PMString& message);
    HOST_API static void WarningAlert(const PMString& message);
    HOST_API static void InformationAlert(const PMString& message);
    // A question with two to four buttons; returns the 1-based number of the button chosen.
    // `defaultButton` is 1-based; an unanswered question takes it.
    HOST_API static int32 ModalAlert(const PMString& message, const PMString& button1,
                                     const PMString& button2, const PMString& button3 = PMString(),
                                     const PMString& button4 = PMString(), int32 defaultButton = 1);

    // The host's "alerts switched off" state: error, warning and information alerts are then
    // recorded as not shown. Questions always show.
    HOST_API static void SetShowAlerts(bool show);
    HOST_API static bool GetShowAlerts();
};

struct AlertRecord {
    CAlert::Kind kind;
    std::string text;                  // translated, UTF-8
    std::vector<std::string> buttons;  // questions only
    int32 answer = 0;                  // 1-based button chosen; 0 for non-questions
    bool shown = true;                 // false when alerts were switched off
    bool answeredByDefault = false;    // the queue was empty
};

class AlertLog {
public:
    HOST_API static const std::vector<AlertRecord>& Entries();
    HOST_API static void Clear();
    // Answers for the next question alerts, first in first out (1-based button numbers).
    HOST_API static void QueueAnswer(int32 button);
    HOST_API static int32 PendingAnswers();
};
