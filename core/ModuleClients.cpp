// Clients of outside modules; see ModuleClients.h.
#include "ModuleClients.h"

#include "../data/RecordDefinition.h"
#include "../data/RecordIndex.h"
#include "CurrentDefinitionState.h"
#include "IPageItemData.h"
#include "MemoryShims.h"
#include "ModuleRouter.h"
#include "RequestRecords.h"
#include "TextEncoding.h"

#include <cstdint>
#include <cstring>
#include <string>

using RecordBytes::Get;
using RecordBytes::Set;

namespace {

// Slot n of the extended argument record, counted from 1 as the module tables count them.
constexpr std::size_t Slot(int32 n) { return LargeRequestArgs::SlotOffset(n - 1); }

// The extended argument record, zero-filled, aligned for the pointers in its slots.
struct ExtendedArgs {
    // The zero fill matters to the senders below: a slot that no Put call touches reaches the
    // module as a null pointer or 0, and several requests depend on that for their optional
    // arguments.
    alignas(8) unsigned char bytes[LargeRequestArgs::kSize] = {};
    template <class T>
    ExtendedArgs& Put(int32 slot, T value) {
        // T fixes how many bytes are written, so callers name it explicitly: Put<int32*> stores an
        // address, while Put<int64> stores the number itself. A pointer stored here is not copied
        // from, so what it points to must stay alive until the module has answered.
        Set<T>(bytes, Slot(slot), value);
        return *this;
    }
};

// The second record of requests whose module reports its status apart from the block's result. It
// starts at zero, so a module that leaves the field alone reads as status 0.
struct StatusRecord {
    alignas(8) unsigned char bytes[ModuleStatusRecord::kSize] = {};
    // The field is read as 32 bits and narrowed to 16, so a status must fit an int16: -1708 comes
    // through unchanged, while 65536 would read as 0.
    int16 Status() const { return static_cast<int16>(Get<int32>(bytes, ModuleStatusRecord::kStatus)); }
};

// ---- Copy-fit --------------------------------------------------------------------------------

struct CopyFitRequest {
    alignas(8) unsigned char record[CopyFitRecord::kSize] = {};
    // Stays false unless the send returns 0. Answer and NotNegative test it first, because the
    // status word of an undelivered record is still the zero fill and would look like success.
    bool delivered = false;

