// The output-format table and the hand-off of jobs to output-format modules.
//
// Output formats (PostScript, PDF, PPML, VIPP ...) are made by modules outside the plug-in. Each
// registers itself at run time (requests 302 and 305); the registrations live in the 10-row table
// of the main preferences block (MainPrefsBlock.h, OutputFormatRow*), which start-up cuts back to
// its one built-in row, so a session knows only the modules that registered in it. When a merge
// run of the output kind starts, the job goes to the module that serves the chosen format
// (request 306), which is then polled while the run proceeds (request 307).
#pragma once

#include "PMString.h"
#include "PMTypes.h"

#include <cstddef>
#include <filesystem>
#include <optional>

// ---- Registration record (the args of requests 302 and 305) ----------------------------------
// The sender's description of its module; nothing is written back into it.
namespace OutputRegistration {
constexpr std::size_t kFormatCode = 12;   // int32
constexpr std::size_t kValue16 = 16;      // int32, kept in the row at +4
constexpr std::size_t kValue22 = 22;      // int16, kept at +8
constexpr std::size_t kValue24 = 24;      // int16, kept at +10
constexpr std::size_t kValue26 = 26;      // int16, kept at +12
constexpr std::size_t kName = 28;         // length-prefixed text
constexpr std::size_t kModuleCode = 160;  // int32: the module that serves the format
constexpr std::size_t kSize = 164;        // the record reaches at least to the module code's end
static_assert(kModuleCode + 4 == kSize, "the module code ends the part that is read");
}  // namespace OutputRegistration

// ---- Output job record (the args of requests 306 and 307): 224 bytes, cleared ----------------
// Only 306 fills more than the module code. The extended record of 306 holds the number of the
// run's selected records; 307 hands eight addresses in the extended record's slots instead.
namespace OutputJob {
constexpr std::size_t kSize = 224;
constexpr std::size_t kDocument = 96;          // UIDRef (16 bytes): the document the run processes
constexpr std::size_t kCurrentRecord = 112;    // int32
constexpr std::size_t kRecordEnd = 116;        // int32: the run's record count + current record
constexpr std::size_t kCopies = 120;           // int32: copies per record
constexpr std::size_t kSequencingMode = 124;   // int32
constexpr std::size_t kFirstRecordOffset = 128;  // int32: 1 when the first record holds the names
constexpr std::size_t kStackSubsetFirst = 132;   // int32: first record of the stack subset - 1
constexpr std::size_t kStackSubsetLast = 136;    // int32
constexpr std::size_t kRecordSets = 140;         // int32
constexpr std::size_t kHandOffOption1 = 144;     // byte: MainPrefs +8773
constexpr std::size_t kModuleCode = 160;         // int32 (the router reads it here)
constexpr std::size_t kRequestRunActive = 164;   // byte
constexpr std::size_t kRequesterWantsAlerts = 165;  // byte
constexpr std::size_t kHandOffOption2 = 166;     // byte: MainPrefs +8777
constexpr std::size_t kHandOffOption3 = 167;     // byte: MainPrefs +8778, inverted as stored
constexpr std::size_t kFirstFile = 168;          // pointer: first file reference of the job (a path)
constexpr std::size_t kFirstValue = 176;         // int32
constexpr std::size_t kSecondFile = 184;         // pointer
constexpr std::size_t kSecondValue = 192;        // int32
constexpr std::size_t kJobString = 200;          // pointer: host string of the job (a PMString)
constexpr std::size_t kThirdValue = 208;         // int32
constexpr std::size_t kSelectionCount = 124;     // in the extended record of 306: int32
constexpr int32 kPollAddressCount = 8;           // 307: extended record slots 1 to 8
static_assert(kJobString + 8 <= kThirdValue && kThirdValue + 4 <= kSize, "the fields fit the record");
}  // namespace OutputJob

// Format codes the table gives a meaning of its own.
constexpr int32 kOutputFormatTakesFirstRow = 11011;  // replaces row 0 (the built-in placeholder)
constexpr int32 kOutputFormatVIPPDriver = 2001;
constexpr int32 kOutputFormatVIPPModule = 11005;
constexpr int32 kOutputFormatVIPPDatabase = 1003;    // the row 2001 and 11005 bring
constexpr int32 kOutputFormatPrintStreamer = 3000;
constexpr int32 kOutputFormatPrintStreamerRow = 1009;
constexpr const char* kVIPPDatabaseFormatName = "Xerox VIPP (Database Mode)";
constexpr const char* kPrintStreamerFormatName = "Xeikon PrintStreamer";
// Longest format name a row keeps; a longer one is cut.
constexpr int32 kOutputFormatNameMax = 64;

// The answer of the hand-off and the poll when no module serves the format or the request did
// not arrive.
constexpr int16 kOutputModuleUnreachable = -1;

// Enters the module that `registration` describes into the table and saves the preferences file
// (also when no row was free and nothing was entered). A null record does nothing at all.
void RegisterOutputFormatModule(const void* registration);
// Requests 302 and 305: the block's args is the registration record; the block's result stays 0.
void ServeRegisterOutputModule(void* block);

// The format code of the first row named exactly `name` (length-prefixed), 0 when none.
int32 GetOutputFormatCodeByName(const unsigned char* name);
// True when a row holds the format code (0 is never a format).
bool IsOutputFormatRegistered(int32 formatCode);
// True when a row of the format code names a module that serves it (the run starts of the output
// kinds need one).
bool IsOutputFormatServed(int32 formatCode);

// The job parameters a module's begin-job request gives for the output-format module: two file
// references, a host string and three values, each reference only when given. The hand-off passes
// them on unchanged: the job record points at the copies kept here, which live until the
// parameters are replaced or cleared.
struct OutputJobParameters {
    std::optional<std::filesystem::path> firstFile;
    int32 firstValue = 0;
    std::optional<std::filesystem::path> secondFile;
    int32 secondValue = 0;
    std::optional<PMString> jobString;
    int32 thirdValue = 0;
};
// Keeps copies of the job parameters, replacing those before.
void SetOutputJobParameters(const OutputJobParameters& parameters);
// Forgets the job parameters (none given, values 0); the engine's run-state reset calls it.
void ClearOutputJobParameters();
// The job parameters kept now.
const OutputJobParameters& GetOutputJobParameters();

// Hands the current run's job to the module serving `formatCode` (request 306): 0 when it took
// the job, kOutputModuleUnreachable when no row with a module serves the format or the request
// did not arrive, otherwise the module's answer. The job record carries the run state and the job
// parameters (GetOutputJobParameters).
[[nodiscard]] int16 HandOffOutputJob(int32 formatCode);
// Polls that module (request 307) with the address of a byte and seven addresses of run values;
// answers as HandOffOutputJob.
[[nodiscard]] int16 PollOutputModule(int32 formatCode, uint8* stopFlag, void* const runValues[7]);

// Adds the item of an output format to the plug-in's internal pop-up menu through the host's
// menu manager; only the formats that have an item (11011, 11007, 11001, 11003) add one.
void AddOutputFormatMenuItem(int32 formatCode);
constexpr const char* kInternalPopupMenuName = "0x1B9B00kTGPXInternalPopupMenuNameKey";
