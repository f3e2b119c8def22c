// Pages: the document's pages in order, their names, and the master applied to each.
//
// Document pages are numbered through the spreads in list order (index 0 is the first page of
// the first spread). Master pages are not in this list (their index is -1).
//
// Page names come from sections (ISectionList.h): a page shows its section's prefix followed by
// its number in the section's numbering style (when the section includes its prefix). Pages
// before the first section are numbered from 1 without a prefix. A master page's name is its
// master spread's prefix ("A").
//
// Master items. A document page shows the items of its master: of the master page at the same
// position in the master spread (the master's last page when it has fewer pages), then of the
// master that master is based on, and so on down the chain (LayoutUtils::GetShownMasterItems).
// A master item is a top-level item of a master spread owned by that master page. Overriding a
// master item on a page makes a local copy (same place on the page, same layer) that remembers the
// master item; the page then no longer shows the master item. Detaching the copy makes it a plain
// local item; the master item stays hidden on that page. Removing the local overrides of a page
// deletes its override copies (detached copies stay) and shows every master item again.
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

// On kPageBoss: the master items the page hides, each with the local item that overrides it
// (kInvalidUID once the copy was detached or deleted: the master item stays hidden).
class IPageOverrides : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IPAGEOVERRIDES;
    struct Entry {
        UID masterItem;
        UID localItem;
    };
    virtual int32 GetCount() const = 0;
    virtual Entry GetNth(int32 index) const = 0;  // both invalid out of range
    // The entry of a master item, or -1.
    virtual int32 FindMasterItem(UID masterItem) const = 0;
    // The entry whose local item is `item`, or -1.
    virtual int32 FindLocalItem(UID item) const = 0;

    // For commands. Add replaces an entry of the same master item.
    virtual void Add(UID masterItem, UID localItem) = 0;
    virtual void SetLocalItem(int32 index, UID localItem) = 0;
    virtual void Remove(int32 index) = 0;
    virtual void Clear() = 0;
};
