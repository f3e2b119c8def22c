// File and folder choosers. With no screen, the host takes the user's choices from a queue that
// tests and host scripts fill, and records what each chooser asked; a chooser that finds the
// queue empty is cancelled.
#pragma once

#include "HostAPI.h"
#include "PMString.h"

#include <string>
#include <vector>

class FileChoosers {
public:
    // Shows the folder chooser with `title`; true with the chosen folder in `path`, false when
    // the user cancelled.
    HOST_API static bool ChooseFolder(const PMString& title, std::string& path);

    // The next chooser picks `path`; an empty path cancels it.
    HOST_API static void QueueChoice(const std::string& path);
    HOST_API static void QueueCancel();
    // Titles of the choosers shown so far (translated, UTF-8).
    HOST_API static const std::vector<std::string>& ShownTitles();
    HOST_API static void Reset();
};
