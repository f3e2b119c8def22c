// The document's text preferences: how superscript and subscript characters are set. Both
// workspaces carry them; a new document copies the session's. Sizes are percentages of the
// character's point size; positions percentages of it that the baseline moves (up for
// superscript, down for subscript).
#pragma once

#include "IPMUnknown.h"
#include "PMGeometry.h"
#include "TextIDs.h"

constexpr PMReal kDefaultScriptSize = 58.3;
constexpr PMReal kDefaultScriptPosition = 33.3;
// What the preferences accept, in percent.
constexpr PMReal kMinScriptSize = 1;
constexpr PMReal kMaxScriptSize = 200;
constexpr PMReal kMinScriptPosition = -500;
constexpr PMReal kMaxScriptPosition = 500;

struct ScriptSetting {
    PMReal size = kDefaultScriptSize;          // percent of the point size
    PMReal position = kDefaultScriptPosition;  // percent of the point size
    friend bool operator==(const ScriptSetting& a, const ScriptSetting& b) {
        return a.size == b.size && a.position == b.position;
    }
};

class ITextPrefs : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTPREFS;
    virtual ScriptSetting GetSuperscript() const = 0;
    virtual ScriptSetting GetSubscript() const = 0;
    // False (nothing changes) for a size outside 1..200 % or a position outside -500..500 %.
    virtual bool SetSuperscript(const ScriptSetting& setting) = 0;
    virtual bool SetSubscript(const ScriptSetting& setting) = 0;
};
