// The record definition model: creation, tables and lookups; see RecordDefinition.h.
#include "RecordDefinition.h"

#include "PStrings.h"
#include "PageItemQueries.h"

#include <cstring>
#include <new>

namespace {

// Names are length-prefixed, so byte 0 is the length; a null pointer and an empty text both count
// as no name.
bool HasName(const unsigned char* name) { return name && name[0] != 0; }

// A zeroed sub-record of type T from the pool with the name cut to its field, or null.
template <class T>
T* NewNamedRecord(TrackedBlockPool* pool, const unsigned char* name) {
    void* block = AllocTrackedBlock(static_cast<int32>(sizeof(T)), pool);
    if (!block) return nullptr;
    // The empty braces set every member to zero, so flags are off and texts empty whatever the
    // block held before.
    T* record = new (block) T{};
    PStrCopyLimited(record->name, name, kRecordNameSize);
    return record;
}

// The pointer tables of the engine form, handled alike: T is the record type, and Slot gives the
// descriptor of a table entry.
template <class T, BytePointer (*Slot)(int32), int32 Capacity>
struct PointerTable {
    // The slot holds an untyped address; the cast is right only because each table is written
    // through its own PointerTable, with records of type T.
    static T* At(const RecordDefinition* definition, int32 index) {
        return static_cast<T*>(definition->GetPointer(Slot(index)));
    }
    static void Put(RecordDefinition* definition, int32 index, T* record) { definition->SetPointer(Slot(index), record); }

    // Walks from slot 0 to the first null, so each call costs as many steps as there are entries.
    // The test against Capacity must come first: a full table has no null to end it, and with 100
    // style records the next slot would be at 73968 + 800 = 74768, which is the rule-set block's
    // pointer.
    static int32 Count(const RecordDefinition* definition) {
        if (!definition) return 0;
        int32 n = 0;
        while (n < Capacity && At(definition, n)) ++n;
        return n;
    }

    // Opens a gap at `position` by moving the entries position..n-1 up one place (n < Capacity).
    static void OpenGap(RecordDefinition* definition, int32 position, int32 n) {
        // Goes from the top down so that each entry is copied before its slot is overwritten. With
        // n = 3 and position 1, slot 3 takes entry 2, then slot 2 takes entry 1; slot 1 still
        // holds its old pointer until the caller stores the new one.
        for (int32 i = n; i > position; --i) Put(definition, i, At(definition, i - 1));
    }

    // Stops at the first greater name, which gives a sorted table only if the entries already
    // there are in order; Append does not see to that.
    [[nodiscard]] static bool InsertSorted(RecordDefinition* definition, T* record) {
        if (!definition || !record) return false;
        const int32 n = Count(definition);
        // Checked before the gap is opened, because OpenGap writes to slot n, which must lie
        // inside the table.
        if (n >= Capacity) return false;
        int32 position = 0;
        while (position < n && PStrCompare(At(definition, position)->name, record->name) <= 0) ++position;
        OpenGap(definition, position, n);
        Put(definition, position, record);
        return true;
    }

    // Does not compare names: records must arrive in byte order if the table is to stay sorted.
    [[nodiscard]] static bool Append(RecordDefinition* definition, T* record) {
        if (!definition || !record) return false;
        const int32 n = Count(definition);
        if (n >= Capacity) return false;
        Put(definition, n, record);
        return true;
    }

    // Closes the gap from the bottom up, the reverse of OpenGap. With four entries and index 1,
    // slots 1 and 2 take entries 2 and 3, and slot 3 is cleared.
    static T* RemoveAt(RecordDefinition* definition, int32 index) {
        const int32 n = Count(definition);
        if (index < 0 || index >= n) return nullptr;
        T* record = At(definition, index);
        for (int32 i = index; i < n - 1; ++i) Put(definition, i, At(definition, i + 1));
        // Without this the last record would stand in two slots, the count would not fall, and
        // FreeAll would free that record twice.
        Put(definition, n - 1, nullptr);
        return record;
    }

    // Frees the records themselves, not just the slots, so a record that must outlive the
    // definition has to be taken out with RemoveAt first.
    static void FreeAll(RecordDefinition* definition, TrackedBlockPool* pool) {
        for (int32 i = 0; i < Capacity; ++i) {
            T* record = At(definition, i);
            if (!record) break;
            FreeTrackedBlock(record, pool);
            Put(definition, i, nullptr);
        }
    }

