// The engine probe: a test-only plug-in (loaded from "<test plug-ins>/probe") that compiles the
// data-merge engine in, as the data-merge plug-in does, and lets a test call the current-definition
// services of its own copy of the engine through the session. Its engine starts empty: the test
// loads the user's record definitions into it first. Its shut-down frees what the test loaded.
#pragma once

#include "IPMUnknown.h"
#include "PMTypes.h"

#include <string>

constexpr InterfaceID IID_ITESTENGINEPROBE{0x7E010B};

class ITestEngineProbe : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTENGINEPROBE;
    // Resets the probe's run state, finds the vendor folder and loads (or, loaded before, reloads)
    // the user's record definitions; the loader's status.
    virtual int16 LoadDefinitions() = 0;
    // Loads the definitions again, as a reload of the set does, and gives the current name
    // back the name it had before (the loader names the definition it starts with).
    virtual int16 ReloadDefinitionsKeepingName() = 0;
    // SelectCurrentDefinition with `name` as a length-prefixed string.
    virtual void SelectDefinition(const std::string& name) = 0;
    // The current name.
    virtual std::string CurrentName() const = 0;
    // Whether a definition is current (the pointer is set).
    virtual bool HasCurrentDefinition() const = 0;
    // The name of the definition RefreshCurrentDefinition finds, "<none>" when it finds none.
    virtual std::string LookUpCurrentName() = 0;
    // Whether RefreshCurrentDefinition's answer is the definition the set holds under that name now.
    virtual bool LookUpGivesTheSetsDefinition() = 0;
    virtual int16 GetRunStatus() const = 0;
    virtual void SetRunStatus(int16 status) = 0;
};
