// The definitions a set is given whole; see DefinitionBuilder.h.
#include "DefinitionBuilder.h"

#include "DefinitionEdits.h"
#include "Messages.h"
#include "PStrings.h"
#include "RecordDefinition.h"

#include <cstring>

namespace {

// The message text cut to a definition or sub-record name (31 characters).
void MessageName(int16 number, unsigned char* name) {
    unsigned char text[256];
    text[0] = 0;
    GetMessagePStr(text, number);
    PStrCopyLimited(name, text, kRecordNameSize);
}


// A new, unfilled sub-record of each kind for the built-in and default records.
[[nodiscard]]
int16 AddCriteria(DefinitionSet* set, RecordDefinition* definition, const unsigned char* name, int16 status) {
    if (status != 0 || !name || name[0] == 0) return status;
    SearchCriteria* record = nullptr;
    status = NewSearchCriteria(&set->pool, name, &record, status);
    if (status == 0 && !AppendSearchCriteria(definition, record)) FreeTrackedBlock(record, &set->pool);
    return status;
}

[[nodiscard]]
int16 AddExtraction(DefinitionSet* set, RecordDefinition* definition, const unsigned char* name, int16 type,
                    int16 status) {
    if (status != 0 || !name || name[0] == 0) return status;
    ExtractionRecord* record = nullptr;
    status = NewExtractionRecord(&set->pool, name, &record, status);
    if (status != 0) return status;
    record->type = type;
    if (!InsertExtractionRecord(definition, record)) FreeTrackedBlock(record, &set->pool);
    return status;
}

// A new style record keeps the sized currency symbol of its currency blocks.
[[nodiscard]] int16 AddStyle(DefinitionSet* set, RecordDefinition* definition, const unsigned char* name, int16 status) {
    if (status != 0 || !name || name[0] == 0) return status;
    StyleRecord* record = nullptr;
    status = NewStyleRecord(&set->pool, name, &record, status);
    if (status != 0) return status;
    record->checkPrice = 1;
    if (!AppendStyleRecord(definition, record)) FreeTrackedBlock(record, &set->pool);
    return status;
}

// A pool copy of a memory block of any size (0 included), or null.
void* CopyBlockToPool(const void* block, TrackedBlockPool* pool) {
    const int32 size = GetMemoryBlockSize(block);
    void* copy = AllocTrackedBlock(size, pool);
    if (copy && size > 0) std::memcpy(copy, block, static_cast<size_t>(size));
    return copy;
}

}  // namespace

void GetBuiltInDefinitionName(unsigned char* name) { MessageName(kBuiltInDefinitionNameMessage, name); }

int16 BuildDuplicateDefinition(DefinitionSet* set, const RecordDefinition* from, const unsigned char* newName,
                               const unsigned char* signature, RecordDefinition** outDefinition, int16 status) {
    if (outDefinition) *outDefinition = nullptr;
    if (status != 0 || !set || !from || !outDefinition) return status;
    RecordDefinition* copy = nullptr;
    status = NewRecordDefinition(&set->pool, newName, signature, &copy, status);
    if (status != 0) return status;

    // The body up to the picture-search block, but the definition keeps its own name, signature
    // and rule-set block.
    unsigned char name[kRecordNameSize];
    PStrCopyLimited(name, copy->Name(), kRecordNameSize);
    unsigned char* ownSignature = copy->Signature();
    void* ownRuleSet = copy->RuleSetData2();
    std::memcpy(copy->Data(), from->Data(), static_cast<size_t>(kDefinitionBodySize));
    copy->SetText(kDefName, name);
    copy->SetSignatureBlock(ownSignature);
    copy->SetRuleSetData2(ownRuleSet);

    if (from->RuleSetData2()) {
        void* block = CopyBlockToPool(from->RuleSetData2(), &set->pool);
        if (!block) status = kRuleSetBlockNoMemory;
        if (block) {
            FreeTrackedBlock(ownRuleSet, &set->pool);
            copy->SetRuleSetData2(block);
        }
    }
    for (int32 i = 0; status == 0 && i < kMaxSearchCriteria && from->SearchCriteriaAt(i); ++i) {
        SearchCriteria* record = nullptr;
        status = NewSearchCriteria(&set->pool, nullptr, &record, status);
        if (status != 0) break;
        *record = *from->SearchCriteriaAt(i);
        (void)AppendSearchCriteria(copy, record);  // the copy has room for every record of its source
    }
    for (int32 i = 0; status == 0 && i < kMaxExtractionRecords && from->ExtractionRecordAt(i); ++i) {
        ExtractionRecord* record = nullptr;
        status = NewExtractionRecord(&set->pool, nullptr, &record, status);
        if (status != 0) break;
        *record = *from->ExtractionRecordAt(i);
        (void)AppendExtractionRecord(copy, record);  // the copy has room for every record of its source
    }
    for (int32 i = 0; status == 0 && i < kMaxStyleRecords && from->StyleRecordAt(i); ++i) {
        StyleRecord* record = nullptr;
        status = NewStyleRecord(&set->pool, nullptr, &record, status);
        if (status != 0) break;
        *record = *from->StyleRecordAt(i);
        (void)AppendStyleRecord(copy, record);  // the copy has room for every record of its source
    }
    if (status == 0 && from->RuleSetData()) {
        void* block = CopyBlockToPool(from->RuleSetData(), &set->pool);
        if (!block) status = kRuleSetBlockNoMemory;
        copy->SetRuleSetData(block);
    }
    // A copy that lacks part of its source is never handed out: it would replace the source's
    // data with less.
    if (status != 0) {
        FreeRecordDefinition(copy, &set->pool);
        return status;
    }
    *outDefinition = copy;
    return status;
}