    // The lookups of the interface; outputs are cleared before anything else.
    [[nodiscard]] static int16 GetAt(const RecordDefinition* definition, int32 index, T** record, int16 status) {
        if (record) *record = nullptr;
        if (status != 0) return status;
        // The bound is Capacity and not the count, which saves a walk through the table; an unused
        // slot simply yields null.
        if (!definition || !record || index < 0 || index >= Capacity) return status;
        *record = At(definition, index);
        return status;
    }

    // Tries the entries one by one, since byte order is not the order without case ("B" stands
    // before "a") and halving could miss a name. Where names differ only in case the first entry
    // wins: with "PRICE" and "Price" inserted in order, a search for "price" finds "PRICE".
    [[nodiscard]]
    static int16 Find(const RecordDefinition* definition, const unsigned char* name, T** record, int16 status) {
        if (record) *record = nullptr;
        if (status != 0) return status;
        if (!definition || !record || !HasName(name)) return status;
        for (int32 i = 0; i < Capacity; ++i) {
            T* candidate = At(definition, i);
            if (!candidate) break;
            if (PStrCompareNoCase(candidate->name, name) == 0) {
                *record = candidate;
                break;
            }
        }
        return status;
    }

    // Compares addresses, not names, so a copy of a record or another record of the same name
    // gives -1.
    [[nodiscard]]
    static int16 IndexOf(const RecordDefinition* definition, const T* record, int32* index, int16 status) {
        if (index) *index = -1;
        if (status != 0) return status;
        if (!definition || !record || !index) return status;
        for (int32 i = 0; i < Capacity; ++i) {
            const T* candidate = At(definition, i);
            if (!candidate) break;
            if (candidate == record) {
                *index = i;
                break;
            }
        }
        return status;
    }
};

using SearchCriteriaTable = PointerTable<SearchCriteria, SearchCriteriaSlot, kMaxSearchCriteria>;
using ExtractionTable = PointerTable<ExtractionRecord, ExtractionSlot, kMaxExtractionRecords>;
using StyleTable = PointerTable<StyleRecord, StyleSlot, kMaxStyleRecords>;

// Sets only the fields whose default is not zero; the others rely on the form being all zeros at
// this point.
void SetNewDefinitionDefaults(RecordDefinition& definition) {
    definition.Set(kDefUseKeyfieldCase, uint8(1));
    definition.SetText(kDefFDelimiter, ",");
    definition.Set(kDefTextQualifierFlag, uint8(1));
    definition.SetText(kDefTextQualifier, "\"");
    definition.SetText(kDefHttpDataSourceName, "URL");
}

}  // namespace

// ---- Creation and release ----------------------------------------------------------------------

unsigned char* CopyTextToPool(const unsigned char* text, TrackedBlockPool* pool) {
    // One byte more than the text for the length prefix: "ABC" takes 4 bytes, the longest text of
    // 255 characters takes 256, and a null text takes 1.
    const int32 length = text ? text[0] : 0;
    auto* block = static_cast<unsigned char*>(AllocTrackedBlock(length + 1, pool));
    if (!block) return nullptr;
    // Makes the block a valid empty text before the copy, so it never depends on what the pool
    // left there.
    block[0] = 0;
    PStrCopyLimited(block, text, length + 1);
    return block;
}

// Builds the definition in a local pointer and hands it out only when it is complete, so a caller
// never sees one that is half made.
int16 NewRecordDefinition(TrackedBlockPool* pool, const unsigned char* name, const unsigned char* signature,
                          RecordDefinition** definition, int16 status) {
    if (definition) *definition = nullptr;
    if (status != 0) return status;
    if (!definition) return status;

    void* block = AllocTrackedBlock(kRecordDefinitionSize, pool);
    if (!block) return kDefinitionNoMemory;
    RecordDefinition* created = new (block) RecordDefinition;
    created->SetText(kDefName, name);

    if (signature) {
        unsigned char* text = CopyTextToPool(signature, pool);
        if (!text) {
            // The signature is not attached yet and the form owns no other block, so freeing the
            // form alone is enough here.
            FreeTrackedBlock(created, pool);
            return kDefinitionNoMemory;
        }
        created->SetSignatureBlock(text);
    }
    SetNewDefinitionDefaults(*created);

    // A complete definition always has a rule-set block to hand to the rules plug-in, if empty.
    void* ruleSet = AllocTrackedBlock(0, pool);
    if (!ruleSet) {
        // By now the signature may hang on the form, so the full release is needed to free both.
        FreeRecordDefinition(created, pool);
        return kRuleSetBlockNoMemory;
    }
    created->SetRuleSetData2(ruleSet);

    *definition = created;
    return status;
}

