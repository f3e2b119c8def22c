// The outside-module stand-ins; see TestOutsideModules.h.
#include "TestOutsideModules.h"

#include "../../../admin/IVLMMemoryAlloc.h"
#include "../../../util/ModuleRequest.h"
#include "IDocument.h"
#include "IModuleInterface.h"
#include "ISession.h"
#include "PMString.h"
#include "PlugIn.h"
#include "UIDRef.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

namespace {

// Plays the outside modules on the session: one control object holds the log and the prepared
// answers, and one class template, instantiated per module code, receives the requests.
// HandleRequest finds the control object through the session, logs the request as it arrived, lets
// Serve write the module's answers through the record's pointers, and sets the result last. A test
// therefore prepares its answers before the request and reads the log after it. The prepared state
// persists between requests, and busy polls and the first index panel also change as requests come
// in.
constexpr PluginID kTestOutsideModulesPluginID{0x7E7000};
constexpr ImplementationID kTestOutsideModulesImpl{0x7E7200};

constexpr std::size_t kStatusRecordSize = 368;
constexpr std::size_t kExtendedRecordSize = 2440;
constexpr std::size_t kCopyFitRecordSize = 360;
constexpr std::size_t kOdbcDialogSize = 152;
constexpr std::size_t kHttpDialogSize = 160;
constexpr std::size_t kFirstSlot = 584;
constexpr int32 kHttpExecuteOpcode = 860;
constexpr int32 kOdbcDialogOpcode = 812;
constexpr int32 kHttpDialogOpcode = 862;
constexpr std::size_t kHttpStatusOffset = 2;
// This offset and the next count from the start of the HTTP record; they do not go through the
// slot arithmetic used for the extended record.
constexpr std::size_t kHttpErrorTextAnswer = 136;
constexpr std::size_t kHttpErrorLengthAnswer = 144;

// Takes the highest byte first, so 0x41514D6B reads "AQMk".
std::string CodeText(uint32 code) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    return text;
}

// Names the words by their byte offset, not their index: an int32 at offset 100 lies in the word
// that starts at 96 and is logged as "96". A given record that is all zero logs "none", which
// keeps it apart from a null one.
std::string Words(const void* record, std::size_t size) {
    if (!record) return "null";
    std::string words;
    const auto* bytes = static_cast<const unsigned char*>(record);
    for (std::size_t at = 0; at < size; at += 8) {
        bool set = false;
        for (std::size_t i = at; i < at + 8 && i < size; ++i) set = set || bytes[i] != 0;
        if (set) words += (words.empty() ? "" : ",") + std::to_string(at);
    }
    return words.empty() ? "none" : words;
}

// Copying the bytes lets a value be read at any offset without regard to alignment or to the
// record's declared type. T has to be a plain value or a pointer that can be copied bytewise.
template <class T>
T Field(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}
template <class T>
void SetField(void* record, std::size_t offset, T value) {
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}
// Slots are numbered from 1 and are 8 bytes wide, so slot 4 is read at 584 + 24 = 608. Most slots
// hold the address of the caller's variable, which is why T is usually a pointer and the answer is
// written through it.
template <class T>
T SlotValue(const void* extended, int slot) {
    return Field<T>(extended, kFirstSlot + 8 * std::size_t(slot - 1));
}

