// Headless file and folder choosers answered from a queue.
#include "FileChoosers.h"

#include "HostScript.h"

#include <deque>

namespace {
std::deque<std::string> gChoices;
std::vector<std::string> gTitles;
}  // namespace

bool FileChoosers::ChooseFolder(const PMString& title, std::string& path) {
    PMString shown(title);
    if (shown.IsTranslatable()) shown.Translate();
    gTitles.push_back(shown.GetUTF8String());
    if (gChoices.empty()) return false;
    const std::string choice = gChoices.front();
    gChoices.pop_front();
    if (choice.empty()) return false;
    path = choice;
    return true;
}

void FileChoosers::QueueChoice(const std::string& path) { gChoices.push_back(path); }
void FileChoosers::QueueCancel() { gChoices.push_back(std::string()); }
const std::vector<std::string>& FileChoosers::ShownTitles() { return gTitles; }

void FileChoosers::Reset() {
    gChoices.clear();
    gTitles.clear();
}
