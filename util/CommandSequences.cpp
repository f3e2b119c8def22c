// Command sequences; see CommandSequences.h.
#include "CommandSequences.h"

ICommandSequence* BeginNamedCommandSequence(const char* name) {
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    if (sequence && name) sequence->SetName(PMString(name));
    return sequence;
}

ICommandSequence* BeginCommandSequenceForString(const PMString& name, int16 named) {
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    if (!sequence) return nullptr;
    // Unnamed sequences keep the host's default: an ordinary undo step named by its first command.
    if (named != 0) sequence->SetName(name);
    return sequence;
}

ErrorCode EndCommandSequenceIfAny(ICommandSequence* sequence) {
    if (!sequence) return kSuccess;
    return CmdUtils::EndCommandSequence(sequence);
}
