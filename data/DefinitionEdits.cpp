// The edit operations of dialogs on definitions and their sub-records.
#include "DefinitionEdits.h"

#include "CurrentDefinitionState.h"
#include "DefinitionBuilder.h"
#include "DefinitionSet.h"
#include "MemoryShims.h"
#include "PStrings.h"

#include <cstring>

namespace {

// What the sub-record operations need of each table.
struct SearchCriteriaKind {
    using Record = SearchCriteria;
    static constexpr int32 kMax = kMaxSearchCriteria;
    static Record* At(const RecordDefinition* d, int32 i) { return d->SearchCriteriaAt(i); }
    [[nodiscard]] static int16 New(TrackedBlockPool* pool, Record** record, int16 status) {
        return NewSearchCriteria(pool, nullptr, record, status);
    }
    static bool Add(RecordDefinition* d, Record* record) { return AppendSearchCriteria(d, record); }
    static Record* RemoveAt(RecordDefinition* d, int32 i) { return RemoveSearchCriteriaAt(d, i); }
};
struct ExtractionRecordKind {
    using Record = ExtractionRecord;
    static constexpr int32 kMax = kMaxExtractionRecords;
    static Record* At(const RecordDefinition* d, int32 i) { return d->ExtractionRecordAt(i); }
    [[nodiscard]] static int16 New(TrackedBlockPool* pool, Record** record, int16 status) {
        return NewExtractionRecord(pool, nullptr, record, status);
    }
    // Extraction records are kept in byte order of their names.
    static bool Add(RecordDefinition* d, Record* record) { return InsertExtractionRecord(d, record); }
    static Record* RemoveAt(RecordDefinition* d, int32 i) { return RemoveExtractionRecordAt(d, i); }
};
struct StyleRecordKind {
    using Record = StyleRecord;
    static constexpr int32 kMax = kMaxStyleRecords;
    static Record* At(const RecordDefinition* d, int32 i) { return d->StyleRecordAt(i); }
    [[nodiscard]] static int16 New(TrackedBlockPool* pool, Record** record, int16 status) {
        return NewStyleRecord(pool, nullptr, record, status);
    }
    static bool Add(RecordDefinition* d, Record* record) { return AppendStyleRecord(d, record); }
    static Record* RemoveAt(RecordDefinition* d, int32 i) { return RemoveStyleRecordAt(d, i); }
};

// The position of the first record of that name; -1 for none or an empty name.
template <class Kind>
int32 FindRecord(const RecordDefinition* definition, const unsigned char* name) {
    if (name[0] == 0) return -1;
    for (int32 i = 0; i < Kind::kMax && Kind::At(definition, i); ++i)
        if (PStrCompareNoCase(Kind::At(definition, i)->name, name) == 0) return i;
    return -1;
}

// The body with the exchange name: a record's name always is the name it was stored under.
template <class Record>
void StoreBody(Record* record, const Record& body, const unsigned char* name) {
    *record = body;
    PStrCopyLimited(record->name, name, kRecordNameSize);
}

template <class Kind, class Edit>
[[nodiscard]]
int16 ApplySubRecordEdit(DefinitionSet* set, RecordDefinition* definition, Edit* edit, int16 status) {
    if (status != 0 || !edit) return status;
    edit->result = kEditDone;
    if (!set || !definition) {
        edit->result = kEditNotDone;
        return status;
    }
    const int32 found = FindRecord<Kind>(definition, edit->name);
    switch (edit->op) {
        case kEditGet:
            if (found < 0) {
                edit->result = kEditNotDone;
                return status;
            }
            edit->body = *Kind::At(definition, found);
            return status;

        case kEditAddOrReplace: {
            if (edit->name[0] == 0) {
                edit->result = kEditNotDone;
                return status;
            }
            if (found >= 0) {
                StoreBody(Kind::At(definition, found), edit->body, edit->name);
                MarkDefinitionSetDirty(set);
                return status;
            }
            typename Kind::Record* record = nullptr;
            if (Kind::At(definition, Kind::kMax - 1) == nullptr) {
                status = Kind::New(&set->pool, &record, status);
                if (status != 0) return status;
                StoreBody(record, edit->body, edit->name);
                if (!Kind::Add(definition, record)) {
                    FreeTrackedBlock(record, &set->pool);
                    record = nullptr;
                }
            }
            if (!record) edit->result = kEditNotDone;
            MarkDefinitionSetDirty(set);
            return status;
        }

        case kEditDelete:
            if (found >= 0) FreeTrackedBlock(Kind::RemoveAt(definition, found), &set->pool);
            MarkDefinitionSetDirty(set);
            return status;

        default:
            edit->result = kEditNotDone;
            return status;
    }
}

// ---- Definitions -------------------------------------------------------------------------------

[[nodiscard]]
int16 GetDefinitionForEdit(DefinitionSet* set, DefinitionEdit* edit, int16 status) {
    RecordDefinition* definition = nullptr;
    // Given 0 the lookup answers 0; a name not found leaves the definition null, which is tested.
    (void)FindDefinitionInRing(set->definitions, edit->name, &definition, 0);
    if (!definition) {
        edit->result = kEditNotDone;
        return status;
    }
    // The rule-set copy comes first: when it cannot be had the body is left as it was.
    void** variable = edit->body.RuleSetVariable();
    void* handedOut = nullptr;
    if (variable && definition->RuleSetData2()) {
        const int32 size = GetMemoryBlockSize(definition->RuleSetData2());
        handedOut = AllocateMemoryBlock(size);
        if (!handedOut) {
            edit->result = kEditNotDone;
            return kRuleSetHandOutNoMemory;
        }
        if (size > 0) std::memcpy(handedOut, definition->RuleSetData2(), static_cast<size_t>(size));
    }
    std::memcpy(edit->body.Data(), definition->Data(), static_cast<size_t>(kDefinitionBodySize));
    edit->body.SetRuleSetVariable(variable);
    // The body keeps a signature of its own: the definition's may be freed while the caller still
    // holds the body and gives it back.
    PStrCopyLimited(edit->signature, definition->Signature(), kRecordTextSize);
    edit->body.SetSignature(definition->Signature() ? edit->signature : nullptr);
    if (variable) *variable = handedOut;
    return status;
}

// The body over the built definition, which keeps its name, signature and rule-set block unless
// the body gives one; the field table is the body's named entries in order of their names.
[[nodiscard]]
int16 FillFromBody(DefinitionSet* set, RecordDefinition* definition, const DefinitionBody& body, int16 status) {
    if (status != 0 || !definition) return status;
    unsigned char name[kRecordNameSize];
    PStrCopyLimited(name, definition->Name(), kRecordNameSize);
    unsigned char* signature = definition->Signature();
    void* ruleSet = definition->RuleSetData2();
    std::memcpy(definition->Data(), body.Data(), static_cast<size_t>(kDefinitionBodySize));
    definition->SetText(kDefName, name);
    definition->SetSignatureBlock(signature);
    definition->SetRuleSetData2(ruleSet);

    void** variable = body.RuleSetVariable();
    if (variable && *variable) {
        const int32 size = GetMemoryBlockSize(*variable);
        void* copy = AllocTrackedBlock(size, &set->pool);
        if (!copy) return kRuleSetBlockNoMemory;
        if (size > 0) std::memcpy(copy, *variable, static_cast<size_t>(size));
        FreeTrackedBlock(ruleSet, &set->pool);
        definition->SetRuleSetData2(copy);
    }

    // Entries out of order or behind empty ones in the body still count; AddFieldEntry sorts them
    // in and stops at a full table.
    ClearFieldTable(definition);
    for (int32 i = 0; i < kMaxFieldEntries; ++i)
        if (body.FieldNameAt(i)[0] != 0) AddFieldEntry(definition, body.FieldNumberAt(i), body.FieldNameAt(i));
    return status;
}

[[nodiscard]]
int16 StoreDefinitionEdit(DefinitionSet* set, DefinitionEdit* edit, bool rename, int16 status) {
    const unsigned char* bodyName = edit->body.Name();
    DefinitionNode* oldTarget = nullptr;
    DefinitionNode* source = nullptr;
    // Given 0 the lookups answer 0; a name not found leaves its node null: no old one to replace,
    // no source to copy from.
    (void)FindDefinitionNode(set->definitions, edit->name, &oldTarget, 0);
    (void)FindDefinitionNode(set->definitions, bodyName, &source, 0);

    // Built whole, outside the set: a failure on the way leaves the set as it was.
    RecordDefinition* built = nullptr;
    const unsigned char* signature = edit->body.Signature();
    if (source)
        status = BuildDuplicateDefinition(set, source->definition, edit->name, signature, &built, status);
    else
        status = BuildDefaultDefinition(set, edit->name, signature, &built, status);
    status = FillFromBody(set, built, edit->body, status);
    if (status == 0) status = AddDefinitionToSet(set, built, nullptr, status);
    if (status != 0) {
        FreeRecordDefinition(built, &set->pool);
        return status;
    }

    // A rename of the current definition keeps it current under its new name.
    const bool renamesCurrent =
        rename && source && source != oldTarget && PStrCompareNoCase(source->name, GetCurrentDefinitionName()) == 0;
    if (oldTarget) RemoveDefinition(set, oldTarget);
    if (rename && source && source != oldTarget) RemoveDefinition(set, source);
    if (renamesCurrent) SetCurrentDefinitionName(edit->name);
    return status;
}

}  // namespace

