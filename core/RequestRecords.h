// The records that cross the plug-in boundary with a module request (util/ModuleRequest.h holds
// the 24-byte block itself).
//
// All of them live in the memory of the plug-in that built them and are read and written by the
// receiver inside the same process, so they are in native byte order and carry 8-byte pointers.
// Their layouts are shared with every other plug-in and outside module, so each is reached through
// the named offsets below and the native accessors at the end, never through a struct laid over
// the bytes. Senders build them zero-filled.
#pragma once

#include "../util/ModuleRequest.h"
#include "IDocument.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <cstddef>
#include <cstring>
#include <string>

// ---- Status record (the args of a large or small request): 368 bytes ----------------------------
namespace ModuleStatusRecord {
constexpr std::size_t kSize = 368;
// int32: a 16-bit status sign-extended, written by the receiver.
constexpr std::size_t kStatus = 0;
// Op-specific fields of the small-form requests lie between these two offsets.
constexpr std::size_t kFirstOpField = 32;
constexpr std::size_t kLastOpFieldEnd = 356;
// int32: the four-character module code of the sender, or 0.
constexpr std::size_t kRequesterCode = 360;
static_assert(kRequesterCode + 4 <= kSize, "the requester code fits the status record");
}  // namespace ModuleStatusRecord

// Fields of the small-form requests in the status record (the ops that use each in brackets).
namespace SmallForm {
constexpr std::size_t kIndex = 32;           // int32 (512)
constexpr std::size_t kFieldNumber = 36;     // int32 (512)
constexpr std::size_t kReserved = 40;        // 8 bytes (512)
constexpr std::size_t kDeleteLine = 49;      // byte (512)
constexpr std::size_t kNoData = 52;          // int32 (512)
constexpr std::size_t kName = 56;            // text[32] (512, 528)
constexpr std::size_t kNameSize = 32;
constexpr std::size_t kStoredNameBuffer = 320;  // pointer to a text[48] (528)
constexpr std::size_t kLocationText = 56;       // text[256] (1292)
constexpr std::size_t kLocationTextSize = 256;
static_assert(kLocationText + kLocationTextSize <= ModuleStatusRecord::kLastOpFieldEnd,
              "the location text lies among the op fields");
constexpr std::size_t kRecordCount = 344;     // int32 (529)
constexpr std::size_t kSkipFirstRecord = 352;  // int16 (529)
constexpr std::size_t kRecordSelection = 356;  // byte (529): the count is the selected records'
static_assert(kIndex >= ModuleStatusRecord::kFirstOpField, "the op fields follow the status");
static_assert(kRecordSelection < ModuleStatusRecord::kRequesterCode, "the selection byte lies before the requester code");
static_assert(kName + kNameSize <= ModuleStatusRecord::kLastOpFieldEnd, "the name lies among the op fields");
static_assert(kStoredNameBuffer + 8 <= ModuleStatusRecord::kLastOpFieldEnd, "the buffer pointer lies among the op fields");
}  // namespace SmallForm

// ---- Argument record of a large request (its extra): 2,440 bytes ---------------------------
namespace LargeRequestArgs {
constexpr std::size_t kSize = 2440;
constexpr std::size_t kFlagBytes = 0;  // flag bytes 0 to 4
constexpr int32 kFlagCount = 5;
constexpr std::size_t kNumbers = 100;  // int32 N0 to N3
constexpr int32 kNumberCount = 4;
constexpr std::size_t kVersionMajor = 180;  // int32, answer of op 401
constexpr std::size_t kVersionMinor = 184;  // int32, answer of op 401
constexpr std::size_t kSlots = 584;         // pointers S0 to S25
constexpr int32 kSlotCount = 26;
constexpr std::size_t kKeyText = 904;       // text[256] of op 525
constexpr std::size_t kCriteriaText = 1160; // text[256] of op 525
constexpr std::size_t kTextSize = 256;

constexpr std::size_t FlagOffset(int32 k) { return kFlagBytes + std::size_t(k); }
constexpr std::size_t NumberOffset(int32 k) { return kNumbers + 4 * std::size_t(k); }
constexpr std::size_t SlotOffset(int32 k) { return kSlots + 8 * std::size_t(k); }

static_assert(FlagOffset(kFlagCount - 1) < kNumbers, "flag bytes come first");
static_assert(NumberOffset(kNumberCount) <= kVersionMajor, "numbers end before the version answer");
static_assert(SlotOffset(kSlotCount) <= kKeyText, "slots end before the key text");
static_assert(kCriteriaText + kTextSize <= kSize, "the texts fit the argument record");
}  // namespace LargeRequestArgs

