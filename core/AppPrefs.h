// The data-merge plug-in's application preferences interface, ITGPXAppPrefs: a small persistent
// add-in of the session workspace. The host writes the session workspace into the user data
// folder when a session ends and reads it back at the next start, so what is set here lives from
// one session to the next. It holds a signed and an unsigned 16-bit value and one data block.
//
// Stored form (the host's stream, big-endian), in this order:
//
// | # | item          | form                                                           |
// |---|---------------|----------------------------------------------------------------|
// | 1 | value         | int16                                                          |
// | 2 | unsigned value| uint16                                                         |
// | 3 | data size     | int32: the data block's size in bytes; -1 when there is none   |
// | 4 | data block    | data-size raw bytes (none for -1)                              |
//
// A data size below -1, or larger than the bytes that follow it, makes the form damaged: the
// host then refuses the whole session workspace file and the session keeps its defaults.
#pragma once

#include "IPMUnknown.h"
#include "PMTypes.h"

#include <vector>

constexpr InterfaceID IID_ITGPXAPPPREFS{0x1B9B05};
constexpr ImplementationID kTGPXAppPrefsImpl{0x1B9B0F};

// The data size of an object that holds no data block (the default).
constexpr int32 kAppPrefsNoDataBlock = -1;

class ITGPXAppPrefs : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXAPPPREFS;

    // The setters of the two values change nothing when the value is already held; otherwise the
    // object is marked changed (PreDirty) before it stores the value.
    virtual int16 GetValue() const = 0;
    virtual void SetValue(int16 value) = 0;
    virtual uint16 GetUnsignedValue() const = 0;
    virtual void SetUnsignedValue(uint16 value) = 0;
    // Always replaces the data block by a copy of the memory block `block` (its size as the
    // memory-block service records it; the caller keeps its own). Null leaves an empty data
    // block of size 0.
    virtual void SetDataBlock(const void* block) = 0;
    // A new memory block with a copy of the data block, which the caller frees; null when there
    // is no data block or memory runs out.
    virtual void* CopyDataBlock() const = 0;
};

// The implementation on the session workspace. The data block is held as bytes of the object's
// own rather than as a block of the memory-block service: the workspace is written after the
// shut-down services ran and is destroyed with the session, when that service may be gone
// already, so the object needs no service to write or free its data. Blocks cross its interface
// only as copies.
class TGPXAppPrefs : public CPMUnknown<ITGPXAppPrefs> {
public:
    explicit TGPXAppPrefs(BossObject* boss) : CPMUnknown<ITGPXAppPrefs>(boss) {}

    int16 GetValue() const override { return fValue; }
    void SetValue(int16 value) override;
    uint16 GetUnsignedValue() const override { return fUnsignedValue; }
    void SetUnsignedValue(uint16 value) override;
    void SetDataBlock(const void* block) override;
    void* CopyDataBlock() const override;

    void ReadWrite(IPMStream* s, ImplementationID prop) override;

private:
    // Marks the object changed and makes the change, inside a transaction of the object's
    // database when it lives in one (the session workspace is a memory object and has none).
    template <class Change>
    void Dirty(Change&& change);
    void Reset();

    int16 fValue = 0;
    uint16 fUnsignedValue = 0;
    int32 fDataSize = kAppPrefsNoDataBlock;
    std::vector<uint8> fData;  // fDataSize bytes; empty for kAppPrefsNoDataBlock
};
