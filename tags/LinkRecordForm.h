// The serialised link record: the self-describing big-endian form in which documents keep a
// `dbLinkRec` (the data block of a text tag, the "AQMp" record of a page item's tag block).
//
//   offset  width  field
//   0       4      total length, unsigned: the whole record, this header included
//   4       2      version, 1
//   6       2      type code: link kind x 2 + flag lk (0, 2, 4 without lk; 1, 3, 5 with it)
//   8       ...    entries, back to back up to the total length
//
// Each entry: its length (2 bytes, unsigned, the whole entry), its name (a length byte 5 and five
// characters such as "ky.r1"), then the value: a length-prefixed string, except for "ak.r1" whose
// value is the auxiliary-key block's raw bytes. The record is a memory block of the session's
// memory-block service; whoever receives one frees it through that service.
//
// Every function takes the running status last and returns it at once when it is not 0.
#pragma once

#include "LinkRecord.h"
#include "PMTypes.h"

constexpr int32 kLinkRecordHeaderSize = 8;
constexpr int32 kLinkRecordTotalOffset = 0;
constexpr int32 kLinkRecordVersionOffset = 4;
constexpr int32 kLinkRecordTypeOffset = 6;
constexpr int16 kLinkRecordVersion = 1;
constexpr int32 kLinkEntryHeadSize = 8;  // entry length and name
constexpr int32 kLinkEntryNameSize = 5;
// The entry length is 16-bit: the longest value an entry can carry.
constexpr int32 kLinkEntryMaxValue = 0xFFFF - kLinkEntryHeadSize;
static_assert(kLinkRecordTypeOffset + 2 == kLinkRecordHeaderSize, "entries follow the type code");

// Statuses of the link record functions.
constexpr int16 kLinkRecordOK = 0;
// A record that cannot be read as a link: an unknown entry name, a header or an entry that does
// not fit the record, a value longer than its field. Also a link whose auxiliary-key block is
// too long for an entry (over kLinkEntryMaxValue bytes), which cannot be serialised.
constexpr int16 kLinkRecordBadEntry = 95;
constexpr int16 kLinkRecordOutOfMemory = 129;

// Entry codes, in the order the reader knows them.
enum LinkEntryCode : int16 {
    kLinkEntrySearchKey = 1,         // "ky.r1"
    kLinkEntrySearchCriteria = 2,    // "sc.r1"
    kLinkEntryExtractionRecord = 3,  // "er.r1"
    kLinkEntryMs = 4,                // "ms.r1", read and dropped
    kLinkEntryMp = 5,                // "mp.r1", read and dropped
    kLinkEntryLocked = 6,            // "lk.r1", flag lk
    kLinkEntryNote1 = 7,             // "m1.r1"
    kLinkEntryNote2 = 8,             // "m2.r1"
    kLinkEntryNote3 = 9,             // "m3.r1"
    kLinkEntryStyleRecord = 10,      // "sr.r1"
    kLinkEntryAuxiliaryKeys = 11,    // "ak.r1", raw bytes
    kLinkEntryCn = 12,               // "cn.r1", skipped
    kLinkEntryFlagAm = 13,           // "am.r1", flag am
    kLinkEntryRuleName = 14,         // "rl.r1"
};

// Makes the serialised form of `link` in a new memory block of exactly its size and hands it out
// through `out` (null first). Entries: "lk.r1" and "am.r1" for the set flags; for kinds 0 and 2
// the five names ("ky.r1", "sc.r1", "er.r1", "rl.r1", "sr.r1"), the notes that are not empty and
// the auxiliary keys when the block holds more than 1 byte. A kind other than 0, 1 and 2 writes
// type code 0. A field whose length byte claims more than its capacity holds is written cut to
// the capacity. Returns 0 (also for a null `link` or `out`, making nothing), kLinkRecordOutOfMemory,
// or kLinkRecordBadEntry for auxiliary keys too long for an entry.
[[nodiscard]] int16 SerializeLinkRecord(const dbLinkRec* link, void** out, int16 status);

// Reads a serialised record into `link` (see ReadLinkEntries). With `freeRecord` the record is
// freed afterwards, whatever the outcome, also when `status` was not 0 on entry: the caller has
// handed it over.
[[nodiscard]] int16 ParseLinkRecord(void* record, bool freeRecord, dbLinkRec* link, int16 status);

// The reader. Clears both flags and every string field and empties the auxiliary-key block (the
// caller word and the found flag stay), takes the link kind from the header's type code, then
// walks the entries. Every read is bounded by the total length, which must lie between the
// header's size and the memory block's size: an entry shorter than its head, one that runs past
// the total length, a string that runs past its entry or is longer than its field, a type code
// above 5 or an unknown name stops the walk with kLinkRecordBadEntry, keeping the fields read
// before it. An "ak.r1" entry replaces the auxiliary-key block (a new handle when the link had
// none; the link's owner frees it); kLinkRecordOutOfMemory when that block cannot be made. A
// block of 1 byte ends up empty. On success the found flag becomes 0 and `totalLength` and
// `typeCode` (each optional) receive the header's values. A null record or link gives
// kLinkRecordBadEntry.
[[nodiscard]] int16 ReadLinkEntries(const void* record, dbLinkRec* link, uint32* totalLength, int16* typeCode,
                                    int16 status);

// The code of the entry at `entry` (its first byte is the entry length) from its name, or
// kLinkRecordBadEntry. The caller has checked that the entry's head lies in the record.
[[nodiscard]] int16 GetLinkEntryCode(const uint8* entry);
