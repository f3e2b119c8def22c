// Start-up and shut-down of the engine's run state (gEngineState, util/EngineState.h).
#pragma once

// Resets the run state: frees the buffers of an earlier reset, clears every field and the current
// definition, allocates the parameter text (an error alert when it cannot be had; messages then go
// without parameter text) and the three empty work handles, looks up the import providers and the
// translated month names. Start-up calls it before any other engine work. The user-interface
// language flag keeps its value.
void InitEngineState();
// Frees the error file path, the work handles and the parameter text, zeroes the setup record,
// empties the current definition's name, forgets the current definition and sets the running
// status to 0. Shut-down calls it after the definitions were freed.
void FreeEngineState();
