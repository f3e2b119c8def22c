// libtiff's client procedures over bytes in memory.
#include "MemoryTIFF.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hostimpl {
namespace {

MemoryTIFF* Self(thandle_t handle) { return static_cast<MemoryTIFF*>(handle); }

uint64 Size(const MemoryTIFF* m) { return m->fRead ? m->fRead->size() : m->fWrite->size(); }

tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryTIFF* m = Self(handle);
    if (size < 0) return -1;
    const uint64 total = Size(m);
    const uint64 n = m->fAt >= total ? 0 : std::min<uint64>(static_cast<uint64>(size), total - m->fAt);
    const uint8* data = m->fRead ? m->fRead->data() : m->fWrite->data();
    if (n) std::memcpy(buffer, data + m->fAt, static_cast<size_t>(n));
    m->fAt += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t Write(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryTIFF* m = Self(handle);
    if (!m->fWrite || size < 0) return -1;
    const uint64 end = m->fAt + static_cast<uint64>(size);
    if (end > kMaxEmbeddedPictureBytes) return -1;
    if (end > m->fWrite->size()) m->fWrite->resize(static_cast<size_t>(end));
    if (size) std::memcpy(m->fWrite->data() + m->fAt, buffer, static_cast<size_t>(size));
    m->fAt = end;
    return size;
}

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    MemoryTIFF* m = Self(handle);
    uint64 base = 0;
    if (whence == SEEK_CUR) base = m->fAt;
    if (whence == SEEK_END) base = Size(m);
    const uint64 to = base + offset;
    // A read may seek anywhere (reads past the end come back short); a write is held to the bound.
    if (to < base || (m->fWrite && to > kMaxEmbeddedPictureBytes)) return static_cast<toff_t>(-1);
    m->fAt = to;
    return to;
}

int Close(thandle_t) { return 0; }
toff_t SizeOf(thandle_t handle) { return Size(Self(handle)); }
int Map(thandle_t, void**, toff_t*) { return 0; }
void Unmap(thandle_t, void*, toff_t) {}

}  // namespace

TIFF* MemoryTIFF::Open(const char* name) {
    fAt = 0;
    // "m": libtiff must not map the bytes as a file; it reads them through Read.
    return TIFFClientOpen(name, fWrite ? "w" : "rm", this, Read, Write, Seek, Close, SizeOf, Map, Unmap);
}

}  // namespace hostimpl
