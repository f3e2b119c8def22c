// The persistence stream: typed transfers over raw byte moves, and the memory and file streams.
#include "IPMStream.h"

#include "HostFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "PMString.h"
#include "UIDRef.h"
#include "WideString.h"

// ---- IPMStream ----

IPMStream::~IPMStream() = default;

// The first error sticks: a later failure does not replace it, so the caller sees the original
// cause. Only kSuccess resets the stream, and it clears the damage text along with the error.
void IPMStream::SetError(ErrorCode error) {
    if (error == kSuccess) fDamage.clear();
    if (error == kSuccess || fError == kSuccess) fError = error;
}

// Each typed transfer passes its bytes through here, in a single call for one number. Once an
// error is set no more raw bytes move, so a caller may run a whole sequence of transfers and test
// GetError once at the end.
void IPMStream::XferBytes(void* buffer, size_t count) {
    if (count == 0) return;
    if (IsReading()) {
        if (fError == kSuccess && ReadRaw(buffer, count)) return;
        // A failed read still leaves defined contents: the whole buffer becomes zero, including
        // bytes a partial read had already put there. Numbers decoded from it come out as 0 and
        // booleans as false.
        std::memset(buffer, 0, count);
        SetError(kIOError);
    } else {
        if (fError != kSuccess) return;
        if (!WriteRaw(buffer, count)) SetError(kIOError);
    }
}

namespace {

// The low `bytes` bytes of `value` into `raw` in the given byte order, and back. Encoding by shifts
// keeps the result independent of the machine's own byte order.
void EncodeUnsigned(uint64 value, size_t bytes, bool big, uint8* raw) {
    // Big-endian puts the highest byte first. For value 0x0102 in 2 bytes, i = 0 shifts by 8 and
    // gives 01, then i = 1 shifts by 0 and gives 02; little-endian swaps the two shifts.
    for (size_t i = 0; i < bytes; ++i) raw[i] = static_cast<uint8>(value >> 8 * (big ? bytes - 1 - i : i));
}
uint64 DecodeUnsigned(const uint8* raw, size_t bytes, bool big) {
    uint64 value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint64>(raw[i]) << 8 * (big ? bytes - 1 - i : i);
    return value;
}

}  // namespace

// Moves the low `bytes` bytes of `value` in the stream's byte order.
void IPMStream::XferUnsigned(uint64& value, size_t bytes) {
    // Room for the widest number, so `bytes` must not exceed 8.
    uint8 raw[8];
    const bool big = fByteOrder == ByteOrder::kBigEndian;
    if (IsWriting()) {
        EncodeUnsigned(value, bytes, big, raw);
        XferBytes(raw, bytes);
    } else {
        XferBytes(raw, bytes);
        value = DecodeUnsigned(raw, bytes, big);
    }
}

void IPMStream::XferByte(uchar& value) { XferBytes(&value, 1); }

void IPMStream::XferInt8(int8& value) { XferBytes(&value, 1); }

void IPMStream::XferBool(bool& value) {
    uchar b = value ? 1 : 0;
    // When writing, the byte is exactly 0 or 1; when reading, any nonzero byte counts as true.
    XferBytes(&b, 1);
    value = b != 0;
}

void IPMStream::XferInt16(int16& value) {
    // Going through the unsigned type of the same width keeps the sign out of the upper bytes: -2
    // becomes 0xFFFE, and the casts below turn 0xFFFE back into -2. When writing, the value is
    // assigned back to itself unchanged.
    uint64 v = static_cast<uint16>(value);
    XferUnsigned(v, 2);
    value = static_cast<int16>(static_cast<uint16>(v));
}

void IPMStream::XferUInt16(uint16& value) {
    uint64 v = value;
    XferUnsigned(v, 2);
    value = static_cast<uint16>(v);
}

void IPMStream::XferChar16(char16_t& value) {
    uint64 v = value;
    XferUnsigned(v, 2);
    value = static_cast<char16_t>(v);
}

void IPMStream::XferInt32(int32& value) {
    uint64 v = static_cast<uint32>(value);
    XferUnsigned(v, 4);
    value = static_cast<int32>(static_cast<uint32>(v));
}

void IPMStream::XferUInt32(uint32& value) {
    uint64 v = value;
    XferUnsigned(v, 4);
    value = static_cast<uint32>(v);
}

void IPMStream::XferInt64(int64& value) {
    uint64 v = static_cast<uint64>(value);
    XferUnsigned(v, 8);
    value = static_cast<int64>(v);
}

void IPMStream::XferUInt64(uint64& value) { XferUnsigned(value, 8); }

