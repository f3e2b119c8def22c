// The host command file: a small line-based language that drives a session from outside, so
// that whole jobs can run without a user. One command per line (a line ends at LF, CR LF or a
// lone CR); "#" starts a comment; words are separated by blanks, and a word in double quotes may
// hold blanks. A number word is the number and nothing else (a NUL inside it included).
//
//   tick [N]                 run N idle ticks (each advances the clock to the next due task)
//   advance MS               move the clock MS milliseconds, running tasks as they fall due
//   answer B [B ...]         queue answers (1-based buttons) for the next question alerts
//   alerts                   print the alerts recorded so far, then forget them
//   expect-alert TEXT        fail unless a recorded alert contains TEXT
//   expect TEXT              fail unless the output of the last command line (other than
//                            `expect`) contains TEXT, the rest of the line as written (one pair
//                            of quotes around all of it is dropped)
//   request IID OPCODE [PRESET]
//                            send a bare module request to the session interface IID (hex)
//                            and print its result; fails when no module is there or the result
//                            is negative (a failure, or the preset left unanswered)
//   language NAME            set the user-interface language
//   clipboard TEXT           put TEXT on the clipboard
//   echo TEXT                print TEXT
//   choose PATH [FILTER]     the next file or folder chooser picks PATH ("" cancels it), with the
//                            0-based FILTER index of a file chooser's filters
//   cancel-chooser           the next chooser is cancelled
//   choosers                 print the choosers shown so far, then forget them
//
// Further commands are added by the host's areas through Register: the documents' (see docs/host.md)
// and scripting's `script FILE [NAME=VALUE...]`, `script-get OBJECT PROPERTY` and
// `script-set OBJECT PROPERTY VALUE` (Scripting.cpp).
#pragma once

#include "HostAPI.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

class CommandFile {
public:
    using Command = std::function<ErrorCode(const std::vector<std::string>& args, std::ostream& out)>;

    // The most idle ticks one `tick` line or `pubhost --ticks` runs: far past what any command
    // file needs, and few enough that a mistyped count cannot keep the host busy for hours.
    static constexpr int64 kMaxTicks = 100000;
    // The most host-clock time one `advance` line moves on: an hour, each idle task running as
    // often as it falls due.
    static constexpr int64 kMaxAdvanceMs = 3600000;
    // The largest command file read: sixteen MiB of commands is far more than any job holds.
    static constexpr int64 kMaxCommandFileBytes = int64(16) << 20;

    // Runs every line of the file; stops at the first failing command and reports its line. A
    // file that cannot be read (a folder, a pipe, a device, one larger than kMaxCommandFileBytes,
    // a read error) runs nothing and fails.
    HOST_API static ErrorCode RunFile(const std::string& path, std::ostream& out);
    HOST_API static ErrorCode RunText(const std::string& text, std::ostream& out);
    HOST_API static ErrorCode RunLine(const std::string& line, std::ostream& out);
    HOST_API static void Register(const std::string& verb, Command command);
    // Splits a line into words as the command file does.
    HOST_API static std::vector<std::string> SplitWords(const std::string& line);

    // Word parsers shared by the commands of every area. ParseInt takes decimal or 0x hex within
    // 32 bits; ParseUID takes a positive number, with or without a leading '#'.
    HOST_API static bool ParseInt(const std::string& text, int32& value);
    HOST_API static bool ParseReal(const std::string& text, double& value);
    HOST_API static bool ParseUID(const std::string& text, UID& uid);
    // The front document's database, or null after telling `out` that no document is open.
    HOST_API static IDataBase* FrontDataBase(std::ostream& out);
    // Tells `out` how a verb is written ("usage: ...") and answers kFailure.
    HOST_API static ErrorCode Usage(std::ostream& out, const char* usage);
};
