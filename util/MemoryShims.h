// Memory blocks and memory handles of the data-merge engine, over the session's memory-block
// service (IVLMMemoryAlloc, registered by VRQ Ostrel).
//
// Every block the engine makes comes from that one service, so that any plug-in of the family can
// size, resize and free it. Each shim queries the session for the service, makes one call and
// releases it; without a session or without the service, allocations give null and sizes 0.
//
// The handle functions leave a memory error behind in the manner of a classic memory manager:
// one module-level value, 0 or kMemoryFullError, read with GetMemoryError. It is independent of
// the service's own last error.
#pragma once

#include "IVLMMemoryAlloc.h"  // kMemoryFullError, the memory error after a failed handle operation
#include "PMTypes.h"
#include "TagBlockFormat.h"

#include <string>

// A null handle was passed where a handle is needed.
constexpr int16 kNullHandleError = -109;

// A handle is a pointer to an 8-byte block (itself from the service) that holds the address of
// the data block. Code that keeps a handle survives a resize that moves the data.
using MemoryHandle = void**;

// ---- Memory blocks ---------------------------------------------------------------------------

// Clears the memory error first; it stays 0 also when null is returned (callers test the pointer).
void* AllocateMemoryBlock(int32 size);
// The service's zero-filled allocation; the memory error is untouched.
void* AllocateClearedMemoryBlock(int32 size);
// Each of these clears the memory error. Null is ignored by the service.
void FreeMemoryBlock(void* block);
// The service's recorded size; 0 for null or a block the service did not hand out.
int32 GetMemoryBlockSize(const void* block);
// The service's in-place resize: the block never moves, and its size changes only when the heap
// could do it in place (check with GetMemoryBlockSize).
void ResizeMemoryBlock(void* block, int32 newSize);
// Replaces *data (a block of *length bytes, or null) by a new block holding `bytes` and sets
// *length; false, with the old block and length kept, when the new one cannot be allocated.
[[nodiscard]] bool ReplaceMemoryBlockBytes(void** data, int32* length, const std::string& bytes);
// The *length bytes of *data; empty for a null block or a length of 0 or less.
std::string MemoryBlockBytes(void* const* data, const int32* length);
// A new memory block holding `count` bytes and a terminating NUL, as a C string handed to another
// plug-in or module (which frees it with FreeMemoryBlock); null when none can be had.
char* NewMemoryBlockCString(const char* bytes, size_t count);
char* NewMemoryBlockCString(const std::string& text);

// ---- Memory handles --------------------------------------------------------------------------

// A handle to a new data block of `size` bytes, or null with the memory error kMemoryFullError.
MemoryHandle AllocateMemoryHandle(int32 size);
// As AllocateMemoryHandle, with the data zero-filled.
MemoryHandle AllocateClearedMemoryHandle(int32 size);
// Frees the data block (when there is one) and then the handle block; null is ignored.
void FreeMemoryHandle(MemoryHandle handle);
// The data block's size; 0 for a null handle or a handle without data.
int32 GetMemoryHandleSize(MemoryHandle handle);
// Moves the data into a new block of the new size (keeping the first bytes, the smaller of the
// two sizes) and stores its address in the handle. On failure the handle keeps its old data and
// the memory error is kMemoryFullError. A null handle or a handle without data is left alone.
void ResizeMemoryHandle(MemoryHandle handle, int32 newSize);
// Replaces the handle in `*handleVar` by a new handle holding a copy of its data; the old handle
// is not freed (the caller holds it elsewhere). Returns 0, the memory error, or kNullHandleError
// for a missing variable.
[[nodiscard]] int16 DuplicateMemoryHandle(MemoryHandle* handleVar);
// Grows the handle by `count` bytes and copies them from `source` behind the old data. With a null
// source the handle only grows (the new bytes are undefined). Returns 0, the memory error, or
// kNullHandleError for a null handle.
[[nodiscard]] int16 AppendToMemoryHandle(const void* source, MemoryHandle handle, int32 count);

// Sets the memory error to 0. Stands where code of the classic memory manager would lock or unlock
// a handle.
void ClearMemoryError();
int16 GetMemoryError();

// ---- Tag blocks in memory blocks -------------------------------------------------------------
//
// The tag block format and its record walk and edit are owned by TagBlockFormat.h; this setter is
// the engine's name for the edit.

// Sets the record of `key` in the tag block held by `*blockVar`: an existing record of the key is
// removed, and with data (even of length 0) a new record goes at the end of the block, which is
// then a new memory block. With `data` null the record is only removed. A missing block is made.
// True when done; false when memory ran out, when `blockVar` is missing or the length negative,
// and when the block is not sound (its memory size disagrees with its header, or its records do
// not add up): such a block is neither freed nor changed, so no record is lost behind the
// caller's back (CheckTagBlock tells the cases apart). On false the variable and the block's bytes
// are as they were.
[[nodiscard]] bool SetTagBlockRecord(void** blockVar, int32 key, const void* data, int32 length);