int16 SetDefinitionSignature(RecordDefinition* definition, const unsigned char* signature, TrackedBlockPool* pool,
                             int16 status) {
    if (status != 0 || !definition) return status;
    unsigned char* text = nullptr;
    if (signature) {
        // The copy is made before the old text is freed. That keeps the old signature when memory
        // is short, and lets the caller pass the definition's own current signature.
        text = CopyTextToPool(signature, pool);
        if (!text) return kSignatureNoMemory;
    }
    FreeTrackedBlock(definition->Signature(), pool);
    definition->SetSignatureBlock(text);
    return status;
}

// The pool must be the one the definition's blocks came from, as every block is given back to it.
void FreeRecordDefinition(RecordDefinition* definition, TrackedBlockPool* pool) {
    if (!definition) return;
    // The sub-records and blocks go before the form, because the only pointers to them used here
    // are stored inside it.
    SearchCriteriaTable::FreeAll(definition, pool);
    ExtractionTable::FreeAll(definition, pool);
    StyleTable::FreeAll(definition, pool);
    FreeTrackedBlock(definition->RuleSetData2(), pool);
    FreeTrackedBlock(definition->RuleSetData(), pool);
    FreeTrackedBlock(definition->Signature(), pool);
    definition->SetRuleSetData2(nullptr);
    definition->SetRuleSetData(nullptr);
    definition->SetSignatureBlock(nullptr);
    FreeTrackedBlock(definition, pool);
}

// The new record is in no table yet: the caller owns it until an Insert or Append call returns
// true.
int16 NewSearchCriteria(TrackedBlockPool* pool, const unsigned char* name, SearchCriteria** record, int16 status) {
    if (record) *record = nullptr;
    if (status != 0 || !record) return status;
    *record = NewNamedRecord<SearchCriteria>(pool, name);
    // The status is known to be 0 here, so returning it means success.
    return *record ? status : kSearchCriteriaNoMemory;
}

int16 NewExtractionRecord(TrackedBlockPool* pool, const unsigned char* name, ExtractionRecord** record, int16 status) {
    if (record) *record = nullptr;
    if (status != 0 || !record) return status;
    *record = NewNamedRecord<ExtractionRecord>(pool, name);
    return *record ? status : kExtractionRecordNoMemory;
}

int16 NewStyleRecord(TrackedBlockPool* pool, const unsigned char* name, StyleRecord** record, int16 status) {
    if (record) *record = nullptr;
    if (status != 0 || !record) return status;
    StyleRecord* created = NewNamedRecord<StyleRecord>(pool, name);
    if (!created) return kStyleRecordNoMemory;
    // Zeroing left the flag off and the size 0 in all three pairs, so each is set here before the
    // record is handed out.
    for (PriceCurrencyPair& pair : created->pairs) {
        pair.currency.sizeSymbolFlag = 1;
        pair.currency.sizeSymbol[0] = kDefaultSizeSymbolValue;
        pair.currency.sizeSymbol[1] = 0;
    }
    *record = created;
    return status;
}

// ---- Tables ------------------------------------------------------------------------------------

int32 CountFieldEntries(const RecordDefinition* definition) {
    // The limit is tested before the name: entry 1500 would start at 3628 + 1500 * 34 = 54628,
    // which is the key field, and its bytes would be read as a name.
    if (!definition) return 0;
    int32 n = 0;
    while (n < kMaxFieldEntries && definition->FieldNameAt(n)[0] != 0) ++n;
    return n;
}

int32 CountSearchCriteria(const RecordDefinition* definition) { return SearchCriteriaTable::Count(definition); }
int32 CountExtractionRecords(const RecordDefinition* definition) { return ExtractionTable::Count(definition); }
int32 CountStyleRecords(const RecordDefinition* definition) { return StyleTable::Count(definition); }

void AddFieldEntry(RecordDefinition* definition, int16 fieldNumber, const unsigned char* fieldName) {
    // An empty name would end the table early and hide the entries behind it.
    if (!definition || !HasName(fieldName)) return;
    // The count is both the room check and the end of the part that has to move.
    const int32 n = CountFieldEntries(definition);
    if (n >= kMaxFieldEntries) return;

    unsigned char name[kRecordNameSize] = {0};
    // The name is cut before it is compared, so the entry is placed by the text that is really
    // stored. The local copy also keeps the name intact if it points into the table that is about
    // to move.
    PStrCopyLimited(name, fieldName, kRecordNameSize);
    int32 position = 0;
    while (position < n && PStrCompare(definition->FieldNameAt(position), name) <= 0) ++position;

    uint8* entry = definition->Data() + FieldEntryOffset(position);
    // Source and target overlap, hence memmove. With 5 entries and position 2, the last 3 entries
    // (102 bytes) move up by 34. As n is at most 1499 here, the moved block ends within the table.
    std::memmove(entry + kFieldEntrySize, entry, static_cast<size_t>((n - position) * kFieldEntrySize));
    // The old entry's bytes are still in the gap after the move, so both number and name must be
    // written.
    definition->Set(FieldEntryNumber(position), fieldNumber);
    definition->SetText(FieldEntryName(position), name);
}

