// The persistence stream: one object that either reads or writes, so that every persistent type
// needs a single ReadWrite(IPMStream*) which transfers each field in the same order both ways.
//
// Multi-byte values go out in the stream's byte order (big-endian unless set otherwise); raw
// byte blocks are never swapped. Errors are sticky: the first failure is kept, every later read
// yields zeros and every later write is dropped, so a reader can finish its ReadWrite and check
// GetError() once at the end. Reading never touches memory past the end of the data.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "HostAPI.h"
#include "PMTypes.h"

class PMString;
class WideString;
class UID;

class HOST_API IPMStream {
public:
    enum class ByteOrder { kBigEndian, kLittleEndian };

    IPMStream() = default;
    IPMStream(const IPMStream&) = delete;
    IPMStream& operator=(const IPMStream&) = delete;
    virtual ~IPMStream();

    virtual bool IsReading() const = 0;
    bool IsWriting() const { return !IsReading(); }

    void SetByteOrder(ByteOrder order) { fByteOrder = order; }
    ByteOrder GetByteOrder() const { return fByteOrder; }

    // The first failure sticks; SetError(kSuccess) clears the state explicitly.
    ErrorCode GetError() const { return fError; }
    void SetError(ErrorCode error);

    // Readers check every stored form as they read it and call this for data that breaks the
    // form's rules: the stream fails with kDocumentDamagedError (unless it failed already) and
    // keeps `what` ("the story's thread spans add up to 10, not its text length 12") as the
    // description of its failure unless one is kept already. The reader still finishes its
    // transfer, so that a form read for undo comes back exactly as it was written.
    void MarkDamaged(const std::string& what) {
        SetError(kDocumentDamagedError);
        if (fDamage.empty()) fDamage = what;
    }
    // What MarkDamaged described; empty while the stream has not failed or failed without one.
    std::string GetDamage() const { return fError == kSuccess ? std::string() : fDamage; }
    // A count read from the stream, of entries that take at least `entryBytes` each: true when
    // the rest of the stream can hold them, else marks the stream damaged ("`what` holds a count
    // larger than its data"). Readers call it before they allocate for the entries.
    bool ReadableCount(int64 count, uint64 entryBytes, const char* what) {
        if (count >= 0 && static_cast<uint64>(count) <= Remaining() / (entryBytes ? entryBytes : 1)) return true;
        MarkDamaged(std::string(what) + " holds a count (" + std::to_string(count) + ") larger than its data");
        return false;
    }

    // Byte offset of the next transfer.
    virtual uint64 Position() const = 0;
    // Bytes left to read from the current position; 0 for a writing stream.
    virtual uint64 Remaining() const = 0;
    // Moves to an absolute offset inside the existing data (0..size). A writing stream then
    // overwrites from there. Returns false, without setting the error, when out of range.
    virtual bool Seek(uint64 position) = 0;

    // Each transfer reads into the reference or writes from it, depending on the direction.
    void XferByte(uchar& value);
    void XferInt8(int8& value);
    void XferBool(bool& value);  // one byte, any non-zero byte reads as true
    void XferInt16(int16& value);
    void XferUInt16(uint16& value);
    void XferInt32(int32& value);
    void XferUInt32(uint32& value);
    void XferInt64(int64& value);
    void XferUInt64(uint64& value);
    void XferReal(double& value);  // the IEEE-754 bits as a 64-bit integer
    void XferChar16(char16_t& value);
    void XferBytes(void* buffer, size_t count);  // raw, never swapped
    void XferString(PMString& value);
    void XferWideString(WideString& value);

    // Typed IDs travel as their 32-bit number.
    template <typename Tag>
    void XferID(TypedID<Tag>& id) {
        uint32 value = id.fID;
        XferUInt32(value);
        id = TypedID<Tag>(value);
    }

