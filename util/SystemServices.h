// Small system services of the data-merge engine: byte moves, a tick delay, modifier keys,
// clipboard text, the current time in several forms, available memory, number text and the beep.
#pragma once

#include "PMTypes.h"

// ---- Modifier keys ---------------------------------------------------------------------------
//
// The host's key state (HostSettings::GetKeyState, set by tests and the host program with
// HostSettings::SetKeyState) is a set of these key bits, one per key held down:
constexpr uint32 kHostKeyControl = 0x1000;
constexpr uint32 kHostKeyF2 = 0x0800;
constexpr uint32 kHostKeyShift = 0x0200;
constexpr uint32 kHostKeyCapsLock = 0x0400;  // the key itself, not its lock state

// The modifier bits GetModifierKeys answers; any combination may be set.
constexpr int32 kModifierControl = 0x1100;         // Ctrl is down
constexpr int32 kModifierControlF2 = 0x0800;       // Ctrl and F2 are both down
constexpr int32 kModifierShift = 0x0200;           // Shift is down
constexpr int32 kModifierCapsLock = 0x0400;        // Caps Lock is down

int32 GetModifierKeys();

// ---- Bytes and time --------------------------------------------------------------------------

// Copies `count` bytes forward, first byte first (the source comes first); nothing for a count
// below 1.
void MoveBytes(const void* source, void* destination, int32 count);

// The system clock in sixtieths of a second: seconds times 60 plus milliseconds times 60 / 1000.
uint32 GetTickCount60();
// Waits, polling the system clock, until `ticks` sixtieths of a second have passed; stores the
// tick count at the end when asked for.
void DelayTicks(uint32 ticks, uint32* endTicks = nullptr);

// The current time in seconds since 1 January 1970 (32 bits).
int32 GetCurrentTimeSeconds();

// Local date and time: seven signed 16-bit fields.
struct DateTimeRecord {
    int16 year;
    int16 month;      // 1 to 12
    int16 day;        // 1 to 31
    int16 hour;       // 0 to 23
    int16 minute;
    int16 second;
    int16 dayOfWeek;  // 0 is Sunday
};
static_assert(sizeof(DateTimeRecord) == 14, "seven 16-bit fields");

// The local date and time of a 32-bit time; nothing is written when `record` is null or the time
// cannot be converted.
void SecondsToDateTime(int32 seconds, DateTimeRecord* record);

// Writes the time of day as a length-prefixed string on the 12-hour clock: the hour (0 is 12 AM,
// 12 is 12 PM), ":", two digits of minutes, " AM" or " PM" ("12:05 PM", "1:05 PM", "12:07 AM").
// The destination holds at least 9 bytes.
void FormatTimeTextPStr(int32 hour, int32 minute, unsigned char* destination);
// The current local time as FormatTimeTextPStr writes it.
void GetTimeTextPStr(unsigned char* destination);

// The time of day in UTC: seconds since 1 January 1970 and microseconds within the second (whole
// milliseconds times 1,000).
struct TimeOfDayRecord {
    int32 seconds;
    int32 microseconds;
};
static_assert(sizeof(TimeOfDayRecord) == 8, "two 32-bit fields");

// Fills the record from the system clock; returns 0 (nothing is written for a null record).
int32 GetTimeOfDay(TimeOfDayRecord* record);

// The available physical memory in bytes (sysconf), 2,147,483,647 when it is that much or more.
int32 GetAvailablePhysicalMemory();

// ---- Clipboard -------------------------------------------------------------------------------

// No text on the clipboard.
constexpr int16 kNoClipboardTextError = -100;
// The destination is too small for the text and its terminating zero.
constexpr int16 kClipboardDestinationTooSmall = -1;

// Takes the clipboard text (bytes, as the host holds them): stores its length without the
// terminating zero in `*length` when asked, and copies the text with its zero into `destination`
// (of `destinationSize` bytes) when one is given. Returns 0; kNoClipboardTextError when the
// clipboard holds no text; kClipboardDestinationTooSmall, writing nothing into the destination,
// when the text and its zero do not fit (the length is still stored, so callers can ask first
// for the length, then for the text).
[[nodiscard]] int16 GetClipboardText(uint32* length, char* destination, uint32 destinationSize);

// ---- Number text and sound -------------------------------------------------------------------

// The decimal text of the value, "-" first when negative, as a length-prefixed string.
void NumToPStr(int32 value, unsigned char* destination);
// The C library's conversion of the text: leading white space and a sign are allowed, conversion
// stops at the first character that is no digit, no digits give 0; values beyond the 32-bit range
// give the nearest 32-bit value. A missing string gives 0.
void PStrToNum(const unsigned char* text, int32* value);

// Rings the terminal bell on the standard error stream when that is a terminal (the nearest this
// system has to a default alert sound); the duration is ignored.
void PlayBeep(int16 duration);