class TestOutsideModules : public CPMUnknown<ITestOutsideModules> {
public:
    explicit TestOutsideModules(BossObject* boss) : CPMUnknown<ITestOutsideModules>(boss) {}
    std::vector<std::string>& Log() override { return fLog; }
    // Answers are kept by opcode alone, not by module, and a second call for the same opcode
    // replaces the first.
    void SetAnswer(int32 opcode, int32 result, int32 status) override { fAnswers[opcode] = {result, status}; }
    void SetBarcodeFormatCount(int32 count) override { fFormats = count; }
    void SetReturnedLengthDelta(int32 delta) override { fDelta = delta; }
    void SetExpectedPassword(const std::string& password) override { fPassword = password; }
    void SetDataFrameValues(const std::vector<uint8>& bytes, int32 length) override {
        // The bytes and the length are stored apart, so a test can have a length handed back that
        // differs from the size of the block.
        fFrameValues = bytes;
        fFrameValuesLength = length;
    }
    void MarkTwoDBarcodeFrame(UID item, uint8 secondAnswer) override { fBarcodeFrames[item.Get()] = secondAnswer; }
    void MarkGroupPictureFrame(UID item) override { fGroupPictureFrames.insert(item.Get()); }
    void MarkDataFrame(UID item, int16 type) override { fDataFrames[item.Get()] = type; }
    // 0 for an item the test did not mark.
    int16 DataFrameType(UID item) const {
        // A find, not the map's index operator, keeps the method const and adds no entry for an
        // item that was merely asked about. Marking an item with type 0 has the same effect as not
        // marking it.
        auto it = fDataFrames.find(item.Get());
        return it == fDataFrames.end() ? 0 : it->second;
    }
    void SetHttpExecuteError(int16 status, const std::string& text) override {
        // A flag of its own is needed because status 0 with an empty text is also an answer a test
        // can set.
        fHttpError = true;
        fHttpErrorStatus = status;
        fHttpErrorText = text;
    }
    // False until the test set an execute error.
    bool HttpExecuteError(int16& status, std::string& text) const {
        // Both outputs are overwritten even when the answer is false, so a caller has to go by the
        // return value.
        status = fHttpErrorStatus;
        text = fHttpErrorText;
        return fHttpError;
    }
    bool IsGroupPictureFrame(UID item) const { return fGroupPictureFrames.count(item.Get()) != 0; }
    void SetOutputBusyPolls(int32 polls) override { fBusyPolls = polls; }
    // Whether the module still works at this poll; counts the poll.
    bool TakeBusyPoll() {
        // After SetOutputBusyPolls(2) the polls answer true, true, false and then false from there
        // on; the count stops at 0.
        if (fBusyPolls <= 0) return false;
        --fBusyPolls;
        return true;
    }

    std::pair<int32, int32> Answer(int32 opcode) const {
        // An unset opcode looks the same as one set to 0 and 0; HasAnswer tells them apart.
        auto it = fAnswers.find(opcode);
        return it == fAnswers.end() ? std::pair<int32, int32>{0, 0} : it->second;
    }
    bool HasAnswer(int32 opcode) const { return fAnswers.count(opcode) != 0; }
    // The index module's two panels: 1374 shows or hides the first.
    bool& IndexPanelShown(int panel) { return fIndexPanels[panel]; }
    int32 Formats() const { return fFormats; }
    int32 Delta() const { return fDelta; }
    const std::string& Password() const { return fPassword; }
    const std::vector<uint8>& FrameValues() const { return fFrameValues; }
    int32 FrameValuesLength() const { return fFrameValuesLength; }
    // Null for an item the test did not mark; else its second answer.
    const uint8* BarcodeFrame(UID item) const {
        // The pointer leads into the map, so a marked item whose second answer is 0 still differs
        // from an unmarked one. It stays valid while other items are marked, because map entries
        // do not move.
        auto it = fBarcodeFrames.find(item.Get());
        return it == fBarcodeFrames.end() ? nullptr : &it->second;
    }

private:
    std::vector<std::string> fLog;
    // Opcode to the pair of block result and status word.
    std::map<int32, std::pair<int32, int32>> fAnswers;
    int32 fFormats = 0;
    int32 fDelta = 0;
    std::string fPassword;
    std::vector<uint8> fFrameValues;
    int32 fFrameValuesLength = 0;
    std::map<uint32, uint8> fBarcodeFrames;
    std::set<uint32> fGroupPictureFrames;
    std::map<uint32, int16> fDataFrames;
    bool fHttpError = false;
    int16 fHttpErrorStatus = 0;
    std::string fHttpErrorText;
    bool fIndexPanels[2] = {false, false};
    int32 fBusyPolls = 0;
};

