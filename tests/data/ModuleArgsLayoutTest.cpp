// The argument record of the outside data modules has three views: the engine's (DataConnection.h),
// the ODBC module's (OdbcArgs.h) and the HTTP module's (HttpDataModuleRecord.h). The modules stand
// for outside code and keep their own view, so these tests hold the three against each other: every
// field written through one view lands on the same bytes as through the other two, and reads back
// through each.
#include "DataConnection.h"

// The large request's argument record is another record under its own name: a file can hold both.
#include "../../core/RequestRecords.h"
#include "../../modules/http/HttpDataModuleRecord.h"
#include "../../modules/odbc/OdbcArgs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace E = ModuleArgs;
namespace O = OdbcArgs;
namespace H = HttpDataRecord;

enum View { kEngine = 0, kOdbc = 1, kHttp = 2 };
constexpr const char* kViewNames[3] = {"engine", "ODBC module", "HTTP module"};

// A field and where each view puts it; `size` is what is stored there (2 for the header words, 4
// for a whole number in the low bytes of its slot, 8 for a pointer or handle).
struct Field {
    std::string name;
    std::array<std::size_t, 3> at;
    std::size_t size;
};

constexpr std::size_t kPointer = 8, kWhole = 4;

std::size_t Slot(int slot) { return E::SlotOffset(slot); }
std::size_t HttpSlot(int slot) { return H::SlotOffset(slot); }

