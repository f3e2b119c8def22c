// Putting a text on the host's clipboard (SystemServices.h reads it back).
#pragma once

#include "IVLMMemoryAlloc.h"
#include "PMString.h"
#include "PMTypes.h"

// Statuses of CopyTextToClipboard besides kMemoryFullError.
constexpr int16 kClipboardOpenError = -100;

// Puts the text on the clipboard as Unicode text (an empty text too, which leaves an empty text
// there). The text is copied into a working block of the memory service first; 0 when done,
// kMemoryFullError when no block is obtained (the clipboard is untouched). The host's
// clipboard is always available, so kClipboardOpenError does not arise on this host.
[[nodiscard]] int16 CopyTextToClipboard(const PMString& text);