int16 ApplySearchCriteriaEditTo(DefinitionSet* set, RecordDefinition* definition, SearchCriteriaEdit* edit,
                                int16 status) {
    return ApplySubRecordEdit<SearchCriteriaKind>(set, definition, edit, status);
}

int16 ApplyExtractionRecordEditTo(DefinitionSet* set, RecordDefinition* definition, ExtractionRecordEdit* edit,
                                  int16 status) {
    return ApplySubRecordEdit<ExtractionRecordKind>(set, definition, edit, status);
}

int16 ApplyStyleRecordEditTo(DefinitionSet* set, RecordDefinition* definition, StyleRecordEdit* edit, int16 status) {
    return ApplySubRecordEdit<StyleRecordKind>(set, definition, edit, status);
}

int16 ApplySearchCriteriaEdit(SearchCriteriaEdit* edit, int16 status) {
    return ApplySearchCriteriaEditTo(GetDefinitionSet(), GetCurrentDefinition(), edit, status);
}

int16 ApplyExtractionRecordEdit(ExtractionRecordEdit* edit, int16 status) {
    return ApplyExtractionRecordEditTo(GetDefinitionSet(), GetCurrentDefinition(), edit, status);
}

int16 ApplyStyleRecordEdit(StyleRecordEdit* edit, int16 status) {
    return ApplyStyleRecordEditTo(GetDefinitionSet(), GetCurrentDefinition(), edit, status);
}

