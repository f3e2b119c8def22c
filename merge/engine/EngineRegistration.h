// The merge engine's start-up: it hands the core and the tag layer, which sit below it and never
// include it, the hooks through which they reach it (core/EngineHooks.h). The data-merge
// plug-in's start-up calls it before anything else; so does a test program that drives the
// engine's libraries without the plug-in.
#pragma once

void RegisterMergeEngine();
