// Commands that change page items for the merge engine, each one host command on the document of
// the item it is given; none opens a command sequence of its own, so that callers run them inside
// theirs.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

// Deletes the page item through the host's delete command. The command's error code;
// kPageItemCommandUnavailable when no command can be made for it (an item without a database).
constexpr int32 kPageItemCommandUnavailable = 1;
[[nodiscard]] int32 DeletePageItem(const UIDRef& item);