// ---- Requester notice (args of the completion request 402): 16,104 bytes -------------------------
namespace RequesterNotice {
constexpr std::size_t kSize = 16104;
constexpr std::size_t kStatus = 0;  // int32: -1 failure, else the status
constexpr std::size_t kOpcode = 4;  // int32: the request being answered
constexpr std::size_t kFlag = 8;    // byte: result flag (op 570: the user chose to continue)
}  // namespace RequesterNotice

// ---- Argument record of the rules requests: 208 bytes --------------------------------------
// Every field is set per request (see RulesClient.h); the offsets name what lies where. A request
// sets only the fields its op reads; the rest stay zero.
namespace RulesArgs {
constexpr std::size_t kSize = 208;
// Address of a variable holding a data address: the link's data (2005), the rule-set block the
// rules plug-in hands out (2014) or is handed (2015).
constexpr std::size_t kDataAddress = 0;
// Address of that data's length: int16 for link data (2005), int32 for a rule-set block.
constexpr std::size_t kLengthAddress = 8;
constexpr std::size_t kFlagWordAddress = 16;  // address of the link data's int16 flag word (2005)
constexpr std::size_t kPageNumber = 32;    // int32
constexpr std::size_t kIndex = 36;         // int32: a rule's index (2017), a record index (2022, 2023)
constexpr std::size_t kRuleTypeOut = 40;   // pointer to an int16 that receives the rule's type (2017)
constexpr std::size_t kRuleSetName = 48;   // pointer to a length-prefixed name
constexpr std::size_t kRuleName = 64;      // pointer to a length-prefixed name
constexpr std::size_t kStyleName = 80;     // pointer to a zero-terminated style name (2022, 2023)
constexpr std::size_t kDocument = 88;      // pointer to the document
constexpr std::size_t kFrame = 96;         // UIDRef, 16 bytes: a frame (2001, 2003, 2032), the styled item (2022, 2023)
constexpr std::size_t kTextModel = 112;    // pointer
constexpr std::size_t kTextStart = 120;    // int32
constexpr std::size_t kTextEnd = 124;      // int32
constexpr std::size_t kRuleRecord = 128;   // pointer to a 332-byte rule record
constexpr std::size_t kRuleContext = 136;  // pointer to the rule context record
// The two rule-action lists an evaluation fills (2005 to 2007), each a pointer to a whole
// RuleActionBlock: the first takes the data actions and every action that is neither a link nor a
// style action, the second the link and style actions (delete, skip, paragraph and character
// style). The sender owns both; the rules plug-in clears and fills them.
constexpr std::size_t kFirstActionList = 144;
constexpr std::size_t kSecondActionList = 152;
constexpr std::size_t kEvaluationModeAddress = 160;  // address of the int16 evaluation mode (2005, 2006)
constexpr std::size_t kPageRuleOption = 176;         // int16: the page rule's option value (2007)
constexpr std::size_t kCriteriaLinkNames = 184;      // list that receives the links a rule's criteria use (2035)
constexpr std::size_t kActionLinkNames = 192;        // list that receives the links a rule's actions name (2035)
constexpr std::size_t kRuleStatusList = 200;         // list that receives a document's rule status (2036)
static_assert(kRuleStatusList + 8 == kSize, "the last field ends the record");
}  // namespace RulesArgs