void IPMStream::XferReal(double& value) {
    static_assert(sizeof(double) == sizeof(uint64), "IEEE-754 double expected");
    // The bit pattern travels as an integer, so a real follows the stream's byte order like any
    // other number, and negative zero or a NaN is not altered by a conversion.
    uint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    XferUnsigned(bits, 8);
    std::memcpy(&value, &bits, sizeof bits);
}

void IPMStream::XferString(PMString& value) { value.ReadWrite(this); }

void IPMStream::XferWideString(WideString& value) { value.ReadWrite(this); }

void IPMStream::UIDMoved(UID&) {}

void IPMStream::XferUID(UID& uid) {
    uint32 v = uid.Get();
    XferUInt32(v);
    uid = UID(v);
    // The hook runs after the transfer in both directions, so when reading it sees the UID just
    // read, and may change it through the reference. The base version does nothing.
    UIDMoved(uid);
}

// Gives the same bytes as XferUID called for each element, but in one raw move. A failed read
// therefore sets all the UIDs to 0, where single transfers would have kept those read before the
// failure.
void IPMStream::XferUIDArray(UID* uids, size_t count) {
    if (count == 0) return;
    const bool big = fByteOrder == ByteOrder::kBigEndian;
    std::vector<uint8> raw(count * 4);
    if (IsWriting()) {
        for (size_t i = 0; i < count; ++i) EncodeUnsigned(uids[i].Get(), 4, big, raw.data() + 4 * i);
        XferBytes(raw.data(), raw.size());
    } else {
        XferBytes(raw.data(), raw.size());
        for (size_t i = 0; i < count; ++i) uids[i] = UID(static_cast<uint32>(DecodeUnsigned(raw.data() + 4 * i, 4, big)));
    }
    for (size_t i = 0; i < count; ++i) UIDMoved(uids[i]);
}

// ---- MemoryReadStream ----

MemoryReadStream::MemoryReadStream(const void* data, size_t size)
    : fData(static_cast<const uint8*>(data)), fSize(data ? size : 0) {}

// The stream keeps these bytes itself, while the pointer constructor only borrows the caller's
// memory, which must outlive it. Members are initialised in declaration order, so fOwned has to be
// declared before fData and fSize.
MemoryReadStream::MemoryReadStream(std::vector<uint8> bytes)
    : fOwned(std::move(bytes)), fData(fOwned.data()), fSize(fOwned.size()) {}

MemoryReadStream::~MemoryReadStream() = default;

bool MemoryReadStream::Seek(uint64 position) {
    // The end itself is a valid position. Keeping fPos at or below fSize is what stops the
    // subtraction in ReadRaw from wrapping around.
    if (position > fSize) return false;
    fPos = static_cast<size_t>(position);
    return true;
}

bool MemoryReadStream::ReadRaw(void* buffer, size_t count) {
    if (count > fSize - fPos) {
        fPos = fSize;  // whatever follows a short read is meaningless
        return false;
    }
    std::memcpy(buffer, fData + fPos, count);
    fPos += count;
    return true;
}

bool MemoryReadStream::WriteRaw(const void*, size_t) { return false; }

// ---- MemoryWriteStream ----

MemoryWriteStream::MemoryWriteStream() = default;

MemoryWriteStream::~MemoryWriteStream() = default;

bool MemoryWriteStream::Seek(uint64 position) {
    // Seeking cannot leave a gap: a position must lie within what is already written or exactly at
    // its end.
    if (position > fData.size()) return false;
    fPos = static_cast<size_t>(position);
    return true;
}

std::vector<uint8> MemoryWriteStream::TakeData() {
    std::vector<uint8> data = std::move(fData);
    // A moved-from vector has no guaranteed contents, so it is cleared explicitly; the stream then
    // starts again as an empty one.
    fData.clear();
    fPos = 0;
    return data;
}

bool MemoryWriteStream::ReadRaw(void*, size_t) { return false; }

bool MemoryWriteStream::WriteRaw(const void* buffer, size_t count) {
    // The data grows only when a write passes its end. After ten bytes, Seek(2) and a write of
    // four replace bytes 2 to 5, and the size stays ten.
    if (fPos + count > fData.size()) fData.resize(fPos + count);
    std::memcpy(fData.data() + fPos, buffer, count);
    fPos += count;
    return true;
}

// ---- FileReadStream ----

FileReadStream::FileReadStream() = default;

FileReadStream::~FileReadStream() { Close(); }

