// The host command sequences every document change of the engine runs in: one undo step, named
// for what the user did.
#pragma once

#include "ICommand.h"
#include "PMString.h"
#include "PMTypes.h"

// Begins a host command sequence and names it by `name` (a string key such as
// "0x1B9B00kTGPXAssignVariableLinksSequenceStringKey"; the host translates it where it shows it,
// in the undo history). Null when the host begins none (an operation is failing, or a command is
// running); a missing name leaves the sequence unnamed.
ICommandSequence* BeginNamedCommandSequence(const char* name);
// The same with a host string. `named` is 0 when the caller has no name to give (the merge run
// passes whether its mode's name is empty): the sequence then stays an ordinary undo step, named
// by its first command, which is what the host's undoability value 0 asks for.
ICommandSequence* BeginCommandSequenceForString(const PMString& name, int16 named);
// Ends the sequence when there is one and returns the host's result (a sequence ending while an
// error is pending is rolled back and that error returned); kSuccess for no sequence.
[[nodiscard]] ErrorCode EndCommandSequenceIfAny(ICommandSequence* sequence);
