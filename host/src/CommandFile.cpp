// The host command file interpreter.
#include "CommandFile.h"

#include "HostFiles.h"

#include "CAlert.h"
#include "FileChoosers.h"
#include "HostSettings.h"
#include "IDocument.h"
#include "IIdleTask.h"
#include "IModuleInterface.h"
#include "ISession.h"

#include <climits>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Runs text commands, one per line, against the host. RunFile loads the bytes, RunText cuts them
// into lines, and RunLine splits a line into words, finds the verb in the Commands() table and
// calls its handler with all the words, the verb at index 0. The first line that does not return
// kSuccess ends the run. The output of the last command run, other than `expect`, is held in
// LastOutput() for a later `expect` to search. Lines that queue answers or file choices must come
// before the line that uses them. Register adds further verbs to the same table.
const char* KindName(CAlert::Kind kind) {
    switch (kind) {
        case CAlert::Kind::kError: return "error";
        case CAlert::Kind::kWarning: return "warning";
        case CAlert::Kind::kInformation: return "information";
        case CAlert::Kind::kQuestion: return "question";
    }
    return "?";
}

// The whole word must be the number: a NUL inside it ends the C string the conversion reads,
// so the word's end, not the first NUL, is where the number must end.
bool ParseNumber(const std::string& text, int64& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the base: "0x218" gives 536 and "010" gives 8.
    value = std::strtoll(text.c_str(), &end, 0);
    // A number beyond 64 bits is clamped by strtoll and reported through ERANGE alone, which is
    // why errno is zeroed before the call.
    return end == text.c_str() + text.size() && errno != ERANGE;
}

// Joins the words from index `from` on with single blanks, so quotes and runs of blanks outside
// quotes are lost. The result is empty when there are no such words.
std::string Rest(const std::vector<std::string>& args, size_t from) {
    std::string text;
    for (size_t i = from; i < args.size(); ++i) {
        if (i > from) text += ' ';
        text += args[i];
    }
    return text;
}

const char* ChooserKindName(ChooserRecord::Kind kind) {
    switch (kind) {
        case ChooserRecord::Kind::kFolder: return "folder";
        case ChooserRecord::Kind::kOpen: return "open";
        case ChooserRecord::Kind::kSave: return "save";
    }
    return "?";
}

// "chooser open "Title" [Data Files (*.txt;*.csv) | All Files (*)] -> /path (filter 0)"
void PrintChooser(const ChooserRecord& r, std::ostream& out) {
    out << "chooser " << ChooserKindName(r.kind) << " \"" << r.title << "\"";
    if (!r.filters.empty()) {
        out << " [";
        for (size_t i = 0; i < r.filters.size(); ++i) {
            out << (i ? " | " : "") << r.filters[i].description << " (" << r.filters[i].patterns << ")";
        }
        out << "]";
    }
    // Only a save chooser has a proposed name to print.
    if (r.kind == ChooserRecord::Kind::kSave) out << " name \"" << r.proposedName << "\"";
    // A cancelled chooser ends its line with the reason; a path and a filter index are printed
    // only for a choice that was made.
    if (!r.chosen) {
        out << " -> cancelled: " << r.why << "\n";
        return;
    }
    out << " -> " << r.path;
    if (r.kind != ChooserRecord::Kind::kFolder) out << " (filter " << r.filterIndex << ")";
    out << "\n";
}

// What the last command line printed (`expect` reads it).
std::string& LastOutput() {
    // Being a local static, the text is built on first use and then shared by RunLine, RunText and
    // the `expect` handler.
    static std::string text;
    return text;
}

