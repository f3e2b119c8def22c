/*
 * Serves one script property on tables by turning reads into a lookup in the table's attribute
 * list and writes into table override commands. AccessProperty checks the request and hands it to
 * Get or Set; Set either clears the tag or builds a new record and applies it through a one-entry
 * attribute list. Refusals made here carry their reason in request.why. The three functions at the
 * end register the provider, its boss and the property it answers for.
 */
#include "TableTagScriptProvider.h"

#include "DataTagManager.h"
#include "EngineState.h"
#include "ITableModel.h"
#include "MemoryShims.h"
#include "TableTagAttr.h"
#include "TagScriptProviders.h"
#include "TextSelectionSuite.h"

namespace {

class VLMTableTagScriptProvider : public CScriptProvider {
public:
    explicit VLMTableTagScriptProvider(BossObject* boss) : CScriptProvider(boss) {}

    ErrorCode AccessProperty(const ScriptObject& target, ScriptRequest& request) override {
        if (request.property != kVLTableTagScriptID) return CScriptProvider::AccessProperty(target, request);
        InterfacePtr<ITableModel> table(target.ref, UseDefaultIID());
        if (target.kind != ScriptObjectKind::kTable || !table) {
            request.why = "the object is no table";
            return kScriptRequestRefused;
        }
        if (request.kind == ScriptRequest::Kind::kGet) return Get(table, request);
        return Set(target.ref, table, request);
    }

private:
    static ErrorCode Get(ITableModel* table, ScriptRequest& request) {
        IPMUnknown* found = table->GetTableAttributes().QueryByClassID(kVLMDataTagTableAttrBoss, IID_IVLMDATATAGTABLEATTR);
        // The static cast holds because the lookup asks for this same interface ID.
        InterfacePtr<IVLMDataTagTableAttr> tag(static_cast<IVLMDataTagTableAttr*>(found));
        // A table without a tag, or with one without data, has no value to give.
        if (tag && tag->GetBlockLength() > 0) {
            request.value = TagScriptValue(tag->GetID(), tag->GetBlock(), tag->GetBlockLength());
            request.hasValue = true;
        }
        return kSuccess;
    }

    static ErrorCode Set(const UIDRef& ref, ITableModel* table, ScriptRequest& request) {
        tagDataRec names;
        // The new tag and the clear command both use the merge-mode names, so these are fetched
        // before the two cases part.
        GetSlugNames(names.table, names.key, names.field, names.value, kProductModeMerge);
        if (request.value.IsNothing()) {
            InterfacePtr<ITGPXDataTagManager> manager = text_suite::TagManager();
            if (!manager) {
                request.why = "the data tag manager is not there";
                return kScriptRequestRefused;
            }
            return manager->ClearTableOverrides(table, names);
        }
        int32 id = 0;
        std::vector<uint8> bytes;
        if (!ReadTagScriptValue(request.value, id, bytes, request.why)) return kScriptRequestRefused;
        // This comes before the commands are asked for, so empty data succeeds even on a table
        // that takes no overrides.
        if (bytes.empty()) return kSuccess;
        InterfacePtr<ITableCommands> commands(ref, UseDefaultIID());
        if (!commands || !commands->CanApplyTableOverrides()) {
            request.why = "the table takes no attribute overrides";
            return kScriptRequestRefused;
        }
        void* block = NewScriptDataBlock(bytes);
        if (!block) {
            request.why = "memory ran out";
            return kOutOfMemoryError;
        }
        InterfacePtr<IVLMDataTagTableAttr> tag(CreateTableTagRecord(names.table, names.key, names.field, names.value, block));
        // The id is set before the record goes into the list, so that the command applies it
        // together with the data.
        if (tag) tag->SetID(id);
        AttributeBossList list;
        if (!tag || !list.ApplyAttribute(tag)) {
            request.why = "the table tag cannot be made";
            return kScriptRequestRefused;
        }
        return commands->ApplyTableOverrides(list);
    }
};

}  // namespace

std::vector<ImplementationDef> TableTagScriptImplementations() {
    return {Impl<VLMTableTagScriptProvider>(kVLMTableTagScriptProviderImpl)};
}

std::vector<BossClassDef> TableTagScriptBosses() {
    return {{kVLMTableTagScriptProviderBoss, kInvalidClass, {{IID_ISCRIPTPROVIDER, kVLMTableTagScriptProviderImpl}}, {}}};
}

// The property listed here has to be the one AccessProperty tests for, and the boss the one to
// which TableTagScriptBosses gives the implementation; otherwise requests would not reach Get or
// Set.
std::vector<ScriptProviderDef> TableTagScriptProviders() {
    return {{kVLMTableTagScriptProviderBoss, ScriptObjectKind::kTable, {kVLTableTagScriptID}}};
}