// Which records an opcode carries, by size: {args, extra}.
std::pair<std::size_t, std::size_t> RecordSizes(uint32 code, int32 opcode) {
    // These sizes decide how many bytes Words reads, so none may exceed the record the caller
    // really passes. A size of 0 means the contents are not looked at and the log says just
    // "given" or "null".
    if (code == MakeModuleCode("AQMK")) return {kCopyFitRecordSize, 0};
    if (code == MakeModuleCode("AQMj")) return {kOdbcDialogSize, 0};
    if (code == MakeModuleCode("AQML")) return {kHttpDialogSize, 0};
    // 1102 and 1103 are the barcode opcodes whose args are not read as an extended record.
    if (code == MakeModuleCode("AQMk")) return {opcode == 1102 || opcode == 1103 ? 0 : kExtendedRecordSize, 0};
    if (code == MakeModuleCode("AQME") || code == MakeModuleCode("AQMp") || code == MakeModuleCode("AQMq"))
        return {0, kExtendedRecordSize};
    if (code == MakeModuleCode("Zaz7")) return {0, 0};
    if (code == MakeModuleCode("AQMf")) return {224, kExtendedRecordSize};  // output job record
    return {kStatusRecordSize, kExtendedRecordSize};  // Zaz6, AQMS
}

void* NewBlock(const char* text, int32* size) {
    InterfacePtr<IVLMMemoryAlloc> memory(GetExecutionContextSession(), UseDefaultIID());
    // The length leaves out the terminating zero: "BARCODE" is a block of 7 bytes. It is handed
    // back through size even when no block could be had, so callers have to look at the pointer as
    // well.
    const auto length = static_cast<int32>(std::strlen(text));
    void* block = memory ? memory->Allocate(length) : nullptr;
    if (block) std::memcpy(block, text, static_cast<std::size_t>(length));
    *size = length;
    return block;
}

std::string PieceText(const void* record, std::size_t pointerAt, std::size_t lengthAt) {
    const auto* chars = Field<const char*>(record, pointerAt);
    const int32 length = Field<int32>(record, lengthAt);
    return chars ? std::string(chars, static_cast<std::size_t>(length)) : "<none>";
}

template <uint32 Code>
class TestOutsideModule : public CPMUnknown<IModuleInterface> {
public:
    explicit TestOutsideModule(BossObject* boss) : CPMUnknown<IModuleInterface>(boss) {}
    void HandleRequest(void* block) override {
        InterfacePtr<ITestOutsideModules> control(GetExecutionContextSession(), UseDefaultIID());
        // Without the control object the request goes back untouched: no log line and no new
        // result.
        if (!control) return;
        // The downcast holds because this plug-in registers TestOutsideModules as the
        // implementation of that interface on the session. A different implementation under the
        // same ID would break it.
        auto* modules = static_cast<TestOutsideModules*>(control.get());
        const int32 opcode = TGPXModuleRequest::GetOpcode(block);
        void* args = TGPXModuleRequest::GetArgs(block);
        void* extra = TGPXModuleRequest::GetExtra(block);
        const auto sizes = RecordSizes(Code, opcode);
        // A record the opcode does not carry is only told apart as given or null.
        const std::string argsWords = sizes.first ? Words(args, sizes.first) : args ? "given" : "null";
        const std::string extraWords = sizes.second ? Words(extra, sizes.second) : extra ? "given" : "null";
        // Logged before anything is served, so the line shows the caller's own fields and preset
        // result, not the answers. Lines that Serve adds for the same request follow it.
        modules->Log().push_back(CodeText(Code) + " " + std::to_string(opcode) + " preset " +
                                 std::to_string(TGPXModuleRequest::GetResult(block)) + " args " + argsWords +
                                 " extra " + extraWords);
        const auto answer = modules->Answer(opcode);
        // The index and frame-tagging modules answer -1018 for an opcode they do not serve, as
        // their plug-ins do, unless the test set an answer.
        if (!modules->HasAnswer(opcode) && !Serves(opcode)) return TGPXModuleRequest::SetResult(block, kModuleAbsentResult);
        // The result goes in after Serve and comes from the prepared answer alone, so what Serve
        // does or skips never changes it.
        Serve(*modules, opcode, args, extra, answer.second);
        TGPXModuleRequest::SetResult(block, answer.first);
    }

private:
    static bool Serves(int32 opcode) {
        // The bounds are inclusive. An opcode in the range that Serve has no branch for, such as
        // 1351, still gets the normal result.
        if (Code == MakeModuleCode("AQMq")) return opcode >= 1370 && opcode <= 1376;
        if (Code == MakeModuleCode("ZazG")) return opcode >= 1350 && opcode <= 1354;
        return true;
    }

