// Tag blocks that persistent objects hold: their place in the objects' stored forms (a length word
// written by the owner, then that many raw bytes; the length comes from the stream and is never
// trusted) and the copies the objects hand out.
#pragma once

#include "IPMStream.h"
#include "PMTypes.h"

// Reads `length` raw bytes from `s` into a new memory block of exactly that size (0 bytes gives a
// zero-byte block). Returns null, reading nothing, when the stream has already failed, and sets
// the stream's error and returns null when the length is negative or longer than what the stream
// still holds (kDocumentDamagedError), or when the block cannot be allocated (kOutOfMemoryError).
void* ReadStoredTagBlock(IPMStream* s, int32 length);

// Writes `count` bytes of `block` raw (nothing for a null block or a count of 0).
void WriteStoredTagBlock(IPMStream* s, const void* block, int32 count);

// A new memory block holding a copy of `block`, a block of the memory service held by a persistent
// object, of its whole memory size (a zero-byte block copies as a zero-byte block). Null for a null
// block or when memory runs out.
void* CopyHeldBlock(const void* block);
