// Per-user data protection: the host's stand-in for the platform service that encrypts a small
// secret (a password, a connection string) so that only the same user on the same machine can read
// it back.
//
// The text is sealed with AES-256-GCM under a per-user key. The key lives in the file
// "DataProtection.key" in the user's application-data folder (HostSettings::GetUserDataFolder()),
// readable and writable by the user only (mode 0600); it is made on first use from the system's
// random source and written atomically. There is no built-in key.
//
// A protected value is one line of text: the mark "VRQP1:" followed by the base64 of
// nonce (12 bytes) | ciphertext | tag (16 bytes). Neither function logs or shows the secret.
#pragma once

#include "HostAPI.h"

#include <cstddef>
#include <string>

class DataProtection {
public:
    // The mark every protected text starts with.
    static constexpr const char* kMark = "VRQP1:";

    // Seals `plain` under the user's key (made on first use). Returns false, with `protectedText`
    // empty, when the key cannot be read or made or the encryption fails.
    HOST_API static bool Protect(const std::string& plain, std::string& protectedText);

    // Opens a text made by Protect. Returns false, with `plain` empty, when the text is not
    // protected, is damaged, fails authentication, or the key is missing or has changed. A missing
    // key is never made here.
    HOST_API static bool Unprotect(const std::string& protectedText, std::string& plain);

    // True when `text` carries the mark of a protected value (its contents are not checked).
    HOST_API static bool IsProtected(const std::string& text);

    // Overwrites a secret's characters and empties it, so that no password outlives its use in
    // memory (a later dump or reuse of the storage shows zeros).
    static void Wipe(std::string& secret) {
        volatile char* p = secret.empty() ? nullptr : &secret[0];
        for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
        secret.clear();
    }
};