    // Picks the behaviour by module code and opcode; a combination without a branch leaves the
    // records as they came. The record pointers are tested first, since a request may come without
    // them.
    static void Serve(TestOutsideModules& modules, int32 opcode, void* args, void* extra, int32 status) {
        if (Code == MakeModuleCode("AQMK") && args) {
            // The copy-fit record has a 16-bit status at its start, while the status record below
            // has a 32-bit one. With no answer set this writes 0 over whatever the caller had
            // there.
            SetField<int16>(args, 0, static_cast<int16>(status));
            if (opcode == 906) {
                const char name[] = "Fit Frame";
                auto* pstr = static_cast<unsigned char*>(args) + 32;
                // A length-prefixed string at offset 32: the length byte is 9 for "Fit Frame", and
                // the terminating zero is not copied.
                pstr[0] = sizeof name - 1;
                std::memcpy(pstr + 1, name, sizeof name - 1);
            }
            return;
        }
        if ((Code == MakeModuleCode("Zaz6") || Code == MakeModuleCode("AQMS")) && args)
            SetField<int32>(args, 0, status);
        // A failing status that the test set leaves the caller's text alone.
        if (Code == MakeModuleCode("Zaz6") && opcode == 1338 && extra && status == 0) {
            // The barcode text of a frame: fixed, its item's UID behind it.
            const auto* item = SlotValue<const UIDRef*>(extra, 1);
            if (auto* text = SlotValue<PMString*>(extra, 2))
                *text = PMString("2D " + std::to_string(item ? item->GetUID().Get() : 0));
            return;
        }
        if (Code == MakeModuleCode("Zaz6") && opcode == 1334 && extra) return LogFrameData(modules, extra);
        // Opcode 1330 has two meanings, told apart by the text pointer in slot 4: null asks
        // whether the item is a barcode frame, and anything else asks for an image.
        if (Code == MakeModuleCode("Zaz6") && opcode == 1330 && extra && !SlotValue<void*>(extra, 4))
            return AnswerBarcodeFrame(modules, extra);
        if (Code == MakeModuleCode("Zaz6") && opcode == 1330 && extra) return RenderBarcodeImage(modules, extra);
        if (Code == MakeModuleCode("AQME") && opcode == 58 && extra) {
            const auto* item = SlotValue<const UIDRef*>(extra, 1);
            // A missing item counts as unmarked and gets 0 in both bytes.
            const uint8 state = item && modules.IsGroupPictureFrame(item->GetUID()) ? 1 : 0;
            if (auto* first = SlotValue<uint8*>(extra, 2)) *first = state;
            if (auto* second = SlotValue<uint8*>(extra, 3)) *second = state;
            return;
        }
        if (Code == MakeModuleCode("AQMk") && opcode == 1100 && args) return BuildSymbol(modules, args);
        if (Code == MakeModuleCode("AQMk") && opcode == 1104 && args) return FormatAt(modules, args);
        if (Code == MakeModuleCode("AQMk") && opcode == 1105 && args) return FormatKeyword(args);
        if (Code == MakeModuleCode("AQMp") && opcode == 1320 && extra) return Convert(modules, extra);
        if (Code == MakeModuleCode("AQML") && opcode == kHttpExecuteOpcode && args) return HttpExecute(modules, args);
        // Only the data modules' dialog requests carry a login; the others' records hold pointers
        // where a dialog record has its texts.
        if (Code == MakeModuleCode("AQMj") && opcode == kOdbcDialogOpcode && args) return Dialog(modules, args);
        if (Code == MakeModuleCode("AQML") && opcode == kHttpDialogOpcode && args) return Dialog(modules, args);
        if (Code == MakeModuleCode("AQMq")) return IndexRequest(modules, opcode, extra);
        if (Code == MakeModuleCode("ZazG") && opcode == 1350) return EditDataFrame(modules, extra);
        if (Code == MakeModuleCode("ZazG") && opcode == 1352 && extra) return DataFrameInfo(modules, extra);
        if (Code == MakeModuleCode("ZazG") && opcode == 1353 && extra) return DataFrameValues(modules, extra);
        if (Code == MakeModuleCode("AQMf") && opcode == 306 && args && extra) return OutputJob(modules, args, extra);
        if (Code == MakeModuleCode("AQMf") && opcode == 307 && extra && SlotValue<uint8*>(extra, 1))
            *SlotValue<uint8*>(extra, 1) = modules.TakeBusyPoll() ? 1 : 0;
    }

