// Per-user data protection: sealing round trips, the key file and every way a protected text can
// fail to open.
#include "DataProtection.h"
#include "HostSettings.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Drives DataProtection::Protect and Unprotect against a key file in a folder of its own. The
// host's user data folder setting ties them together: the fixture points it at a fresh folder, the
// first Protect leaves a key file there, and later calls work from that file. Tests therefore seal
// a text first, then alter the text, the key bytes or the file's permissions, and check that
// opening fails and clears the output. Since the setting is shared by the whole process, it is
// emptied again after each test.
class DataProtectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name plus process id keeps test processes running at the same time out of each
        // other's folders. Leftovers are removed first because the tests count on starting without
        // a key.
        fRoot = fs::temp_directory_path() / (std::string("vrq-dp-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(fRoot);
        fs::create_directories(fRoot);
        HostSettings::Reset();
        HostSettings::SetUserDataFolder(fRoot.string());
    }
    void TearDown() override {
        HostSettings::SetUserDataFolder(std::string());
        fs::remove_all(fRoot);
    }
    fs::path KeyFile() const { return fRoot / "DataProtection.key"; }
    std::string ReadKeyFile() const { return testing_helpers::ReadFile(KeyFile()); }
    // Removing the old file first means the new one never inherits its permissions. The temporary
    // stream closes at the end of its statement, so the bytes are on file before the mode is
    // narrowed to 0600; with a wider mode a test would meet the permission refusal instead of the
    // one it is after.
    void WriteKeyFile(const std::string& bytes) const {
        fs::remove(KeyFile());
        std::ofstream(KeyFile(), std::ios::binary) << bytes;
        fs::permissions(KeyFile(), fs::perms::owner_read | fs::perms::owner_write);
    }
    // Uses EXPECT because ASSERT returns without a value and cannot compile in a function that
    // returns a string. After a failure the caller carries on with whatever Protect left in
    // `sealed`.
    std::string MustProtect(const std::string& plain) const {
        std::string sealed;
        EXPECT_TRUE(DataProtection::Protect(plain, sealed));
        return sealed;
    }

    fs::path fRoot;
};

TEST_F(DataProtectionTest, RoundTripsAnyTextAsOneMarkedLine) {
    // The explicit length 7 keeps the bytes after the embedded NUL, which a plain literal would
    // lose.
    const std::vector<std::string> plains = {
        "", "secret", std::string("a\0b\nc\r\xff", 7), std::string(5000, 'x'), "DSN=Sales;UID=sa;PWD=p@ss:w=rd",
    };
    for (const std::string& plain : plains) {
        std::string sealed = MustProtect(plain);
        EXPECT_TRUE(DataProtection::IsProtected(sealed));
        EXPECT_EQ(sealed.rfind(DataProtection::kMark, 0), 0u);
        EXPECT_EQ(sealed.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << "not one text line";
        // An empty string is found at position 0 of any text, so the empty case searches for a
        // byte that base64 text cannot contain.
        EXPECT_EQ(sealed.find(plain.empty() ? std::string("\x01") : plain), std::string::npos);
        std::string back = "left over";
        ASSERT_TRUE(DataProtection::Unprotect(sealed, back));
        EXPECT_EQ(back, plain);
    }
    // A fresh nonce every time: the same secret never seals to the same text.
    EXPECT_NE(MustProtect("secret"), MustProtect("secret"));
}

TEST_F(DataProtectionTest, FirstUseMakesAPrivateKeyFileThatLaterUsesKeep) {
    ASSERT_FALSE(fs::exists(KeyFile()));
    std::string sealed = MustProtect("pw");
    ASSERT_TRUE(fs::exists(KeyFile()));
    struct stat st {};
    ASSERT_EQ(::stat(KeyFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    const std::string key = ReadKeyFile();

    // Later seals use the same key; no temporary file is left beside it.
    std::string again = MustProtect("pw2");
    EXPECT_EQ(ReadKeyFile(), key);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fRoot)) names.push_back(entry.path().filename().string());
    // Comparing the whole listing makes any extra file in the folder fail the test.
    EXPECT_EQ(names, std::vector<std::string>{"DataProtection.key"});
    std::string plain;
    EXPECT_TRUE(DataProtection::Unprotect(sealed, plain));
    EXPECT_EQ(plain, "pw");
}

TEST_F(DataProtectionTest, FirstUseCreatesAMissingUserFolder) {
    HostSettings::SetUserDataFolder((fRoot / "NewUser").string());
    std::string plain;
    // The argument is evaluated first, so sealing has already made the folder and the key when
    // Unprotect runs.
    ASSERT_TRUE(DataProtection::Unprotect(MustProtect("x"), plain));
    EXPECT_EQ(plain, "x");
    EXPECT_TRUE(fs::exists(fRoot / "NewUser" / "DataProtection.key"));
}

TEST_F(DataProtectionTest, DamagedOrForeignTextsDoNotOpen) {
    const std::string sealed = MustProtect("the secret");
    const std::string body = sealed.substr(std::string(DataProtection::kMark).size());
    std::string flipped = sealed;
    char& c = flipped[flipped.size() / 2];
    // Choosing B when the character is already A guarantees a real change, and both are valid
    // base64, so the decoder alone cannot reject it.
    c = c == 'A' ? 'B' : 'A';
    // Each row breaks one thing. Cutting or adding four characters is one whole base64 group, so
    // the length still fits the encoding and the refusal has to come from a later check.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"one character changed", flipped},
        {"cut short", sealed.substr(0, sealed.size() - 4)},
        {"trailing text", sealed + "AAAA"},
        {"no mark", body},
        {"other mark", "VRQP2:" + body},
        {"mark alone", DataProtection::kMark},
        {"not base64", std::string(DataProtection::kMark) + "!!!!" + body.substr(4)},
        {"padding inside", std::string(DataProtection::kMark) + "AA==" + body},
        {"shorter than nonce and tag", std::string(DataProtection::kMark) + "AAAAAAAAAAAAAAAAAAAAAAAA"},
        {"plain text", "the secret"},
    };
    for (const Case& k : cases) {
        // A non-empty start value shows that a failed opening clears the output and does not
        // merely leave it alone.
        std::string plain = "stale";
        EXPECT_FALSE(DataProtection::Unprotect(k.text, plain)) << k.what;
        EXPECT_EQ(plain, "") << k.what;
    }
    EXPECT_FALSE(DataProtection::IsProtected(body));
    EXPECT_FALSE(DataProtection::IsProtected(""));
}

