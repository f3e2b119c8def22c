// The clipboard; see Clipboard.h.
#include "Clipboard.h"

#include "HostSettings.h"
#include "MemoryShims.h"
#include "TextEncoding.h"

#include <climits>
#include <cstring>
#include <string>

int16 CopyTextToClipboard(const PMString& text) {
    // The working copy: the text as NUL-terminated UTF-16, as the clipboard takes Unicode text.
    const std::u16string& units = text.GetUTF16String();
    const size_t bytes = (units.size() + 1) * sizeof(char16_t);
    if (bytes > static_cast<size_t>(INT32_MAX)) return kMemoryFullError;
    auto* copy = static_cast<char16_t*>(AllocateMemoryBlock(static_cast<int32>(bytes)));
    if (!copy) return kMemoryFullError;
    std::memcpy(copy, units.data(), units.size() * sizeof(char16_t));
    copy[units.size()] = 0;
    // The host's clipboard holds UTF-8; the application reads it from there, so no one else needs
    // telling that its contents changed.
    HostSettings::SetClipboardText(ConvertUTF16ToUTF8(std::u16string(copy, units.size())));
    FreeMemoryBlock(copy);
    return 0;
}