    // Logs the job's int32 fields from 112 to 140, its bytes at 144 and 164 to 167, and the
    // selection count of the extended record.
    static void OutputJob(TestOutsideModules& modules, const void* job, const void* extra) {
        std::string line = "AQMf job";
        // Eight int32 fields, at 112, 116 and so on up to 140.
        for (std::size_t at = 112; at <= 140; at += 4) line += " " + std::to_string(Field<int32>(job, at));
        for (std::size_t at : {144, 164, 165, 166, 167}) line += " " + std::to_string(Field<uint8>(job, at));
        line += " selected " + std::to_string(Field<int32>(extra, 124));
        // The job parameters, when the job carries any: the two files (paths), the string and the
        // three values.
        const auto* first = Field<const std::filesystem::path*>(job, 168);
        const auto* second = Field<const std::filesystem::path*>(job, 184);
        const auto* text = Field<const PMString*>(job, 200);
        if (first || second || text || Field<int32>(job, 176) || Field<int32>(job, 192) || Field<int32>(job, 208))
            line += " files " + (first ? first->string() : "<none>") + " " + (second ? second->string() : "<none>") +
                    " string " + (text ? text->GetUTF8String() : "<none>") + " values " +
                    std::to_string(Field<int32>(job, 176)) + " " + std::to_string(Field<int32>(job, 192)) + " " +
                    std::to_string(Field<int32>(job, 208));
        modules.Log().push_back(line);
    }

    // The index module: 1371 writes its state flags through the slots given (a front document, 1,
    // the two panels' visibility, 1); 1374 shows or hides the first panel; the commands 1372, 1373,
    // 1375 and 1376 are logged as "AQMq command <opcode>".
    static void IndexRequest(TestOutsideModules& modules, int32 opcode, void* extra) {
        // Each 1374 flips the panel, so two in a row restore it; a later 1371 reports the state
        // left here.
        if (opcode == 1374) modules.IndexPanelShown(0) = !modules.IndexPanelShown(0);
        if (opcode == 1372 || opcode == 1373 || opcode == 1375 || opcode == 1376)
            modules.Log().push_back("AQMq command " + std::to_string(opcode));
        if (opcode != 1371 || !extra) return;
        // The order of the array is the order of the slots: flags[0] goes through slot 1 and
        // flags[4] through slot 5.
        const uint8 flags[5] = {uint8(DocumentManager::GetFrontDocument() ? 1 : 0), 1,
                                uint8(modules.IndexPanelShown(0) ? 1 : 0), uint8(modules.IndexPanelShown(1) ? 1 : 0), 1};
        // The slots are optional one by one: a null one is passed over and the rest are still
        // answered.
        for (int slot = 1; slot <= 5; ++slot)
            if (auto* flag = SlotValue<uint8*>(extra, slot)) *flag = flags[slot - 1];
    }

    // Tagging or editing a data frame: the frame's UID is logged ("ZazG edit item <uid>"); the
    // dialog is the plug-in's own, so nothing else happens here.
    static void EditDataFrame(TestOutsideModules& modules, const void* extra) {
        // Unlike its neighbours this is also reached without an extended record, so the pointer is
        // checked before the slot is read.
        const auto* item = extra ? SlotValue<const UIDRef*>(extra, 1) : nullptr;
        modules.Log().push_back("ZazG edit item " + (item ? std::to_string(item->GetUID().Get()) : std::string("null")));
    }

    // The type of a marked item into the answer int16 (slot 2); other items' answers are left alone.
    static void DataFrameInfo(const TestOutsideModules& modules, void* extra) {
        const auto* item = SlotValue<const UIDRef*>(extra, 1);
        auto* type = SlotValue<int16*>(extra, 2);
        // The caller's int16 is written for a marked item alone, so a test can see whether a
        // preset value survived.
        if (item && type && modules.DataFrameType(item->GetUID()) != 0) *type = modules.DataFrameType(item->GetUID());
    }