std::vector<Field> RecordFields() {
    std::vector<Field> fields = {
        {"version", {E::kVersionOffset, O::kVersionOffset, H::kVersionOffset}, 2},
        {"status", {E::kStatusOffset, O::kStatusOffset, H::kStatusOffset}, 2},

        {"alloc env out", {Slot(E::Alloc::kEnvOut), O::kEnvHandlePtr, HttpSlot(H::Alloc::kEnvOut)}, kPointer},
        {"alloc conn out", {Slot(E::Alloc::kConnOut), O::kDbcHandlePtr, HttpSlot(H::Alloc::kConnOut)}, kPointer},

        {"connect env", {Slot(E::Connect::kEnv), O::kEnvHandle, HttpSlot(H::Connect::kEnv)}, kPointer},
        {"connect conn", {Slot(E::Connect::kConn), O::kDbcHandle, HttpSlot(H::Connect::kConn)}, kPointer},
        {"connect name", {Slot(E::Connect::kName), O::kConnectName, HttpSlot(H::Connect::kName)}, kPointer},
        {"connect name length", {Slot(E::Connect::kNameLen), O::kConnectNameLen, HttpSlot(H::Connect::kNameLen)}, kWhole},
        {"connect user", {Slot(E::Connect::kUser), O::kConnectUser, HttpSlot(H::Connect::kUser)}, kPointer},
        {"connect user length", {Slot(E::Connect::kUserLen), O::kConnectUserLen, HttpSlot(H::Connect::kUserLen)}, kWhole},
        {"connect password", {Slot(E::Connect::kPassword), O::kConnectPassword, HttpSlot(H::Connect::kPassword)}, kPointer},
        {"connect password length",
         {Slot(E::Connect::kPasswordLen), O::kConnectPasswordLen, HttpSlot(H::Connect::kPasswordLen)}, kWhole},

        {"prompt env", {Slot(E::Prompt::kEnv), O::kEnvHandle, HttpSlot(H::Prompt::kEnv)}, kPointer},
        {"prompt conn", {Slot(E::Prompt::kConn), O::kDbcHandle, HttpSlot(H::Prompt::kConn)}, kPointer},
        {"prompt name", {Slot(E::Prompt::kName), O::kPromptNamePtr, HttpSlot(H::Prompt::kName)}, kPointer},
        {"prompt name length", {Slot(E::Prompt::kNameLen), O::kPromptNameLenPtr, HttpSlot(H::Prompt::kNameLen)}, kPointer},
        {"prompt user", {Slot(E::Prompt::kUser), O::kPromptUserPtr, HttpSlot(H::Prompt::kUser)}, kPointer},
        {"prompt user length", {Slot(E::Prompt::kUserLen), O::kPromptUserLenPtr, HttpSlot(H::Prompt::kUserLen)}, kPointer},
        {"prompt password", {Slot(E::Prompt::kPassword), O::kPromptPasswordPtr, HttpSlot(H::Prompt::kPassword)}, kPointer},
        {"prompt password length",
         {Slot(E::Prompt::kPasswordLen), O::kPromptPasswordLenPtr, HttpSlot(H::Prompt::kPasswordLen)}, kPointer},
        {"prompt cancel", {Slot(E::Prompt::kCancel), O::kPromptCancelPtr, HttpSlot(H::Prompt::kCancel)}, kPointer},

        {"disconnect env", {Slot(E::Disconnect::kEnv), O::kEnvHandle, HttpSlot(H::Disconnect::kEnv)}, kPointer},
        {"disconnect conn", {Slot(E::Disconnect::kConn), O::kDbcHandle, HttpSlot(H::Disconnect::kConn)}, kPointer},
        {"free env in", {Slot(E::FreeHandles::kEnvIn), O::kEnvHandlePtr, HttpSlot(H::FreeHandles::kEnvIn)}, kPointer},
        {"free conn in", {Slot(E::FreeHandles::kConnIn), O::kDbcHandlePtr, HttpSlot(H::FreeHandles::kConnIn)}, kPointer},

        {"list index", {Slot(E::ListItem::kIndex), O::kListIndexPtr, HttpSlot(H::ListItem::kIndex)}, kPointer},
        {"list name", {Slot(E::ListItem::kName), O::kListName, HttpSlot(H::ListItem::kName)}, kPointer},
        {"list name length", {Slot(E::ListItem::kNameLen), O::kListNameLen, HttpSlot(H::ListItem::kNameLen)}, kWhole},
        {"list text out", {Slot(E::ListItem::kTextOut), O::kListTextPtr, HttpSlot(H::ListItem::kTextOut)}, kPointer},
        {"list length out", {Slot(E::ListItem::kLengthOut), O::kListTextLenPtr, HttpSlot(H::ListItem::kLengthOut)}, kPointer},

        {"execute env", {Slot(E::Execute::kEnv), O::kEnvHandle, HttpSlot(H::Execute::kEnv)}, kPointer},
        {"execute conn", {Slot(E::Execute::kConn), O::kDbcHandle, HttpSlot(H::Execute::kConn)}, kPointer},
        {"execute name", {Slot(E::Execute::kName), O::kExecName, HttpSlot(H::Execute::kName)}, kPointer},
        {"execute name length", {Slot(E::Execute::kNameLen), O::kExecNameLen, HttpSlot(H::Execute::kNameLen)}, kWhole},
        {"execute statement", {Slot(E::Execute::kFirst), O::kExecFirst, HttpSlot(H::Execute::kStatement)}, kPointer},
        {"execute statement length",
         {Slot(E::Execute::kFirstLen), O::kExecFirstLen, HttpSlot(H::Execute::kStatementLen)}, kWhole},
        {"execute second", {Slot(E::Execute::kSecond), O::kExecSecond, HttpSlot(H::Execute::kSecond)}, kPointer},
        {"execute second length", {Slot(E::Execute::kSecondLen), O::kExecSecondLen, HttpSlot(H::Execute::kSecondLen)}, kWhole},
        {"execute parameters", {Slot(E::Execute::kParams), O::kExecParamTable, HttpSlot(H::Execute::kParams)}, kPointer},
        {"execute parameter count",
         {Slot(E::Execute::kParamCount), O::kExecParamCount, HttpSlot(H::Execute::kParamCount)}, kWhole},
        {"execute data out", {Slot(E::Execute::kDataOut), O::kExecDataPtr, HttpSlot(H::Execute::kDataOut)}, kPointer},
        {"execute length out", {Slot(E::Execute::kLengthOut), O::kExecDataLenPtr, HttpSlot(H::Execute::kLengthOut)}, kPointer},
    };

    // The six answer pointers of each request that has them.
    struct Answers {
        const char* request;
        int engine;
        std::size_t odbc;
        int http;
    };
    const Answers answers[] = {
        {"alloc", E::Alloc::kAnswers, O::kResultsAfterHandles, H::Alloc::kAnswers},
        {"connect", E::Connect::kAnswers, O::kResultsOfConnect, H::Connect::kAnswers},
        {"prompt", E::Prompt::kAnswers, O::kResultsOfPrompt, H::Prompt::kAnswers},
        {"disconnect", E::Disconnect::kAnswers, O::kResultsAfterHandles, H::Disconnect::kAnswers},
        {"free", E::FreeHandles::kAnswers, O::kResultsAfterHandles, H::FreeHandles::kAnswers},
        {"execute", E::Execute::kAnswers, O::kResultsOfExecute, H::Execute::kAnswers},
    };
    struct Answer {
        const char* name;
        int engine;
        std::size_t odbc;
        int http;
    };
    const Answer roles[] = {
        {"int16 answer", E::Answer::kStatus, O::kResultStatus, H::kAnswerInt16},
        {"block", E::Answer::kBlock, O::kResultStateBlock, H::kAnswerBlock},
        {"int32 answer A", E::Answer::kInt32A, O::kResultNativeError, H::kAnswerInt32A},
        {"int32 answer B", E::Answer::kInt32B, O::kResultRowCount, H::kAnswerInt32B},
        {"error text", E::Answer::kErrorText, O::kResultTextBlock, H::kAnswerErrorText},
        {"error length", E::Answer::kErrorLength, O::kResultTextLength, H::kAnswerErrorLength},
    };
    for (const Answers& a : answers)
        for (const Answer& role : roles)
            fields.push_back({std::string(a.request) + " answer: " + role.name,
                              {Slot(a.engine + role.engine), a.odbc + role.odbc, HttpSlot(a.http + role.http)}, kPointer});
    return fields;
}

