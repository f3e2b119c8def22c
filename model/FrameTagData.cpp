/*
 * Holds the tag data of page items and of the command that sets it. Both classes share the fields,
 * the description and the block ownership in FrameTagDataFields, and differ in what a setter does
 * besides storing. The command's data notes that it was given something, while the page item's
 * data calls PreDirty before a change and has a stored form.
 */
#include "FrameTagDataImpl.h"

#include "IPMStream.h"
#include "MemoryShims.h"
#include "StoredTagBlock.h"

// ---- Both implementations ----------------------------------------------------------------------

FrameTagDataFields::~FrameTagDataFields() { FreeMemoryBlock(fBlock); }

// Returns a member that the next call rewrites, so a caller keeping the text must copy it. The
// separators stay when names are empty: four empty names give <___>.
const PMString& FrameTagDataFields::GetDescription() {
    fDescription = PMString("<");
    fDescription += fTable;
    fDescription += "_";
    fDescription += fKey;
    fDescription += "_";
    fDescription += fField;
    fDescription += "_";
    fDescription += fValue;
    fDescription += ">";
    return fDescription;
}

void* FrameTagDataFields::CopyBlock() const { return CopyHeldBlock(fBlock); }

// Takes over the block, which is later released with FreeMemoryBlock and so must come from the
// same memory service. Passing the held block again keeps it and only reads its size anew; null
// lets go of the held one and sets the length to 0.
void FrameTagDataFields::HoldBlock(void* block) {
    if (block != fBlock) FreeMemoryBlock(fBlock);
    fBlock = block;
    fBlockLength = block ? GetMemoryBlockSize(block) : 0;
}

// ---- The command's data ------------------------------------------------------------------------

void TGPXFrameTagData::SetTable(const PMString& table) {
    fTable = table;
    // Set even for an empty or unchanged text: the flag tells that a setter ran, not that the data
    // differs.
    fHasTagData = true;
}
void TGPXFrameTagData::SetKey(const PMString& key) {
    fKey = key;
    fHasTagData = true;
}
void TGPXFrameTagData::SetField(const PMString& field) {
    fField = field;
    fHasTagData = true;
}
void TGPXFrameTagData::SetValue(const PMString& value) {
    fValue = value;
    fHasTagData = true;
}
void TGPXFrameTagData::SetNumber(const int32& number) {
    fNumber = number;
    fHasTagData = true;
}
void TGPXFrameTagData::SetBlock(void* block) {
    HoldBlock(block);
    fHasTagData = true;
}
void TGPXFrameTagData::SetAll(const PMString& table, const PMString& key, const PMString& field, const PMString& value,
                              const int32& number, void* block) {
    fTable = table;
    fKey = key;
    fField = field;
    fValue = value;
    fNumber = number;
    HoldBlock(block);
    fHasTagData = true;
}

// ---- Tag data on page items --------------------------------------------------------------------

void TGPXFrameTagDataPersist::SetName(PMString& name, const PMString& value) {
    // An equal name returns before PreDirty, so setting it again does not mark the object as
    // changed.
    if (name == value) return;
    PreDirty();
    name = value;
}

void TGPXFrameTagDataPersist::SetLabel(const PMString& label) {
    if (fLabel == label) return;
    PreDirty();
    fLabel = label;
    fLabel.SetTranslatable(false);
}
void TGPXFrameTagDataPersist::SetTable(const PMString& table) { SetName(fTable, table); }
void TGPXFrameTagDataPersist::SetKey(const PMString& key) { SetName(fKey, key); }
void TGPXFrameTagDataPersist::SetField(const PMString& field) { SetName(fField, field); }
void TGPXFrameTagDataPersist::SetValue(const PMString& value) { SetName(fValue, value); }

void TGPXFrameTagDataPersist::SetNumber(const int32& number) {
    if (fNumber == number) return;
    PreDirty();
    fNumber = number;
}

void TGPXFrameTagDataPersist::SetBlock(void* block) {
    // There is no test for equality here: the same pointer may come back with other contents or
    // another size.
    PreDirty();
    HoldBlock(block);
}

void TGPXFrameTagDataPersist::SetAll(const PMString& table, const PMString& key, const PMString& field,
                                     const PMString& value, const int32& number, void* block) {
    // Blocks are compared by address, so a new block with the same bytes is still taken over. The
    // early return is reached only when the block passed is the one already held, or both are
    // null, so no block is left without an owner.
    if (fTable == table && fKey == key && fField == field && fValue == value && fNumber == number && fBlock == block)
        return;
    PreDirty();
    fTable = table;
    fKey = key;
    fField = field;
    fValue = value;
    fNumber = number;
    HoldBlock(block);
}

void TGPXFrameTagDataPersist::ReadWrite(IPMStream* s, ImplementationID) {
    // The order of these calls is the stored form, shared by reading and writing; the label is not
    // part of it.
    s->XferInt32(fNumber);
    s->XferString(fTable);
    s->XferString(fKey);
    s->XferString(fField);
    s->XferString(fValue);
    if (s->IsReading()) {
        // Reading can meet an object that already holds a block. It is released first, and if no
        // new block can be read the object ends with none and length 0.
        HoldBlock(nullptr);
        int32 length = 0;
        s->XferInt32(length);
        HoldBlock(ReadStoredTagBlock(s, length));
        return;
    }
    // The block's own size, so that the length written always matches the bytes that follow.
    int32 length = fBlock ? GetMemoryBlockSize(fBlock) : 0;
    s->XferInt32(length);
    WriteStoredTagBlock(s, fBlock, length);
}
