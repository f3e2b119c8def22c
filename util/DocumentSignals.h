// The document signals a plug-in's responders are told of.
#pragma once

#include "PMTypes.h"

#include <vector>

// Every document signal from before-new (3594) to after-close (3610), in order, so the first is
// the default one. The plug-in's document watch and the batch processor's responder both listen
// to this one range; each answers only the signals it needs.
const std::vector<ServiceID>& DocumentSignalServiceIDs();