    // Constructing the object sends the request, so the method and the frame must be in the record
    // before the last statement. Callers build a temporary and ask it for its answer in the same
    // expression.
    explicit CopyFitRequest(int32 opcode, const UIDRef* frame = nullptr, int16 method = 0) {
        Set<int16>(record, CopyFitRecord::kMethod, method);
        if (frame) RecordBytes::SetUIDRef(record, CopyFitRecord::kFrame, *frame);
        delivered = SendModuleRequestByOpcode(record, nullptr, opcode) == 0;
    }
    // A module that itself answers -1 cannot be told from a failed delivery here; a caller that
    // needs the difference must look at delivered, as CopyFitGetMethodName does.
    int16 Answer() const { return delivered ? Get<int16>(record, CopyFitRecord::kStatus) : int16(-1); }
    // Status 0 counts as yes, and so does a positive one; a negative status or a failed delivery
    // means no.
    bool NotNegative() const { return delivered && Get<int16>(record, CopyFitRecord::kStatus) >= 0; }
};

// The host's frame data says whether a page item holds text; an item it cannot find is none.
bool IsTextFrame(const UIDRef& frame) {
    // Tested first so that no interface is asked of a reference that names nothing.
    if (!frame.IsValid()) return false;
    InterfacePtr<IGraphicFrameData> data(frame, UseDefaultIID());
    return data && data->HasTextContent();
}

// ---- Barcode, 2D barcode, group picture ------------------------------------------------------

[[nodiscard]]
int16 SendBare(uint32 code, int32 opcode) {
    TGPXModuleRequest block(kModuleAbsentResult, opcode);
    (void)SendModuleMessage(code, 0, &block);  // an absent module leaves the preset
    return block.GetStatus();
}

// Barcode requests carry the extended record as the block's args and have no status record; the
// answer is the block's own status. SendGroupPicture passes the same kind of record in the extra
// position instead, so the two senders cannot be swapped.
[[nodiscard]]
int16 SendBarcodeArgs(int32 opcode, ExtendedArgs& args) {
    TGPXModuleRequest block(kModuleAbsentResult, opcode, args.bytes);
    (void)SendModuleMessage(kBarcodeModuleCode, 0, &block);  // an absent module leaves the preset
    return block.GetStatus();
}

// Uses both records: the status record as args and the extended record as extra. The answer is
// taken in two steps, first the block's result and then the status record, which has a meaning
// only when the result is 0.
[[nodiscard]]
int16 SendTwoDBarcode(int32 opcode, ExtendedArgs& args) {
    StatusRecord status;
    TGPXModuleRequest block(kModuleNotAnsweredResult, opcode, status.bytes, args.bytes);
    (void)SendModuleMessage(k2DBarcodeModuleCode, 0, &block);  // an absent module leaves the preset
    // This test also catches the absent module, since its preset is still in the block. Every
    // non-zero result becomes the same -1708, so callers cannot tell an absent module from one
    // that failed.
    if (block.GetResult() != 0) return kTwoDBarcodeNotAnswered;
    return status.Status();
}

[[nodiscard]]
int16 SendGroupPicture(int32 opcode, ExtendedArgs& args) {
    TGPXModuleRequest block(kModuleAbsentResult, opcode, nullptr, args.bytes);
    (void)SendModuleMessage(kGroupPictureModuleCode, 0, &block);  // an absent module leaves the preset
    return block.GetStatus();
}

// A module hands back a length with a memory block: it must lie within that block.
bool LengthFitsBlock(const void* block, int32 length) {
    // The sign is tested before the size comparison, so a negative length cannot pass as one that
    // is smaller than the block.
    if (length < 0) return false;
    // An empty piece needs no block, so length 0 is accepted with a null pointer, before the null
    // test below can refuse it.
    if (length == 0) return true;
    return block && length <= GetMemoryBlockSize(block);
}

// ---- Data-module dialogs -------------------------------------------------------------------

[[nodiscard]]
int16 OpenDataModuleDialog(uint32 code, int32 opcode, std::size_t recordSize, ByteText name, ByteText user,
                           ByteText password) {
    namespace R = DataModuleDialogRecord;
    // A copy of the login for the call alone, wiped before it goes out of scope: the password
    // stays nowhere but in the definition.
    DataSourceLogin login;
    // Clears the whole structure, so without a definition or a source name the three length bytes
    // are 0 and put leaves their fields null.
    std::memset(&login, 0, sizeof login);
    const RecordDefinition* definition = GetCurrentDefinition();
    // The first byte is the length of the name. An empty source name holds back the user name and
    // the password as well, even when the definition has them.
    if (definition && definition->Text(name)[0] != 0) {
        // Each copy takes the full size of the destination array, not just the text, so the
        // definition's field must be at least as large as the login's.
        std::memcpy(login.dataSourceName, definition->Text(name), sizeof login.dataSourceName);
        std::memcpy(login.userId, definition->Text(user), sizeof login.userId);
        std::memcpy(login.password, definition->Text(password), sizeof login.password);
    }
    std::vector<unsigned char> record(recordSize, 0);
    // Turns a length-prefixed string into the pointer and length the record wants. For a
    // five-character name, byte 0 holds 5, so the pointer goes to byte 1 and the length field gets
    // 5. The record then points into login, which must not be wiped or destroyed before the send.
    const auto put = [&record](std::size_t at, std::size_t lengthAt, unsigned char* pstr) {
        if (pstr[0] == 0) return;
        Set<unsigned char*>(record.data(), at, pstr + 1);
        Set<int32>(record.data(), lengthAt, int32(pstr[0]));
    };
    put(R::kSourceName, R::kSourceNameLength, login.dataSourceName);
    put(R::kUserName, R::kUserNameLength, login.userId);
    put(R::kPassword, R::kPasswordLength, login.password);

    TGPXModuleRequest block(kModuleAbsentResult, opcode, record.data());
    (void)SendModuleMessage(code, 0, &block);  // an absent module leaves the preset
    // Both wipes come after the send, because the module reads the characters through the record's
    // pointers. An early return added between the two would leave the password in memory.
    WipeDataSourceLogin(login);
    WipeSecretBytes(record.data(), record.size());
    return block.GetStatus();
}

}  // namespace