    // Logs the item's UID and the kind; answers the block the test set.
    static void DataFrameValues(TestOutsideModules& modules, void* extra) {
        const auto* item = SlotValue<const UIDRef*>(extra, 1);
        const auto* kind = SlotValue<const int16*>(extra, 2);
        auto** block = SlotValue<void**>(extra, 3);
        auto* length = SlotValue<int32*>(extra, 4);
        modules.Log().push_back("ZazG values item " + (item ? std::to_string(item->GetUID().Get()) : "null") +
                                " kind " + (kind ? std::to_string(*kind) : "null"));
        // With no bytes set neither the block pointer nor the length is touched, though the
        // request has been logged by then.
        if (!block || !length || modules.FrameValues().empty()) return;
        InterfacePtr<IVLMMemoryAlloc> memory(GetExecutionContextSession(), UseDefaultIID());
        const std::vector<uint8>& bytes = modules.FrameValues();
        *block = memory ? memory->Allocate(static_cast<int32>(bytes.size())) : nullptr;
        // The copy goes by the real size of the bytes; the length handed back below is the one the
        // test chose. The block is left to the caller.
        if (*block) std::memcpy(*block, bytes.data(), bytes.size());
        *length = modules.FrameValuesLength();
    }

    // The data a barcode frame is given (slots 2 and 3) as hex, with the record-data flag and the
    // option (slots 4 and 5).
    static void LogFrameData(TestOutsideModules& modules, const void* extra) {
        const auto* data = SlotValue<const unsigned char*>(extra, 2);
        const auto* length = SlotValue<const int32*>(extra, 3);
        const auto* recordData = SlotValue<const uint8*>(extra, 4);
        const auto* option = SlotValue<const uint8*>(extra, 5);
        static const char kHex[] = "0123456789ABCDEF";
        std::string hex;
        for (int32 i = 0; data && length && i < *length; ++i) {
            // The high half of the byte comes first: 0x2F is logged as "2F".
            hex += kHex[data[i] >> 4];
            hex += kHex[data[i] & 15];
        }
        modules.Log().push_back("Zaz6 frame data " + (hex.empty() ? std::string("<none>") : hex) + " record " +
                                (recordData ? std::to_string(*recordData) : "null") + " option " +
                                (option ? std::to_string(*option) : "null"));
    }

    // Whether the item is a barcode frame of the module: its answer byte (slot 6) and the second
    // answer (slot 9).
    // With text, a marked item gets an image: the made byte is set and the file slot (a
    // std::string) names "barcode-" and the text.
    static void RenderBarcodeImage(const TestOutsideModules& modules, void* extra) {
        const auto* item = SlotValue<const UIDRef*>(extra, 1);
        // For an unmarked item the made byte and the file name stay as the caller set them.
        if (!item || !modules.BarcodeFrame(item->GetUID())) return;
        const auto* text = SlotValue<const char*>(extra, 4);
        const auto* length = SlotValue<int32*>(extra, 5);
        if (auto* made = SlotValue<uint8*>(extra, 6)) *made = 1;
        // Reached with text in slot 4, as Serve has checked. The text is cut to the length in slot
        // 5: "ABCD" with 3 gives "barcode-ABC", and a missing or non-positive length gives
        // "barcode-" alone.
        if (auto* file = SlotValue<std::string*>(extra, 7))
            *file = "barcode-" + std::string(text, length && *length > 0 ? static_cast<std::size_t>(*length) : 0);
    }

    static void AnswerBarcodeFrame(const TestOutsideModules& modules, void* extra) {
        const auto* item = SlotValue<const UIDRef*>(extra, 1);
        const uint8* marked = item ? modules.BarcodeFrame(item->GetUID()) : nullptr;
        // Both bytes are written for unmarked items too, so nothing the caller preset can pass for
        // an answer.
        if (auto* answer = SlotValue<uint8*>(extra, 6)) *answer = marked ? 1 : 0;
        if (auto* second = SlotValue<uint8*>(extra, 9)) *second = marked ? *marked : 0;
    }

    // The barcode text goes into a new block; the field data's block is freed.
    static void BuildSymbol(TestOutsideModules& modules, void* args) {
        // Slot 1 holds the address of the caller's data pointer, so the block behind it can be
        // exchanged; without that address nothing is logged, freed or answered.
        auto** data = SlotValue<void**>(args, 1);
        if (!data) return;
        InterfacePtr<IVLMMemoryAlloc> memory(GetExecutionContextSession(), UseDefaultIID());
        // The keyword is a length-prefixed string, with its length byte at 904 and its characters
        // from 905.
        modules.Log().push_back("AQMk symbol in length " + std::to_string(Field<int32>(args, 100)) + " keyword " +
                                std::string(reinterpret_cast<const char*>(args) + 905,
                                            static_cast<const unsigned char*>(args)[904]));
        int32 size = 0;
        void* text = NewBlock("BARCODE", &size);
        // Ownership changes hands here: the caller's block goes back to the same memory service,
        // and the caller then owns the new one.
        if (memory) memory->Free(*data);
        *data = text;
        // The same field carried the input length, which is why it is logged first. With a delta
        // of 2 it becomes 7 + 2 = 9, while the block still holds 7 bytes.
        SetField<int32>(args, 100, size + modules.Delta());
        if (auto* handled = SlotValue<int16*>(args, 2)) *handled = 1;
    }