TEST_F(DataProtectionTest, AChangedOrMissingKeyOpensNothingAndIsNotReplaced) {
    const std::string sealed = MustProtect("pw");
    const std::string key = ReadKeyFile();
    std::string plain;

    std::string other = key;
    // Flipping the lowest bit keeps the length at 32 bytes, so the file is still acceptable and
    // only the key's value is wrong.
    other[0] = static_cast<char>(other[0] ^ 1);
    WriteKeyFile(other);
    EXPECT_FALSE(DataProtection::Unprotect(sealed, plain));

    // A missing key is not made by opening: there is nothing it could open.
    fs::remove(KeyFile());
    EXPECT_FALSE(DataProtection::Unprotect(sealed, plain));
    EXPECT_FALSE(fs::exists(KeyFile()));

    // The old key put back opens the old text again.
    WriteKeyFile(key);
    EXPECT_TRUE(DataProtection::Unprotect(sealed, plain));
    EXPECT_EQ(plain, "pw");
}

TEST_F(DataProtectionTest, AKeyFileOthersCanReadOrOfTheWrongSizeIsRefused) {
    const std::string sealed = MustProtect("pw");
    const std::string key = ReadKeyFile();
    std::string plain, out;

    // Turns 0600 into 0640; one read bit for the group is enough to stop both opening and sealing.
    fs::permissions(KeyFile(), fs::perms::group_read, fs::perm_options::add);
    EXPECT_FALSE(DataProtection::Unprotect(sealed, plain));
    EXPECT_FALSE(DataProtection::Protect("pw", out));
    EXPECT_EQ(out, "");

    // A damaged key file is refused, not silently replaced by a new key.
    WriteKeyFile(key.substr(0, 31));
    // WriteKeyFile has put the mode back to 0600, so the size, 31 bytes where 32 are needed, is
    // the only thing left to refuse.
    EXPECT_FALSE(DataProtection::Protect("pw", out));
    EXPECT_EQ(ReadKeyFile(), key.substr(0, 31));
}

TEST_F(DataProtectionTest, NoUserFolderMeansNoProtection) {
    HostSettings::SetUserDataFolder(std::string());
    std::string out = "stale";
    EXPECT_FALSE(DataProtection::Protect("pw", out));
    EXPECT_EQ(out, "");
}

}  // namespace
