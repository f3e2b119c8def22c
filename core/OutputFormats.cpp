// The output-format table and the job hand-off; see OutputFormats.h.
#include "OutputFormats.h"

#include "EngineState.h"
#include "IActionManager.h"
#include "MainPrefs.h"
#include "MergeRunState.h"
#include "ModuleRequest.h"
#include "ModuleRouter.h"
#include "RecordRanges.h"
#include "RequestRecords.h"

#include <algorithm>
#include <cstring>

namespace {

using RecordBytes::Get;
using RecordBytes::Set;

// A row's name field holds a length byte and up to kOutputFormatNameMax characters (the 66 bytes
// between the row's values and its module code leave room for them).
constexpr ByteText RowNameField(int32 row) { return ByteText{OutputFormatRowName(row).offset, kOutputFormatNameMax + 1}; }
static_assert(OutputFormatRowName(0).offset + kOutputFormatNameMax + 1 <= OutputFormatRowModule(0).offset,
              "a 64-character name ends before the module code");

// The four numbers a registration passes on unchanged to its table row, where value24 becomes the
// row's built-in field.
struct RegistrationValues {
    int32 value16;
    int16 value22;
    int16 value24;
    int16 value26;
};

RegistrationValues ReadValues(const void* registration) {
    return {Get<int32>(registration, OutputRegistration::kValue16), Get<int16>(registration, OutputRegistration::kValue22),
            Get<int16>(registration, OutputRegistration::kValue24), Get<int16>(registration, OutputRegistration::kValue26)};
}

// Zeroing also sets the row's code to 0, which is how FirstEmptyRow recognises a free row.
void ClearRow(int32 row) {
    MainPrefs.Zero(ByteRun{OutputFormatRowOffset(row), kOutputFormatRowSize});
}

// Fills a whole row; the name is a length-prefixed text cut to kOutputFormatNameMax characters.
void FillRow(int32 row, int32 code, const RegistrationValues& values, const unsigned char* name, int32 moduleCode) {
    // Clearing first leaves no bytes of an earlier, longer name behind the new one.
    ClearRow(row);
    MainPrefs.Set(OutputFormatRowCode(row), code);
    MainPrefs.Set(OutputFormatRowKind(row), values.value16);
    MainPrefs.Set(OutputFormatRowValue8(row), values.value22);
    MainPrefs.Set(OutputFormatRowBuiltIn(row), values.value24);
    MainPrefs.Set(OutputFormatRowValue12(row), values.value26);
    unsigned char text[kOutputFormatNameMax + 1] = {};
    // A null name counts as empty, and the length byte is rewritten to match the cut: an
    // 80-character name is stored as its first 64 characters with length 64.
    const int32 length = std::min<int32>(name ? name[0] : 0, kOutputFormatNameMax);
    text[0] = static_cast<unsigned char>(length);
    if (length > 0) std::memcpy(text + 1, name + 1, static_cast<std::size_t>(length));
    MainPrefs.SetText(RowNameField(row), text);
    MainPrefs.Set(OutputFormatRowModule(row), moduleCode);
}

// Enters a row under a fixed C-string name, converted to the length-prefixed form FillRow expects.
// The module code is 0, so such a row counts as registered but ServingModule passes over it.
void FillRowNamed(int32 row, int32 code, const RegistrationValues& values, const char* name) {
    unsigned char text[kOutputFormatNameMax + 1] = {};
    const std::size_t length = std::min<std::size_t>(std::strlen(name), kOutputFormatNameMax);
    text[0] = static_cast<unsigned char>(length);
    std::memcpy(text + 1, name, length);
    FillRow(row, code, values, text, 0);
}

// Answers the lowest free row, or -1 when all rows hold a code.
int32 FirstEmptyRow() {
    for (int32 row = 0; row < kOutputFormatRowCount; ++row)
        if (MainPrefs.Get(OutputFormatRowCode(row)) == 0) return row;
    return -1;
}

// The module code of the first row of the format that a module serves; 0 when none does (a row
// that no module serves does not end the search).
int32 ServingModule(int32 formatCode) {
    for (int32 row = 0; row < kOutputFormatRowCount; ++row) {
        if (MainPrefs.Get(OutputFormatRowCode(row)) != formatCode) continue;
        const int32 module = MainPrefs.Get(OutputFormatRowModule(row));
        if (module != 0) return module;
    }
    return 0;
}

void EnterRegistration(const void* registration) {
    const int32 code = Get<int32>(registration, OutputRegistration::kFormatCode);
    const RegistrationValues values = ReadValues(registration);
    const auto* name = static_cast<const unsigned char*>(registration) + OutputRegistration::kName;
    const int32 module = Get<int32>(registration, OutputRegistration::kModuleCode);

    // Handled before the search for a free row, so it replaces whatever row 0 holds and succeeds
    // even when the table is full.
    if (code == kOutputFormatTakesFirstRow) return FillRow(0, code, values, name, module);

    const int32 row = FirstEmptyRow();
    if (row < 0) return;  // the table is full: the module is not entered
    switch (code) {
    case kOutputFormatVIPPDriver:
        // The database-mode row stands for the driver; once it is there, the driver only keeps a
        // row of its code.
        if (IsOutputFormatRegistered(kOutputFormatVIPPDatabase)) {
            // Clearing before setting the code leaves a row with neither name nor module, so this
            // row alone does not make the format served.
            ClearRow(row);
            MainPrefs.Set(OutputFormatRowCode(row), code);
        } else {
            FillRowNamed(row, kOutputFormatVIPPDatabase, values, kVIPPDatabaseFormatName);
        }
        return;
    case kOutputFormatPrintStreamer:
        // The row gets its own code and a fixed name in place of those in the registration.
        return FillRowNamed(row, kOutputFormatPrintStreamerRow, values, kPrintStreamerFormatName);
    case kOutputFormatVIPPModule:
        FillRow(row, code, values, name, module);
        // The module's own row comes first, and a database-mode row follows unless one is
        // registered already. A module entered in the last row has no row after it, so the
        // companion row is left out.
        if (!IsOutputFormatRegistered(kOutputFormatVIPPDatabase) && row + 1 < kOutputFormatRowCount)
            FillRowNamed(row + 1, kOutputFormatVIPPDatabase, values, kVIPPDatabaseFormatName);
        return;
    default:
        FillRow(row, code, values, name, module);
        // This is the one branch that also offers the format in the menu, and only in merge mode;
        // AddOutputFormatMenuItem ignores codes it has no item for.
        if (gEngineState.ProductMode == kProductModeMerge) AddOutputFormatMenuItem(code);
        return;
    }
}

}  // namespace

