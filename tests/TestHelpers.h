// Small helpers the tests of several subsystems share: length-prefixed strings, hex text of
// bytes, names of parameterised cases, and whole-file reads.
#pragma once

#include "PMTypes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_helpers {

// A length-prefixed string of the text, in a buffer that outlives the call's statement. A length
// byte holds at most 255: longer text is a mistake in the test, which fails it and gets the first
// 255 bytes (never a write past the buffer, nor a length byte that wrapped round).
struct P {
    static constexpr size_t kMaxLength = 255;
    explicit P(const std::string& text) {
        size_t length = text.size();
        if (length > kMaxLength) {
            ADD_FAILURE() << "a length-prefixed string holds at most " << kMaxLength << " bytes, not " << length;
            length = kMaxLength;
        }
        bytes[0] = static_cast<unsigned char>(length);
        std::memcpy(bytes + 1, text.data(), length);
    }
    operator const unsigned char*() const { return bytes; }
    unsigned char bytes[256] = {0};
};

// The characters of a length-prefixed string.
inline std::string Str(const unsigned char* pstr) {
    return pstr ? std::string(reinterpret_cast<const char*>(pstr + 1), pstr[0]) : std::string("<none>");
}

// Bytes as upper-case hex pairs separated by blanks: "00 0A FF".
inline std::string Hex(const uint8* p, size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += digits[p[i] >> 4];
        text += digits[p[i] & 15];
    }
    return text;
}

// The bytes written as hex pairs, with or without spaces between them ("00 1F A0", "001FA0").
inline std::vector<uint8> FromHex(const std::string& hex) {
    std::string digits;
    for (char c : hex)
        if (c != ' ') digits += c;
    std::vector<uint8> bytes;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A name generator for parameterised cases whose parameter describes itself in `what`: the
// description with every character GoogleTest does not allow in a name made '_'
// ("restart, then continue" prints as "restart__then_continue").
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string name = info.param.what;
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    }
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes of a fixture file of tests/data/fixtures; a fixture that cannot be read fails the test.
inline std::string FixtureText(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(VRQ_TEST_DATA_DIR) / name;
    if (!std::filesystem::is_regular_file(path)) ADD_FAILURE() << "no fixture file " << path;
    return ReadFile(path);
}

// A record definitions text damaged twice: a data block of an odd number of digits at line 20,
// the first damage and the one reported (message 315), and a quote that never closes at its end.
// The definitions Alpha, Beta and Gamma are read around the damage.
constexpr const char* kDamagedDefinitionsFixture = "damaged-definitions.txt";
constexpr int kDamagedDefinitionsLine = 20;
inline std::string DamagedDefinitionsText() { return FixtureText(kDamagedDefinitionsFixture); }

}  // namespace testing_helpers