// ---- Copy-fit --------------------------------------------------------------------------------

int16 CopyFitProcessFrame(const UIDRef& frame) { return CopyFitRequest(kCopyFitProcessFrameOp, &frame).Answer(); }

int16 CopyFitGetMethodName(int16 index, unsigned char* name) {
    // Emptied before the send, so a failed delivery leaves an empty string and not the caller's
    // old bytes.
    if (name) name[0] = 0;
    // The index travels in the method field, the same one CopyFitSetMethod uses for its method
    // number.
    CopyFitRequest request(kCopyFitGetMethodNameOp, nullptr, index);
    if (!request.delivered) return -1;
    const unsigned char* answer = RecordBytes::At(request.record, CopyFitRecord::kMethodName);
    // The length byte is at most 255, so at most 256 bytes are copied. That keeps the read inside
    // the name field, bytes 32 to 287 of the record, and means the caller's buffer must hold 256
    // bytes.
    if (name) std::memcpy(name, answer, static_cast<std::size_t>(answer[0]) + 1);
    return request.Answer();
}

int16 CopyFitSetMethod(int16 method) { return CopyFitRequest(kCopyFitSetMethodOp, nullptr, method).Answer(); }

bool CopyFitIsFitFrame(const UIDRef& frame) { return CopyFitRequest(kCopyFitIsFitFrameOp, &frame).NotNegative(); }

int16 CopyFitShowPalette() { return CopyFitRequest(kCopyFitShowPaletteOp).Answer(); }
int16 CopyFitHidePalette() { return CopyFitRequest(kCopyFitHidePaletteOp).Answer(); }
bool CopyFitIsPaletteVisible() { return CopyFitRequest(kCopyFitIsPaletteVisibleOp).NotNegative(); }

int16 CopyFitFitTextFrame(const UIDRef& frame) {
    // Copy-fit fits text: a graphic frame, or an item that is not there, is nothing to send.
    if (!IsTextFrame(frame)) return -1;
    return CopyFitRequest(kCopyFitFitTextFrameOp, &frame).Answer();
}

int16 CopyFitCheckAvailable() { return CopyFitRequest(kCopyFitCheckAvailableOp).Answer(); }

// ---- Barcode ---------------------------------------------------------------------------------

double BarcodeSizeFactor(int16 sizeType) {
    if (sizeType == 1) return 2.5;
    if (sizeType == 2) return 3;
    return 2;
}

int16 BarcodeBuildSymbol(const BarcodeSymbolRequest& request, void** data, int32* length, int16* handled,
                         PMString* errorText) {
    ExtendedArgs args;
    Set<uint8>(args.bytes, BarcodeArgs::kCallerFlag, request.callerFlag);
    Set<uint8>(args.bytes, BarcodeArgs::kOption, request.option);
    // One field serves both ways: the length of the field data goes in here and the module's
    // length is read back from the same place. A null length sends 0.
    Set<int32>(args.bytes, BarcodeArgs::kDataLength, length ? *length : 0);
    Set<double>(args.bytes, BarcodeArgs::kSizeFactor, request.sizeFactor);
    // Copies the length byte with the characters, at most 256 bytes. Without a keyword the field
    // stays zero, which is an empty string.
    if (request.keyword)
        std::memcpy(RecordBytes::At(args.bytes, BarcodeArgs::kKeyword), request.keyword,
                    static_cast<std::size_t>(request.keyword[0]) + 1);
    // Slot 1 holds the address of the caller's block pointer, not the block, so the module can put
    // another block in its place. That is why the length check below reads *data again after the
    // call.
    args.Put<void**>(1, data).Put<int16*>(2, handled).Put<PMString*>(3, errorText);

    TGPXModuleRequest block(kModuleNotAnsweredResult, kBarcodeBuildSymbolOp, args.bytes);
    (void)SendModuleMessage(kBarcodeModuleCode, 0, &block);  // an absent module leaves the preset
    // Only an answered request hands a length back.
    if (!length || block.GetResult() != 0) return block.GetStatus();
    // If the module left the field alone, this is the length that was sent in, and it has to pass
    // the same check.
    const int32 answered = Get<int32>(args.bytes, BarcodeArgs::kDataLength);
    // The barcode text replaces the field data only as far as its block holds it.
    if (!LengthFitsBlock(data ? *data : nullptr, answered)) {
        *length = 0;
        // With a block of 40 bytes and an answered length of 50, *length becomes 0 and the answer
        // is -1. The block is neither freed nor replaced here; *data still names it.
        return kModuleAnswerOutOfBounds;
    }
    *length = answered;
    return block.GetStatus();
}

