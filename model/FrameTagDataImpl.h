// The two implementations of page-item tag data: the plain object that is the set-data command's
// data, and the persistent object the host keeps on page items (one per product mode) and saves
// with the document.
//
// Stored form of the persistent object (host stream, big-endian), in this order:
//
// | # | item         | form                                                          |
// |---|--------------|---------------------------------------------------------------|
// | 1 | number       | int32                                                         |
// | 2 | table        | host string (uint32 count of UTF-16 units, then the units)    |
// | 3 | key          | host string                                                   |
// | 4 | field        | host string                                                   |
// | 5 | value        | host string                                                   |
// | 6 | block length | int32: the tag block's size, 0 when there is none             |
// | 7 | tag block    | block-length raw bytes (the tag block is big-endian by itself)|
//
// The label is not stored. A block length that is negative or longer than what the stream still
// holds fails the read (the stream's error is set) and leaves no block.
#pragma once

#include "FrameTagData.h"

// What both implementations keep, and the operations that behave the same in both.
class FrameTagDataFields : public CPMUnknown<ITGPXFrameTagData> {
public:
    explicit FrameTagDataFields(BossObject* boss) : CPMUnknown<ITGPXFrameTagData>(boss) {}
    ~FrameTagDataFields() override;

    const PMString& GetLabel() const override { return fLabel; }
    const PMString& GetTable() const override { return fTable; }
    const PMString& GetKey() const override { return fKey; }
    const PMString& GetField() const override { return fField; }
    const PMString& GetValue() const override { return fValue; }
    const PMString& GetDescription() override;
    const int32& GetNumber() const override { return fNumber; }
    int32 GetBlockLength() const override { return fBlockLength; }
    void* GetBlock() const override { return fBlock; }
    void* CopyBlock() const override;

protected:
    // Holds `block` (null: none), freeing the held one when it differs; keeps the invariant.
    void HoldBlock(void* block);

    PMString fLabel;
    int32 fNumber = 0;
    PMString fTable;
    PMString fKey;
    PMString fField;
    PMString fValue;
    int32 fBlockLength = 0;
    void* fBlock = nullptr;
    PMString fDescription;
};

// The set-data command's data (implementation 0xC3B06). Lives in memory; setters just set.
class TGPXFrameTagData : public FrameTagDataFields {
public:
    explicit TGPXFrameTagData(BossObject* boss) : FrameTagDataFields(boss) {}

    void SetLabel(const PMString& label) override { fLabel = label; }
    void SetTable(const PMString& table) override;
    void SetKey(const PMString& key) override;
    void SetField(const PMString& field) override;
    void SetValue(const PMString& value) override;
    void SetNumber(const int32& number) override;
    void SetBlock(void* block) override;
    void SetAll(const PMString& table, const PMString& key, const PMString& field, const PMString& value,
                const int32& number, void* block) override;
    bool HasTagData() const override { return fHasTagData; }

private:
    bool fHasTagData = false;
};

// Tag data on page items (implementations 0xC3B07 and 0xC3807). Setters call PreDirty and skip
// equal values, except SetBlock, which always dirties.
class TGPXFrameTagDataPersist : public FrameTagDataFields {
public:
    explicit TGPXFrameTagDataPersist(BossObject* boss) : FrameTagDataFields(boss) {}

    void SetLabel(const PMString& label) override;
    void SetTable(const PMString& table) override;
    void SetKey(const PMString& key) override;
    void SetField(const PMString& field) override;
    void SetValue(const PMString& value) override;
    void SetNumber(const int32& number) override;
    void SetBlock(void* block) override;
    void SetAll(const PMString& table, const PMString& key, const PMString& field, const PMString& value,
                const int32& number, void* block) override;
    bool HasTagData() const override { return true; }

    void ReadWrite(IPMStream* s, ImplementationID prop) override;

private:
    void SetName(PMString& name, const PMString& value);
};
