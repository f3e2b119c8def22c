// Host preferences kept on a workspace.
//
// Both workspaces carry them: the session workspace holds the application defaults, and a new
// document copies them into its own workspace (and sizes its "[Basic Paragraph]" after the default
// text size). A plug-in keeps its own preferences the same way: a persistent implementation
// added to kDocWorkspaceBoss or kWorkspaceBoss whose setters call PreDirty only for a real change.
#pragma once

#include "IPMUnknown.h"
#include "PMGeometry.h"
#include "WorkspaceIDs.h"

enum class MeasurementUnits : int32 { kPoints = 0, kPicas = 1, kInches = 2, kMillimeters = 3 };

// The sizes text may have, in points: the default text size, a style's size and the size an
// imported text sets all lie in this range.
constexpr PMReal kMinTextSize = 0.1;
constexpr PMReal kMaxTextSize = 1296;

class IWorkspacePrefs : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IWORKSPACEPREFS;
    // The units rulers and dialogs show; points by default.
    virtual MeasurementUnits GetMeasurementUnits() const = 0;
    // False (nothing changes) for a value outside the enumeration.
    virtual bool SetMeasurementUnits(MeasurementUnits units) = 0;
    // The size of new text in points; 12 by default.
    virtual PMReal GetDefaultTextSize() const = 0;
    // False (nothing changes) outside 0.1..1296 points.
    virtual bool SetDefaultTextSize(PMReal points) = 0;
};

// On the document workspace: a yes-or-no text setting of the document, on in a new document. A
// plug-in that replaces a story's text wholesale switches it off for the time of the replacement
// and back on afterwards. It is saved with the document and changed only through
// kSetTextSettingCmdBoss (data IBoolData: the new value), so that undo takes it back; the command
// fails for a database without a document workspace. The stand-in composes text the same way
// whatever its value.
class IWorkspaceTextSetting : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IWORKSPACETEXTSETTING;
    virtual bool IsOn() const = 0;
    virtual void Set(bool on) = 0;  // for the command
};
