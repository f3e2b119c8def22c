// Master spreads: the document's masters in the order they were made, their names and the
// masters they are based on.
//
// A master spread (kMasterPagesBoss) is built like a spread (ISpreadList.h) and is named by a
// prefix and a base name, shown as "A-Parent". A master may be based on another master (its
// items show through on the pages of the based-on master); based-on links never form a cycle.
// Pages refer to their master by its UID (IPageList.h); "[None]" is kInvalidUID.
#pragma once

#include "IPMUnknown.h"
#include "LayoutIDs.h"
#include "PMString.h"

// The name a page without a master shows for its master.
constexpr const char* kNoMasterName = "[None]";

// On the document boss. Changed only through commands.
class IMasterSpreadList : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IMASTERSPREADLIST;
    virtual int32 GetMasterSpreadCount() const = 0;
    virtual UID GetNthMasterSpreadUID(int32 index) const = 0;  // kInvalidUID out of range
    virtual int32 GetMasterSpreadIndex(UID master) const = 0;  // -1 when not a master of the list

    virtual void InsertMasterSpread(UID master, int32 index = -1) = 0;  // for commands
    virtual void RemoveMasterSpread(UID master) = 0;
};

// On kMasterPagesBoss.
class IMasterSpread : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IMASTERSPREAD;
    virtual PMString GetPrefix() const = 0;    // "A"
    virtual PMString GetBaseName() const = 0;  // "Parent"
    virtual PMString GetName() const = 0;      // "A-Parent"
    virtual UID GetBasedOnUID() const = 0;     // kInvalidUID: based on no master

    // For commands.
    virtual void SetPrefix(const PMString& prefix) = 0;
    virtual void SetBaseName(const PMString& name) = 0;
    virtual void SetBasedOnUID(UID master) = 0;
};