// The extended record of the rules evaluation and action requests is a LargeRequestArgs record
// whose first two slots carry the addresses of the request-run flags, so that alerts raised by
// rule actions follow the same suppression as the engine's own.
namespace RulesExtended {
constexpr std::size_t kRequestRunActive = LargeRequestArgs::SlotOffset(0);     // 584
constexpr std::size_t kRequesterWantsAlerts = LargeRequestArgs::SlotOffset(1); // 592
static_assert(kRequestRunActive == 584 && kRequesterWantsAlerts == 592, "flag addresses at 584 and 592");
}  // namespace RulesExtended

// The rule record of a frame or a page as the rules plug-in hands it out: 332 bytes.
namespace RuleRecord {
constexpr std::size_t kSize = 332;
constexpr std::size_t kRuleName = 5;    // length-prefixed name of the rule
constexpr std::size_t kSlotText = 261;  // length-prefixed text: the slot number, or the key text
constexpr std::size_t kSlotTextSize = kSize - kSlotText;
}  // namespace RuleRecord

// ---- Rule context record: 1,608 bytes ---------------------------------------------------------
namespace RuleContext {
constexpr std::size_t kSize = 1608;
constexpr std::size_t kRecordNumber = 0;       // int32, 1-based, 0 for none
constexpr std::size_t kPageNumber = 4;         // int32, 1-based
constexpr std::size_t kSecondPageValue = 8;    // int32: ordinal, or the spread counter
constexpr std::size_t kItem = 16;              // UIDRef, 16 bytes
constexpr std::size_t kPage = 32;              // UIDRef, 16 bytes
constexpr std::size_t kDefinitionName = 48;    // text[256]
constexpr std::size_t kRuleName = 304;         // text[256]
constexpr std::size_t kRulesRecordNumber = 560;  // int32
constexpr std::size_t kPagePosition = 564;     // int32
constexpr std::size_t kSpreadNumber = 568;     // int32
constexpr std::size_t kOptionByte = 572;       // byte
constexpr std::size_t kSlotNumber = 576;       // int32
constexpr std::size_t kCallerText = 580;       // text[256]
constexpr std::size_t kKeyText = 836;          // text[256]
constexpr std::size_t kCriteriaName = 1092;    // text[256]
constexpr std::size_t kStyleName = 1348;       // text[256]
constexpr std::size_t kTextSize = 256;
static_assert(kDefinitionName + kTextSize == kRuleName, "names are adjacent");
static_assert(kRuleName + kTextSize == kRulesRecordNumber, "numbers follow the rule name");
static_assert(kSlotNumber + 4 == kCallerText, "texts follow the slot number");
static_assert(kStyleName + kTextSize <= kSize, "the style name ends inside the record");
}  // namespace RuleContext

