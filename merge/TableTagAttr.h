// The table tag attribute: the mark of a variable table, applied to the table as a table-level
// attribute override. It holds four names ("Plexora", "Highlight", "Green", "Spare" in both
// product modes), a 32-bit id and a data block (the JSON text of the table's variable-table
// record, without a terminating NUL). With it come its report to the host and the command that
// clears table attribute overrides, through which the tag manager removes the attribute.
//
// Both the data-merge plug-in and the model plug-in register these classes and implementations
// under the same IDs from this code (TableTagTables()); whichever loads first serves.
#pragma once

#include "AttributeBossList.h"
#include "ICommand.h"
#include "IPMUnknown.h"
#include "ITableAttrReport.h"
#include "PMString.h"
#include "PlugIn.h"
#include "TagAttributeData.h"

#include <vector>

constexpr ClassID kVLMDataTagTableAttrBoss{0xE2C19};
constexpr InterfaceID IID_IVLMDATATAGTABLEATTR{0xC3B01};
constexpr ImplementationID kVLMDataTagTableAttrImpl{0xE2C03};  // persistent
constexpr ImplementationID kVLMDataTagTableReportImpl{0xE2C04};
constexpr ClassID kVLMClearTableOverridesCmdBoss{0xC3B1B};
constexpr ImplementationID kVLMClearTableOverridesCmdImpl{0xE2C07};
constexpr InterfaceID IID_IVLMCLEARTABLEOVERRIDESCMDDATA{0xC3B02};
constexpr ImplementationID kVLMClearTableOverridesCmdDataImpl{0xE2C08};

constexpr const char* kVLMClearTableOverridesCmdNameKey = "0xC3900kVLM_M_ClearTableOverridesCmdKey";

// The attribute's data, in the slot order of the data-tag text attribute's interface.
class IVLMDataTagTableAttr : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IVLMDATATAGTABLEATTR;

    virtual const PMString& GetTable() const = 0;
    virtual void SetTable(const PMString& table) = 0;
    virtual const PMString& GetKey() const = 0;
    virtual void SetKey(const PMString& key) = 0;
    virtual const PMString& GetField() const = 0;
    virtual void SetField(const PMString& field) = 0;
    virtual const PMString& GetValue() const = 0;
    virtual void SetValue(const PMString& value) = 0;
    // "<" table "_" key "_" field "_" value ">", rebuilt on every call.
    virtual const PMString& GetDescription() const = 0;
    // The tick stamp the attribute was made with; nothing compares table attribute ids.
    virtual const int32& SetID(const int32& id) = 0;
    virtual const int32& GetID() const = 0;
    // The data block, a memory block of the session's memory-block service, or none (length 0).
    // GetBlock hands out the held block; CopyBlock a new copy the caller frees (null without a
    // block or when memory runs out); SetBlock takes ownership of the block given, freeing the
    // held one when it is a different block (null: no block, length 0).
    virtual int32 GetBlockLength() const = 0;
    virtual void* GetBlock() const = 0;
    virtual void* CopyBlock() const = 0;
    virtual void SetBlock(void* block) = 0;
};

// The implementation: the same data and stored form as the data-tag text attribute
// (TagAttributeData.h).
using VLMDataTagTableAttr = TagAttributeData<IVLMDataTagTableAttr>;

// The attribute's answers to the host about table attributes: it has nothing to do before it is
// described, concerns the table and its cells (3) and draws nothing (0).
class VLMDataTagTableReport : public CPMUnknown<ITableAttrReport> {
public:
    explicit VLMDataTagTableReport(BossObject* boss) : CPMUnknown<ITableAttrReport>(boss) {}
    void WillDescribe() const override {}
    int32 GetScope() const override { return kTableAttrScopeTable | kTableAttrScopeCells; }
    int32 GetDrawingFlags() const override { return 0; }
};

// The clear-overrides command's data: the attributes whose classes are cleared.
class IVLMClearTableOverridesCmdData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IVLMCLEARTABLEOVERRIDESCMDDATA;
    virtual void Set(const AttributeBossList& attributes) = 0;  // copies the list
    virtual const AttributeBossList& Get() const = 0;
};

class VLMClearTableOverridesCmdData : public CPMUnknown<IVLMClearTableOverridesCmdData> {
public:
    explicit VLMClearTableOverridesCmdData(BossObject* boss) : CPMUnknown<IVLMClearTableOverridesCmdData>(boss) {}
    void Set(const AttributeBossList& attributes) override { fAttributes = attributes; }
    const AttributeBossList& Get() const override { return fAttributes; }

private:
    AttributeBossList fAttributes;
};

// Clears, from every table of its item list, the table attribute overrides of the classes in its
// data's list. Fails (global error code kFailure, nothing changed) with an empty item list, without
// data, with an empty attribute list, or when an item is no table (no ITableAttrModifier). A
// table without those overrides is left as it is, and that is success.
class VLMClearTableOverridesCmd : public Command {
public:
    explicit VLMClearTableOverridesCmd(BossObject* boss) : Command(boss) {}

protected:
    void Do() override;
    PMString CreateName() const override;
};

// The registrations both plug-ins make.
std::vector<ImplementationDef> TableTagImplementations();
std::vector<BossClassDef> TableTagBosses();
std::vector<StringEntry> TableTagStrings();
