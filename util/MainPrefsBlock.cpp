// The main preferences block; see MainPrefsBlock.h.
#include "MainPrefsBlock.h"

#include <cstring>

// The one block: defined here rather than inline in the header, so that the linker, not only a
// reader, sees which library owns it.
MainPrefsBlock MainPrefs;

bool MainPrefsBlock::HasCurrentHeader() const {
    const unsigned char* name = Text(kPrefHeaderName);
    const size_t length = std::strlen(kMainPrefsDisplayName);
    return name[0] == length && std::memcmp(name + 1, kMainPrefsDisplayName, length) == 0 &&
           Get(kPrefVersion) == kMainPrefsVersion;
}
