// The session workspace file: the application defaults and session-wide plug-in data kept from
// one session to the next.
#include "SessionWorkspaceFile.h"

#include "../HostFiles.h"
#include "WorkspaceInternal.h"

#include "CAlert.h"
#include "HostSettings.h"
#include "IPMStream.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace hostimpl {

namespace {

// "PMHWSP\r\n", a 32-bit format version (1), the workspace as ReadWriteBoss writes it, then a
// CRC-32 of everything before it; all big-endian.
constexpr char kMagic[8] = {'P', 'M', 'H', 'W', 'S', 'P', '\r', '\n'};
constexpr uint32 kVersion = 1;
constexpr const char* kFileName = "Host Defaults.pmhws";

struct SessionWorkspaceFileState {
    // Set when a file that could not be read also could not be renamed aside: it is left alone.
    bool keepFile = false;
};

SessionWorkspaceFileState& State() {
    static SessionWorkspaceFileState state;
    return state;
}

void Warn(const std::string& text) {
    CAlert::WarningAlert(PMString(text.c_str(), PMString::kDontTranslateDuringCall));
}

// Reads `bytes` into the workspace `target`; false with `why` when they are not a whole,
// sound session workspace file.
bool ReadInto(IPMUnknown* target, const std::vector<uint8>& bytes, std::string& why) {
    uint32 version = 0;
    size_t bodyAt = 0, bodySize = 0;
    switch (CheckFileFrame(bytes, kMagic, kVersion, version, bodyAt, bodySize)) {
        case FileFrame::kForeign:
            why = "it is not a session workspace file of this host";
            return false;
        case FileFrame::kDamaged:
            why = "it is damaged (its checksum does not match)";
            return false;
        case FileFrame::kOtherVersion:
            why = "it was written in format version " + std::to_string(version) + ", which this host does not read";
            return false;
        case FileFrame::kSound:
            break;
    }
    MemoryReadStream s(bytes.data() + bodyAt, bodySize);
    s.SetByteOrder(IPMStream::ByteOrder::kBigEndian);
    if (ReadWriteBoss(target, &s) != kSuccess || s.GetError() != kSuccess || s.Remaining() != 0) {
        why = "it is damaged (its data does not read back)";
        return false;
    }
    return true;
}

// The first free name beside `path` for keeping a refused file.
fs::path AsideName(const fs::path& path) {
    std::error_code ec;
    for (int n = 1;; ++n) {
        fs::path aside = path;
        aside += n == 1 ? std::string(".damaged") : ".damaged" + std::to_string(n);
        if (!fs::exists(aside, ec)) return aside;
    }
}

void Refuse(const std::string& path, const std::string& why) {
    std::error_code ec;
    const fs::path aside = AsideName(path);
    fs::rename(path, aside, ec);
    if (ec) {
        State().keepFile = true;
        Warn("The saved application defaults in " + path + " cannot be read: " + why +
             ". The defaults are used; the file is left as it is and will not be overwritten.");
        return;
    }
    Warn("The saved application defaults in " + path + " cannot be read: " + why +
         ". The defaults are used; the file is kept as " + aside.string() + ".");
}

}  // namespace

std::string SessionWorkspaceFilePath() {
    const std::string folder = HostSettings::GetUserDataFolder();
    return folder.empty() ? std::string() : (fs::path(folder) / kFileName).string();
}

void LoadSessionWorkspace() {
    State() = SessionWorkspaceFileState();
    const std::string path = SessionWorkspaceFilePath();
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return;
    std::vector<uint8> bytes;
    std::string cause;
    if (ReadWholeFile(path, bytes, cause, kMaxWorkspaceFileBytes) != kSuccess) {
        State().keepFile = true;
        Warn("The saved application defaults in " + path +
             " cannot be opened. The defaults are used; the file will not be overwritten.");
        return;
    }
    IPMUnknown* workspace = GetSessionWorkspace();
    if (!workspace) return;
    // The bytes go into a scratch workspace first, so that a file damaged halfway leaves the
    // session's workspace at its defaults rather than half read.
    std::string why;
    {
        InterfacePtr<IPMUnknown> scratch(CreateObject(kWorkspaceBoss, IID_IWORKSPACEPREFS));
        if (!scratch || !ReadInto(scratch, bytes, why)) {
            Refuse(path, why.empty() ? "the session workspace cannot be made" : why);
            return;
        }
    }
    if (!ReadInto(workspace, bytes, why)) Refuse(path, why);
}

ErrorCode SaveSessionWorkspace() {
    const std::string path = SessionWorkspaceFilePath();
    if (path.empty() || State().keepFile) return kSuccess;
    IPMUnknown* workspace = GetSessionWorkspace();
    if (!workspace) return kSuccess;
    MemoryWriteStream s;
    s.SetByteOrder(IPMStream::ByteOrder::kBigEndian);
    s.XferBytes(const_cast<char*>(kMagic), sizeof kMagic);
    uint32 version = kVersion;
    s.XferUInt32(version);
    ErrorCode err = ReadWriteBoss(workspace, &s);
    std::vector<uint8> bytes = s.TakeData();
    MemoryWriteStream tail;
    tail.SetByteOrder(IPMStream::ByteOrder::kBigEndian);
    uint32 crc = Crc32(bytes.data(), bytes.size());
    tail.XferUInt32(crc);
    bytes.insert(bytes.end(), tail.GetData().begin(), tail.GetData().end());
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);  // a first launch may find no folder yet
    if (err == kSuccess) err = WriteFileReplacing(bytes, path);
    if (err != kSuccess) {
        // The session is ending: its alert log goes with it, so the message also goes to the
        // standard error stream, where a headless host's user still sees it.
        const std::string text = "The application defaults could not be written to " + path + ".";
        Warn(text);
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    return err;
}

}  // namespace hostimpl
