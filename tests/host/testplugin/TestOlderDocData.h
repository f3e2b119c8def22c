// The test plug-in of the older document data interfaces; see TestOlderDocDataPlugIn.cpp.
#pragma once

#include "../../../core/ItemDataBlocks.h"

#include <string>

// Answers under IID_ITGPXOLDERDOCDATA and IID_ITGOLDERDOCDATA; a test casts what it queries.
class ITestOlderDocData : public ITGPXOlderDocData {
public:
    // Holds `bytes` as the tag block (changes the document: inside a command or sequence).
    virtual void PutBlockBytes(const std::string& bytes) = 0;
};
