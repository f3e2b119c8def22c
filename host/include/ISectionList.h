// Sections: runs of document pages that share a page-number prefix and a numbering.
//
// A section starts at a document page and runs until the next section's start page. It either
// starts its numbering at a given number or continues the numbering of the pages before it.
// Pages before the first section are numbered from 1 without a prefix. A section whose start
// page is deleted goes with it.
//
// Each section numbers its pages in one style (SectionNumbering). Continuing sections count on
// from the pages before them whatever style those used: a lower-roman front matter of four pages
// ("i".."iv") followed by a continuing arabic section names its first page "5". A page's name is
// the section's prefix followed by its number when the section includes its prefix ("A-3"), or the
// number alone. The section marker is a text of the section's that a U+0019 character shows on any
// page of the section (LayoutUtils::GetSectionMarker); a U+0018 shows the page's name.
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

// How a section writes its page numbers.
enum class SectionNumbering : int32 {
    kArabic = 0,       // 1, 2, 3
    kUpperRoman = 1,   // I, II, III ... MMMCMXCIX; past 3999 arabic
    kLowerRoman = 2,   // i, ii, iii
    kUpperLetters = 3, // A..Z, then AA..ZZ, AAA..ZZZ: the letter repeated once more per round
    kLowerLetters = 4, // a..z, aa..zz, ...
};
constexpr int32 kLastSectionNumbering = static_cast<int32>(SectionNumbering::kLowerLetters);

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
    virtual SectionNumbering GetNumbering() const = 0;  // kArabic unless set
    virtual PMString GetMarker() const = 0;             // empty unless set
    // Page names carry the prefix (true unless set).
    virtual bool GetIncludePrefix() const = 0;

    // For commands.
    virtual void SetStartPageUID(UID page) = 0;
    virtual void SetPrefix(const PMString& prefix) = 0;
    virtual void SetStartNumber(int32 number) = 0;
    virtual void SetContinueNumbering(bool continueNumbering) = 0;
    virtual void SetNumbering(SectionNumbering style) = 0;
    virtual void SetMarker(const PMString& marker) = 0;
    virtual void SetIncludePrefix(bool include) = 0;
};