int16 BarcodeShowModuleDialog() { return SendBare(kBarcodeModuleCode, kBarcodeShowModuleDialogOp); }
int16 IsBarcodeModulePresent() { return SendBare(kBarcodeModuleCode, kBarcodePresenceOp); }

int16 BarcodeGetFormatAt(int16 index, PMString* name, int16 values[3]) {
    ExtendedArgs args;
    Set<int16>(args.bytes, BarcodeArgs::kFormatIndex, index);
    args.Put<PMString*>(1, name);
    // The three values take slots 2, 3 and 4, each the address of one array element. A null array
    // gives three null slots.
    for (int32 i = 0; i < 3; ++i) args.Put<int16*>(2 + i, values ? &values[i] : nullptr);
    return SendBarcodeArgs(kBarcodeGetFormatAtOp, args);
}

int16 BarcodeGetFormatKeyword(const PMString& formatName, unsigned char* keyword) {
    // Emptied before the send, so an absent module leaves an empty keyword.
    if (keyword) keyword[0] = 0;
    // A host string of the request's own, disposed of when the module has answered.
    PMString name(formatName);
    ExtendedArgs args;
    args.Put<PMString*>(1, &name).Put<unsigned char*>(2, keyword);
    return SendBarcodeArgs(kBarcodeGetFormatKeywordOp, args);
}

int16 BarcodeGetFormatName(const unsigned char* keywordOrCode, PMString* name) {
    ExtendedArgs args;
    args.Put<const unsigned char*>(1, keywordOrCode).Put<PMString*>(2, name);
    return SendBarcodeArgs(kBarcodeGetFormatNameOp, args);
}

std::vector<PMString> BarcodeListFormatNames() {
    std::vector<PMString> names;
    for (int16 index = 0; index < kMaxBarcodeFormats; ++index) {
        // A fresh string on each turn, so a name from the previous index cannot hide that the
        // module gave none for this one.
        PMString name;
        int16 values[3] = {0, 0, 0};
        // With three formats, indexes 0 to 2 are added and index 3 ends the list. An absent module
        // answers -1018 at index 0, so the list comes back empty.
        if (BarcodeGetFormatAt(index, &name, values) != 0 || name.IsEmpty()) break;
        names.push_back(name);
    }
    return names;
}

// ---- 2D barcode ------------------------------------------------------------------------------

int16 TwoDBarcodeCreateImageFile(const TwoDBarcodeImageRequest& r) {
    // Nearly every slot carries an address, so a member left null in the request is a null slot
    // for the module. Slot 8 is the exception and carries the number itself.
    ExtendedArgs args;
    args.Put<const UIDRef*>(1, r.item).Put<uint8*>(2, r.option1).Put<uint8*>(3, r.option2).Put<void*>(4, r.pointer);
    args.Put<int32*>(5, r.value).Put<void*>(6, r.outBuffer).Put<const void*>(7, r.file).Put<int64>(8, r.fileValue);
    args.Put<uint8*>(9, r.secondAnswer);
    return SendTwoDBarcode(kTwoDBarcodeCreateImageFileOp, args);
}

