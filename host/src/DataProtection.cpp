// Per-user data protection with AES-256-GCM under a key file of the user's own.
#include "DataProtection.h"

#include "HostSettings.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kKeyFileName = "DataProtection.key";
constexpr size_t kKeySize = 32;    // AES-256
constexpr size_t kNonceSize = 12;  // the GCM standard nonce
constexpr size_t kTagSize = 16;

// Key bytes that wipe themselves when they go out of scope.
struct Key {
    unsigned char bytes[kKeySize];
    Key() { std::memset(bytes, 0, sizeof bytes); }
    ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
};

std::string KeyFilePath() {
    std::string folder = HostSettings::GetUserDataFolder();
    if (folder.empty()) return std::string();
    if (folder.back() != '/') folder += '/';
    return folder + kKeyFileName;
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads the key file. A key file that others may read or write, that is not a regular file of
// this user, or that does not hold exactly one key is refused: the key is never trusted or
// replaced silently.
enum class KeyRead { kOk, kMissing, kBad };

KeyRead ReadKey(const std::string& path, Key& key) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? KeyRead::kMissing : KeyRead::kBad;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(kKeySize);
    size_t got = 0;
    while (ok && got < kKeySize) {
        ssize_t n = ::read(fd, key.bytes + got, kKeySize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else got += static_cast<size_t>(n);
    }
    ::close(fd);
    return ok ? KeyRead::kOk : KeyRead::kBad;
}

// Makes a new random key and publishes it under the key file's name in one step: the key is
// written to a private temporary file (mode 0600) and linked to the final name, which fails when
// another process made the key first; then that process's key is read.
bool CreateKey(const std::string& path, Key& key) {
    if (RAND_bytes(key.bytes, static_cast<int>(kKeySize)) != 1) return false;
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, key.bytes, kKeySize) &&
                   ::fsync(fd) == 0;
    written = (::close(fd) == 0) && written;
    bool linked = written && ::link(name.data(), path.c_str()) == 0;
    int linkErrno = errno;
    ::unlink(name.data());
    if (linked) return true;
    if (written && linkErrno == EEXIST) return ReadKey(path, key) == KeyRead::kOk;
    return false;
}

bool GetKey(bool createWhenMissing, Key& key) {
    std::string path = KeyFilePath();
    if (path.empty()) return false;
    KeyRead result = ReadKey(path, key);
    if (result == KeyRead::kOk) return true;
    if (result == KeyRead::kBad || !createWhenMissing) return false;
    std::string folder = path.substr(0, path.size() - std::strlen(kKeyFileName));
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 && ::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return false;
    return CreateKey(path, key);
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const std::vector<unsigned char>& data) {
    std::string out((data.size() + 2) / 3 * 4, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data.data(), static_cast<int>(data.size()));
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

// Strict base64: whole quartets, only the alphabet, padding only at the end.
bool Base64Decode(const std::string& text, std::vector<unsigned char>& out) {
    out.clear();
    if (text.empty() || text.size() % 4 != 0) return false;
    size_t pad = 0;
    if (text[text.size() - 1] == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
    for (size_t i = 0; i < text.size() - pad; ++i)
        if (std::strchr(kBase64, text[i]) == nullptr || text[i] == '\0') return false;
    out.resize(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0 || static_cast<size_t>(n) < pad) return false;
    out.resize(static_cast<size_t>(n) - pad);
    return true;
}

struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// The mark is bound into the tag, so a text cannot be passed off under another format's mark.
const unsigned char* MarkBytes() { return reinterpret_cast<const unsigned char*>(DataProtection::kMark); }
int MarkSize() { return static_cast<int>(std::strlen(DataProtection::kMark)); }

}  // namespace

bool DataProtection::Protect(const std::string& plain, std::string& protectedText) {
    protectedText.clear();
    Key key;
    if (!GetKey(true, key)) return false;

    std::vector<unsigned char> sealed(kNonceSize + plain.size() + kTagSize);
    unsigned char* nonce = sealed.data();
    unsigned char* cipher = nonce + kNonceSize;
    unsigned char* tag = cipher + plain.size();
    if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) return false;

    CipherContext c;
    int len = 0;
    bool ok = c.ctx != nullptr &&
              EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
              EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.bytes, nonce) == 1 &&
              EVP_EncryptUpdate(c.ctx, nullptr, &len, MarkBytes(), MarkSize()) == 1;
    if (ok && !plain.empty())
        ok = EVP_EncryptUpdate(c.ctx, cipher, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                               static_cast<int>(plain.size())) == 1;
    ok = ok && EVP_EncryptFinal_ex(c.ctx, cipher + plain.size(), &len) == 1 &&
         EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) == 1;
    if (!ok) return false;
    protectedText = std::string(kMark) + Base64Encode(sealed);
    return true;
}

bool DataProtection::Unprotect(const std::string& protectedText, std::string& plain) {
    OPENSSL_cleanse(&plain[0], plain.size());
    plain.clear();
    if (!IsProtected(protectedText)) return false;
    std::vector<unsigned char> sealed;
    if (!Base64Decode(protectedText.substr(std::strlen(kMark)), sealed)) return false;
    if (sealed.size() < kNonceSize + kTagSize) return false;
    Key key;
    if (!GetKey(false, key)) return false;

    const size_t cipherSize = sealed.size() - kNonceSize - kTagSize;
    unsigned char* nonce = sealed.data();
    unsigned char* cipher = nonce + kNonceSize;
    unsigned char* tag = cipher + cipherSize;
    std::vector<unsigned char> out(cipherSize + 1);  // never empty, so data() is usable

    CipherContext c;
    int len = 0;
    bool ok = c.ctx != nullptr &&
              EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
              EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.bytes, nonce) == 1 &&
              EVP_DecryptUpdate(c.ctx, nullptr, &len, MarkBytes(), MarkSize()) == 1;
    if (ok && cipherSize > 0)
        ok = EVP_DecryptUpdate(c.ctx, out.data(), &len, cipher, static_cast<int>(cipherSize)) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) == 1 &&
         EVP_DecryptFinal_ex(c.ctx, out.data() + cipherSize, &len) == 1;
    if (ok) plain.assign(reinterpret_cast<const char*>(out.data()), cipherSize);
    OPENSSL_cleanse(out.data(), out.size());
    return ok;
}

bool DataProtection::IsProtected(const std::string& text) {
    return text.compare(0, std::strlen(kMark), kMark) == 0;
}
