// The front document as the engine names it.
#pragma once

#include "PMTypes.h"

// The front document's name as a length-prefixed string (Windows-1252, at most 255 characters;
// empty when no document is open) in one module-level 256-byte buffer that the next call
// overwrites.
unsigned char* GetFrontDocumentName();