bool Is2DBarcodeFrame(const UIDRef& item, uint32 option, uint8* secondAnswer) {
    if (secondAnswer) *secondAnswer = 0;
    // The slots take the addresses of these locals. Render flag 0, length 0 and the null text
    // pointer together make this a question about the item, not an order for an image.
    uint8 render = 0, second = 0, isFrame = 0;
    int32 length = 0;
    TwoDBarcodeImageRequest request;
    request.item = &item;
    request.option1 = &render;
    request.option2 = &second;
    request.value = &length;
    request.outBuffer = &isFrame;
    request.fileValue = option;
    request.secondAnswer = secondAnswer;
    // Without a module the byte stays 0; a module that answered but failed is not believed.
    if (TwoDBarcodeCreateImageFile(request) == kTwoDBarcodeNotAnswered) return false;
    // Once the request counts as answered, the byte alone decides; the value of the module's
    // status word is not looked at.
    return isFrame != 0;
}

int16 TwoDBarcodeResetRun() {
    ExtendedArgs args;
    return SendTwoDBarcode(kTwoDBarcodeResetRunOp, args);
}

int16 TwoDBarcodeEditFrame(const UIDRef& frame) {
    ExtendedArgs args;
    args.Put<const UIDRef*>(1, &frame);
    return SendTwoDBarcode(kTwoDBarcodeEditFrameOp, args);
}

int16 TwoDBarcodeCreateFrame(const UIDRef& frame) {
    ExtendedArgs args;
    args.Put<const UIDRef*>(1, &frame);
    return SendTwoDBarcode(kTwoDBarcodeCreateFrameOp, args);
}

// The length and the option are parameters by value, and the slots point to these local copies.
// Whatever the module writes there is lost on return; out is the one answer address that belongs
// to the caller.
int16 TwoDBarcodeSetFrameData(const UIDRef& frame, const char* data, int32 length, uint8 option, int16* out) {
    uint8 recordData = 1;
    int32 value = 1;
    ExtendedArgs args;
    args.Put<const UIDRef*>(1, &frame).Put<const char*>(2, data).Put<int32*>(3, &length).Put<uint8*>(4, &recordData);
    args.Put<uint8*>(5, &option).Put<int32*>(6, &value).Put<int16*>(7, out);
    return SendTwoDBarcode(kTwoDBarcodeSetFrameDataOp, args);
}

int16 TwoDBarcodeSetFrameText(const UIDRef& frame, const PMString& text) {
    // The converted text must live in a named variable, since slot 2 points into its buffer during
    // the send. The length below counts bytes after conversion, not UTF-16 units of the original
    // string.
    const std::string platform = UTF16ToWindows1252(text.GetUTF16String());
    int32 length = static_cast<int32>(platform.size());
    uint8 recordData = 0;
    uint8 option = 0;
    int32 value = 1;
    ExtendedArgs args;
    args.Put<const UIDRef*>(1, &frame).Put<const char*>(2, platform.c_str()).Put<int32*>(3, &length);
    // Slot 7, the out address in TwoDBarcodeSetFrameData, stays null, so this form asks for no
    // such answer.
    args.Put<uint8*>(4, &recordData).Put<uint8*>(5, &option).Put<int32*>(6, &value);
    return SendTwoDBarcode(kTwoDBarcodeSetFrameDataOp, args);
}

int16 TwoDBarcodeShowModuleDialog(void* caller) {
    ExtendedArgs args;
    args.Put<void*>(1, caller);
    return SendTwoDBarcode(kTwoDBarcodeShowModuleDialogOp, args);
}

int16 TwoDBarcodeQueryKeyword(const UIDRef& item, PMString* value) {
    ExtendedArgs args;
    args.Put<const UIDRef*>(1, &item).Put<PMString*>(2, value);
    return SendTwoDBarcode(kTwoDBarcodeQueryKeywordOp, args);
}

// ---- Group picture ---------------------------------------------------------------------------

namespace {

// Shared by both ways of placing. Slot 5 takes a file or a path as a bare pointer, and only the
// opcode tells the module which it is, so opcode and source must match.
[[nodiscard]]
int16 PlaceGroupPicture(int32 opcode, const GroupPicturePlacement& p, const void* source) {
    ExtendedArgs args;
    args.Put<const UIDRef*>(1, p.frame).Put<UIDRef*>(2, p.placed).Put<int64>(3, p.value3).Put<int64>(4, p.value4);
    args.Put<const void*>(5, source);
    for (int32 i = 0; i < 3; ++i) args.Put<int32*>(6 + i, p.values[i]);
    // Slots 9 and 10 stay null.
    return SendGroupPicture(opcode, args);
}

}  // namespace

