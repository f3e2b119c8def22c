// The host's user-interface language; see UILanguage.h.
#include "UILanguage.h"

#include "HostSettings.h"
#include "PMString.h"
#include "PStrings.h"
#include "TextEncoding.h"

#include <string>

int16 GetUILanguageName(unsigned char* name) {
    const std::string language = HostSettings::GetUILanguageName();
    if (language.empty() || !name) return 1;
    // The host names its language in UTF-8; the engine's strings are in the platform encoding.
    // The conversion needs no memory block, so the answer does not depend on the memory service.
    const std::string platform = UTF16ToWindows1252(ConvertUTF8ToUTF16(language));
    CStrToPStr(name, platform.c_str());
    return 0;
}

int16 GetUILocaleName(unsigned char* name) {
    if (name) name[0] = 0;
    const int32 languageID = HostSettings::GetUILanguageID();
    if (languageID == 0) return 1;
    const std::string locale = HostSettings::GetLocaleNameOfLanguage(languageID);
    if (locale.empty()) return 1;
    if (name) CStrToPStr(name, locale.c_str());
    return 0;
}

bool IsCurrentUILocale(const char* locale) {
    if (!locale) return false;
    const int32 languageID = HostSettings::GetUILanguageID();
    const std::string current = languageID == 0 ? std::string() : HostSettings::GetLocaleNameOfLanguage(languageID);
    if (current.empty()) return false;
    return PMString(locale).Compare(false, PMString(current)) == 0;
}
