/*
 * Holds two 16-bit values and an optional block of bytes, and streams them in one fixed order. The
 * setters make their changes through Dirty, while ReadWrite fills the fields directly when it
 * loads. fDataSize tells no block (-1) from an empty one (0), which the vector alone could not.
 */
#include "AppPrefs.h"

#include "IDataBase.h"
#include "IPMStream.h"
#include "MemoryShims.h"

#include <cstring>
#include <string>

template <class Change>
void TGPXAppPrefs::Dirty(Change&& change) {
    IDataBase* db = ::GetDataBase(this);
    if (db) db->BeginTransaction();
    // Has to come before the change, and inside the transaction when there is a database.
    PreDirty();
    change();
    if (db) db->EndTransaction();
}

void TGPXAppPrefs::SetValue(int16 value) {
    if (value == fValue) return;
    Dirty([&] { fValue = value; });
}

void TGPXAppPrefs::SetUnsignedValue(uint16 value) {
    if (value == fUnsignedValue) return;
    Dirty([&] { fUnsignedValue = value; });
}

void TGPXAppPrefs::SetDataBlock(const void* block) {
    // Null gives size 0, so the assign below copies an empty range and the block becomes empty,
    // not absent.
    const int32 size = block ? GetMemoryBlockSize(block) : 0;
    const auto* bytes = static_cast<const uint8*>(block);
    Dirty([&] {
        fData.assign(bytes, bytes + size);
        fDataSize = size;
    });
}

void* TGPXAppPrefs::CopyDataBlock() const {
    // An empty block goes on to the allocation with size 0; only an absent one returns here.
    if (fDataSize == kAppPrefsNoDataBlock) return nullptr;
    void* copy = AllocateMemoryBlock(fDataSize);
    if (copy && fDataSize > 0) std::memcpy(copy, fData.data(), static_cast<size_t>(fDataSize));
    return copy;
}

void TGPXAppPrefs::Reset() {
    fValue = 0;
    fUnsignedValue = 0;
    fDataSize = kAppPrefsNoDataBlock;
    fData.clear();
}

void TGPXAppPrefs::ReadWrite(IPMStream* s, ImplementationID) {
    if (s->IsWriting()) {
        // The size written always matches the bytes that follow.
        int32 size = fDataSize == kAppPrefsNoDataBlock ? kAppPrefsNoDataBlock : static_cast<int32>(fData.size());
        s->XferInt16(fValue);
        s->XferUInt16(fUnsignedValue);
        s->XferInt32(size);
        if (size > 0) s->XferBytes(fData.data(), fData.size());
        return;
    }

    // A form that does not read back leaves the defaults, never half of it.
    Reset();
    // Read into locals, so that a failure at any later step leaves the defaults from Reset in
    // place.
    int16 value = 0;
    uint16 unsignedValue = 0;
    int32 size = 0;
    s->XferInt16(value);
    s->XferUInt16(unsignedValue);
    s->XferInt32(size);
    if (s->GetError() != kSuccess) return;
    if (size < kAppPrefsNoDataBlock) {
        s->MarkDamaged("the application preferences' data size " + std::to_string(size) + " is below -1");
        return;
    }
    // Stays empty for -1, which keeps fData empty whenever there is no block.
    std::vector<uint8> data;
    if (size != kAppPrefsNoDataBlock) {
        // The size is checked against what the stream still holds before anything is allocated.
        if (!s->ReadableCount(size, 1, "the application preferences' data block")) return;
        data.resize(static_cast<size_t>(size));
        s->XferBytes(data.data(), data.size());
        if (s->GetError() != kSuccess) return;
    }
    // Reached only after each check has passed, so the four fields change together.
    fValue = value;
    fUnsignedValue = unsignedValue;
    fDataSize = size;
    fData = std::move(data);
}