    static void FormatAt(TestOutsideModules& modules, void* args) {
        const int16 index = Field<int16>(args, 20);
        auto* name = SlotValue<PMString*>(args, 1);
        if (!name) return;
        // An empty name is how the caller learns that the index has no format, so the old text
        // must go even when no new one follows.
        name->Clear();
        // With a count of 3 the indexes 0 to 2 give "Format 0" to "Format 2", and index 3 stays
        // empty. A negative count skips the limit.
        if (modules.Formats() < 0 || index < modules.Formats()) {
            *name = PMString("Format ");
            name->AppendNumber(index);
        }
    }

    // The keyword of a format: "K-" and its name.
    static void FormatKeyword(void* args) {
        const auto* name = SlotValue<const PMString*>(args, 1);
        auto* keyword = SlotValue<unsigned char*>(args, 2);
        if (!name || !keyword) return;
        const std::string text = "K-" + name->GetUTF8String();
        // One byte holds the length, so the keyword must fit in 255 bytes of UTF-8. "Format 2"
        // gives "K-Format 2" with a length byte of 10. The caller's buffer needs room for that
        // byte as well.
        keyword[0] = static_cast<unsigned char>(text.size());
        std::memcpy(keyword + 1, text.data(), text.size());
    }

    static void Convert(TestOutsideModules& modules, void* extra) {
        const char* texts[3] = {"head", "body", "tail"};
        for (int i = 0; i < 3; ++i) {
            // The pieces use pairs of slots, the block before its length: 4 and 5 for "head", 6
            // and 7 for "body", 8 and 9 for "tail". A pair with either pointer missing is skipped,
            // and the others are still filled.
            auto** piece = SlotValue<void**>(extra, 4 + 2 * i);
            auto* length = SlotValue<int32*>(extra, 5 + 2 * i);
            if (!piece || !length) continue;
            *piece = NewBlock(texts[i], length);
            // The delta touches the second piece alone: with a delta of 3 "body" is handed back as
            // 7 long, while its block has 4 bytes.
            if (i == 1) *length += modules.Delta();
        }
    }

    // The execute error the test set: the status word at +2, the error text in a new block handed
    // back through the fifth and sixth answer pointers (slots 16 and 17, at +136 and +144).
    static void HttpExecute(const TestOutsideModules& modules, void* record) {
        int16 status = 0;
        std::string text;
        if (!modules.HttpExecuteError(status, text)) return;
        // Written before the pointers are checked, so the status reaches a caller that did not ask
        // for the error text.
        SetField<int16>(record, kHttpStatusOffset, status);
        auto** block = Field<void**>(record, kHttpErrorTextAnswer);
        auto* length = Field<int32*>(record, kHttpErrorLengthAnswer);
        if (!block || !length) return;
        InterfacePtr<IVLMMemoryAlloc> memory(GetExecutionContextSession(), UseDefaultIID());
        *block = memory ? memory->Allocate(static_cast<int32>(text.size())) : nullptr;
        // Without a block the length keeps the caller's value, so it never describes a text that
        // is not there.
        if (!*block) return;
        if (!text.empty()) std::memcpy(*block, text.data(), text.size());
        *length = static_cast<int32>(text.size());
    }

    // Serves the ODBC and HTTP dialog records alike, since both are read here with the same
    // layout: a pointer and then its length for the name at 24, the user at 40 and the password at
    // 56. The record is const, so the caller's fields stay as they are.
    static void Dialog(TestOutsideModules& modules, const void* record) {
        const auto* password = Field<const char*>(record, 56);
        const int32 length = Field<int32>(record, 64);
        // The comparison covers the given length, so the right text with a wrong length differs. A
        // null password differs too, even when the expected one is empty.
        const bool matches = password && std::string(password, static_cast<std::size_t>(length)) == modules.Password();
        modules.Log().push_back(CodeText(Code) + " dialog name " + PieceText(record, 24, 32) + " user " +
                                PieceText(record, 40, 48) + " password " + (matches ? "matches" : "differs") +
                                " length " + std::to_string(length));
    }
};

