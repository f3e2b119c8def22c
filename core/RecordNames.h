// Asking the user for the name of a new record: a record definition, a variable link (extraction
// record), a search criteria record or a price style record. The name must not be taken in its
// table, or the user must agree to replace the record that has it.
//
// Names are length-prefixed strings in the platform 8-bit encoding; the names asked for in the
// get-name dialog have 1 to 31 characters, so the caller's buffer holds at least 32 bytes.
#pragma once

#include "PMTypes.h"

// The kinds of record names.
enum RecordNameKind : int16 {
    kRecordNameDefinition = 1,
    kRecordNameVariableLink = 2,
    kRecordNameSearchCriteria = 3,
    kRecordNamePriceStyle = 4,
};

// The question asked before a record of the name is replaced: informational message 21, "^1" the
// kind's word, "^2" the name.
constexpr int16 kNameExistsQuestionMessage = 21;
// The title of the get-name dialog that asks for a record name.
constexpr const char* kRecordNameTitleKey = "0x1B9B00kTGPXGetUserRecordNameTitleKey";
// AskUserRecordName's answer for a kind it does not know.
constexpr int16 kUnknownRecordNameKind = -1;

// The kind's word in the replace question ("DDF", "Variable Link", "Search Criteria", "Price
// Style"); null for an unknown kind.
const char* GetRecordNameKindWord(int16 kind);

// Obtains a name for a new record of `kind` into `name` (in: the proposal, out: the name taken).
// A non-zero status is returned at once; a missing name or cancelled output gives 0 and does
// nothing.
// - Definitions, search criteria and price styles: the get-name dialog asks, proposing the name
//   given (empty when there is none); its Cancel sets `*cancelled` and ends with `name` unchanged.
// - Variable links: no dialog; the name given (the one the caller's own dialog holds) is the
//   proposal.
// A proposal not taken in its table (definitions: the user's set; the others: the current
// definition's records) is copied into `name`. A taken one is taken only when the user agrees to
// replace its record (message 21); declined, the dialog asks again proposing the name given at
// the start, while for a variable link `*cancelled` is set and `name` stays as it was.
// A lookup that fails answers its status, `name` unchanged. `fieldName` and `functionText` belong
// to variable links and are handed back unchanged. kUnknownRecordNameKind for another kind.
[[nodiscard]] int16 AskUserRecordName(int16 kind, unsigned char* name, uint8* cancelled, int16 status,
                                      unsigned char* fieldName, unsigned char* functionText);
