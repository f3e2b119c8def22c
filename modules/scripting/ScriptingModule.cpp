/*
 * Answers the host's module requests: the opcode in the request block picks either a script run or
 * a page-item label query or change. A run goes through fixed stages, each starting only if the
 * one before succeeded: read the file whole, run its source inside a command sequence, close that
 * sequence, then hand the result text to the sender. A label request goes straight to the host's
 * layout calls, with the text converted to or from a length-prefixed buffer. Both paths take their
 * inputs and output pointers from the argument record's slots and answer with one status code,
 * written to the request block and, when there is one, to the status record. Script runs are also
 * reported to the host, failures included.
 */
#include "ScriptingModule.h"

#include "ErrorUtils.h"
#include "ICommand.h"
#include "ItemLabelRecord.h"
#include "LayoutUtils.h"
#include "ISession.h"
#include "IVLMMemoryAlloc.h"
#include "RunScriptRecord.h"
#include "ScriptRunner.h"
#include "ScriptUtils.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using RecordBytes::Get;
using RecordBytes::Set;

// Only `text` is lowered, and only its ASCII letters, so `tail` must be given in lower case:
// "A.JSXBIN" matches ".jsxbin", but no text could match ".JSXBIN".
bool EndsWithNoCase(const std::string& text, const char* tail) {
    const std::size_t n = std::strlen(tail);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[text.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

// Reads a regular file whole, refusing one larger than `limit` bytes before reading it. The file
// is opened without blocking, so that a pipe or device under the name is refused rather than
// waited on.
int16 ReadScriptFile(const std::string& path, int64 limit, std::string& text, std::string& why) {
    // c_str() would end the path at the zero byte, so open() would look for a shorter name than
    // the one the sender gave.
    if (path.find('\0') != std::string::npos) {
        why = "a script name holds a zero byte";
        return kScriptNotFound;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = "the script " + path + " cannot be opened: " + std::strerror(errno);
        return kScriptNotFound;
    }
    struct stat info {};
    int16 status = kScriptRan;
    // The checks ask the open descriptor, not the path, so they describe the very file that is
    // read below even if the name is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "the script " + path + " is not a file";
        status = kScriptNotFound;
    } else if (info.st_size > limit) {
        why = "the script " + path + " (" + std::to_string(info.st_size) + " bytes) is larger than the memory limit of " +
              std::to_string(limit) + " bytes";
        status = kScriptMemoryLimit;
    } else {
        // The buffer keeps the size that passed the limit check, so a file that grows during the
        // read cannot push the text beyond the limit.
        text.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::read(fd, &text[done], text.size() - done);
            // A signal can interrupt a read before any byte arrives; that is no end of file, so
            // the read is repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        // A file that changed size while it was read is taken as far as it was read.
        text.resize(done);
    }
    ::close(fd);
    return status;
}

int16 StatusOf(ScriptRunEnd end) {
    switch (end) {
        case ScriptRunEnd::kRan: return kScriptRan;
        case ScriptRunEnd::kSyntaxError: return kScriptSyntaxError;
        case ScriptRunEnd::kThrew: return kScriptThrew;
        case ScriptRunEnd::kTimeLimit: return kScriptTimeLimit;
        case ScriptRunEnd::kMemoryLimit: return kScriptMemoryLimit;
    }
    // Reached only by a value outside the enumeration; it counts as a failure rather than as a run
    // that ended well.
    return kScriptThrew;
}

// Hands the result text to the sender in a block of the memory-block service.
int16 StoreResult(const std::string& text, char** textOut, int32* lengthOut) {
    // When no text is wanted the length is not stored either: it keeps the 0 that RunScript wrote.
    if (!textOut) return kScriptRan;
    // Leaves room for the terminating zero within int32: the longest text accepted has INT32_MAX -
    // 1 bytes and asks for a block of INT32_MAX.
    if (text.size() >= static_cast<std::size_t>(INT32_MAX)) return kScriptNoMemory;
    InterfacePtr<IVLMMemoryAlloc> memory(GetExecutionContextSession(), UseDefaultIID());
    if (!memory) return kScriptNoMemory;
    auto* block = static_cast<char*>(memory->Allocate(static_cast<int32>(text.size() + 1)));
    if (!block) return kScriptNoMemory;
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    *textOut = block;
    if (lengthOut) *lengthOut = static_cast<int32>(text.size());
    return kScriptRan;
}

}  // namespace