// Named constants for the template arguments of the registration below. kAQMk and kAQMK differ in
// the case of one letter yet stand for different modules, barcode and copy-fit.
constexpr uint32 kAQMk = MakeModuleCode("AQMk");
constexpr uint32 kZaz6 = MakeModuleCode("Zaz6");
constexpr uint32 kAQME = MakeModuleCode("AQME");
constexpr uint32 kAQMK = MakeModuleCode("AQMK");
constexpr uint32 kAQMS = MakeModuleCode("AQMS");
constexpr uint32 kAQMp = MakeModuleCode("AQMp");
constexpr uint32 kZaz7 = MakeModuleCode("Zaz7");
constexpr uint32 kAQMj = MakeModuleCode("AQMj");
constexpr uint32 kAQML = MakeModuleCode("AQML");
constexpr uint32 kZazG = MakeModuleCode("ZazG");
constexpr uint32 kAQMf = MakeModuleCode("AQMf");
constexpr uint32 kAQMq = MakeModuleCode("AQMq");

}  // namespace

// Each implementation ID appears twice, once with its template instance and once with the
// interface ID it answers to, and the two have to agree or a request reaches the wrong module. The
// control object and the modules all sit on the session, which is where HandleRequest looks for
// the control object.
DECLARE_GETPLUGIN {
    static PlugIn plugIn(kTestOutsideModulesPluginID, "Test Outside Modules",
                         {Impl<TestOutsideModules>(kTestOutsideModulesImpl),
                          Impl<TestOutsideModule<kAQMk>>(ImplementationID{0x7E7201}),
                          Impl<TestOutsideModule<kZaz6>>(ImplementationID{0x7E7202}),
                          Impl<TestOutsideModule<kAQME>>(ImplementationID{0x7E7203}),
                          Impl<TestOutsideModule<kAQMK>>(ImplementationID{0x7E7204}),
                          Impl<TestOutsideModule<kAQMS>>(ImplementationID{0x7E7205}),
                          Impl<TestOutsideModule<kAQMp>>(ImplementationID{0x7E7206}),
                          Impl<TestOutsideModule<kZaz7>>(ImplementationID{0x7E7207}),
                          Impl<TestOutsideModule<kAQMj>>(ImplementationID{0x7E7208}),
                          Impl<TestOutsideModule<kAQML>>(ImplementationID{0x7E7209}),
                          Impl<TestOutsideModule<kZazG>>(ImplementationID{0x7E720A}),
                          Impl<TestOutsideModule<kAQMf>>(ImplementationID{0x7E720B}),
                          Impl<TestOutsideModule<kAQMq>>(ImplementationID{0x7E720C})},
                         PluginResources{{},
                                         {{kSessionBoss,
                                           {{IID_ITESTOUTSIDEMODULES, kTestOutsideModulesImpl},
                                            {InterfaceID{0x122100}, ImplementationID{0x7E7201}},
                                            {InterfaceID{0x169B00}, ImplementationID{0x7E7202}},
                                            {InterfaceID{0x129A00}, ImplementationID{0x7E7203}},
                                            {InterfaceID{0xF4B06}, ImplementationID{0x7E7204}},
                                            {InterfaceID{0x12D800}, ImplementationID{0x7E7205}},
                                            {InterfaceID{0x14D100}, ImplementationID{0x7E7206}},
                                            {InterfaceID{0x16EE00}, ImplementationID{0x7E7207}},
                                            {InterfaceID{0x126B00}, ImplementationID{0x7E7208}},
                                            {InterfaceID{0x1DB100}, ImplementationID{0x7E7209}},
                                            {InterfaceID{0x182900}, ImplementationID{0x7E720A}},
                                            {InterfaceID{0x101E06}, ImplementationID{0x7E720B}},
                                            {InterfaceID{0x13C700}, ImplementationID{0x7E720C}}}}},
                                         {}});
    return &plugIn;
}
