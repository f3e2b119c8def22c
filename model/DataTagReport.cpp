// The data-tag attribute's report to the host.
#include "DataTagReport.h"

#include "CAlert.h"
#include "DataTagTextAttr.h"

void TGPXDataTagReport::ReportAdornments(const UIDRef&, int32, IAttrReportTarget* target) const {
    InterfacePtr<ITGPXDataTagTextAttr> attr(this, IID_ITGPXDATATAGTEXTATTR);
    // An attribute without a table name is not a tag of either mode yet: nothing to draw.
    if (!attr || attr->GetTable().IsNull()) return;
    const ClassID cls = fBoss->GetClass();
    if (cls != kTGPXDataTagTextAttrBoss && cls != kTGDataTagTextAttrBoss) {
        CAlert::ErrorAlert(PMString(kTGDataTagReportClassError));
        return;
    }
    if (target) target->AddTextAdornment(cls, cls + 2, 0);
}
