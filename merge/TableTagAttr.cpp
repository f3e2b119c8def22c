// The table tag attribute, its report and the clear-overrides command.
#include "TableTagAttr.h"

#include "ErrorUtils.h"
#include "IPMStream.h"
#include "ITableModel.h"
#include "MemoryShims.h"
#include "StoredTagBlock.h"

namespace {

// Names are document data, never string keys.
PMString DataText(const PMString& text) {
    PMString copy(text);
    copy.SetTranslatable(false);
    return copy;
}

}  // namespace

VLMDataTagTableAttr::VLMDataTagTableAttr(BossObject* boss) : CPMUnknown<IVLMDataTagTableAttr>(boss) {
    fTable.SetTranslatable(false);
    fKey.SetTranslatable(false);
    fField.SetTranslatable(false);
    fValue.SetTranslatable(false);
    fDescription.SetTranslatable(false);
}

VLMDataTagTableAttr::~VLMDataTagTableAttr() { DropBlock(); }

void VLMDataTagTableAttr::SetTable(const PMString& table) { fTable = DataText(table); }
void VLMDataTagTableAttr::SetKey(const PMString& key) { fKey = DataText(key); }
void VLMDataTagTableAttr::SetField(const PMString& field) { fField = DataText(field); }
void VLMDataTagTableAttr::SetValue(const PMString& value) { fValue = DataText(value); }

const PMString& VLMDataTagTableAttr::GetDescription() const {
    fDescription.Clear();
    fDescription.Append(u'<');
    fDescription.Append(fTable);
    fDescription.Append(u'_');
    fDescription.Append(fKey);
    fDescription.Append(u'_');
    fDescription.Append(fField);
    fDescription.Append(u'_');
    fDescription.Append(fValue);
    fDescription.Append(u'>');
    return fDescription;
}

const int32& VLMDataTagTableAttr::SetID(const int32& id) {
    fID = id;
    return fID;
}

void* VLMDataTagTableAttr::CopyBlock() const { return CopyHeldBlock(fBlock); }

void VLMDataTagTableAttr::SetBlock(void* block) {
    if (block != fBlock) DropBlock();
    fBlock = block;
    fBlockLength = block ? GetMemoryBlockSize(block) : 0;
}

void VLMDataTagTableAttr::DropBlock() {
    if (fBlock) FreeMemoryBlock(fBlock);
    fBlock = nullptr;
    fBlockLength = 0;
}

void VLMDataTagTableAttr::ReadWrite(IPMStream* s, ImplementationID) {
    s->XferInt32(fID);
    fTable.ReadWrite(s);
    fKey.ReadWrite(s);
    fField.ReadWrite(s);
    fValue.ReadWrite(s);
    int32 length = fBlockLength;
    s->XferInt32(length);
    if (s->IsWriting()) {
        WriteStoredTagBlock(s, fBlock, length);
        return;
    }
    DropBlock();
    fBlock = ReadStoredTagBlock(s, length);
    if (fBlock) fBlockLength = length;
}

void VLMClearTableOverridesCmd::Do() {
    if (fItemList.IsEmpty()) return ErrorUtils::PMSetGlobalErrorCode(kFailure);
    InterfacePtr<IVLMClearTableOverridesCmdData> data(this, UseDefaultIID());
    if (!data) return ErrorUtils::PMSetGlobalErrorCode(kFailure);
    const AttributeBossList attributes = data->Get();
    if (attributes.IsEmpty()) return ErrorUtils::PMSetGlobalErrorCode(kFailure);
    std::vector<ClassID> classes;
    for (int32 n = 0; n < attributes.CountBosses(); ++n) classes.push_back(attributes.GetClassN(n));

    // Every item must be a table before any is changed, so a failing command changes nothing
    // even where the processor would not roll it back.
    IDataBase* db = fItemList.GetDataBase();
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
