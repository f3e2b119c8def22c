// A test program that drives the core, the tag layer or the merge engine in its own process starts
// as the data-merge plug-in starts: with the engine's hooks registered.
#include "EngineRegistration.h"

namespace {
const bool kEngineRegistered = (RegisterMergeEngine(), true);
}  // namespace