int16 GroupPicturePlaceFromFile(const GroupPicturePlacement& placement, const void* file) {
    return PlaceGroupPicture(kGroupPicturePlaceFromFileOp, placement, file);
}

int16 GroupPicturePlaceFromPath(const GroupPicturePlacement& placement, const unsigned char* path) {
    return PlaceGroupPicture(kGroupPicturePlaceFromPathOp, placement, path);
}

int16 GroupPictureGetFrameState(const UIDRef& frame, uint8* first, uint8* second) {
    ExtendedArgs args;
    args.Put<const UIDRef*>(1, &frame).Put<uint8*>(2, first).Put<uint8*>(3, second);
    return SendGroupPicture(kGroupPictureGetFrameStateOp, args);
}

int16 GroupPictureDeleteFromFrame(const UIDRef& frame) {
    ExtendedArgs args;
    args.Put<const UIDRef*>(1, &frame);
    return SendGroupPicture(kGroupPictureDeleteFromFrameOp, args);
}

int16 GroupPictureQueryState(void* pointer, int32* first, int32* second, int32* third) {
    ExtendedArgs args;
    args.Put<void*>(1, pointer).Put<int32*>(2, first).Put<int32*>(3, second).Put<int32*>(4, third);
    return SendGroupPicture(kGroupPictureQueryStateOp, args);
}

int16 GroupPictureMenuRequest(int32 opcode) {
    // Refused before anything is sent. Opcodes 56 to 60 take arguments in their slots, and this
    // function sends an empty record.
    if (opcode < kGroupPictureFirstMenuOp || opcode > kGroupPictureLastMenuOp) return -1;
    ExtendedArgs args;
    return SendGroupPicture(opcode, args);
}

// ---- Other modules ---------------------------------------------------------------------------

int16 IsStylesEnablerPresent() { return SendBare(kStylesEnablerModuleCode, kStylesEnablerPresenceOp); }

namespace {

// Unlike SendTwoDBarcode, a non-zero block result is passed on as it is, so an absent module
// answers -1018 here and the status record is read only after a result of 0.
[[nodiscard]]
int16 SendScriptItemRequest(int32 opcode, ExtendedArgs& args) {
    StatusRecord status;
    TGPXModuleRequest block(kModuleAbsentResult, opcode, status.bytes, args.bytes);
    (void)SendModuleMessage(kScriptingSupportModuleCode, 0, &block);  // an absent module leaves the preset
    if (block.GetResult() != 0) return block.GetStatus();
    return status.Status();
}

}  // namespace

int16 ScriptModuleQueryItem(const UIDRef& item, const ScriptItemValues& out) {
    ExtendedArgs args;
    // Slot 3 carries the address of the caller's block pointer, because here the module hands a
    // block out.
    args.Put<const UIDRef*>(1, &item).Put<unsigned char*>(2, out.label).Put<void**>(3, out.data);
    args.Put<uint8*>(4, out.flag);
    for (int32 i = 0; i < 3; ++i) args.Put<int32*>(5 + i, out.values[i]);
    return SendScriptItemRequest(kScriptModuleQueryItemOp, args);
}

int16 ScriptModuleSetItemText(const UIDRef& item, const unsigned char* label, void* data, uint8* flag,
                              int32* values[3]) {
    ExtendedArgs args;
    // Slot 3 carries the block pointer itself, since the data goes in. The query above passes the
    // address of a pointer in the same slot.
    args.Put<const UIDRef*>(1, &item).Put<const unsigned char*>(2, label).Put<void*>(3, data);
    args.Put<uint8*>(4, flag);
    // Both levels may be null: a missing array gives three null slots, and a null element gives
    // one.
    for (int32 i = 0; i < 3; ++i) args.Put<int32*>(5 + i, values ? values[i] : nullptr);
    return SendScriptItemRequest(kScriptModuleSetItemTextOp, args);
}

