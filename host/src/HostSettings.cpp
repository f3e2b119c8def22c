// Machine and application settings, with a fake clock for tests.
#include "HostSettings.h"

#include "HostInternal.h"

#include <chrono>
#include <ctime>

namespace {

// The member defaults double as the state that Reset returns to: English, with the fake clock
// running from tick 0.
struct Settings {
    std::string applicationFolder;
    std::string userDataFolder;
    std::string uiLanguage = "English";
    bool fakeClock = true;
    uint64 fakeTicks = 0;
    HostDateTime fakeDate;
    uint64 fakeDateSetAt = 0;  // fake tick count when the date was set
    uint32 keyState = 0;
    bool hasClipboard = false;
    std::string clipboard;
};

Settings& S() {
    static Settings settings;
    return settings;
}

// The zero point of real ticks, taken once at program start. A steady clock is used so that
// changes to the system time cannot move ticks backwards.
const auto gRealStart = std::chrono::steady_clock::now();

}  // namespace

std::string HostSettings::GetApplicationFolder() { return S().applicationFolder; }
std::string HostSettings::GetPlugInsFolder() {
    // Without an application folder the result stays empty instead of becoming the root-level path
    // /Plug-Ins.
    return S().applicationFolder.empty() ? std::string() : S().applicationFolder + "/Plug-Ins";
}
void HostSettings::SetApplicationFolder(const std::string& path) { S().applicationFolder = path; }
std::string HostSettings::GetUserDataFolder() { return S().userDataFolder; }
void HostSettings::SetUserDataFolder(const std::string& path) { S().userDataFolder = path; }
std::string HostSettings::GetUILanguageName() { return S().uiLanguage; }
void HostSettings::SetUILanguageName(const std::string& name) { S().uiLanguage = name; }

namespace {

struct LanguageEntry {
    const char* name;
    int32 id;
    const char* locale;
};

// The languages the host's locale settings know.
constexpr LanguageEntry kLanguages[] = {
    {"English", 0x0409, "en-US"}, {"German", 0x0407, "de-DE"},  {"French", 0x040C, "fr-FR"},
    {"Italian", 0x0410, "it-IT"}, {"Spanish", 0x0C0A, "es-ES"}, {"Japanese", 0x0411, "ja-JP"},
};

}  // namespace

int32 HostSettings::GetUILanguageID() {
    // The name must match the table exactly, including case. Any other name gives 0, for which
    // GetLocaleNameOfLanguage in turn finds no locale.
    for (const LanguageEntry& e : kLanguages)
        if (S().uiLanguage == e.name) return e.id;
    return 0;
}

std::string HostSettings::GetLocaleNameOfLanguage(int32 languageID) {
    for (const LanguageEntry& e : kLanguages)
        if (e.id == languageID) return e.locale;
    return std::string();
}

// The two clocks count separately, so switching between them can make the tick count jump either
// way.
uint64 HostSettings::GetTickCountMs() {
    if (S().fakeClock) return S().fakeTicks;
    auto elapsed = std::chrono::steady_clock::now() - gRealStart;
    return static_cast<uint64>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

HostDateTime HostSettings::GetLocalDateTime() {
    if (S().fakeClock) {
        // The fake date moves with the fake clock, from the date that was set.
        HostDateTime dt = S().fakeDate;
        std::tm tm{};
        // std::tm counts years from 1900 and months from 0; the return statement undoes both
        // offsets.
        tm.tm_year = dt.year - 1900;
        tm.tm_mon = dt.month - 1;
        tm.tm_mday = dt.day;
        tm.tm_hour = dt.hour;
        tm.tm_min = dt.minute;
        // Whole elapsed seconds are added without regard to overflow, and timegm carries them
        // over. 31 January 23:59:50 plus 15000 ms gives second 65, which comes back as 1 February
        // 00:00:05.
        tm.tm_sec = dt.second + static_cast<int>((S().fakeTicks - S().fakeDateSetAt) / 1000);
        tm.tm_isdst = -1;
        std::time_t t = timegm(&tm);
        std::tm out{};
        // Paired with timegm, this stays in UTC both ways, so the machine's time zone and daylight
        // saving cannot shift the fake date.
        gmtime_r(&t, &out);
        return {out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec};
    }
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void HostSettings::UseFakeClock(bool fake) { S().fakeClock = fake; }
bool HostSettings::IsFakeClock() { return S().fakeClock; }
// Moves only the fake count; while the real clock is in use the change does not show in
// GetTickCountMs.
void HostSettings::AdvanceFakeClock(uint64 ms) { S().fakeTicks += ms; }
void HostSettings::SetFakeDateTime(const HostDateTime& dt) {
    S().fakeDate = dt;
    // Marks the starting tick, so time that passed before the date was set is not added to it. Set
    // at tick 5000 and read at 7000, the date has moved 2 seconds.
    S().fakeDateSetAt = S().fakeTicks;
}

uint32 HostSettings::GetKeyState() { return S().keyState; }
void HostSettings::SetKeyState(uint32 keys) { S().keyState = keys; }
bool HostSettings::GetClipboardText(std::string& text) {
    // The flag tells an empty text from no text at all; on false the caller's string is left
    // untouched.
    if (!S().hasClipboard) return false;
    text = S().clipboard;
    return true;
}
void HostSettings::SetClipboardText(const std::string& text) {
    hostimpl::ClearClipboardItems();  // the clipboard holds one thing at a time
    S().clipboard = text;
    S().hasClipboard = true;
}
void HostSettings::ClearClipboard() {
    hostimpl::ClearClipboardItems();
    S().clipboard.clear();
    S().hasClipboard = false;
}
void HostSettings::Reset() {
    S() = Settings();
    // The page items are kept outside Settings, so assigning fresh settings empties only the text
    // half of the clipboard.
    hostimpl::ClearClipboardItems();
}