int16 ApplyDefinitionEdit(DefinitionEdit* edit, int16 status) {
    if (status != 0 || !edit) return status;
    edit->result = kEditDone;
    DefinitionSet* set = GetDefinitionSet();
    if (!set) {
        edit->result = kEditNotDone;
        return status;
    }
    switch (edit->op) {
        case kEditGet:
            return GetDefinitionForEdit(set, edit, status);
        case kEditRename:
        case kEditAddOrReplaceKeepingSource: {
            const bool rename = edit->op == kEditRename;
            if (edit->name[0] == 0 || (rename && edit->body.Name()[0] == 0)) {
                edit->result = kEditNotDone;
                return status;
            }
            status = StoreDefinitionEdit(set, edit, rename, status);
            break;
        }
        case kEditDelete:
            status = DeleteDefinitionByName(edit->name, status);
            break;
        default:
            edit->result = kEditNotDone;
            return status;
    }
    if (status == 0) MarkDefinitionSetDirty(set);
    RefreshCurrentDefinition();
    return status;
}

namespace {
// The current definition found again by its name; null when there is none.
bool HasCurrentDefinition() { return RefreshCurrentDefinition() != nullptr; }
}  // namespace

int16 ApplySearchCriteriaToCurrent(SearchCriteriaEdit* edit, int16 status) {
    if (status != 0 || !HasCurrentDefinition()) return status;
    return ApplySearchCriteriaEdit(edit, status);
}

int16 ApplyExtractionRecordToCurrent(ExtractionRecordEdit* edit, int16 status) {
    if (status != 0 || !HasCurrentDefinition()) return status;
    return ApplyExtractionRecordEdit(edit, status);
}

int16 ApplyStyleRecordToCurrent(StyleRecordEdit* edit, int16 status) {
    if (status != 0 || !HasCurrentDefinition()) return status;
    return ApplyStyleRecordEdit(edit, status);
}

int16 ApplyDefinitionEditToStore(DefinitionEdit* edit, int16 status) {
    if (status != 0 || !HasCurrentDefinition()) return status;
    return ApplyDefinitionEdit(edit, status);
}
