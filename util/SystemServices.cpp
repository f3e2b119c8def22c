// Small system services over the C library and the host's settings.
#include "SystemServices.h"

#include "HostSettings.h"
#include "PStrings.h"

#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

// The host's key bits are translated, not passed on: Ctrl arrives as 0x1000 and leaves as 0x1100,
// and F2 counts only while Ctrl is down. Ctrl, F2 and Shift together give 0x1B00; F2 alone gives
// 0.
int32 GetModifierKeys() {
    const uint32 keys = HostSettings::GetKeyState();
    int32 modifiers = 0;
    if (keys & kHostKeyControl) {
        modifiers |= kModifierControl;
        if (keys & kHostKeyF2) modifiers |= kModifierControlF2;
    }
    if (keys & kHostKeyShift) modifiers |= kModifierShift;
    if (keys & kHostKeyCapsLock) modifiers |= kModifierCapsLock;
    return modifiers;
}

// The engine's forward byte copy with the source first: callers rely on its first-byte-first order
// for overlapping moves to a lower address.
void MoveBytes(const void* source, void* destination, int32 count) { CopyBytes(destination, source, count); }

// Reads the steady clock, so setting the computer's date does not disturb a running wait. Its zero
// point is unspecified: only the difference between two counts means anything.
uint32 GetTickCount60() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    const uint64 seconds = static_cast<uint64>(ms / 1000);
    const uint64 millis = static_cast<uint64>(ms % 1000);
    // The division drops the fraction of a tick: 2,550 ms is 2 * 60 + 550 * 60 / 1000 = 153. The
    // cast lets the count wrap around at 32 bits.
    return static_cast<uint32>(seconds * 60 + millis * 60 / 1000);
}

void DelayTicks(uint32 ticks, uint32* endTicks) {
    const uint32 start = GetTickCount60();
    uint32 now = start;
#ifndef VRQ_SKIP_TICK_DELAYS
    // Unsigned subtraction keeps the elapsed time right when the count wraps: from 0xFFFFFFF0 to
    // 0x00000010 is 32 ticks. Comparing `now` with `start + ticks` would not.
    while (now - start < ticks) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = GetTickCount60();
    }
#else
    // The fuzz build defines it: these waits only let a person see a display, and a fuzzer that
    // slept through each of them would try a handful of inputs a second.
    (void)ticks;
#endif
    if (endTicks) *endTicks = now;
}

int32 GetCurrentTimeSeconds() { return static_cast<int32>(std::time(nullptr)); }

void SecondsToDateTime(int32 seconds, DateTimeRecord* record) {
    if (!record) return;
    const std::time_t t = seconds;
    // localtime_r fills this local record instead of the C library's shared one, so another
    // thread's conversion cannot change it halfway.
    std::tm local{};
    if (!localtime_r(&t, &local)) return;
    // The C library counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes
    // 2024 and 1.
    record->year = static_cast<int16>(local.tm_year + 1900);
    record->month = static_cast<int16>(local.tm_mon + 1);
    record->day = static_cast<int16>(local.tm_mday);
    record->hour = static_cast<int16>(local.tm_hour);
    record->minute = static_cast<int16>(local.tm_min);
    record->second = static_cast<int16>(local.tm_sec);
    record->dayOfWeek = static_cast<int16>(local.tm_wday);
}

void FormatTimeTextPStr(int32 hour, int32 minute, unsigned char* destination) {
    if (!destination) return;
    const bool pm = hour >= 12;
    // `pm` is taken from the full hour before this reduction. 15 becomes 3; 0 and 12 both leave 0,
    // which the next line turns into 12.
    int32 hour12 = hour % 12;
    if (hour12 == 0) hour12 = 12;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d %s", static_cast<int>(hour12), static_cast<int>(minute), pm ? "PM" : "AM");
    CStrToPStr(destination, text);
}

void GetTimeTextPStr(unsigned char* destination) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) {
        // A failed conversion yields an empty string, length byte 0, so the caller does not read
        // stale bytes.
        if (destination) destination[0] = 0;
        return;
    }
    FormatTimeTextPStr(local.tm_hour, local.tm_min, destination);
}

int32 GetTimeOfDay(TimeOfDayRecord* record) {
    if (!record) return 0;
    // Needs calendar time, hence the system clock and not the steady one behind GetTickCount60.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    record->seconds = static_cast<int32>(ms / 1000);
    record->microseconds = static_cast<int32>(ms % 1000) * 1000;
    return 0;
}

int32 GetAvailablePhysicalMemory() {
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 for a value it cannot give, so a result of 0 can also mean that the
    // amount is unknown.
    if (pages < 0 || pageSize < 0) return 0;
    const unsigned long long bytes = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
    // 600,000 pages of 4,096 bytes are 2,457,600,000 bytes, more than an int32 holds, and are
    // reported as 2,147,483,647.
    return bytes >= static_cast<unsigned long long>(INT32_MAX) ? INT32_MAX : static_cast<int32>(bytes);
}

int16 GetClipboardText(uint32* length, char* destination, uint32 destinationSize) {
    std::string text;
    // On this path `*length` keeps its old value, so callers must check the result before using
    // it.
    if (!HostSettings::GetClipboardText(text)) return kNoClipboardTextError;
    const uint32 size = static_cast<uint32>(text.size());
    if (length) *length = size;
    if (!destination) return 0;
    // The extra byte is for the terminating zero: a text of 5 bytes needs a destination of 6.
    if (destinationSize < size + 1) return kClipboardDestinationTooSmall;
    std::memcpy(destination, text.c_str(), size + 1);
    return 0;
}

void NumToPStr(int32 value, unsigned char* destination) {
    // The longest text, "-2147483648", takes 11 characters and its zero.
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    CStrToPStr(destination, text);
}

void PStrToNum(const unsigned char* text, int32* value) {
    if (!value) return;
    // A length byte counts at most 255 characters, which with the terminating zero fill this
    // buffer exactly.
    char buffer[256];
    buffer[0] = '\0';
    PStrToCStr(buffer, text, sizeof buffer);
    const long long parsed = std::strtoll(buffer, nullptr, 10);
    // strtoll itself stops at the 64-bit limits, so even a longer run of digits ends up in one of
    // these branches: "99999999999" gives 2147483647.
    if (parsed > INT32_MAX)
        *value = INT32_MAX;
    else if (parsed < INT32_MIN)
        *value = INT32_MIN;
    else
        *value = static_cast<int32>(parsed);
}

void PlayBeep(int16 /*duration*/) {
    // Keeps the bell character out of a file or pipe that standard error was redirected to.
    if (isatty(STDERR_FILENO)) {
        const char bell = '\a';
        // A bell that cannot ring has nobody to tell: the result is of no use to the caller.
        if (write(STDERR_FILENO, &bell, 1) < 0) return;
    }
}
