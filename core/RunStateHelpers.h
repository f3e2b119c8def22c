// Small operations over the run state that many parts of the data-merge plug-in call: the tag
// text attribute class and the product name of the current product mode, the notice that a
// merge-mode run starts or has ended, emptying the run's placed-picture table at its end, giving a
// document's pages their master again, and the order field lists are sorted in.
//
// The record-number lists of a run (AppendRecordRun, ClearRecordNumberList) are in
// util/RecordRanges.h, the self-opened document mark (ForgetSelfOpenedDocument) in util/FieldData.h.
#pragma once

#include "IPMUnknown.h"
#include "PMTypes.h"
#include "UIDRef.h"

// The application interface whose begin and end a merge-mode run calls when it is set up and when
// it ends. Whatever serves it is bound outside the plug-in (another plug-in adds it to the
// session); the plug-in only calls it.
constexpr InterfaceID IID_ITGPXOUTPUTPHASE{0x1B9D04};

class ITGPXOutputPhase : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXOUTPUTPHASE;
    virtual void BeginOutput() = 0;
    virtual void EndOutput() = 0;
};

// The data-tag text attribute class of the current product mode (catalog mode's for any mode but
// merge mode), written to `classID` when given and returned.
ClassID GetTagAttributeClass(ClassID* classID);
// "Tarrigo" for any product mode but merge mode, else "Plexora": the word callers build string
// keys and names of their own with.
const char* GetProductModeName();

// Calls the begin (`begin` set) or end operation of the application's output-phase interface;
// nothing when no plug-in serves it.
void NotifyOutputPhase(bool begin);

// Empties the run's placed-picture table (its entries' strings go with them) and keeps its
// storage: the end of a merge run.
void ClearPlacedPictureTable();

// Gives every page of the document the master spread at `masterIndex` of its master list (request
// 620), as one step to undo; answers ApplyMasterSpreadToPages's result (DocumentUtilities.h): 0,
// 1 when the document, the master or the pages are missing, else the apply command's error.
[[nodiscard]] int32 ReapplyParentPages(const UIDRef& document, int32 masterIndex);

// The start of an entry of the field lists the setup dialogs and the variable-link palette show.
struct FieldListEntry {
    int32 value = 0;
    int32 fieldNumber = 0;  // kFieldNotInData for a field the data does not have
};
// A field the data does not have sorts after every other.
constexpr int32 kFieldNotInData = 0x7FFFFFFF;

// True when `a`'s field number is smaller than `b`'s: the order of the field lists when the main
// preferences ask for them by field number (offset 19639); otherwise they keep the definition's.
bool CompareFieldNumbers(const FieldListEntry& a, const FieldListEntry& b);
