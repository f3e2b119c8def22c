// The frame selection suite: what palettes, actions, dialogs and module requests do to the page
// items selected in the layout. Callers talk to the abstract suite on the abstract selection boss
// (TGPXSuiteFrameASB), which forwards to the concrete suite of the layout selection
// (TGPXSuiteFrameLayoutCSB); its selection extension tells the selection's observers when a
// command changed the frame tag data of a selected item.
//
// Slots 8 to 23 take the item list from the caller (fill it with GetSelectedFrameList first) and
// the running status last: a status that is not 0 comes back unchanged, nothing done. `select`
// non-zero makes the processed list the layout selection at the end, except where a slot ends
// early on a failure. Chart tags are the 268-byte records of merge/ChartTagRecords.h.
#pragma once

#include "ActionFrameRecords.h"
#include "IPMUnknown.h"
#include "ISelectionManager.h"
#include "LinkRecord.h"
#include "PlugIn.h"
#include "PMString.h"
#include "UIDRef.h"

#include <memory>
#include <vector>

constexpr InterfaceID IID_ITGPXSUITEFRAME{0x1B9D01};
constexpr ImplementationID kTGPXSuiteFrameASBImpl{0x1B9D09};
constexpr ImplementationID kTGPXSuiteFrameLayoutCSBImpl{0x1B9D0A};
constexpr ImplementationID kTGPXSuiteFrameLayoutExtImpl{0x1B9D0B};

// Message 375: an action-frame record could not be stored on an item.
constexpr int16 kActionFrameNotStored = 375;

class ITGPXSuiteFrame : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXSUITEFRAME;

    // 1 when any selected item carries merge-mode frame tag data (0xC3B00).
    virtual int16 HasFrameTagData() const = 0;
    // Sets the label of the tag data of the selected items that carry it: 1 when none does, else
    // the set-data command's result.
    virtual ErrorCode SetFrameTagData(const PMString& label) = 0;
    virtual int16 CanSetFrameTagData() const = 0;
    // Appends the labels of the selected items, each once; labels already there stay.
    virtual void GetFrameTagDataValues(std::vector<PMString>& labels) = 0;
    // The selection as frames (groups kept when keepGroups is non-zero).
    virtual ErrorCode GetSelectedFrameList(UIDList& items, int16 keepGroups) = 0;

    virtual int16 ApplyLinkToFrames(UIDList items, int16 select, const dbLinkRec* link, int16 status) = 0;
    // The link of the first item in list order that has one; found flag -1 when none has.
    virtual int16 GetFrameLink(UIDList items, int16 select, dbLinkRec* link, int16 status) = 0;
    // Frames have no order: these read nothing (found flag -1).
    virtual int16 GetNextFrameLink(UIDList items, int16 select, dbLinkRec* link, int16 status) = 0;
    virtual int16 GetPreviousFrameLink(UIDList items, int16 select, dbLinkRec* link, int16 status) = 0;
    virtual int16 RemoveFrameLinks(UIDList items, int16 select, int16 status) = 0;
    // Merges the current record into the items (a second pass for first-on links).
    virtual int16 PullFrames(UIDList items, int16 select, int16 status) = 0;
    // Gives every link of the items (their own, their stories', their group members') newKey
    // (length-prefixed).
    virtual int16 ChangeFrameKeys(UIDList items, int16 select, const unsigned char* newKey, int16 status) = 0;
    virtual int16 ProofFrames(UIDList items, int16 select, int16 status) = 0;
    virtual int16 ApplyChartTag(UIDList items, int16 select, const unsigned char* tag, int16 status) = 0;
    virtual int16 GetChartTag(UIDList items, int16 select, unsigned char* tag, int16 status) = 0;
    virtual int16 GetNextChartTag(UIDList items, int16 select, unsigned char* tag, int16 status) = 0;
    virtual int16 GetPreviousChartTag(UIDList items, int16 select, unsigned char* tag, int16 status) = 0;
    virtual int16 RemoveChartTags(UIDList items, int16 select, int16 status) = 0;
    // kActionFrameNotStored when an item's record cannot be written: later items are not touched
    // and nothing is selected.
    virtual int16 ApplyActionFrameAttr(UIDList items, int16 select, ActionFrameAttrRec* record, int16 status) = 0;
    virtual int16 GetActionFrameAttr(UIDList items, int16 select, ActionFrameAttrRec* record, int16 status) = 0;
    virtual int16 ClearActionFrameAttr(UIDList items, int16 select, int16 status) = 0;
};

// A concrete layout suite on `boss` (the layout selection boss) made in the caller's own code, so
// that the engine state the caller sets is the state the suite reads (tests).
std::unique_ptr<ITGPXSuiteFrame> MakeLayoutFrameSuite(BossObject* boss);

// The implementations the data-merge plug-in registers.
std::vector<ImplementationDef> FrameSelectionSuiteImplementations();
// Adds the suite to the abstract selection boss and the layout selection boss, with the extension.
std::vector<AddInDef> FrameSelectionSuiteAddIns();