int16 BuildNewDefinition(DefinitionSet* set, const unsigned char* name, const unsigned char* signature,
                         const DefaultSubRecordNames& names, RecordDefinition** outDefinition, int16 status) {
    if (outDefinition) *outDefinition = nullptr;
    if (status != 0 || !set || !outDefinition) return status;
    RecordDefinition* definition = nullptr;
    status = NewRecordDefinition(&set->pool, name, signature, &definition, status);
    if (status != 0) return status;
    status = AddCriteria(set, definition, names.criteria, status);
    status = AddExtraction(set, definition, names.extraction, 0, status);
    status = AddExtraction(set, definition, names.secondExtraction, 1, status);
    status = AddStyle(set, definition, names.style, status);
    if (status != 0) {
        FreeRecordDefinition(definition, &set->pool);
        return status;
    }
    *outDefinition = definition;
    return status;
}

int16 BuildDefaultDefinition(DefinitionSet* set, const unsigned char* name, const unsigned char* signature,
                             RecordDefinition** outDefinition, int16 status) {
    unsigned char criteria[kRecordNameSize], extraction[kRecordNameSize], style[kRecordNameSize];
    const unsigned char none[1] = {0};
    MessageName(kDefaultCriteriaNameMessage, criteria);
    MessageName(kDefaultExtractionNameMessage, extraction);
    MessageName(kDefaultStyleNameMessage, style);
    return BuildNewDefinition(set, name, signature, DefaultSubRecordNames{criteria, extraction, none, style},
                              outDefinition, status);
}

namespace {
// Puts a definition that was built whole into the set; when no node can be had it is freed again.
[[nodiscard]]
int16 InsertBuiltDefinition(DefinitionSet* set, RecordDefinition* definition, DefinitionNode** outNode,
                            int16 status) {
    if (status != 0) return status;
    status = AddDefinitionToSet(set, definition, outNode, status);
    if (status != 0) FreeRecordDefinition(definition, &set->pool);
    return status;
}
}  // namespace

int16 DuplicateDefinition(DefinitionSet* set, DefinitionNode* source, const unsigned char* newName,
                          const unsigned char* signature, DefinitionNode** outNode, int16 status) {
    if (outNode) *outNode = nullptr;
    if (status != 0 || !set || !source) return status;
    RecordDefinition* copy = nullptr;
    status = BuildDuplicateDefinition(set, source->definition, newName, signature, &copy, status);
    return InsertBuiltDefinition(set, copy, outNode, status);
}

int16 CreateDefinition(DefinitionSet* set, const unsigned char* name, const unsigned char* signature,
                       const unsigned char* criteriaName, const unsigned char* extractionName,
                       const unsigned char* secondExtractionName, const unsigned char* styleName,
                       DefinitionNode** outNode, int16 status) {
    if (outNode) *outNode = nullptr;
    if (status != 0 || !set) return status;
    RecordDefinition* definition = nullptr;
    status = BuildNewDefinition(set, name, signature,
                                DefaultSubRecordNames{criteriaName, extractionName, secondExtractionName, styleName},
                                &definition, status);
    return InsertBuiltDefinition(set, definition, outNode, status);
}

int16 AddBuiltInDefinition(DefinitionSet* set, int16 status) {
    if (status != 0 || !set) return status;
    unsigned char name[kRecordNameSize];
    GetBuiltInDefinitionName(name);
    DefinitionNode* existing = nullptr;
    // A name not found leaves the node null, which is what is tested.
    (void)FindDefinitionNode(set->definitions, name, &existing, status);
    // Without a name the built-in definition could never be found again, so none is made.
    if (!existing && name[0] != 0) {
        unsigned char signature[256];
        CStrToPStr(signature, kBuiltInDefinitionSignature);
        RecordDefinition* definition = nullptr;
        status = BuildDefaultDefinition(set, name, signature, &definition, status);
        status = InsertBuiltDefinition(set, definition, nullptr, status);
    }
    MarkDefinitionSetDirty(set);
    return status;
}

// The defaults go to the definition that lacks them, the first of the set: at start-up and after
// an import the current definition is not chosen yet (or belongs to a set already freed), so it
// cannot be the one to receive them. The current definition is looked up again afterwards.
int16 EnsureDefaultSubRecords(DefinitionSet* set, int16 status) {
    if (status != 0 || !set || !set->definitions) return status;
    RecordDefinition* first = set->definitions->definition;
    // Each default goes in through the edit add or replace, which marks the set dirty; a message
    // without a text names nothing, and nothing is added then.
    if (!first->ExtractionRecordAt(0)) {
        ExtractionRecordEdit edit{};
        MessageName(kDefaultExtractionNameMessage, edit.name);
        PStrCopyLimited(edit.body.name, edit.name, kRecordNameSize);
        edit.op = kEditAddOrReplace;
        status = ApplyExtractionRecordEditTo(set, first, &edit, status);
    }
    if (status == 0 && !first->SearchCriteriaAt(0)) {
        SearchCriteriaEdit edit{};
        MessageName(kDefaultCriteriaNameMessage, edit.name);
        edit.op = kEditAddOrReplace;
        status = ApplySearchCriteriaEditTo(set, first, &edit, status);
    }
    if (status == 0 && !first->StyleRecordAt(0)) {
        StyleRecordEdit edit{};
        MessageName(kDefaultStyleNameMessage, edit.name);
        edit.body.checkPrice = 1;
        edit.op = kEditAddOrReplace;
        status = ApplyStyleRecordEditTo(set, first, &edit, status);
    }
    if (set == GetDefinitionSet()) RefreshCurrentDefinition();
    return status;
}
