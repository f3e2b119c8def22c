// Settings of the machine and application that the host reads from its surroundings. Tests and
// the host program set them; plug-ins read them through these functions.
#pragma once

#include "HostAPI.h"
#include "PMTypes.h"

#include <string>

struct HostDateTime {
    int32 year = 2026, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class HostSettings {
public:
    // The host application's folder and its "Plug-Ins" folder.
    HOST_API static std::string GetApplicationFolder();
    HOST_API static std::string GetPlugInsFolder();
    HOST_API static void SetApplicationFolder(const std::string& path);
    // The user's roaming application-data folder of the host.
    HOST_API static std::string GetUserDataFolder();
    HOST_API static void SetUserDataFolder(const std::string& path);

    // The name of the user-interface language ("English", "German", ...); empty when unknown.
    HOST_API static std::string GetUILanguageName();
    HOST_API static void SetUILanguageName(const std::string& name);
    // The identifier of the user-interface language (the Windows language ID: 0x0409 for
    // "English", 0x0407 "German", 0x040C "French", 0x0410 "Italian", 0x0C0A "Spanish", 0x0411
    // "Japanese"); 0 when the language is none of these.
    HOST_API static int32 GetUILanguageID();
    // The locale name of a language identifier ("en-US", "de-DE", ...); empty for an unknown one.
    HOST_API static std::string GetLocaleNameOfLanguage(int32 languageID);

    // The clock. A fake clock (the default in tests) moves only when told; the host program runs
    // on the real one.
    HOST_API static uint64 GetTickCountMs();
    HOST_API static HostDateTime GetLocalDateTime();
    HOST_API static void UseFakeClock(bool fake);
    HOST_API static bool IsFakeClock();
    HOST_API static void AdvanceFakeClock(uint64 ms);
    HOST_API static void SetFakeDateTime(const HostDateTime& dt);

    // Keys held down (modifier state as a bit set the caller defines) and the clipboard text.
    HOST_API static uint32 GetKeyState();
    HOST_API static void SetKeyState(uint32 keys);
    HOST_API static bool GetClipboardText(std::string& text);
    HOST_API static void SetClipboardText(const std::string& text);
    HOST_API static void ClearClipboard();

    // Back to the defaults of a new session (fake clock at zero, empty clipboard, English).
    HOST_API static void Reset();
};