// The fields of the first and the last entry of the query-parameter table.
std::vector<Field> ParameterTableFields() {
    std::vector<Field> fields;
    for (int32 entry : {0, ParamTable::kMaxEntries - 1}) {
        const std::array<std::size_t, 3> base = {entry * ParamTable::kEntrySize, entry * O::kParamEntrySize,
                                                 entry * H::kParamEntrySize};
        const std::string prefix = "entry " + std::to_string(entry) + " ";
        auto add = [&](const char* name, std::size_t engine, std::size_t odbc, std::size_t http, std::size_t size) {
            fields.push_back({prefix + name, {base[0] + engine, base[1] + odbc, base[2] + http}, size});
        };
        add("name", ParamTable::kNameOffset, O::kParamName, H::kParamNameOffset, kPointer);
        add("name length", ParamTable::kNameLengthOffset, O::kParamNameLen, H::kParamNameLengthOffset, kWhole);
        add("value", ParamTable::kValueOffset, O::kParamValue, H::kParamValueOffset, kPointer);
        add("value length", ParamTable::kValueLengthOffset, O::kParamValueLen, H::kParamValueLengthOffset, kWhole);
    }
    return fields;
}

// A value with a different non-zero byte in every place, cut to the field's size.
constexpr uint64 kPattern = 0x8877665544332211ull;

// Writes through a view with the type that view's code uses for a field of this size. The engine
// has no accessors in its header: its requests copy each value in with memcpy at the offset.
void WriteThrough(View view, uint8* bytes, std::size_t offset, std::size_t size) {
    switch (view) {
        case kEngine:
            std::memcpy(bytes + offset, &kPattern, size);  // the low bytes on this little-endian machine
            return;
        case kOdbc:
            if (size == 2) O::Write<int16>(bytes, offset, int16(kPattern));
            if (size == 4) O::Write<int32>(bytes, offset, int32(kPattern));
            if (size == 8) O::Write<uint64>(bytes, offset, kPattern);
            return;
        case kHttp:
            if (size == 2) H::Write<int16>(bytes, offset, int16(kPattern));
            if (size == 4) H::Write<int32>(bytes, offset, int32(kPattern));
            if (size == 8) H::Write<uint64>(bytes, offset, kPattern);
            return;
    }
}

