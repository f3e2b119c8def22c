// Sections: runs of document pages that share a page-number prefix and a numbering.
//
// A section starts at a document page and runs until the next section's start page. It either
// starts its numbering at a given number or continues the numbering of the pages before it.
// Pages before the first section are numbered from 1 without a prefix. A section whose start
// page is deleted goes with it.
#pragma once

#include "IPMUnknown.h"
#include "LayoutIDs.h"
#include "PMString.h"

// On the document boss. The sections in the order of their start pages. Changed only through
// commands.
class ISectionList : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISECTIONLIST;
    virtual int32 GetSectionCount() const = 0;
    virtual UID GetNthSectionUID(int32 index) const = 0;  // kInvalidUID out of range
    // The section that starts at `page`, or kInvalidUID.
    virtual UID FindSectionStartingAt(UID page) const = 0;
    // The section a document page belongs to; kInvalidUID for pages before the first section.
    virtual UID GetSectionOfPage(UID page) const = 0;

    virtual void AddSection(UID section) = 0;  // for commands
    virtual void RemoveSection(UID section) = 0;
};

// On kSectionBoss.
class ISection : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISECTION;
    virtual UID GetStartPageUID() const = 0;
    // Put before each page number ("A-" gives "A-1"); may be empty.
    virtual PMString GetPrefix() const = 0;
    // The number of the start page, unless the section continues the numbering before it.
    virtual int32 GetStartNumber() const = 0;
    virtual bool GetContinueNumbering() const = 0;

    // For commands.
    virtual void SetStartPageUID(UID page) = 0;
    virtual void SetPrefix(const PMString& prefix) = 0;
    virtual void SetStartNumber(int32 number) = 0;
    virtual void SetContinueNumbering(bool continueNumbering) = 0;
};
