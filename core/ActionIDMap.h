// The action-ID map (IVRQActionIDToPMStringData): the menu actions the Options menu makes at run
// time, each remembered with two texts, in the order they were added. The Options menu's builder
// records {action ID, script, title} (OptionsMenu.h); the action component looks an ID up to know
// whether its entry is enabled (the script is not empty) and which script to run.
//
// The map sits under interface 0x1B9B09 on the boss of the Options menu and the action component,
// one object for the session (the host keeps one object per component class).
#pragma once

#include "IPMUnknown.h"
#include "PMString.h"
#include "PMTypes.h"

#include <vector>

constexpr InterfaceID IID_IVRQACTIONIDTOPMSTRINGDATA{0x1B9B09};
constexpr ImplementationID kVRQActionIDToPMStringDataImpl{0x1B9B25};

// GetLastActionID's answers.
constexpr int32 kActionIDMapHasLast = 0;
constexpr int32 kActionIDMapEmpty = 1;

class IVRQActionIDToPMStringData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IVRQACTIONIDTOPMSTRINGDATA;

    virtual int32 GetCount() const = 0;
    // 1 with both texts when the ID is there; 0, the outputs unchanged, when it is not.
    virtual int32 Lookup(ActionID id, PMString& first, PMString& second) const = 0;
    // Removes the ID's entry, the later entries moving down in order; nothing when absent.
    virtual void Remove(ActionID id) = 0;
    // Appends an entry when the ID is not there; an ID already there keeps its texts.
    virtual void Add(ActionID id, const PMString& first, const PMString& second) = 0;
    // kActionIDMapHasLast and the last entry's ID; kActionIDMapEmpty, `id` unchanged, when empty.
    virtual int32 GetLastActionID(ActionID& id) const = 0;
    // The index of the ID's entry, or -1.
    virtual int32 IndexOf(ActionID id) const = 0;
    // The ID of the entry at `index` (0 first); 0 outside the entries.
    virtual ActionID GetNthActionID(int32 index) const = 0;
};

class VRQActionIDToPMStringData : public CPMUnknown<IVRQActionIDToPMStringData> {
public:
    explicit VRQActionIDToPMStringData(BossObject* boss) : CPMUnknown<IVRQActionIDToPMStringData>(boss) {}
    int32 GetCount() const override;
    int32 Lookup(ActionID id, PMString& first, PMString& second) const override;
    void Remove(ActionID id) override;
    void Add(ActionID id, const PMString& first, const PMString& second) override;
    int32 GetLastActionID(ActionID& id) const override;
    int32 IndexOf(ActionID id) const override;
    ActionID GetNthActionID(int32 index) const override;

private:
    struct Entry {
        ActionID id;
        PMString first;
        PMString second;
    };
    std::vector<Entry> fEntries;
};
