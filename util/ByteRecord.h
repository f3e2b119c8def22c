// Byte-exact records: field descriptors, layout checks and the accessors through which a record's
// bytes are read and written.
//
// A record whose layout is fixed byte for byte (the main preferences block, the engine form of a
// record definition) is kept as its bytes and nothing else. Its owner header names every field
// with a descriptor (offset and size) as a constexpr value, lists the top-level fields in offset
// order for LayoutIsOrderedAndDisjoint, and derives its record class from ByteRecord<Size>, whose
// accessors store integers little-endian whatever the machine. Never cast a struct over the bytes.
//
// Field kinds: an integer of 8 to 64 bits (a byte flag is a uint8, 0 false, anything else true); a
// length-prefixed string in a field of N bytes (at most N - 1 characters); a NUL-terminated C
// string in a field of N bytes (at most N - 1 bytes); an 8-byte address of an in-memory block; a
// run of raw bytes (a sub-record, a table, a group of flags).
#pragma once

#include "PMTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// ---- Field descriptors -----------------------------------------------------------------------

// An integer field of type T (uint8 for bytes and byte flags).
template <class T>
struct ByteField {
    static_assert(std::is_integral<T>::value && sizeof(T) <= 8, "fields are 8-, 16-, 32- or 64-bit integers");
    int32 offset;
    static constexpr int32 size = static_cast<int32>(sizeof(T));
};
// A length-prefixed string in a field of `size` bytes.
struct ByteText {
    int32 offset;
    int32 size;
};
// A NUL-terminated C string in a field of `size` bytes.
struct ByteCString {
    int32 offset;
    int32 size;
};
// A run of bytes: a record, a table or a group of flags.
struct ByteRun {
    int32 offset;
    int32 size;
};
// The address of an in-memory block, 8 bytes little-endian. Such a slot means something only in
// the process that wrote it.
struct BytePointer {
    int32 offset;
    static constexpr int32 size = 8;
};

using ByteFlag = ByteField<uint8>;
using ByteInt16 = ByteField<int16>;
using ByteUInt16 = ByteField<uint16>;
using ByteInt32 = ByteField<int32>;
using ByteUInt32 = ByteField<uint32>;

// Where a field lies, whatever its kind.
struct ByteExtent {
    int32 offset;
    int32 size;
};
template <class T>
constexpr ByteExtent ExtentOf(ByteField<T> f) { return {f.offset, ByteField<T>::size}; }
constexpr ByteExtent ExtentOf(ByteText f) { return {f.offset, f.size}; }
constexpr ByteExtent ExtentOf(ByteCString f) { return {f.offset, f.size}; }
constexpr ByteExtent ExtentOf(ByteRun f) { return {f.offset, f.size}; }
constexpr ByteExtent ExtentOf(BytePointer f) { return {f.offset, BytePointer::size}; }

// ---- Layout checks ---------------------------------------------------------------------------

// The inner field lies wholly inside the outer one.
constexpr bool Inside(ByteExtent inner, ByteExtent outer) {
    return inner.offset >= outer.offset && inner.offset + inner.size <= outer.offset + outer.size;
}
// Every field has a size, starts at or after the end of the one before it, and the last one ends
// inside the record.
template <size_t N>
constexpr bool LayoutIsOrderedAndDisjoint(const ByteExtent (&layout)[N], int32 recordSize) {
    int32 end = 0;
    for (size_t i = 0; i < N; ++i) {
        if (layout[i].size < 1 || layout[i].offset < end) return false;
        end = layout[i].offset + layout[i].size;
    }
    return end <= recordSize;
}
// As LayoutIsOrderedAndDisjoint, and no byte of the record is left out: each field starts where
// the one before it ends and the last one ends the record.
template <size_t N>
constexpr bool LayoutCoversRecord(const ByteExtent (&layout)[N], int32 recordSize) {
    int32 end = 0;
    for (size_t i = 0; i < N; ++i) {
        if (layout[i].size < 1 || layout[i].offset != end) return false;
        end = layout[i].offset + layout[i].size;
    }
    return end == recordSize;
}

// ---- Accessors on raw bytes ------------------------------------------------------------------