std::map<std::string, CommandFile::Command>& Commands() {
    // Built on the first call, with the built-in verbs already in it, so Register works however
    // early it is called.
    static std::map<std::string, CommandFile::Command> commands = {
        {"tick",
         [](const std::vector<std::string>& a, std::ostream& out) {
             int64 n = 1;
             // Without an argument n stays 1. `tick 0` is valid and does nothing, while `tick -1`
             // and anything above kMaxTicks print the usage and fail.
             if (a.size() > 2 || (a.size() > 1 && (!ParseNumber(a[1], n) || n < 0 || n > CommandFile::kMaxTicks))) {
                 static const std::string usage = "tick [N] (N from 0 to " + std::to_string(CommandFile::kMaxTicks) + ")";
                 return CommandFile::Usage(out, usage.c_str());
             }
             for (int64 i = 0; i < n; ++i) IdleTaskManager::TickOnce();
             return kSuccess;
         }},
        {"advance",
         [](const std::vector<std::string>& a, std::ostream& out) {
             int64 ms = 0;
             if (a.size() != 2 || !ParseNumber(a[1], ms) || ms < 0 || ms > CommandFile::kMaxAdvanceMs) {
                 static const std::string usage =
                     "advance MS (MS from 0 to " + std::to_string(CommandFile::kMaxAdvanceMs) + ")";
                 return CommandFile::Usage(out, usage.c_str());
             }
             // The cast cannot wrap, because negative values were refused above.
             IdleTaskManager::Advance(static_cast<uint64>(ms));
             return kSuccess;
         }},
        {"answer",
         [](const std::vector<std::string>& a, std::ostream& out) {
             if (a.size() < 2) return CommandFile::Usage(out, "answer B [B ...]");
             for (size_t i = 1; i < a.size(); ++i) {
                 int64 b = 0;
                 if (!ParseNumber(a[i], b)) return CommandFile::Usage(out, "answer B [B ...]");
                 // Questions take the answers in order: after `answer 2 1` the next question gets
                 // button 2 and the one after it button 1.
                 AlertLog::QueueAnswer(static_cast<int32>(b));
             }
             return kSuccess;
         }},
        {"alerts",
         [](const std::vector<std::string>&, std::ostream& out) {
             for (const AlertRecord& r : AlertLog::Entries()) {
                 out << "alert " << KindName(r.kind) << (r.shown ? "" : " (not shown)") << ": " << r.text;
                 if (r.kind == CAlert::Kind::kQuestion) out << " -> " << r.answer;
                 out << "\n";
             }
             // Listing empties the log, so a later `expect-alert` sees only newer alerts. The
             // printed list can still be searched with `expect`.
             AlertLog::Clear();
             return kSuccess;
         }},
        {"expect-alert",
         [](const std::vector<std::string>& a, std::ostream& out) {
             const std::string wanted = Rest(a, 1);
             for (const AlertRecord& r : AlertLog::Entries()) {
                 // Any alert still in the log may match, not just the newest. The log is left as
                 // it is, so several lines can check the same alert.
                 if (r.text.find(wanted) != std::string::npos) return kSuccess;
             }
             out << "no alert contains \"" << wanted << "\"\n";
             return kFailure;
         }},
        {"expect",
         [](const std::vector<std::string>& a, std::ostream& out) {
             const std::string wanted = Rest(a, 1);
             // An empty text would be found in any output, so the check would pass without testing
             // anything.
             if (wanted.empty()) return CommandFile::Usage(out, "expect TEXT");
             if (LastOutput().find(wanted) != std::string::npos) return kSuccess;
             out << "the last output does not contain \"" << wanted << "\"\n";
             return kFailure;
         }},
        {"request",
         [](const std::vector<std::string>& a, std::ostream& out) {
             int64 iid = 0, opcode = 0, preset = -1018;
             if (a.size() < 3 || a.size() > 4 || !ParseNumber(a[1], iid) || !ParseNumber(a[2], opcode) ||
                 (a.size() == 4 && !ParseNumber(a[3], preset))) {
                 return CommandFile::Usage(out, "request IID OPCODE [PRESET]");
             }
             // A bare request block: result, opcode, and two null record pointers.
             alignas(8) unsigned char block[24] = {};
             const int32 result32 = static_cast<int32>(preset), opcode32 = static_cast<int32>(opcode);
             // The result occupies bytes 0 to 3 and the opcode bytes 4 to 7; the other 16 bytes
             // stay zero. memcpy writes the fields without treating the byte array as integers.
             std::memcpy(block, &result32, 4);
             std::memcpy(block + 4, &opcode32, 4);
             // Checked before the cast below, which would otherwise turn 0x100000001 into
             // interface 1.
             if (iid < 0 || iid > UINT32_MAX) return CommandFile::Usage(out, "request IID OPCODE [PRESET]");
             ISession* session = GetExecutionContextSession();
             InterfacePtr<IPMUnknown> answer(session, InterfaceID(static_cast<uint32>(iid)));
             if (!answer) {
                 out << "request: no module answers 0x" << std::hex << iid << std::dec << "\n";
                 return kFailure;
             }
             // Any interface of the session answers its ID; only a module interface takes a
             // request block, so anything else is refused rather than called.
             auto* module = dynamic_cast<IModuleInterface*>(answer.get());
             if (!module) {
                 out << "request: 0x" << std::hex << iid << std::dec << " is not a module interface\n";
                 return kFailure;
             }
             module->HandleRequest(block);
             int32 result = 0;
             // The module writes its result over the preset, in the same block, so it is read back
             // from offset 0.
             std::memcpy(&result, block, 4);
             out << "request result " << result << "\n";
             // Modules answer failures with negative codes; the default preset is one of them, so
             // a request the module left unanswered fails too.
             if (result < 0) {
                 out << "request: the module answered with the failure " << result << "\n";
                 return kFailure;
             }
             return kSuccess;
         }},
        {"language",
         [](const std::vector<std::string>& a, std::ostream& out) {
             if (a.size() != 2) return CommandFile::Usage(out, "language NAME");
             HostSettings::SetUILanguageName(a[1]);
             return kSuccess;
         }},
        {"clipboard",
         [](const std::vector<std::string>& a, std::ostream&) {
             // `clipboard a   b` sets "a b"; put the text in quotes to keep its blanks. With no
             // text the clipboard becomes empty.
             HostSettings::SetClipboardText(Rest(a, 1));
             return kSuccess;
         }},
        {"choose",
         [](const std::vector<std::string>& a, std::ostream& out) {
             int32 filter = -1;
             // An index given on the line must be 0 or more, so the -1 passed to QueueChoice can
             // only mean that none was given.
             const bool badFilter = a.size() == 3 && (!CommandFile::ParseInt(a[2], filter) || filter < 0);
             if (a.size() < 2 || a.size() > 3 || badFilter) {
                 return CommandFile::Usage(out, "choose PATH [FILTER-INDEX]");
             }
             FileChoosers::QueueChoice(a[1], filter);
             return kSuccess;
         }},
        {"cancel-chooser",
         [](const std::vector<std::string>& a, std::ostream& out) {
             if (a.size() != 1) return CommandFile::Usage(out, "cancel-chooser");
             FileChoosers::QueueCancel();
             return kSuccess;
         }},
        {"choosers",
         [](const std::vector<std::string>&, std::ostream& out) {
             for (const ChooserRecord& r : FileChoosers::Shown()) PrintChooser(r, out);
             // Cleared after printing, so each listing holds only the choosers shown since the one
             // before.
             FileChoosers::ClearShown();
             return kSuccess;
         }},
        {"echo",
         [](const std::vector<std::string>& a, std::ostream& out) {
             // This replaces the output of the command before it, so an `expect` for that command
             // belongs ahead of the `echo`.
             out << Rest(a, 1) << "\n";
             return kSuccess;
         }},
    };
    return commands;
}

}  // namespace

