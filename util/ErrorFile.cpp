#include "ErrorFile.h"

#include "EngineState.h"
#include "FileLayer.h"
#include "Messages.h"
#include "ModuleRequest.h"
#include "PStrings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr unsigned char kLineEnd[2] = {13, 10};

// The path comes from another module or a script, so it may name anything: the file is opened
// without following a final symbolic link and without waiting on a pipe, and kept only when it
// turns out to be a regular file with no other name, which is all that writing it may change.
// Returns the open descriptor, or -1 with nothing changed.
int OpenRegularFile(const char* path, int extraFlags) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | extraFlags, 0666);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        ::close(fd);
        return -1;
    }
    return fd;
}

[[nodiscard]] bool WriteAll(int fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

void AppendMessage(PMString& text, int16 number) {
    unsigned char message[256];
    GetMessagePStr(message, number);
    PMString part;
    PStrToPMString(part, message, 0);
    text.Append(part);
}

}  // namespace

int16 SetErrorFilePath(const char* path) {
    char*& errorFile = gEngineState.ErrorFilePath;
    (void)PathFree(&errorFile);  // the variable is ours: PathFree fails only for a missing one
    if (!path || !*path) return 0;
    if (PathAssign(&errorFile, path) != 0) {
        (void)PathFree(&errorFile);  // the variable is ours: PathFree fails only for a missing one
        return kMemoryFullError;
    }
    // A file left by an earlier run is not this run's: its lines would mislead the requester. It
    // is emptied, never deleted, so that a path naming something else cannot remove it.
    const int fd = OpenRegularFile(errorFile, 0);
    const bool emptied = fd >= 0 && ::ftruncate(fd, 0) == 0;
    if (fd >= 0) ::close(fd);
    if (!emptied) {
        (void)PathFree(&errorFile);  // the variable is ours: PathFree fails only for a missing one
        return kErrorFileRefused;
    }
    return 0;
}

const char* GetErrorFilePath() { return gEngineState.ErrorFilePath; }

int16 AppendToErrorFile(const void* text, int32 length) {
    const char* path = gEngineState.ErrorFilePath;
    if (!path || !*path) return 0;
    if (length < 0 || (length > 0 && !text)) return -1;
    const int fd = OpenRegularFile(path, O_APPEND);
    if (fd < 0) return -1;
    const auto* bytes = static_cast<const unsigned char*>(text);
    bool written = length == 0 || WriteAll(fd, bytes, static_cast<std::size_t>(length));
    const unsigned char last = length > 0 ? bytes[length - 1] : 0;
    if (written && last != 13 && last != 10) written = WriteAll(fd, kLineEnd, sizeof kLineEnd);
    ::close(fd);
    return written ? 0 : -1;
}

int16 ConfirmResourceProblems(uint32 requesterCode, uint8 linkProblems, uint8 overset, uint8 missingFonts,
                              uint8 flag4, uint8 flag5) {
    PMString question;
    AppendMessage(question, 212);
    if (linkProblems) AppendMessage(question, 213);
    if (overset) AppendMessage(question, 214);
    if (missingFonts) AppendMessage(question, 215);
    if (flag4 && requesterCode == MakeModuleCode("ZazD")) AppendMessage(question, 235);
    if (flag5 && (requesterCode == MakeModuleCode("AQMf") || requesterCode == MakeModuleCode("AQMh")))
        AppendMessage(question, 234);
    AppendMessage(question, 216);
    question.SetTranslatable(false);
    return ConfirmAlert(question, 1, 2) ? 0 : 1;
}
