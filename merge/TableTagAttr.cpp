// The table tag attribute, its report and the clear-overrides command.
#include "TableTagAttr.h"

#include "ErrorUtils.h"
#include "ITableModel.h"

// Carries out the clearing of table attribute overrides and supplies the definitions that register
// this command and the table tag attribute. Do tests its inputs and gathers classes and modifiers
// first; tables change only in its last loop. The implementation list ties IDs to classes, the
// boss list ties the same IDs to interfaces, and the string list holds the text for the key
// CreateName uses, so an ID or key must stay the same in all of them.
void VLMClearTableOverridesCmd::Do() {
    if (fItemList.IsEmpty()) return ErrorUtils::PMSetGlobalErrorCode(kFailure);
    InterfacePtr<IVLMClearTableOverridesCmdData> data(this, UseDefaultIID());
    if (!data) return ErrorUtils::PMSetGlobalErrorCode(kFailure);
    const AttributeBossList attributes = data->Get();
    if (attributes.IsEmpty()) return ErrorUtils::PMSetGlobalErrorCode(kFailure);
    std::vector<ClassID> classes;
    // Just the class of each attribute counts; the values the attributes hold play no part in what
    // is cleared.
    for (int32 n = 0; n < attributes.CountBosses(); ++n) classes.push_back(attributes.GetClassN(n));

    // Every item must be a table before any is changed, so a failing command changes nothing
    // even where the processor would not roll it back.
    IDataBase* db = fItemList.GetDataBase();
    // The modifiers are kept so that the loop that makes the changes needs no second query, which
    // could fail halfway.
    std::vector<InterfacePtr<ITableAttrModifier>> modifiers;
    for (int32 i = 0; i < fItemList.Length(); ++i) {
        InterfacePtr<ITableAttrModifier> modifier(db, fItemList[i], UseDefaultIID());
        if (!modifier) return ErrorUtils::PMSetGlobalErrorCode(kFailure);
        modifiers.push_back(std::move(modifier));
    }
    for (const auto& modifier : modifiers) modifier->ClearOverrides(classes);
}

PMString VLMClearTableOverridesCmd::CreateName() const { return PMString(kVLMClearTableOverridesCmdNameKey); }

std::vector<ImplementationDef> TableTagImplementations() {
    return {
        PersistentImpl<VLMDataTagTableAttr>(kVLMDataTagTableAttrImpl),
        Impl<VLMDataTagTableReport>(kVLMDataTagTableReportImpl),
        Impl<VLMClearTableOverridesCmd>(kVLMClearTableOverridesCmdImpl),
        Impl<VLMClearTableOverridesCmdData>(kVLMClearTableOverridesCmdDataImpl),
    };
}

std::vector<BossClassDef> TableTagBosses() {
    return {
        {kVLMDataTagTableAttrBoss,
         kInvalidClass,
         {{IID_IVLMDATATAGTABLEATTR, kVLMDataTagTableAttrImpl}, {IID_ITABLEATTRREPORT, kVLMDataTagTableReportImpl}},
         {}},
        {kVLMClearTableOverridesCmdBoss,
         kInvalidClass,
         {{ICommand::kDefaultIID, kVLMClearTableOverridesCmdImpl},
          {IID_IVLMCLEARTABLEOVERRIDESCMDDATA, kVLMClearTableOverridesCmdDataImpl}},
         {}},
    };
}

std::vector<StringEntry> TableTagStrings() {
    return {{kVLMClearTableOverridesCmdNameKey, "Clear Table Overrides"}};
}