void ScriptingSupportModule::HandleRequest(void* block) {
    if (!block) return;
    const int32 opcode = TGPXModuleRequest::GetOpcode(block);
    if (opcode == RunScriptRecord::kOpcode) return RunScript(block);
    if (opcode == ItemLabelRecord::kQueryOpcode || opcode == ItemLabelRecord::kSetOpcode)
        return ServeItemLabel(block, opcode);
}

namespace {

// The longest start of `text` that fits `limit` bytes without cutting a UTF-8 sequence.
std::size_t Utf8Prefix(const std::string& text, std::size_t limit) {
    // Past this test the text is longer than `limit`, so text[cut] below is a valid index. With a
    // limit of 255 and a three-byte character at bytes 254 to 256, byte 255 is a continuation
    // byte, the cut steps back to 254, finds the lead byte there and drops the character whole.
    if (text.size() <= limit) return text.size();
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

bool IsUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the sequence's length: 0xC3 >> 5 is 0x6, hence two
        // bytes. A continuation byte (0x80 to 0xBF) in lead position matches no pattern and yields
        // 0.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The length is checked before the loop below reads the continuation bytes, so a sequence
        // cut off at the end of the text is refused without reading past it.
        if (n == 0 || i + n > text.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

void ScriptingSupportModule::ServeItemLabel(void* block, int32 opcode) {
    using namespace ItemLabelRecord;
    void* status = TGPXModuleRequest::GetArgs(block);
    void* args = TGPXModuleRequest::GetExtra(block);
    auto answer = [block, status](int16 code) {
        TGPXModuleRequest::SetResult(block, code);
        if (status) Set<int32>(status, ModuleStatusRecord::kStatus, code);
    };
    if (!status || !args) return answer(kItemLabelBadRequest);
    const auto* item = Get<const UIDRef*>(args, LargeRequestArgs::SlotOffset(kItemSlot));
    auto* label = Get<unsigned char*>(args, LargeRequestArgs::SlotOffset(kLabelSlot));
    if (!item || !label) return answer(kItemLabelBadRequest);

    if (opcode == kSetOpcode) {
        // The length byte is read as unsigned, so it spans 0 to 255; a length of 0 passes an empty
        // label on to the host.
        const std::string text(reinterpret_cast<const char*>(label + 1), label[0]);
        if (!IsUtf8(text)) return answer(kItemLabelRefused);
        const ErrorCode err = LayoutUtils::SetItemLabel(UIDList(*item), PMString(text));
        return answer(err == kSuccess ? kItemLabelKnown : kItemLabelRefused);
    }

    // The optional outputs are set before the label is looked up, so they hold the same values
    // whether or not the item carries one.
    if (auto** data = Get<void**>(args, LargeRequestArgs::SlotOffset(kDataSlot))) *data = nullptr;
    if (auto* flag = Get<uint8*>(args, LargeRequestArgs::SlotOffset(kFlagSlot))) *flag = 0;
    for (int32 i = 0; i < kValueCount; ++i)
        if (auto* value = Get<int32*>(args, LargeRequestArgs::SlotOffset(kFirstValueSlot + i))) *value = 0;
    const std::string text = LayoutUtils::GetItemLabel(*item).GetUTF8String();
    const std::size_t length = Utf8Prefix(text, kLabelLimit);
    // Fits the byte because kLabelLimit is 255; an item without a label gets length 0.
    label[0] = static_cast<unsigned char>(length);
    std::memcpy(label + 1, text.data(), length);
    answer(text.empty() ? kItemLabelUnknown : kItemLabelKnown);
}

void ScriptingSupportModule::RunScript(void* block) {
    void* status = TGPXModuleRequest::GetArgs(block);
    void* args = TGPXModuleRequest::GetExtra(block);
    auto answer = [block, status](int16 code) {
        TGPXModuleRequest::SetResult(block, code);
        if (status) Set<int32>(status, ModuleStatusRecord::kStatus, code);
    };
    if (!status || !args) return answer(kScriptBadRequest);

    auto* name = Get<const unsigned char*>(args, LargeRequestArgs::SlotOffset(RunScriptRecord::kNameSlot));
    auto* textOut = Get<char**>(args, LargeRequestArgs::SlotOffset(RunScriptRecord::kResultTextSlot));
    auto* lengthOut = Get<int32*>(args, LargeRequestArgs::SlotOffset(RunScriptRecord::kResultLengthSlot));
    auto* folder = Get<const char*>(args, LargeRequestArgs::SlotOffset(RunScriptRecord::kFolderSlot));
    // Cleared before the first check that can fail with an argument record at hand, so the sender
    // does not take an old pointer for a result it must free.
    if (textOut) *textOut = nullptr;
    if (lengthOut) *lengthOut = 0;

    ScriptHost::RunReport report;
    if (!name || name[0] == 0) {
        report.status = kScriptBadRequest;
        report.message = "no script name";
        ScriptHost::ReportRun(report);
        return answer(kScriptBadRequest);
    }
    report.script.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    // A null or empty folder leaves the name as the whole path; otherwise "scripts" and "a.jsx"
    // give "scripts/a.jsx".
    const std::string path = folder && folder[0] ? std::string(folder) + "/" + report.script : report.script;
    const ScriptHost::Limits limits = ScriptHost::GetLimits();

    std::string source;
    int16 code = ReadScriptFile(path, limits.memoryBytes, source, report.message);
    // Tested after the read, so a compiled script that is missing or too large answers with that
    // status instead.
    if (code == kScriptRan && EndsWithNoCase(report.script, ".jsxbin")) {
        code = kScriptCompiledNotRunnable;
        report.message = "the script " + report.script +
                         " is compiled (.jsxbin), a form that cannot run here; run its .jsx source instead";
    }
    if (code == kScriptRan) {
        // The whole run is one undo step, and a run that does not end well is taken back whole.
        // Inside another command's Do no sequence can begin: that command's own frame decides.
        ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
        if (sequence) sequence->SetName(PMString(("Run Script '" + report.script + "'").c_str()));
        ScriptRunOutcome outcome = RunScriptSource(source, report.script, {limits.timeMs, limits.memoryBytes});
        // A set the script caught after the host refused it may have left part of a change that
        // only the whole run can take back: the run fails with it.
        const ErrorCode pending = ErrorUtils::PMGetGlobalErrorCode();
        // Applies only to a run that ended well, so a script's own error keeps its message.
        // Without a sequence of its own the run leaves the pending code to the enclosing command.
        if (sequence && outcome.end == ScriptRunEnd::kRan && pending != kSuccess) {
            outcome.end = ScriptRunEnd::kThrew;
            outcome.hasResult = false;
            outcome.message = "a change the host refused (error " + std::to_string(pending) +
                              ") was caught by the script; the run is taken back";
        }
        if (sequence) {
            if (outcome.end == ScriptRunEnd::kRan) {
                (void)CmdUtils::EndCommandSequence(sequence);  // the code is clear: it commits
            } else {
                CmdUtils::AbortCommandSequence(sequence);
            }
        }
        // The sequence is closed by now: if storing the result text fails below, the answer
        // changes but the script's edits are not taken back.
        code = StatusOf(outcome.end);
        if (code != kScriptRan) {
            report.message = report.script + (outcome.line > 0 ? " line " + std::to_string(outcome.line) : "") + ": " +
                             outcome.message;
        } else if (outcome.hasResult) {
            report.hasResult = true;
            report.result = outcome.result;
            code = StoreResult(outcome.result, textOut, lengthOut);
            if (code != kScriptRan) report.message = "no memory block for the result text";
        }
    }
    report.status = code;
    ScriptHost::ReportRun(report);
    answer(code);
}