std::vector<std::string> CommandFile::SplitWords(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // Trailing blanks end the line here without adding an empty word; an empty word has to be
        // written as "".
        if (i >= line.size()) break;
        std::string word;
        if (line[i] == '"') {
            // Blanks inside quotes belong to the word, and a missing closing quote makes it run to
            // the end of the line. There is no escape for a quote. `choose "/a b" 1` gives three
            // words: choose, /a b and 1.
            for (++i; i < line.size() && line[i] != '"'; ++i) word += line[i];
            ++i;
        } else {
            for (; i < line.size() && line[i] != ' ' && line[i] != '\t'; ++i) word += line[i];
        }
        words.push_back(word);
    }
    return words;
}

ErrorCode CommandFile::RunLine(const std::string& rawLine, std::ostream& out) {
    std::string line = rawLine;
    // RunText has already cut at the CR, so this matters for lines passed in directly.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    // Blank lines and comments succeed and leave the last output alone. Past this point the line
    // has a non-blank character, so SplitWords returns at least one word and words[0] exists. A #
    // further along is ordinary text.
    if (first == std::string::npos || line[first] == '#') return kSuccess;
    std::vector<std::string> words = SplitWords(line);
    // The comparison with the raw line makes sure the verb was written without quotes; otherwise
    // first + 6 would not be the end of the verb.
    if (words[0] == "expect" && line.compare(first, 6, "expect") == 0) {
        // The text to find is the rest of the line as written, quotes and runs of blanks
        // included; one pair of quotes around all of it is dropped.
        const size_t from = line.find_first_not_of(" \t", first + 6);
        std::string text = from == std::string::npos ? std::string() : line.substr(from);
        text.erase(text.find_last_not_of(" \t") + 1);
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
        words = {"expect", text};
    }
    auto it = Commands().find(words[0]);
    if (it == Commands().end()) {
        out << "unknown command: " << words[0] << "\n";
        return kFailure;
    }
    // The line's output is kept for `expect`, which checks it and so leaves it in place.
    std::ostringstream printed;
    // The handler runs before LastOutput() is replaced, which is how `expect` still finds the text
    // of the earlier command.
    const ErrorCode err = it->second(words, printed);
    out << printed.str();
    // A failing command's output is kept as well, and a command that prints nothing leaves an
    // empty text. `expect` must therefore come before any other command that runs.
    if (words[0] != "expect") LastOutput() = printed.str();
    return err;
}