void RegisterOutputFormatModule(const void* registration) {
    // Without a registration nothing is entered and the preferences are not saved.
    if (!registration) return;
    EnterRegistration(registration);
    // A failed save has been reported to the user; the table in memory holds the module anyway.
    (void)SavePrefsFile();
}

// The request's argument area is itself the registration record, read at the OutputRegistration
// offsets.
void ServeRegisterOutputModule(void* block) { RegisterOutputFormatModule(TGPXModuleRequest::GetArgs(block)); }

int32 GetOutputFormatCodeByName(const unsigned char* name) {
    if (!name) return 0;
    for (int32 row = 0; row < kOutputFormatRowCount; ++row) {
        const unsigned char* rowName = MainPrefs.Text(OutputFormatRowName(row));
        // Lengths are compared first, so "Ab" does not match "Abc" and the byte comparison covers
        // the same count on both sides. Letter case matters, and the first matching row wins.
        if (rowName[0] == name[0] && std::memcmp(rowName + 1, name + 1, name[0]) == 0)
            return MainPrefs.Get(OutputFormatRowCode(row));
    }
    return 0;
}

namespace {

// One set of parameters is shared by the setter, the clearing and the hand-off; it is created on
// first use and stays at the same address.
OutputJobParameters& JobParameters() {
    static OutputJobParameters parameters;
    return parameters;
}

}  // namespace

// The begin-job request of a module (op 508) keeps what the module gave.
void SetOutputJobParameters(const OutputJobParameters& parameters) { JobParameters() = parameters; }

// HandOffOutputJob gives the module pointers into this storage, so clearing has to wait until the
// module no longer uses them.
void ClearOutputJobParameters() { JobParameters() = OutputJobParameters(); }

const OutputJobParameters& GetOutputJobParameters() { return JobParameters(); }

// Stricter than being registered: a row of the format must also name a module. Code 0 is turned
// away because it marks empty rows.
bool IsOutputFormatServed(int32 formatCode) { return formatCode != 0 && ServingModule(formatCode) != 0; }

bool IsOutputFormatRegistered(int32 formatCode) {
    // Empty rows hold code 0, so without this test the search would find one and report it as a
    // registered format.
    if (formatCode == 0) return false;
    for (int32 row = 0; row < kOutputFormatRowCount; ++row)
        if (MainPrefs.Get(OutputFormatRowCode(row)) == formatCode) return true;
    return false;
}

