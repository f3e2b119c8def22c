// Pages: the document's pages in order, their names, and the master applied to each.
//
// Document pages are numbered through the spreads in list order (index 0 is the first page of
// the first spread). Master pages are not in this list (their index is -1).
//
// Page names come from sections (ISectionList.h): a page shows its section's prefix followed by
// its number in the section's numbering. Pages before the first section are numbered from 1
// without a prefix. A master page's name is its master spread's prefix ("A").
#pragma once

#include "IPMUnknown.h"
#include "LayoutIDs.h"
#include "PMString.h"

// On the document boss. Worked out from the spread list, so it never disagrees with it.
class IPageList : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IPAGELIST;
    virtual int32 GetPageCount() const = 0;
    virtual UID GetNthPageUID(int32 index) const = 0;  // kInvalidUID out of range
    virtual int32 GetPageIndex(UID page) const = 0;    // -1 for master pages and non-pages

    // The page's name. Options:
    //   includeSectionPrefix: put the section's prefix before the number ("A-3" rather than "3");
    //   wantAbsoluteNumber:   the page's position in the document (1-based) instead of its section
    //                         number; the prefix is then left out;
    //   includeMasterPrefix:  for a master page, its master spread's prefix ("A"); without it,
    //                         the page's 1-based position in its master spread.
    // Returns false (and an empty `name`) for a UID that is not a page of this document.
    virtual bool GetPageString(UID page, PMString& name, bool includeSectionPrefix = true,
                               bool wantAbsoluteNumber = false, bool includeMasterPrefix = true) const = 0;
};

// On kPageBoss: the master spread applied to the page. A master page answers its master spread's
// "based on" master.
class IPageMaster : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IPAGEMASTER;
    // kInvalidUID means "[None]".
    virtual UID GetMasterSpreadUID() const = 0;
    virtual void SetMasterSpreadUID(UID master) = 0;  // for commands; ignored on master pages
    // True when the page lies in a master spread.
    virtual bool IsMasterPage() const = 0;
};
