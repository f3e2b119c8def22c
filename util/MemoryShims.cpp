// Memory blocks and handles over the session's memory-block service, and the tag-block setter.
#include "MemoryShims.h"

#include "ISession.h"
#include "IVLMMemoryAlloc.h"

#include <cstring>

namespace {

// The module-level state of the shims: the memory error of the classic memory manager.
struct MemoryShimState {
    // Each handle operation overwrites this one value, so it tells only how the latest one ended.
    int16 memoryError = 0;
};

// The function-local static is constructed on the first call, so the shims also work when another
// file's static initialiser calls them.
MemoryShimState& State() {
    static MemoryShimState state;
    return state;
}

void SetMemoryError(int16 error) { State().memoryError = error; }

// The service for one call; null without a session or without the service.
InterfacePtr<IVLMMemoryAlloc> MemoryService() {
    return InterfacePtr<IVLMMemoryAlloc>(GetExecutionContextSession(), UseDefaultIID());
}

// Allocates the data block and the handle block; the memory error is kMemoryFullError unless both
// were obtained.
MemoryHandle NewHandle(int32 size, bool cleared) {
    // Set in advance because AllocateClearedMemoryBlock leaves the memory error alone, while
    // AllocateMemoryBlock resets it to 0. The failure paths below therefore set it again after
    // their last block call.
    SetMemoryError(kMemoryFullError);
    void* data = cleared ? AllocateClearedMemoryBlock(size) : AllocateMemoryBlock(size);
    if (!data) {
        SetMemoryError(kMemoryFullError);
        return nullptr;
    }
    // The handle block has room for one pointer, the address of the data block.
    void* handleBlock = AllocateMemoryBlock(static_cast<int32>(sizeof(void*)));
    if (!handleBlock) {
        // The data block has no other owner yet and would leak here. FreeMemoryBlock also clears
        // the memory error, so the error has to be set after it.
        FreeMemoryBlock(data);
        SetMemoryError(kMemoryFullError);
        return nullptr;
    }
    MemoryHandle handle = static_cast<MemoryHandle>(handleBlock);
    *handle = data;
    SetMemoryError(0);
    return handle;
}

}  // namespace

// ---- Memory blocks ---------------------------------------------------------------------------

void* AllocateMemoryBlock(int32 size) {
    ClearMemoryError();
    InterfacePtr<IVLMMemoryAlloc> service = MemoryService();
    return service ? service->Allocate(size) : nullptr;
}

void* AllocateClearedMemoryBlock(int32 size) {
    InterfacePtr<IVLMMemoryAlloc> service = MemoryService();
    return service ? service->AllocateClear(size) : nullptr;
}

void FreeMemoryBlock(void* block) {
    ClearMemoryError();
    InterfacePtr<IVLMMemoryAlloc> service = MemoryService();
    if (service) service->Free(block);
}

int32 GetMemoryBlockSize(const void* block) {
    ClearMemoryError();
    InterfacePtr<IVLMMemoryAlloc> service = MemoryService();
    return service ? service->GetSize(block) : 0;
}

void ResizeMemoryBlock(void* block, int32 newSize) {
    ClearMemoryError();
    InterfacePtr<IVLMMemoryAlloc> service = MemoryService();
    if (service) service->ResizeInPlace(block, newSize);
}

// ---- Memory handles --------------------------------------------------------------------------

MemoryHandle AllocateMemoryHandle(int32 size) { return NewHandle(size, false); }

// A size of 0 or less has nothing to clear and takes the plain allocation, so it ends exactly as
// AllocateMemoryHandle would.
MemoryHandle AllocateClearedMemoryHandle(int32 size) { return NewHandle(size, size > 0); }

void FreeMemoryHandle(MemoryHandle handle) {
    ClearMemoryError();
    if (!handle) return;
    // The data block goes first, because its address is stored in the handle block and cannot be
    // read once that is freed.
    if (*handle) FreeMemoryBlock(*handle);
    FreeMemoryBlock(handle);
}

int32 GetMemoryHandleSize(MemoryHandle handle) {
    ClearMemoryError();
    if (!handle || !*handle) return 0;
    return GetMemoryBlockSize(*handle);
}