int16 HandOffOutputJob(int32 formatCode) {
    // The module is looked up before anything is gathered, so an unserved format is answered at
    // once and no request is sent.
    const int32 module = ServingModule(formatCode);
    if (module == 0) return kOutputModuleUnreachable;

    alignas(8) unsigned char job[OutputJob::kSize] = {};
    UIDRef document = kInvalidUIDRef;
    // Each value starts at zero, which is what the job carries if a getter leaves its output
    // alone.
    int32 current = 0, count = 0, copies = 0, mode = 0, offset = 0, subsetFirst = 0, subsetLast = 0, sets = 0;
    GetProcessedDocumentRef(&document);
    GetCurrentRecordNumber(&current);
    GetRunRecordCount(&count);
    GetRunCopies(&copies);
    GetSequencingMode(&mode);
    GetFirstRecordOffset(&offset);
    GetStackSubsetFirst(&subsetFirst);
    GetStackSubsetLast(&subsetLast);
    GetRecordSetCount(&sets);
    RecordBytes::SetUIDRef(job, OutputJob::kDocument, document);
    Set<int32>(job, OutputJob::kCurrentRecord, current);
    // The end is one past the last record: starting at record 5 with 10 records gives 15, for
    // records 5 to 14.
    Set<int32>(job, OutputJob::kRecordEnd, count + current);
    Set<int32>(job, OutputJob::kCopies, copies);
    Set<int32>(job, OutputJob::kSequencingMode, mode);
    Set<int32>(job, OutputJob::kFirstRecordOffset, offset);
    Set<int32>(job, OutputJob::kStackSubsetFirst, subsetFirst);
    Set<int32>(job, OutputJob::kStackSubsetLast, subsetLast);
    Set<int32>(job, OutputJob::kRecordSets, sets);
    Set<uint8>(job, OutputJob::kHandOffOption1, MainPrefs.Get(kPrefHandOffOption8773));
    Set<int32>(job, OutputJob::kModuleCode, module);
    Set<uint8>(job, OutputJob::kRequestRunActive, gEngineState.RequestRunActive);
    Set<uint8>(job, OutputJob::kRequesterWantsAlerts, gEngineState.RequesterWantsAlerts);
    Set<uint8>(job, OutputJob::kHandOffOption2, MainPrefs.Get(kPrefHandOffOption8777));
    Set<uint8>(job, OutputJob::kHandOffOption3, MainPrefs.Get(kPrefHandOffOptionInverted));
    // The job parameters go on unchanged, as pointers to the copies kept for the job.
    const OutputJobParameters& parameters = GetOutputJobParameters();
    // A parameter that was not given goes as null. The others point into the kept copies, so
    // replacing or clearing the job parameters changes what the module sees.
    Set<const void*>(job, OutputJob::kFirstFile, parameters.firstFile ? &*parameters.firstFile : nullptr);
    Set<int32>(job, OutputJob::kFirstValue, parameters.firstValue);
    Set<const void*>(job, OutputJob::kSecondFile, parameters.secondFile ? &*parameters.secondFile : nullptr);
    Set<int32>(job, OutputJob::kSecondValue, parameters.secondValue);
    Set<const void*>(job, OutputJob::kJobString, parameters.jobString ? &*parameters.jobString : nullptr);
    Set<int32>(job, OutputJob::kThirdValue, parameters.thirdValue);

    alignas(8) unsigned char extended[LargeRequestArgs::kSize] = {};
    // The selection count travels in the extended arguments, not in the job block with the other
    // run values.
    Set<int32>(extended, OutputJob::kSelectionCount, RunSelectedRecords().Count());
    // Both blocks live on this stack frame, so their addresses are good only for the duration of
    // the call.
    return SendModuleRequestByOpcode(job, extended, 306);
}

int16 PollOutputModule(int32 formatCode, uint8* stopFlag, void* const runValues[7]) {
    const int32 module = ServingModule(formatCode);
    if (module == 0) return kOutputModuleUnreachable;

    alignas(8) unsigned char job[OutputJob::kSize] = {};
    // A poll names only the module; the rest of the job block stays zero.
    Set<int32>(job, OutputJob::kModuleCode, module);
    alignas(8) unsigned char extended[LargeRequestArgs::kSize] = {};
    // The flag's address is sent, not its value, so the caller's variable must stay alive during
    // the call. It takes slot 0, ahead of the run values.
    Set<void*>(extended, LargeRequestArgs::SlotOffset(0), stopFlag);
    // runValues[k] goes to slot k + 1, and a null array fills those slots with null. The array
    // parameter is really a plain pointer, so the caller must supply kPollAddressCount - 1
    // elements.
    for (int32 k = 0; k < OutputJob::kPollAddressCount - 1; ++k)
        Set<void*>(extended, LargeRequestArgs::SlotOffset(k + 1), runValues ? runValues[k] : nullptr);
    return SendModuleRequestByOpcode(job, extended, 307);
}

void AddOutputFormatMenuItem(int32 formatCode) {
    struct FormatItem {
        int32 code;
        uint32 action;
        double position;
    };
    // Only these four formats have a menu item: code 11007, for example, adds action 0x1B9D31 at
    // position 9.0, while a code outside the table adds nothing.
    constexpr FormatItem kItems[] = {
        {11011, 0x1B9D30, 8.0}, {11007, 0x1B9D31, 9.0}, {11001, 0x1B9D32, 10.0}, {11003, 0x1B9D33, 11.0}};
    IMenuManager* menus = GetMenuManager();
    if (!menus) return;
    for (const FormatItem& item : kItems) {
        if (item.code != formatCode) continue;
        // A host that does not know the action adds no item; the format is still in the table
        // and can be chosen by its code.
        (void)menus->AddMenuItem(ActionID(item.action), PMString(kInternalPopupMenuName), PMReal(item.position));
        return;
    }
}
