// The module request block: how the plug-ins of the family, and the outside modules, hand each
// other requests through module interfaces on the session.
//
// The block is a 24-byte record in the sender's memory that the receiver reads and writes inside
// the same process, so it is in native byte order with 8-byte pointers. Its layout is shared by
// every plug-in and every outside module, which makes it a wire format: the fields are reached
// through the offsets below, never through a C++ struct laid over the bytes.
//
// | offset | width   | field  | meaning                                                          |
// |--------|---------|--------|------------------------------------------------------------------|
// | 0      | int32   | result | preset by the sender; the receiver writes its answer here        |
// | 4      | int32   | opcode | the operation asked for                                          |
// | 8      | pointer | args   | argument record, or the status record of a large request         |
// | 16     | pointer | extra  | the extended argument record of a large request; null otherwise  |
//
// The sender builds the block zero-filled, sets the preset, the opcode and the records, and owns
// all of it; the receiver keeps no pointer into it once the call returns.
#pragma once

#include "PMTypes.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

// Native-order field access by offset for the block and the records it points to (they never
// leave the process): memcpy, never a struct laid over the bytes.
namespace RecordBytes {
template <class T>
inline T Get(const void* record, std::size_t offset) {
    static_assert(std::is_trivially_copyable<T>::value, "fields are plain values");
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof(T));
    return value;
}
template <class T>
inline void Set(void* record, std::size_t offset, T value) {
    static_assert(std::is_trivially_copyable<T>::value, "fields are plain values");
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof(T));
}
inline unsigned char* At(void* record, std::size_t offset) { return static_cast<unsigned char*>(record) + offset; }
inline const unsigned char* At(const void* record, std::size_t offset) {
    return static_cast<const unsigned char*>(record) + offset;
}
}  // namespace RecordBytes

// A four-character module code as an unsigned 32-bit value, first character in the most
// significant byte: MakeModuleCode("AQMw") is 0x41514D77.
constexpr uint32 MakeModuleCode(const char (&code)[5]) {
    return (uint32(uint8(code[0])) << 24) | (uint32(uint8(code[1])) << 16) | (uint32(uint8(code[2])) << 8) |
           uint32(uint8(code[3]));
}

// The sender's preset that tells, after the call, that no module answered.
constexpr int32 kModuleAbsentResult = -1018;
// The preset of the requests whose callers only tell "answered 0" from anything else.
constexpr int32 kModuleNotAnsweredResult = -1;

class TGPXModuleRequest {
public:
    static constexpr std::size_t kResultOffset = 0;
    static constexpr std::size_t kOpcodeOffset = 4;
    static constexpr std::size_t kArgsOffset = 8;
    static constexpr std::size_t kExtraOffset = 16;
    static constexpr std::size_t kSize = 24;

    // A zero-filled block.
    TGPXModuleRequest() = default;
    // A zero-filled block with the preset, the opcode and the record pointers set.
    TGPXModuleRequest(int32 preset, int32 opcode, void* args = nullptr, void* extra = nullptr) {
        SetResult(preset);
        SetOpcode(opcode);
        SetArgs(args);
        SetExtra(extra);
    }

    int32 GetResult() const { return GetResult(fBytes); }
    int32 GetOpcode() const { return GetOpcode(fBytes); }
    void* GetArgs() const { return GetArgs(fBytes); }
    void* GetExtra() const { return GetExtra(fBytes); }
    void SetResult(int32 result) { SetResult(fBytes, result); }
    void SetOpcode(int32 opcode) { SetOpcode(fBytes, opcode); }
    void SetArgs(void* args) { SetArgs(fBytes, args); }
    void SetExtra(void* extra) { SetExtra(fBytes, extra); }

    // The 16-bit status that callers take from the result: its low 16 bits.
    int16 GetStatus() const { return static_cast<int16>(static_cast<uint16>(static_cast<uint32>(GetResult()) & 0xFFFF)); }

    unsigned char* Bytes() { return fBytes; }
    const unsigned char* Bytes() const { return fBytes; }

    // Field access on a block the receiver got as raw memory (IModuleInterface::HandleRequest).
    static int32 GetResult(const void* block) { return Read<int32>(block, kResultOffset); }
    static int32 GetOpcode(const void* block) { return Read<int32>(block, kOpcodeOffset); }
    static void* GetArgs(const void* block) { return Read<void*>(block, kArgsOffset); }
    static void* GetExtra(const void* block) { return Read<void*>(block, kExtraOffset); }
    static void SetResult(void* block, int32 result) { Write(block, kResultOffset, result); }
    static void SetOpcode(void* block, int32 opcode) { Write(block, kOpcodeOffset, opcode); }
    static void SetArgs(void* block, void* args) { Write(block, kArgsOffset, args); }
    static void SetExtra(void* block, void* extra) { Write(block, kExtraOffset, extra); }

private:
    template <class T>
    static T Read(const void* block, std::size_t offset) {
        return RecordBytes::Get<T>(block, offset);
    }
    template <class T>
    static void Write(void* block, std::size_t offset, T value) {
        RecordBytes::Set(block, offset, value);
    }

    // Aligned as the pointers inside it, so that a receiver written against the plain layout
    // finds them where it expects.
    alignas(8) unsigned char fBytes[kSize] = {};
};

static_assert(sizeof(void*) == 8, "the module request block carries 8-byte pointers");
static_assert(sizeof(TGPXModuleRequest) == TGPXModuleRequest::kSize, "the module request block is 24 bytes");
static_assert(alignof(TGPXModuleRequest) == 8, "the module request block is pointer-aligned");
static_assert(std::is_standard_layout<TGPXModuleRequest>::value, "the block's bytes start at its address");
static_assert(TGPXModuleRequest::kExtraOffset + sizeof(void*) == TGPXModuleRequest::kSize, "fields fill the block");
static_assert(MakeModuleCode("AQMw") == 0x41514D77u, "module codes put the first character in the top byte");
