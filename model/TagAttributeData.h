// The data a tag attribute holds, for the data-tag text attribute and the table tag attribute
// alike: four names, a 32-bit id and a data block. The two attributes have interfaces of their own
// (ITGPXDataTagTextAttr, IVLMDataTagTableAttr) with the same slots; this one implementation serves
// both.
//
// The setters change the data without PreDirty: an attribute is a value the host copies into the
// text or the table, never changed where the document holds it.
//
// Stored form: id (int32), table, key, field, value (host strings in the stream's form), block
// length (int32), then that many raw bytes; a null block stores length 0 and no bytes. A read frees
// the held block first; a block length that is negative or larger than what is left of the stream
// fails the read (the stream's error is kDocumentDamagedError, or kOutOfMemoryError when the block
// cannot be allocated) and leaves no block. A block length of 0 reads back as a held zero-byte
// block.
#pragma once

#include "IPMStream.h"
#include "IPMUnknown.h"
#include "MemoryShims.h"
#include "PMString.h"
#include "StoredTagBlock.h"

template <class Interface>
class TagAttributeData : public CPMUnknown<Interface> {
public:
    explicit TagAttributeData(BossObject* boss) : CPMUnknown<Interface>(boss) {
        fTable.SetTranslatable(false);
        fKey.SetTranslatable(false);
        fField.SetTranslatable(false);
        fValue.SetTranslatable(false);
        fDescription.SetTranslatable(false);
    }
    ~TagAttributeData() override { DropBlock(); }

    const PMString& GetTable() const override { return fTable; }
    void SetTable(const PMString& table) override { fTable = DataText(table); }
    const PMString& GetKey() const override { return fKey; }
    void SetKey(const PMString& key) override { fKey = DataText(key); }
    const PMString& GetField() const override { return fField; }
    void SetField(const PMString& field) override { fField = DataText(field); }
    const PMString& GetValue() const override { return fValue; }
    void SetValue(const PMString& value) override { fValue = DataText(value); }

    const PMString& GetDescription() const override {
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

    const int32& SetID(const int32& id) override {
        fID = id;
        return fID;
    }
    const int32& GetID() const override { return fID; }

    int32 GetBlockLength() const override { return fBlockLength; }
    void* GetBlock() const override { return fBlock; }
    void* CopyBlock() const override { return CopyHeldBlock(fBlock); }
    void SetBlock(void* block) override {
        if (block != fBlock) DropBlock();
        fBlock = block;
        fBlockLength = block ? GetMemoryBlockSize(block) : 0;
    }

    void ReadWrite(IPMStream* s, ImplementationID) override {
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
        // The held block goes first; the stored length is trusted only as far as the stream reaches.
        DropBlock();
        fBlock = ReadStoredTagBlock(s, length);
        if (fBlock) fBlockLength = length;
    }

private:
    // Names are document data, never string keys.
    static PMString DataText(const PMString& text) {
        PMString copy(text);
        copy.SetTranslatable(false);
        return copy;
    }

    void DropBlock() {
        if (fBlock) FreeMemoryBlock(fBlock);
        fBlock = nullptr;
        fBlockLength = 0;
    }

    int32 fID = 0;
    PMString fTable;
    PMString fKey;
    PMString fField;
    PMString fValue;
    int32 fBlockLength = 0;  // always the memory size of fBlock, 0 without one
    void* fBlock = nullptr;
    mutable PMString fDescription;
};
