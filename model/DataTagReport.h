// The attribute report of the data-tag text attribute: how the host treats the attribute, and the
// text adornment that draws each mode's tags (the attribute class plus 2).
#pragma once

#include "IAttrReport.h"

class TGPXDataTagReport : public CPMUnknown<IAttrReport> {
public:
    explicit TGPXDataTagReport(BossObject* boss) : CPMUnknown<IAttrReport>(boss) {}

    bool IsParagraphAttribute() const override { return false; }
    bool IsCharacterAttribute() const override { return true; }
    bool TravelsWithText() const override { return true; }
    bool AffectsComposition() const override { return false; }
    bool IsShownInFormatting() const override { return false; }
    // A tag with a table name hands over its class and its mode's adornment class (flags 0). On a
    // class that is neither attribute class it shows an error alert and hands nothing over.
    void ReportAdornments(const UIDRef& story, int32 index, IAttrReportTarget* target) const override;
    void WillDraw() const override {}
    bool SurvivesReplace() const override { return true; }
    bool KeepsApartFromStyle() const override { return false; }
};