int16 AqmpModuleRequest1320(const UIDRef& item, void* input, void** joined, int32* joinedLength) {
    // Outputs are cleared first, so on every failure below the caller sees a null block and length
    // 0.
    if (joined) *joined = nullptr;
    if (joinedLength) *joinedLength = 0;
    void* pieces[3] = {nullptr, nullptr, nullptr};
    int32 lengths[3] = {0, 0, 0};
    ExtendedArgs args;
    args.Put<const UIDRef*>(1, &item).Put<void*>(2, nullptr).Put<void*>(3, input);
    // Pieces and lengths alternate: the pieces take slots 4, 6 and 8, and their lengths slots 5, 7
    // and 9.
    for (int32 i = 0; i < 3; ++i) args.Put<void**>(4 + 2 * i, &pieces[i]).Put<int32*>(5 + 2 * i, &lengths[i]);

    TGPXModuleRequest block(kModuleAbsentResult, kTextConversionOp, nullptr, args.bytes);
    (void)SendModuleMessage(kTextConversionModuleCode, 0, &block);  // an absent module leaves the preset
    int16 status = block.GetStatus();

    int64 total = 0;
    for (int32 i = 0; i < 3; ++i) {
        // The first failure is kept: a non-zero status from the module is not replaced by the
        // bounds error.
        if (!LengthFitsBlock(pieces[i], lengths[i])) status = status == 0 ? kModuleAnswerOutOfBounds : status;
        // The sum is 64 bits wide, because three lengths near the int32 limit add up to about 6.4
        // billion. Negative lengths add nothing, so they cannot make an oversized sum look small.
        total += lengths[i] > 0 ? lengths[i] : 0;
    }
    // The joined text and its zero byte must fit one block, whose size is an int32.
    if (total >= INT32_MAX) status = status == 0 ? kModuleAnswerOutOfBounds : status;
    // Status 0 here means that each length is non-negative and within its block, which the copy
    // loop relies on when it advances by the lengths.
    if (status == 0 && joined) {
        // Lengths 5, 0 and 3 give a total of 8 and a block of 9 bytes: the pieces start at offsets
        // 0 and 5, and the zero byte lands at 8. Three empty pieces still give a block of one
        // byte.
        void* whole = AllocateMemoryBlock(static_cast<int32>(total + 1));
        if (!whole) {
            status = kMemoryFullError;
        } else {
            auto* at = static_cast<unsigned char*>(whole);
            for (int32 i = 0; i < 3; ++i) {
                // The test skips an empty piece, whose pointer may be null.
                if (lengths[i] > 0) std::memcpy(at, pieces[i], static_cast<std::size_t>(lengths[i]));
                at += lengths[i];
            }
            *at = 0;
            *joined = whole;
            if (joinedLength) *joinedLength = static_cast<int32>(total);
        }
    }
    // Reached on every path, whether the join succeeded, failed or was not asked for, and only
    // after the copy has been made.
    for (void* piece : pieces) FreeMemoryBlock(piece);
    return status;
}

int16 OdbcOpenModuleDialog() {
    // Both dialogs share one function because the login fields sit at the same offsets in both
    // records; they end at byte 68, inside the smaller size of 152. The record size, the opcode,
    // the module code and the definition's fields are what differ.
    return OpenDataModuleDialog(kODBCDataModuleCode, kOdbcOpenModuleDialogOp, DataModuleDialogRecord::kOdbcSize,
                                kDefOdbcDataSourceName, kDefOdbcUserId, kDefOdbcPassword);
}

int16 HttpOpenModuleDialog() {
    return OpenDataModuleDialog(kHTTPDataModuleCode, kHttpOpenModuleDialogOp, DataModuleDialogRecord::kHttpSize,
                                kDefHttpDataSourceName, kDefHttpUserId, kDefHttpPassword);
}

int16 VdpOptimizerOpen() {
    StatusRecord status;
    ExtendedArgs args;
    TGPXModuleRequest block(kModuleAbsentResult, kVdpOptimizerOpenOp, status.bytes, args.bytes);
    (void)SendModuleMessage(kVDPOptimizerModuleCode, 0, &block);  // an absent module leaves the preset
    // The answer comes from the block, so with no module to take the request it is the preset.
    return block.GetStatus();
}
