// The stored form of one persistent implementation of a boss, cut out of the boss's whole
// transfer as the host writes it into documents: a count, then per implementation its ID, its
// length and its bytes.
#pragma once

#include "IPMStream.h"
#include "IPMUnknown.h"
#include "PlugIn.h"

#include <gtest/gtest.h>

#include <vector>

inline std::vector<uint8> StoredFormOf(const IPMUnknown* iface, ImplementationID impl) {
    MemoryWriteStream out;
    EXPECT_EQ(ReadWriteBoss(iface, &out), kSuccess);
    MemoryReadStream in(out.GetData());
    int32 count = 0;
    in.XferInt32(count);
    for (int32 i = 0; i < count; ++i) {
        uint32 id = 0;
        int32 length = 0;
        in.XferUInt32(id);
        in.XferInt32(length);
        std::vector<uint8> bytes(static_cast<size_t>(length));
        in.XferBytes(bytes.data(), bytes.size());
        if (id == impl.Get()) return bytes;
    }
    ADD_FAILURE() << "no stored form of implementation " << impl.Get();
    return {};
}

// Reads `bytes` as the stored form of one implementation of the boss, through the host's
// transfer of the whole boss.
inline ErrorCode ReadStoredFormOf(const IPMUnknown* iface, ImplementationID impl, const std::vector<uint8>& bytes) {
    MemoryWriteStream out;
    int32 count = 1;
    uint32 id = impl.Get();
    int32 length = static_cast<int32>(bytes.size());
    out.XferInt32(count);
    out.XferUInt32(id);
    out.XferInt32(length);
    out.XferBytes(const_cast<uint8*>(bytes.data()), bytes.size());
    MemoryReadStream in(out.GetData());
    return ReadWriteBoss(iface, &in);
}