ErrorCode CommandFile::RunText(const std::string& text, std::ostream& out) {
    // Keeps an `expect` at the start of this run from matching output left by an earlier one.
    LastOutput().clear();
    // A line ends at LF, CR LF or a lone CR (files written on any system run the same).
    size_t at = 0;
    for (int lineNo = 1; at < text.size(); ++lineNo) {
        const size_t stop = text.find_first_of("\r\n", at);
        const std::string line = text.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
        if (stop == std::string::npos) {
            at = text.size();
        } else {
            // CR LF counts as one ending: in "a\r\nb" the CR is at 1, so the next line starts at
            // 3. Stepping by 1 there would add an empty line and put the reported line numbers
            // off.
            at = stop + (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n' ? 2 : 1);
        }
        ErrorCode err = RunLine(line, out);
        // Blank and comment lines are counted too, so the number printed below matches the line in
        // an editor.
        if (err == kSuccess) continue;
        out << "command file stopped at line " << lineNo << ": " << line << "\n";
        return err;
    }
    return kSuccess;
}

ErrorCode CommandFile::RunFile(const std::string& path, std::ostream& out) {
    // A folder or a file that cannot be read runs nothing and fails: the caller must not take a
    // command file it never read for one that ran.
    std::vector<uint8> bytes;
    std::string why;
    const ErrorCode err = hostimpl::ReadWholeFile(path, bytes, why, static_cast<uint64>(kMaxCommandFileBytes));
    if (err != kSuccess) {
        out << "cannot read command file " << path << " (" << why << ")\n";
        return err;
    }
    // Built from the byte range rather than a C string, so a NUL in the file does not cut the text
    // short.
    return RunText(std::string(bytes.begin(), bytes.end()), out);
}

// A verb that is already in the table, built-in ones included, gets the new command in place of
// its old one.
void CommandFile::Register(const std::string& verb, Command command) { Commands()[verb] = std::move(command); }

bool CommandFile::ParseInt(const std::string& text, int32& value) {
    int64 parsed = 0;
    // The range is tested on the 64-bit value before narrowing: 2147483648 is refused instead of
    // wrapping to a negative number. `value` is left untouched on failure.
    if (!ParseNumber(text, parsed) || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = static_cast<int32>(parsed);
    return true;
}

bool CommandFile::ParseReal(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The conversion must use up the whole word, so "1.5mm" is refused although it begins with a
    // number.
    return end == text.c_str() + text.size();
}

bool CommandFile::ParseUID(const std::string& text, UID& uid) {
    int32 value = 0;
    // "#12" and "12" name the same UID. A lone "#" leaves no digits, which ParseInt refuses.
    const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (!ParseInt(digits, value) || value <= 0) return false;
    uid = UID(static_cast<uint32>(value));
    return true;
}

ErrorCode CommandFile::Usage(std::ostream& out, const char* usage) {
    out << "usage: " << usage << "\n";
    // Always fails, so a handler can return this call directly, and a malformed line stops the
    // command file.
    return kFailure;
}

IDataBase* CommandFile::FrontDataBase(std::ostream& out) {
    IDocument* doc = DocumentManager::GetFrontDocument();
    // The message is printed here, so a caller that gets null for want of a document only has to
    // return its failure.
    if (!doc) out << "no document is open\n";
    return doc ? doc->GetDocDataBase() : nullptr;
}