uint64 ReadThrough(View view, const uint8* bytes, std::size_t offset, std::size_t size) {
    uint64 value = 0;
    switch (view) {
        case kEngine:
            std::memcpy(&value, bytes + offset, size);
            break;
        case kOdbc:
            if (size == 2) value = uint16(O::Read<int16>(bytes, offset));
            if (size == 4) value = uint32(O::Read<int32>(bytes, offset));
            if (size == 8) value = O::Read<uint64>(bytes, offset);
            break;
        case kHttp:
            if (size == 2) value = uint16(H::Read<int16>(bytes, offset));
            if (size == 4) value = uint32(H::Read<int32>(bytes, offset));
            if (size == 8) value = H::Read<uint64>(bytes, offset);
            break;
    }
    return value;
}

// Each field written through each view gives the same bytes as through the engine's, and each
// view reads it back from there. `recordSize` bounds every field in every view.
void ExpectViewsAgree(const std::vector<Field>& fields, std::size_t recordSize) {
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        for (int v = kEngine; v <= kHttp; ++v)
            ASSERT_LE(field.at[v] + field.size, recordSize) << kViewNames[v] << " puts it past the record's end";
        std::vector<uint8> byEngine(recordSize, 0);
        WriteThrough(kEngine, byEngine.data(), field.at[kEngine], field.size);
        for (int writer = kOdbc; writer <= kHttp; ++writer) {
            std::vector<uint8> written(recordSize, 0);
            WriteThrough(View(writer), written.data(), field.at[writer], field.size);
            EXPECT_EQ(written, byEngine) << "written through the " << kViewNames[writer] << "'s view";
        }
        const uint64 want = field.size == 8 ? kPattern : kPattern & ((1ull << (8 * field.size)) - 1);
        for (int reader = kEngine; reader <= kHttp; ++reader)
            EXPECT_EQ(ReadThrough(View(reader), byEngine.data(), field.at[reader], field.size), want)
                << "read through the " << kViewNames[reader] << "'s view";
    }
}

}  // namespace

TEST(ModuleArgsLayout, TheThreeViewsAgreeOnSizesAndConstants) {
    EXPECT_EQ(E::kOdbcSize, O::kRecordSize);
    EXPECT_EQ(E::kHttpSize, H::kSize);
    EXPECT_EQ(E::kVersion, O::kRecordVersion);
    EXPECT_EQ(E::kVersion, H::kVersion);
    EXPECT_EQ(E::kSlotSize, H::kSlotSize);
    EXPECT_EQ(E::kFirstSlotOffset, H::kFirstSlotOffset);
    EXPECT_EQ(std::size_t(E::kAnswerCount) * E::kSlotSize, O::kResultPointersSize);
    EXPECT_EQ(E::kAnswerCount, H::kAnswerCount);
    EXPECT_EQ(ParamTable::kSize, O::kParamTableSize);
    EXPECT_EQ(ParamTable::kEntrySize, O::kParamEntrySize);
    EXPECT_EQ(ParamTable::kEntrySize, H::kParamEntrySize);
    EXPECT_EQ(ParamTable::kMaxEntries, O::kMaxParams);
    EXPECT_EQ(ParamTable::kMaxEntries, H::kMaxParams);
}

// Every request is sent to both modules in a record of the ODBC size at least, so every field of
// the record must lie inside its 152 bytes.
TEST(ModuleArgsLayout, EveryRecordFieldLandsOnTheSameBytesInAllThreeViews) {
    ExpectViewsAgree(RecordFields(), E::kOdbcSize);
}

TEST(ModuleArgsLayout, EveryParameterTableFieldLandsOnTheSameBytesInAllThreeViews) {
    ExpectViewsAgree(ParameterTableFields(), ParamTable::kSize);
}
