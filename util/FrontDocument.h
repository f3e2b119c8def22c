// The front document as the engine names it.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

class IDocument;

// The front document's name as a length-prefixed string (Windows-1252, at most 255 characters;
// empty when no document is open) in one module-level 256-byte buffer that the next call
// overwrites.
unsigned char* GetFrontDocumentName();

// The document at the root of the reference; the front document when the reference names no
// database (the invalid reference is how requests and callers name the front document). Null when
// there is no such document.
IDocument* DocumentOrFront(const UIDRef& ref);
