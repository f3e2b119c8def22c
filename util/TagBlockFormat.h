// The tag block: the one container in which the family keeps keyed records with a page item or a
// document. This header owns its byte layout and the two primitives every reader and writer goes
// through: the record walk and the record edit. The model's FindTagRecord and PutTagRecord and the
// engine's SetTagBlockRecord are thin callers of these.
//
// The block lives in a memory block of the session's memory-block service, so that a plug-in can
// size and free a block another plug-in made. All words are big-endian, whatever the machine:
//
// | offset | width | field                                                                  |
// |--------|-------|------------------------------------------------------------------------|
// | 0      | 4     | total: the byte length of all records together (block size minus 8)   |
// | 4      | 4     | version: 1 in every block this system makes; written, never tested     |
// | 8      | total | records, back to back, no gaps or alignment                            |
//
// Each record:
//
// | offset | width  | field                                                                 |
// |--------|--------|-----------------------------------------------------------------------|
// | 0      | 4      | data length (signed; the 8-byte record head is not counted)           |
// | 4      | 4      | key: four characters, the first in the first byte ("AQMp" = 41 51 4D 70)|
// | 8      | length | data, opaque to the block                                             |
//
// Soundness. A block is valid only when the service's recorded size of its memory block is
// total + 8; an invalid block holds no records. Within a valid block the walk requires room for
// each record head and a data length between 0 and what remains of the total; the first record
// that breaks this is damage, and nothing from there on is a record. Nothing outside the block is
// ever read. Keys are unique: every edit removes a key's record before it appends the new one, so
// a key with two records is damage too, and since neither can be told to be the current one,
// neither is found. A block that is invalid, or valid but damaged, is not sound: readers still
// find the records of other keys that come before any damage to the layout, but no edit is made
// to it (see EditTagBlock).
#pragma once

#include "ModuleRequest.h"
#include "PMTypes.h"

// ---- Layout ------------------------------------------------------------------------------------

constexpr int32 kTagBlockTotalOffset = 0;
constexpr int32 kTagBlockVersionOffset = 4;
constexpr int32 kTagBlockHeaderSize = 8;
constexpr int32 kTagRecordLengthOffset = 0;
constexpr int32 kTagRecordKeyOffset = 4;
constexpr int32 kTagBlockRecordHeaderSize = 8;
constexpr uint32 kTagBlockVersion = 1;
static_assert(kTagBlockVersionOffset == kTagBlockTotalOffset + 4, "the version follows the total");
static_assert(kTagBlockHeaderSize == kTagBlockVersionOffset + 4, "the header is total and version");
static_assert(kTagRecordKeyOffset == kTagRecordLengthOffset + 4, "the key follows the length");
static_assert(kTagBlockRecordHeaderSize == kTagRecordKeyOffset + 4, "the record head is length and key");

// A key as an unsigned 32-bit value, first character in the most significant byte (the same form
// as module codes): MakeTagKey("AQMp") is 0x41514D70.
constexpr uint32 MakeTagKey(const char (&key)[5]) { return MakeModuleCode(key); }

// ---- Statuses ----------------------------------------------------------------------------------

// The block is not sound: its memory size disagrees with its total, its records do not add up
// to the total, or a key has two records. An edit refuses it and leaves its bytes alone.
constexpr int16 kTagBlockDamagedError = -1101;
// No block variable was given, or data with a negative length.
constexpr int16 kTagBlockArgumentError = -1102;
// Running out of memory (or a block that would pass the 32-bit size range) gives the memory
// shims' kMemoryFullError, -108.

// ---- Field accessors (explicit big-endian) -----------------------------------------------------

uint32 ReadTagBlockWord(const uint8* at);
void WriteTagBlockWord(uint8* at, uint32 value);

inline uint32 GetTagBlockTotal(const uint8* block) { return ReadTagBlockWord(block + kTagBlockTotalOffset); }
inline void SetTagBlockTotal(uint8* block, uint32 total) { WriteTagBlockWord(block + kTagBlockTotalOffset, total); }
inline uint32 GetTagBlockVersion(const uint8* block) { return ReadTagBlockWord(block + kTagBlockVersionOffset); }
inline void SetTagBlockVersion(uint8* block, uint32 version) {
    WriteTagBlockWord(block + kTagBlockVersionOffset, version);
}
// `record` points at a record head.
inline int32 GetTagRecordDataLength(const uint8* record) {
    return static_cast<int32>(ReadTagBlockWord(record + kTagRecordLengthOffset));
}
inline uint32 GetTagRecordKey(const uint8* record) { return ReadTagBlockWord(record + kTagRecordKeyOffset); }

// ---- The walk ----------------------------------------------------------------------------------

// Where a record lies: `offset` is its head's offset from the start of the block (not from the
// first record), `dataLength` the length of its data.
struct TagRecordLocation {
    int32 offset = 0;
    int32 dataLength = 0;
};

enum class TagRecordWalk {
    kFound,    // the one record of the key, before any damage to the layout
    kAbsent,   // the walk reached the total without meeting the key
    kDamaged,  // the block is invalid, the walk met damage before the key, or the key has two records
};

// Walks the records of `block` (a memory block of the service, or null) for `key`. A null block,
// like an empty one, gives kAbsent. Reads nothing outside the block.
TagRecordWalk LocateTagRecord(const void* block, uint32 key, TagRecordLocation* location);

// 0 for a sound block (and for null, which every edit treats as empty), else
// kTagBlockDamagedError. Walks the whole block and compares all its keys.
[[nodiscard]] int16 CheckTagBlock(const void* block);

// ---- The edit ----------------------------------------------------------------------------------

// Puts or removes the record of `key` in the block held by `*blockVar` (which may hold null):
// - any record of the key is removed; with `data` (even of length 0) a copy of the `length` bytes
//   becomes a new record at the end of the block, in a new memory block that replaces the old one
//   in the variable (the old one is freed);
// - with `data` null the record is only removed, shrinking the block in place; a key that is not
//   there leaves the block untouched;
// - a variable holding null starts from an empty block, which is made even when there is nothing
//   to put.
// Returns 0 when the variable holds the edited block, or, with the variable and the block's bytes
// exactly as they were: kTagBlockArgumentError, kTagBlockDamagedError for a block that is not
// sound (the caller decides whether to discard it; nothing is lost silently), or kMemoryFullError.
[[nodiscard]] int16 EditTagBlock(void** blockVar, uint32 key, const void* data, int32 length);