void ResizeMemoryHandle(MemoryHandle handle, int32 newSize) {
    ClearMemoryError();
    if (!handle || !*handle) return;
    const int32 oldSize = GetMemoryBlockSize(*handle);
    // The new block is obtained while the old one is still in place, so a failure can return with
    // the handle unchanged. Both blocks exist at once for a moment, which needs memory for the two
    // sizes together.
    void* fresh = AllocateMemoryBlock(newSize);
    if (!fresh) {
        SetMemoryError(kMemoryFullError);
        return;
    }
    // Going from 100 to 40 bytes copies 40; going from 40 to 100 also copies 40 and leaves the
    // last 60 unwritten.
    const int32 keep = oldSize < newSize ? oldSize : newSize;
    if (keep > 0) std::memcpy(fresh, *handle, static_cast<size_t>(keep));
    // From here on a data pointer taken from the handle earlier is dangling; callers must read
    // *handle again after a resize.
    FreeMemoryBlock(*handle);
    *handle = fresh;
    ClearMemoryError();
}

int16 DuplicateMemoryHandle(MemoryHandle* handleVar) {
    ClearMemoryError();
    if (!handleVar) return kNullHandleError;
    MemoryHandle old = *handleVar;
    // A null handle counts as size 0, so the variable then receives a new handle with a data block
    // requested at size 0.
    const int32 size = GetMemoryHandleSize(old);
    MemoryHandle copy = AllocateMemoryHandle(size);
    if (!copy) return GetMemoryError();
    // A size above 0 also proves that old and *old are not null, since GetMemoryHandleSize gives 0
    // for either.
    if (size > 0) std::memcpy(*copy, *old, static_cast<size_t>(size));
    *handleVar = copy;
    return 0;
}

int16 AppendToMemoryHandle(const void* source, MemoryHandle handle, int32 count) {
    if (!handle || !*handle) return kNullHandleError;
    if (count <= 0) return 0;
    const int32 size = GetMemoryHandleSize(handle);
    // The sum is formed in 64 bits, because in int32 it could overflow before the test. For
    // example, 2147483600 + 100 is 2147483700, above the limit of 2147483647, and the handle is
    // left as it was.
    if (int64(size) + count > INT32_MAX) {
        SetMemoryError(kMemoryFullError);
        return kMemoryFullError;
    }
    ResizeMemoryHandle(handle, size + count);
    if (!source) return 0;
    // ResizeMemoryHandle returns nothing, so the memory error is the one sign that the handle did
    // not grow; copying then would write past the old block.
    if (GetMemoryError() != 0) return GetMemoryError();
    // *handle is read after the resize because the data has moved. The old size is the offset of
    // the first new byte.
    std::memcpy(static_cast<unsigned char*>(*handle) + size, source, static_cast<size_t>(count));
    ClearMemoryError();
    return 0;
}

void ClearMemoryError() { SetMemoryError(0); }

// Read this directly after the handle call in question: even FreeMemoryBlock or GetMemoryBlockSize
// resets the value to 0.
int16 GetMemoryError() { return State().memoryError; }

// ---- Tag blocks ------------------------------------------------------------------------------

bool SetTagBlockRecord(void** blockVar, int32 key, const void* data, int32 length) {
    // Any nonzero code from EditTagBlock becomes false, so the reason for a failure is lost here.
    return EditTagBlock(blockVar, static_cast<uint32>(key), data, length) == 0;
}

bool ReplaceMemoryBlockBytes(void** data, int32* length, const std::string& bytes) {
    const int32 size = static_cast<int32>(bytes.size());
    void* fresh = AllocateMemoryBlock(size);
    if (!fresh) return false;
    if (size > 0) std::memcpy(fresh, bytes.data(), bytes.size());
    // The old block is given up only after the new one is filled, so the early return above leaves
    // *data and *length untouched.
    FreeMemoryBlock(*data);
    *data = fresh;
    *length = size;
    return true;
}

std::string MemoryBlockBytes(void* const* data, const int32* length) {
    if (!data || !*data || !length || *length <= 0) return std::string();
    // The explicit length keeps zero bytes inside the data, where a C-string constructor would
    // stop at the first.
    return std::string(static_cast<const char*>(*data), static_cast<size_t>(*length));
}

char* NewMemoryBlockCString(const char* bytes, size_t count) {
    // One extra byte holds the NUL: 3 bytes of text take a block of 4, with the NUL at index 3.
    auto* block = static_cast<char*>(AllocateMemoryBlock(static_cast<int32>(count) + 1));
    if (!block) return nullptr;
    if (count) std::memcpy(block, bytes, count);
    block[count] = 0;
    return block;
}
// A NUL inside the text is copied too, but a reader of the C string stops there.
char* NewMemoryBlockCString(const std::string& text) { return NewMemoryBlockCString(text.data(), text.size()); }
