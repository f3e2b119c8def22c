// The current record definition: its name and a pointer into the definition set.
//
// This file is their one owner; every change goes through the functions below. The pointer does
// not survive a change of the set: whoever frees a definition forgets it here, and a caller that
// needs the current definition takes it from RefreshCurrentDefinition (DefinitionSet.h), which
// finds it again by name.
#pragma once

#include "PMTypes.h"

struct RecordDefinition;

// The name of the current definition: a length-prefixed string in a 32-byte field.
constexpr int32 kDefinitionNameSize = 32;

// The current name (empty when there is none).
const unsigned char* GetCurrentDefinitionName();
// The current definition as last found; null when there is none.
RecordDefinition* GetCurrentDefinition();

// Sets the name (a length-prefixed string cut to 31 characters; null or empty empties it). The
// pointer is left alone: the caller finds the definition of the new name.
void SetCurrentDefinitionName(const unsigned char* name);
// Sets the pointer (null forgets it); the name is left alone.
void SetCurrentDefinition(RecordDefinition* definition);
// Forgets the pointer when it is `definition` (which is about to be freed).
void ForgetCurrentDefinitionIf(const RecordDefinition* definition);
// Empties the name and forgets the pointer (start-up and shut-down).
void ClearCurrentDefinition();
