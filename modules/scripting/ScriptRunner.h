// Runs one script's source in a fresh Duktape heap of its own, under the host's time and memory
// limits, with the host's script objects and named arguments bound (see docs/modules.md for what
// a script sees). The interpreter offers no file, process or network access: a script reaches
// nothing but what those objects give.
#pragma once

#include "PMTypes.h"

#include <string>

enum class ScriptRunEnd { kRan, kSyntaxError, kThrew, kTimeLimit, kMemoryLimit };

struct ScriptRunOutcome {
    ScriptRunEnd end = ScriptRunEnd::kRan;
    // The value of the script's last expression statement as text; none when it was undefined.
    bool hasResult = false;
    std::string result;
    // For every end but kRan: what went wrong, with the line where the interpreter knows it.
    std::string message;
    int32 line = 0;
};

struct ScriptRunLimits {
    int64 timeMs = 0;
    int64 memoryBytes = 0;
};

// `fileName` names the script in messages. The named script arguments are read before the run
// and replaced by what `args` holds after a run that ended well.
ScriptRunOutcome RunScriptSource(const std::string& source, const std::string& fileName, const ScriptRunLimits& limits);
