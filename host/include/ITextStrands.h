// The strands of a story: runs of formatting and the objects anchored in its text. Reach them
// through ITextModel::QueryStrand.
#pragma once

#include "AttributeBossList.h"
#include "IPMUnknown.h"
#include "TextIDs.h"
#include "UIDRef.h"

#include <vector>

// Runs of formatting over the whole story: character runs (kCharAttrStrandBoss) or paragraph
// runs (kParaAttrStrandBoss, where each paragraph is one run or several equal ones). A run has a
// style (the root style of its kind until another is applied; kInvalidUID only in a document
// without style tables) and local overrides. Adjacent runs with equal style and
// equal overrides are kept as one, except across a thread boundary: runs never cross threads.
// Text inserted takes the formatting of the character before it (at a thread's start: of the
// character after it).
class IAttributeStrand : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IATTRIBUTESTRAND;

    virtual int32 GetRunCount() const = 0;
    // Start and length of run n; false out of range.
    virtual bool GetNthRun(int32 n, int32* start, int32* length) const = 0;
    // The number of the run that holds `index`, with its start and length; -1 outside the text.
    virtual int32 GetRunAt(int32 index, int32* start = nullptr, int32* length = nullptr) const = 0;
    // The local overrides of the run that holds `index`, or null outside the text. The list
    // stays valid until the strand changes; copy it to keep it.
    virtual const AttributeBossList* GetLocalOverrides(int32 index, int32* start = nullptr,
                                                       int32* length = nullptr) const = 0;
    // The style of the run that holds `index`; kInvalidUID for the root style or outside.
    virtual UID GetStyleUID(int32 index) const = 0;
};

// Objects anchored in the text, one per anchor character, in text order: owned items
// (kOwnedItemStrandBoss, interface 0x215: inline and anchored items at U+FFFC, each an object of
// class kInlineBoss whose first child is the anchored page item) or tables (kTableStrandBoss:
// table models at U+0016).
class IOwnedItemStrand : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IOWNEDITEMSTRAND;
    struct OwnedItem {
        int32 index;  // of its anchor character
        UID item;
        ClassID cls;
    };

    virtual int32 GetOwnedItemCount() const = 0;
    // The items anchored in [start, start+length), in text order (a negative length: to the end).
    virtual std::vector<OwnedItem> GetOwnedItems(int32 start, int32 length) const = 0;
    // The item anchored at `index`, or kInvalidUID.
    virtual UID GetOwnedItemAt(int32 index) const = 0;
    // The anchor index of `item`, or -1.
    virtual int32 GetOwnedItemIndex(UID item) const = 0;
};

// The story and anchor index of an inline item (kInlineBoss).
class IInlineData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IINLINEDATA;
    virtual UID GetStoryUID() const = 0;
    // The index of the item's U+FFFC, or -1 when the story no longer holds it.
    virtual int32 GetTextIndex() const = 0;
    // The anchored page item: the inline's first child.
    virtual UID GetPageItemUID() const = 0;
};

// The anchored-object utility, on the session boss (interface 0x2C45).
class IAnchoredObjectUtils : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IANCHOREDOBJECTUTILS;
    // Gives a copy of an anchored item the place a duplicated inline object takes: `copy` (a page
    // item of the same document outside any text, as the duplicate command leaves it) is anchored
    // in the story that anchors `original`, directly after the original's anchor character, and
    // so leaves its spread layer (the anchor command, one undo step). kFailure, nothing changed,
    // when `original` is not anchored, the two lie in different documents, or the anchor command
    // refuses the copy (already anchored, or showing that story itself); else the command's code.
    virtual ErrorCode AnchorCopyAfterOriginal(const UIDRef& original, const UIDRef& copy) const = 0;
};

// The story's run strand (kRunStrandBoss, interface 0x247; the paragraph strand's object answers
// it): how far `index` lies into its run and how long the run is. Runs are those of the paragraph
// strand, so a run never crosses a paragraph's end. False outside the text (both outputs 0).
class ITextRunStrand : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTRUNSTRAND;
    virtual bool GetRunOffset(int32 index, int32* offsetInRun, int32* runLength) const = 0;
};