ErrorCode FileReadStream::Open(const std::string& path) {
    Close();
    // Reopening starts afresh: an error or damage left from the previous file would otherwise make
    // XferBytes refuse every read.
    SetError(kSuccess);
    // A pipe or a device is no file: opening a pipe already waits for a writer, and a device
    // such as /dev/zero never ends. Asked of the path before anything is opened.
    if (hostimpl::NotARegularFile(path)) {
        SetError(kIOError);
        return kIOError;
    }
    fFile = std::fopen(path.c_str(), "rb");
    if (!fFile) {
        // errno must be read at once, before another library call can change it.
        const ErrorCode error = errno == ENOENT ? kFileNotFoundError : kIOError;
        SetError(error);
        return error;
    }
    // A folder opens like a file but has no bytes to read: it is no file.
    struct stat info {};
    if (::fstat(::fileno(fFile), &info) != 0 || S_ISDIR(info.st_mode)) {
        Close();
        SetError(kIOError);
        return kIOError;
    }
    // The size is measured once, at opening, and bounds every later Seek and ReadRaw. The -1
    // stands for a failure of either the seek or ftell.
    long size = -1;
    if (std::fseek(fFile, 0, SEEK_END) == 0) size = std::ftell(fFile);
    if (size < 0 || std::fseek(fFile, 0, SEEK_SET) != 0) {
        Close();
        SetError(kIOError);
        return kIOError;
    }
    fSize = static_cast<uint64>(size);
    return kSuccess;
}

// May be called repeatedly. It leaves the error alone, so a failure stays readable after closing.
void FileReadStream::Close() {
    if (fFile) std::fclose(fFile);
    fFile = nullptr;
    fSize = 0;
    fPos = 0;
}

bool FileReadStream::Seek(uint64 position) {
    // fseek takes a long, so a position beyond its range is refused before the cast could change
    // it.
    if (!fFile || position > fSize || position > static_cast<uint64>(std::numeric_limits<long>::max())) return false;
    if (std::fseek(fFile, static_cast<long>(position), SEEK_SET) != 0) return false;
    fPos = position;
    return true;
}

bool FileReadStream::ReadRaw(void* buffer, size_t count) {
    // A request for more than is left reads nothing and leaves the position where it was, unlike
    // the memory stream, which moves to its end.
    if (!fFile || count > fSize - fPos) return false;
    const size_t got = std::fread(buffer, 1, count, fFile);
    // Even a short read advances by what fread delivered, which keeps fPos in step with the file.
    fPos += got;
    return got == count;
}

bool FileReadStream::WriteRaw(const void*, size_t) { return false; }

// ---- FileWriteStream ----

FileWriteStream::FileWriteStream() = default;

FileWriteStream::~FileWriteStream() {
    // The result of fclose is dropped here; a caller that must know whether the last buffered
    // bytes were written calls Close first.
    if (fFile) std::fclose(fFile);
}

ErrorCode FileWriteStream::Open(const std::string& path) {
    if (fFile) std::fclose(fFile);
    fSize = fPos = 0;
    SetError(kSuccess);
    // Writing into a pipe would wait for a reader; writing a device would make no file.
    if (hostimpl::NotARegularFile(path)) {
        // The earlier file was closed above, so its pointer must not remain for the destructor or
        // the next Open to close again.
        fFile = nullptr;
        SetError(kIOError);
        return kIOError;
    }
    // Mode "wb" empties an existing file at once.
    fFile = std::fopen(path.c_str(), "wb");
    if (!fFile) {
        const ErrorCode error = errno == ENOENT ? kFileNotFoundError : kIOError;
        SetError(error);
        return error;
    }
    return kSuccess;
}

ErrorCode FileWriteStream::Close() {
    if (fFile) {
        // fclose writes out what is still buffered, so a full disk may show up only here. The
        // result is the first error since Open, including one from an earlier write.
        if (std::fclose(fFile) != 0) SetError(kIOError);
        fFile = nullptr;
    }
    return GetError();
}

bool FileWriteStream::Seek(uint64 position) {
    if (!fFile || position > fSize || position > static_cast<uint64>(std::numeric_limits<long>::max())) return false;
    if (std::fseek(fFile, static_cast<long>(position), SEEK_SET) != 0) return false;
    fPos = position;
    return true;
}

bool FileWriteStream::ReadRaw(void*, size_t) { return false; }

bool FileWriteStream::WriteRaw(const void* buffer, size_t count) {
    if (!fFile) return false;
    const size_t put = std::fwrite(buffer, 1, count, fFile);
    fPos += put;
    // fSize is the furthest point written, so going back to overwrite earlier bytes does not
    // shrink the range Seek accepts.
    if (fPos > fSize) fSize = fPos;
    return put == count;
}
