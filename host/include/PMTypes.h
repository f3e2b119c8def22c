// Basic scalar types and the typed ID spaces of the host's object model.
//
// Class, interface, implementation, plug-in, widget, action, service, protocol and message IDs are
// separate types even though the system reuses the same numbers across them (0xC3906 is both a
// class and an implementation). Mixing them up is a compile error, not a silent lookup miss.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using uchar = unsigned char;
using bool16 = std::int16_t;
using UTF16TextChar = char16_t;
using textchar = char16_t;

// The host's error codes: 0 is success, anything else a failure.
using ErrorCode = int32;
constexpr ErrorCode kSuccess = 0;
constexpr ErrorCode kFailure = 1;
constexpr ErrorCode kCancel = 2;
constexpr ErrorCode kOutOfMemoryError = 3;
constexpr ErrorCode kDocumentDamagedError = 4;
constexpr ErrorCode kFileNotFoundError = 5;
constexpr ErrorCode kNotAHostDocumentError = 6;
constexpr ErrorCode kIOError = 7;
constexpr ErrorCode kCommandSequenceFailed = 8;
constexpr ErrorCode kMissingPlugInError = 9;    // a document holds objects of a plug-in that is not loaded
constexpr ErrorCode kNoFileError = 10;          // a document without a file cannot be saved or reverted
constexpr ErrorCode kInvalidParameterError = 11;  // a command's values are out of range or name the wrong objects

template <typename Tag>
struct TypedID {
    uint32 fID = 0;
    constexpr TypedID() = default;
    constexpr explicit TypedID(uint32 id) : fID(id) {}
    constexpr uint32 Get() const { return fID; }
    constexpr bool IsValid() const { return fID != 0; }
    friend constexpr bool operator==(TypedID a, TypedID b) { return a.fID == b.fID; }
    friend constexpr bool operator!=(TypedID a, TypedID b) { return a.fID != b.fID; }
    friend constexpr bool operator<(TypedID a, TypedID b) { return a.fID < b.fID; }
    // Neighbouring IDs inside one plug-in's range ("the class plus 2") stay in the same space.
    friend constexpr TypedID operator+(TypedID a, uint32 n) { return TypedID(a.fID + n); }
};

using ClassID = TypedID<struct ClassIDTag>;
using InterfaceID = TypedID<struct InterfaceIDTag>;
using ImplementationID = TypedID<struct ImplementationIDTag>;
using PluginID = TypedID<struct PluginIDTag>;
using WidgetID = TypedID<struct WidgetIDTag>;
using ActionID = TypedID<struct ActionIDTag>;
using ServiceID = TypedID<struct ServiceIDTag>;
using ProtocolID = TypedID<struct ProtocolIDTag>;
using MessageID = TypedID<struct MessageIDTag>;

constexpr ClassID kInvalidClass{};
constexpr InterfaceID kInvalidInterfaceID{};
constexpr ImplementationID kInvalidImpl{};

namespace std {
template <typename Tag>
struct hash<TypedID<Tag>> {
    size_t operator()(TypedID<Tag> id) const noexcept { return std::hash<uint32>()(id.fID); }
};
}  // namespace std
