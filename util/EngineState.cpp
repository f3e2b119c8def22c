// The engine's run state; see EngineState.h.
#include "EngineState.h"

// The one instance: defined here rather than inline in the header, so that the linker, not only a
// reader, sees which library owns it.
EngineState gEngineState;
