/*
 * Supplies the data-tag text attribute's share of the plug-in's registration tables, where one set
 * of three implementations backs both the merge and the catalog class.
 */
#include "DataTagAttrTables.h"

#include "DataTagReport.h"
#include "DataTagTextAttr.h"
#include "TagAttrImportExport.h"

std::vector<ImplementationDef> DataTagAttrImplementations() {
    // Only the attribute itself is registered as persistent; the report and the tagged-text form
    // are plain implementations.
    return {
        PersistentImpl<TGPXDataTagTextAttr>(kTGPXDataTagTextAttrImpl),
        Impl<TGPXDataTagReport>(kTGPXDataTagReportImpl),
        Impl<TGPXAttrImportExport>(kTGPXAttrImportExportImpl),
    };
}

std::vector<BossClassDef> DataTagAttrBosses() {
    // Both modes' attribute classes answer the attribute, its report and its tagged-text form on
    // the same boss.
    const std::vector<InterfaceBinding> interfaces = {
        {IID_ITGPXDATATAGTEXTATTR, kTGPXDataTagTextAttrImpl},
        {IID_IATTRREPORT, kTGPXDataTagReportImpl},
        {IID_IATTRIMPORTEXPORT, kTGPXAttrImportExportImpl},
    };
    // Both classes bind identical implementations, so only the class ID tells the modes apart
    // here.
    return {
        {kTGPXDataTagTextAttrBoss, ClassID(), interfaces, {}},
        {kTGDataTagTextAttrBoss, ClassID(), interfaces, {}},
    };
}

// Empty because both attribute classes are bosses of their own and extend no existing one.
std::vector<AddInDef> DataTagAttrAddIns() { return {}; }

std::vector<StringEntry> DataTagAttrStrings() {
    return {
        {kTGPXDataTagTagNameKey, "PlexoraDataTag"},
        {kTGPXDataTagTagAbbrKey, "pxdt"},
        {kTGDataTagTagNameKey, "TarrigoDataTag"},
        {kTGDataTagTagAbbrKey, "tgdt"},
    };
}