// Integers, little-endian in the record.
template <class T>
T ReadLittleEndian(const uint8* record, ByteField<T> field) {
    using U = typename std::make_unsigned<T>::type;
    U value = 0;
    for (int32 i = ByteField<T>::size - 1; i >= 0; --i)
        value = static_cast<U>((static_cast<uint64>(value) << 8) | record[field.offset + i]);
    return static_cast<T>(value);
}
template <class T>
void WriteLittleEndian(uint8* record, ByteField<T> field, T value) {
    using U = typename std::make_unsigned<T>::type;
    uint64 bits = static_cast<U>(value);
    for (int32 i = 0; i < ByteField<T>::size; ++i) {
        record[field.offset + i] = static_cast<uint8>(bits & 0xFF);
        bits >>= 8;
    }
}
// Copies the field's string into a 256-byte destination; a length byte beyond the field is cut to
// the field. Nothing for a null destination.
void ReadRecordText(const uint8* record, ByteText field, unsigned char* destination);
// Stores at most size - 1 characters and zeroes the rest of the field. Null stores empty.
void WriteRecordText(uint8* record, ByteText field, const unsigned char* text);
// The same from a C string (at most 255 characters of it are looked at).
void WriteRecordTextC(uint8* record, ByteText field, const char* text);
// The four characters of a text field read as a code, first character in the high byte.
uint32 ReadRecordTextCode(const uint8* record, ByteText field);
// Stores at most size - 1 bytes of the C string and zeroes the rest of the field. Null stores empty.
void WriteRecordCString(uint8* record, ByteCString field, const char* text);

// ---- The record ------------------------------------------------------------------------------

// A record of `Size` bytes, all zero when constructed. Derived record classes add no data members,
// so that the object is exactly its bytes.
template <int32 Size>
class ByteRecord {
public:
    static constexpr int32 kSize = Size;

    template <class T>
    T Get(ByteField<T> field) const { return ReadLittleEndian(fBytes, field); }
    template <class T>
    void Set(ByteField<T> field, T value) { WriteLittleEndian(fBytes, field, value); }
    bool IsSet(ByteFlag flag) const { return fBytes[flag.offset] != 0; }

    // Addresses of in-memory blocks.
    void* GetPointer(BytePointer field) const {
        return reinterpret_cast<void*>(static_cast<uintptr_t>(Get(ByteField<uint64>{field.offset})));
    }
    void SetPointer(BytePointer field, const void* block) {
        Set(ByteField<uint64>{field.offset}, static_cast<uint64>(reinterpret_cast<uintptr_t>(block)));
    }

    // The length-prefixed string in place, for the engine's string helpers.
    unsigned char* Text(ByteText field) { return fBytes + field.offset; }
    const unsigned char* Text(ByteText field) const { return fBytes + field.offset; }
    void GetText(ByteText field, unsigned char* destination) const { ReadRecordText(fBytes, field, destination); }
    void SetText(ByteText field, const unsigned char* text) { WriteRecordText(fBytes, field, text); }
    void SetText(ByteText field, const char* text) { WriteRecordTextC(fBytes, field, text); }
    uint32 GetTextCode(ByteText field) const { return ReadRecordTextCode(fBytes, field); }

    // C-string fields.
    char* CString(ByteCString field) { return reinterpret_cast<char*>(fBytes + field.offset); }
    const char* CString(ByteCString field) const { return reinterpret_cast<const char*>(fBytes + field.offset); }
    void SetCString(ByteCString field, const char* text) { WriteRecordCString(fBytes, field, text); }

    // Raw runs of bytes.
    uint8* Bytes(ByteRun field) { return fBytes + field.offset; }
    const uint8* Bytes(ByteRun field) const { return fBytes + field.offset; }
    void Zero(ByteRun field) { std::memset(fBytes + field.offset, 0, static_cast<size_t>(field.size)); }
    void SetBytes(ByteRun field, const uint8* values) { std::memcpy(fBytes + field.offset, values, static_cast<size_t>(field.size)); }

    // The whole record, as it is stored.
    uint8* Data() { return fBytes; }
    const uint8* Data() const { return fBytes; }
    void Clear() { std::memset(fBytes, 0, sizeof fBytes); }

protected:
    uint8 fBytes[Size] = {};
};
