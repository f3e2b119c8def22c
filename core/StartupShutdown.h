// The data-merge plug-in's start-up and shut-down service: the host calls Startup once when the
// application starts and Shutdown once when it quits. The object keeps no state of its own;
// everything it sets lives in the engine's module-level state.
#pragma once

#include "IPMUnknown.h"
#include "PMTypes.h"
#include "Services.h"

constexpr ImplementationID kTGPXStartupShutdownImpl{0x1B9B0D};
// The boss class that provides the start-up service.
constexpr ClassID kTGPXStartupShutdownBoss{0x1B9B0D};

class TGPXStartupShutdown : public CPMUnknown<IStartupShutdownService> {
public:
    explicit TGPXStartupShutdown(BossObject* boss) : CPMUnknown<IStartupShutdownService>(boss) {}
    // Installs the idle task (without it, does nothing at all), takes the batch processor for the
    // plug-in, resets the run state, places the vendor folder, tests that it can be written,
    // loads the preferences and the record definitions, selects the current definition (handing
    // its rule set to the rules plug-in), sets the start-up module flags, the output-format table
    // and the palette state, saves the preferences and notes whether the host speaks English. A
    // status left on the way is shown by the first idle tick.
    void Startup() override;
    // Frees the record definitions, closes the data sources, frees the build tables, the asset
    // collection and the run state, gives the batch processor up and uninstalls the idle task.
    // Nothing is written: the preferences are saved whenever they change, the definitions by the
    // idle task.
    void Shutdown() override;
};
