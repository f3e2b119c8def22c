// The watch probe: a test-only plug-in (loaded from "<test plug-ins>/watchprobe") that compiles the
// data-merge engine and its document watch in, as the data-merge plug-in does, with the data-merge
// plug-in's string tables, and lets a test set and read the state the watch works on in its own
// copy of the engine. A session that loads it does not load the data-merge plug-in, whose watch
// would answer the same signals.
#pragma once

#include "IPMUnknown.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <string>

constexpr InterfaceID IID_ITESTWATCHPROBE{0x7E0140};

class ITestWatchProbe : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTWATCHPROBE;
    // Resets the probe's run state and preferences (defaults), finds the vendor folder and loads
    // the user's record definitions; the loader's status.
    virtual int16 Start() = 0;
    // A byte of the main preferences.
    virtual void SetPref(int32 offset, uint8 value) = 0;
    virtual void SelectDefinition(const std::string& name) = 0;
    virtual std::string CurrentName() const = 0;
    // The definition name in the current-setup record, and whether the whole record is zero.
    virtual std::string SetupRecordName() const = 0;
    virtual bool SetupRecordIsZero() const = 0;
    virtual int16 GetRunStatus() const = 0;
    // The data preview: open or not, the document it shows, a preview run active or not.
    virtual void SetPreview(bool open, const UIDRef& document, bool runActive) = 0;
    virtual bool IsPreviewOpen() const = 0;
    // The document-opened flag, taken (cleared) as op 1297 takes it.
    virtual int16 TakeDocumentOpenedFlag() = 0;
    // The text of informational message 18, the built-in definition's name.
    virtual std::string BuiltInName() const = 0;
    // Marks the file as one the plug-in is about to open itself (NoteSelfOpenedDocument).
    virtual void NoteSelfOpened(const std::string& path) = 0;
    // Remembers a sender that waits for its completion request (NoteRequester), and the one still
    // waiting (0 for none).
    virtual void NoteRequester(int32 requesterCode, int32 opcode) = 0;
    virtual int32 PendingRequester() const = 0;
};