void ClearFieldTable(RecordDefinition* definition) {
    // Clearing the first name alone would make the count 0, but later entries would then reappear
    // behind a newly added one; zeroing the whole run prevents that.
    if (definition) definition->Zero(kDefFieldTable);
}

// On true the definition holds the record, and FreeRecordDefinition will free it with the rest.
bool InsertSearchCriteria(RecordDefinition* definition, SearchCriteria* record) {
    return SearchCriteriaTable::InsertSorted(definition, record);
}
bool InsertExtractionRecord(RecordDefinition* definition, ExtractionRecord* record) {
    return ExtractionTable::InsertSorted(definition, record);
}
bool InsertStyleRecord(RecordDefinition* definition, StyleRecord* record) {
    return StyleTable::InsertSorted(definition, record);
}

bool AppendSearchCriteria(RecordDefinition* definition, SearchCriteria* record) {
    return SearchCriteriaTable::Append(definition, record);
}
bool AppendExtractionRecord(RecordDefinition* definition, ExtractionRecord* record) {
    return ExtractionTable::Append(definition, record);
}
bool AppendStyleRecord(RecordDefinition* definition, StyleRecord* record) {
    return StyleTable::Append(definition, record);
}

// The record's block stays allocated in its pool; only its slot is given up.
SearchCriteria* RemoveSearchCriteriaAt(RecordDefinition* definition, int32 index) {
    return SearchCriteriaTable::RemoveAt(definition, index);
}
ExtractionRecord* RemoveExtractionRecordAt(RecordDefinition* definition, int32 index) {
    return ExtractionTable::RemoveAt(definition, index);
}
StyleRecord* RemoveStyleRecordAt(RecordDefinition* definition, int32 index) {
    return StyleTable::RemoveAt(definition, index);
}

// ---- Lookups -----------------------------------------------------------------------------------

int16 GetSearchCriteriaAt(const RecordDefinition* definition, int32 index, SearchCriteria** record, int16 status) {
    return SearchCriteriaTable::GetAt(definition, index, record, status);
}

int16 FindSearchCriteria(const RecordDefinition* definition, const unsigned char* name, SearchCriteria** record,
                         uint8* nameGiven, int16 status) {
    if (nameGiven) *nameGiven = 0;
    if (record) *record = nullptr;
    if (status != 0) return status;
    // Set from the name alone, before the search and even without a definition. The caller can so
    // tell "no criteria wanted" from "criteria named but not found", as both give a null record
    // and status 0.
    if (nameGiven && HasName(name)) *nameGiven = 1;
    return SearchCriteriaTable::Find(definition, name, record, status);
}

int16 GetSearchCriteriaIndex(const RecordDefinition* definition, const SearchCriteria* record, int32* index,
                             int16 status) {
    return SearchCriteriaTable::IndexOf(definition, record, index, status);
}

int16 GetExtractionRecordAt(const RecordDefinition* definition, int32 index, ExtractionRecord** record, int16 status) {
    return ExtractionTable::GetAt(definition, index, record, status);
}

// A name that is not found is no failure: the status stays 0 and the record null, so callers must
// test the record.
int16 FindExtractionRecord(const RecordDefinition* definition, const unsigned char* name, ExtractionRecord** record,
                           int16 status) {
    return ExtractionTable::Find(definition, name, record, status);
}

int16 FindExtractionRecordIndex(const RecordDefinition* definition, const ExtractionRecord* record, int32* index,
                                int16 status) {
    return ExtractionTable::IndexOf(definition, record, index, status);
}

int16 GetStyleRecordAt(const RecordDefinition* definition, int32 index, StyleRecord** record, int16 status) {
    return StyleTable::GetAt(definition, index, record, status);
}

int16 FindStyleRecord(const RecordDefinition* definition, const unsigned char* name, StyleRecord** record,
                      int16 status) {
    return StyleTable::Find(definition, name, record, status);
}

bool IsKeywordLinkRecord(const ExtractionRecord* record) {
    if (!record) return false;
    // A function link names no field: the merge engine makes its value from the data function.
    if (record->field[0] == 0 && record->dataFunction[0] != 0) return true;
    PMString name;
    PStrToPMString(name, record->name, 0);
    return IsKeywordLinkName(name);
}