    // A UID as 32 bits; UIDMoved then sees it.
    void XferUID(UID& uid);
    // `count` UIDs in the bytes that as many XferUID calls give, moved in one transfer (reading:
    // all of them, or all read as 0 with the stream failed); UIDMoved then sees each in turn.
    void XferUIDArray(UID* uids, size_t count);

protected:
    // Every UID the stream has just moved, one at a time, however it was moved: reading, the UID
    // as read, which a stream copying between databases replaces with its copy's; writing, the
    // UID as written (a stream noting the UIDs it writes looks, and changes nothing).
    virtual void UIDMoved(UID& uid);

protected:
    // Moves exactly `count` bytes. Return false (without partial effects that matter) when that
    // is impossible; the base class then zero-fills and records the error.
    virtual bool ReadRaw(void* buffer, size_t count) = 0;
    virtual bool WriteRaw(const void* buffer, size_t count) = 0;

private:
    void XferUnsigned(uint64& value, size_t bytes);

    ByteOrder fByteOrder = ByteOrder::kBigEndian;
    ErrorCode fError = kSuccess;
    std::string fDamage;
};

// Reads from memory, either borrowed (pointer and size; the caller keeps it alive) or owned
// (a byte vector moved or copied in).
class HOST_API MemoryReadStream : public IPMStream {
public:
    MemoryReadStream(const void* data, size_t size);
    explicit MemoryReadStream(std::vector<uint8> bytes);
    ~MemoryReadStream() override;

    bool IsReading() const override { return true; }
    uint64 Position() const override { return fPos; }
    uint64 Remaining() const override { return fSize - fPos; }
    bool Seek(uint64 position) override;
    size_t Size() const { return fSize; }

protected:
    bool ReadRaw(void* buffer, size_t count) override;
    bool WriteRaw(const void* buffer, size_t count) override;

private:
    std::vector<uint8> fOwned;
    const uint8* fData;
    size_t fSize;
    size_t fPos = 0;
};

// Writes into a growing byte vector.
class HOST_API MemoryWriteStream : public IPMStream {
public:
    MemoryWriteStream();
    ~MemoryWriteStream() override;

    bool IsReading() const override { return false; }
    uint64 Position() const override { return fPos; }
    uint64 Remaining() const override { return 0; }
    bool Seek(uint64 position) override;

    const std::vector<uint8>& GetData() const { return fData; }
    std::vector<uint8> TakeData();  // hands the bytes over and empties the stream

protected:
    bool ReadRaw(void* buffer, size_t count) override;
    bool WriteRaw(const void* buffer, size_t count) override;

private:
    std::vector<uint8> fData;
    size_t fPos = 0;
};

// Reads a whole file through std::FILE. Open() returns kFileNotFoundError for a missing file
// and kIOError for other failures (a folder, a pipe or a device included, refused without
// waiting); a stream that is not open fails every read.
class HOST_API FileReadStream : public IPMStream {
public:
    FileReadStream();
    ~FileReadStream() override;

    ErrorCode Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fFile != nullptr; }

    bool IsReading() const override { return true; }
    uint64 Position() const override { return fPos; }
    uint64 Remaining() const override { return fSize - fPos; }
    bool Seek(uint64 position) override;
    uint64 Size() const { return fSize; }

protected:
    bool ReadRaw(void* buffer, size_t count) override;
    bool WriteRaw(const void* buffer, size_t count) override;

private:
    std::FILE* fFile = nullptr;
    uint64 fSize = 0;
    uint64 fPos = 0;
};

// Creates (or truncates) a file and writes through std::FILE; a path naming a pipe or a device
// is refused (kIOError) rather than waited on or written into. Close() flushes and reports the
// stream's error state, including a failed flush; the destructor closes silently.
class HOST_API FileWriteStream : public IPMStream {
public:
    FileWriteStream();
    ~FileWriteStream() override;

    ErrorCode Open(const std::string& path);
    ErrorCode Close();
    bool IsOpen() const { return fFile != nullptr; }

    bool IsReading() const override { return false; }
    uint64 Position() const override { return fPos; }
    uint64 Remaining() const override { return 0; }
    bool Seek(uint64 position) override;

protected:
    bool ReadRaw(void* buffer, size_t count) override;
    bool WriteRaw(const void* buffer, size_t count) override;

private:
    std::FILE* fFile = nullptr;
    uint64 fSize = 0;
    uint64 fPos = 0;
};
