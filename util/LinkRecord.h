// The variable link as the engine passes it around in memory (`dbLinkRec`): where a tagged place
// takes its value from. Callers zero the record before filling it. Its serialised form, which
// documents keep, is the tag and link model's; nothing here reads or writes it.
//
// Strings are length-prefixed; each field's size counts the length byte.
#pragma once

#include "MemoryShims.h"
#include "PMTypes.h"

#include <cstddef>
#include <type_traits>

constexpr int32 kLinkKeySize = 65;
constexpr int32 kLinkNameSize = 32;
constexpr int32 kLinkNoteSize = 256;
constexpr int32 kLinkRuleNameSize = 39;

struct dbLinkRec {
    int16 callerWord;        // set by the callers that build a link; not serialised
    int16 foundFlag;         // -1 before a lookup, 0 when a link was found; the fetch outcome
    int16 linkKind;          // 0, 1 or 2
    uint8 locked;            // flag lk
    uint8 flagAm;            // flag am
    unsigned char searchKey[kLinkKeySize];
    unsigned char searchCriteria[kLinkNameSize];
    unsigned char extractionRecord[kLinkNameSize];
    unsigned char styleRecord[kLinkNameSize];
    unsigned char notes[3][kLinkNoteSize];
    unsigned char ruleName[kLinkRuleNameSize];
    MemoryHandle auxiliaryKeys;  // may be null; sizes 0 and 1 mean none
};
static_assert(std::is_trivially_copyable<dbLinkRec>::value && std::is_standard_layout<dbLinkRec>::value,
              "a link record is copied and zeroed as bytes");
static_assert(offsetof(dbLinkRec, searchKey) == 8 && offsetof(dbLinkRec, extractionRecord) == 105 &&
                  offsetof(dbLinkRec, ruleName) == 937,
              "the fields follow each other in the record's order");