// ---- Rule-action block (what a link or frame rule asks the merge to do): 65,730 bytes ---------
// An int16 count, then up to kMaxEntries entries, each an int16 action code, the action's int16
// status and a zero-terminated argument text. The rules plug-in fills the block, so its reader
// trusts neither: a count outside 0 to kMaxEntries is held to that range, and an argument is read
// up to its zero or the end of its field, whichever comes first.
namespace RuleActionBlock {
constexpr std::size_t kCount = 0;  // int16
constexpr std::size_t kFirstEntry = 2;
constexpr std::size_t kEntrySize = 2054;
constexpr std::size_t kEntryCode = 0;      // int16
constexpr std::size_t kEntryStatus = 2;    // int16
constexpr std::size_t kEntryArgument = 4;  // C string
constexpr std::size_t kArgumentSize = 2050;
constexpr int32 kMaxEntries = 32;
constexpr std::size_t kSize = kFirstEntry + kMaxEntries * kEntrySize;
constexpr std::size_t EntryOffset(int32 index) { return kFirstEntry + static_cast<std::size_t>(index) * kEntrySize; }
static_assert(kFirstEntry == kCount + 2, "the entries follow the count");
static_assert(kEntryStatus == kEntryCode + 2 && kEntryArgument == kEntryStatus + 2, "code, status, argument");
static_assert(kSize == 65730, "the rule-action block holds its count and 32 entries");
static_assert(kEntryArgument + kArgumentSize == kEntrySize, "the argument ends its entry");
// The action of a frame rule that names the PDF page a frame places.
constexpr int16 kActionPdfPage = 30;
// The style actions of a link rule, which the merge carries out on the merged text.
constexpr int16 kActionParagraphStyle = 10;
constexpr int16 kActionCharacterStyle = 11;

// The entries to read: the stored count held to 0 to kMaxEntries.
inline int32 EntryCount(const unsigned char* block) {
    int16 count = 0;
    std::memcpy(&count, block + kCount, sizeof count);
    return count < 0 ? 0 : count > kMaxEntries ? kMaxEntries : count;
}
inline int16 EntryCode(const unsigned char* block, int32 index) {
    int16 code = 0;
    std::memcpy(&code, block + EntryOffset(index) + kEntryCode, sizeof code);
    return code;
}
// The argument of entry `index`: its bytes up to the zero, or the whole field when it has none.
inline std::string EntryArgument(const unsigned char* block, int32 index) {
    const char* argument = reinterpret_cast<const char*>(block + EntryOffset(index) + kEntryArgument);
    const void* end = std::memchr(argument, 0, kArgumentSize);
    return std::string(argument, end ? static_cast<const char*>(end) - argument : kArgumentSize);
}
}  // namespace RuleActionBlock

// ---- Native accessors ------------------------------------------------------------------------
// Get, Set and At come with the request block (ModuleRequest.h); the request records add these.
namespace RecordBytes {
// A UIDRef field (16 bytes): the database's address, then the UID as a 32-bit value at +8.
inline void SetUIDRef(void* record, std::size_t offset, const UIDRef& ref) {
    Set<IDataBase*>(record, offset, ref.GetDataBase());
    Set<uint32>(record, offset + 8, ref.GetUID().Get());
}
inline UIDRef GetUIDRef(const void* record, std::size_t offset) {
    return UIDRef(Get<IDataBase*>(record, offset), UID(Get<uint32>(record, offset + 8)));
}
// The pointer in slot k of an argument record, or null when the record itself is missing.
inline void* Slot(const void* args, int32 k) {
    return args ? Get<void*>(args, LargeRequestArgs::SlotOffset(k)) : nullptr;
}
// Slot k as the sender's T: its pointer, or null when the sender left it out.
template <class T>
T* SlotAs(const void* args, int32 k) {
    return static_cast<T*>(Slot(args, k));
}
// An answer into slot k, when the sender gave somewhere to put it.
template <class T>
void Put(const void* args, int32 k, T value) {
    if (T* out = SlotAs<T>(args, k)) *out = value;
}
// Flag byte k and number k of an argument record; 0 when the record itself is missing.
inline uint8 Flag(const void* args, int32 k) {
    return args ? Get<uint8>(args, LargeRequestArgs::FlagOffset(k)) : uint8(0);
}
inline int32 Number(const void* args, int32 k) {
    return args ? Get<int32>(args, LargeRequestArgs::NumberOffset(k)) : 0;
}
// The open document at the root of the reference in slot k (a pointer to a UIDRef); null when the
// slot is empty or its reference names no open document. The sender's database pointer is only
// compared with the host's open documents, never followed.
inline IDocument* SlotDocument(const void* args, int32 k) {
    const UIDRef* ref = SlotAs<const UIDRef>(args, k);
    return ref && ref->GetDataBase() ? DocumentManager::FindDocument(ref->GetDataBase()) : nullptr;
}
}  // namespace RecordBytes

static_assert(sizeof(void*) == 8, "request records carry 8-byte pointers");
