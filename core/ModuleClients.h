// Requests the data-merge plug-in sends to modules outside the system: barcodes, 2D barcodes,
// group pictures, copy-fit, the styles enabler, the scripting-support module's item labels, the
// text-conversion module of frame links, the VDP optimizer and the dialogs of the ODBC and HTTP
// data modules. What each module does inside is its own; these functions fix what is sent, in
// which record fields, and how the answer becomes a 16-bit status.
//
// Every record a request points to is built zero-filled here, so a module never reads what an
// earlier request or the stack left behind. Lengths a module hands back are checked against the
// memory blocks they describe before anything is copied.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <cstddef>
#include <vector>

// A module that is not installed leaves the sender's preset: -1018 (kModuleAbsentResult). The
// 2D-barcode module's requests answer this instead when the block's result is not 0.
constexpr int16 kTwoDBarcodeNotAnswered = -1708;
// A module answered with a length that its memory block cannot hold (or a negative one): nothing
// is read from the block.
constexpr int16 kModuleAnswerOutOfBounds = -1;

// ---- Copy-fit module ("AQMK") -----------------------------------------------------------------

// The copy-fit record: 360 bytes, cleared before each request.
namespace CopyFitRecord {
constexpr std::size_t kSize = 360;
constexpr std::size_t kStatus = 0;       // int16, written by the module
constexpr std::size_t kMethod = 4;       // int16, method index or number
constexpr std::size_t kMethodName = 32;  // length-prefixed name, the answer of 906
constexpr std::size_t kMethodNameSize = 256;
constexpr std::size_t kFrame = 344;      // the frame's UIDRef, 16 bytes
static_assert(kMethodName + kMethodNameSize <= kFrame, "the method name ends before the frame");
static_assert(kFrame + 16 == kSize, "the frame ends the record");
}  // namespace CopyFitRecord

constexpr int32 kCopyFitProcessFrameOp = 900;
constexpr int32 kCopyFitGetMethodNameOp = 906;
constexpr int32 kCopyFitSetMethodOp = 907;
constexpr int32 kCopyFitIsFitFrameOp = 909;
constexpr int32 kCopyFitShowPaletteOp = 910;
constexpr int32 kCopyFitHidePaletteOp = 911;
constexpr int32 kCopyFitIsPaletteVisibleOp = 912;
constexpr int32 kCopyFitFitTextFrameOp = 913;
constexpr int32 kCopyFitCheckAvailableOp = 914;

// Each answers the module's status word, or -1 when the request was not delivered (the module is
// not installed) or the module answered a non-zero block result.
[[nodiscard]] int16 CopyFitProcessFrame(const UIDRef& frame);
// The name of copy-fit method `index` into `name` (a 256-byte length-prefixed string; empty when
// the request was not delivered).
[[nodiscard]] int16 CopyFitGetMethodName(int16 index, unsigned char* name);
[[nodiscard]] int16 CopyFitSetMethod(int16 method);
// True when the request was delivered and the status word is not negative.
bool CopyFitIsFitFrame(const UIDRef& frame);
[[nodiscard]] int16 CopyFitShowPalette();
[[nodiscard]] int16 CopyFitHidePalette();
bool CopyFitIsPaletteVisible();
// -1 without sending anything when `frame` names no page item or the item is no text frame.
[[nodiscard]] int16 CopyFitFitTextFrame(const UIDRef& frame);
// A non-zero answer disables the copy-fit menu item.
[[nodiscard]] int16 CopyFitCheckAvailable();

// ---- Barcode module ("AQMk") ------------------------------------------------------------------

constexpr int32 kBarcodeBuildSymbolOp = 1100;
constexpr int32 kBarcodeShowModuleDialogOp = 1102;
constexpr int32 kBarcodePresenceOp = 1103;
constexpr int32 kBarcodeGetFormatAtOp = 1104;
constexpr int32 kBarcodeGetFormatKeywordOp = 1105;
constexpr int32 kBarcodeGetFormatNameOp = 1106;

// Fields of the extended argument record that the barcode requests add to its slots.
namespace BarcodeArgs {
constexpr std::size_t kCallerFlag = 0;    // byte (1100)
constexpr std::size_t kOption = 1;        // byte: the link's barcode option (1100)
constexpr std::size_t kFormatIndex = 20;  // int16 (1104)
constexpr std::size_t kDataLength = 100;  // int32, in and out (1100)
constexpr std::size_t kSizeFactor = 264;  // double (1100)
constexpr std::size_t kKeyword = 904;     // length-prefixed keyword, 256 bytes (1100)
}  // namespace BarcodeArgs

// How large the merge engine asks a barcode: 2.5 for size type 1, 3 for type 2, else 2.
double BarcodeSizeFactor(int16 sizeType);

// The barcode text of the field data: *data (a memory block) and *length go in; the module may
// replace the block and sets the length at +100. The length is accepted only when it lies within
// the block *data now names (0 to its size); otherwise *length becomes 0 and the answer is
// kModuleAnswerOutOfBounds. *handled tells whether the keyword was one of the module's;
// errorText receives the module's error text. Answers the block's result.
struct BarcodeSymbolRequest {
    uint8 callerFlag = 0;
    uint8 option = 0;
    double sizeFactor = 2;
    const unsigned char* keyword = nullptr;  // length-prefixed
};
[[nodiscard]] int16 BarcodeBuildSymbol(const BarcodeSymbolRequest& request, void** data, int32* length,
                                       int16* handled, PMString* errorText);
[[nodiscard]] int16 BarcodeShowModuleDialog();
// 0 when the module is present, -1018 when it is absent.
[[nodiscard]] int16 IsBarcodeModulePresent();
// Format `index`: its name and the module's three values of it.
[[nodiscard]] int16 BarcodeGetFormatAt(int16 index, PMString* name, int16 values[3]);
// The keyword of a format (into a 256-byte length-prefixed string, emptied first).
[[nodiscard]] int16 BarcodeGetFormatKeyword(const PMString& formatName, unsigned char* keyword);
// The format name of a keyword or format code (length-prefixed).
[[nodiscard]] int16 BarcodeGetFormatName(const unsigned char* keywordOrCode, PMString* name);

// The format popup holds at most this many entries: a module that never answers an empty name
// cannot keep the loop going.
constexpr int16 kMaxBarcodeFormats = 256;
// The names of the module's formats, from index 0 until an empty name or a non-zero answer, at
// most kMaxBarcodeFormats of them.
std::vector<PMString> BarcodeListFormatNames();

// ---- 2D-barcode module ("Zaz6") ----------------------------------------------------------------
// Each answers kTwoDBarcodeNotAnswered when the block's result is not 0 after the call, else the
// status word of the status record. UIDRef slots carry the address of the caller's UIDRef.

constexpr int32 kTwoDBarcodeCreateImageFileOp = 1330;
constexpr int32 kTwoDBarcodeResetRunOp = 1331;
constexpr int32 kTwoDBarcodeEditFrameOp = 1332;
constexpr int32 kTwoDBarcodeCreateFrameOp = 1333;
constexpr int32 kTwoDBarcodeSetFrameDataOp = 1334;
constexpr int32 kTwoDBarcodeShowModuleDialogOp = 1337;
constexpr int32 kTwoDBarcodeQueryKeywordOp = 1338;

// Renders a barcode image for a picture link; asked with no text, the module answers in
// `isBarcodeFrame` whether the item is one of its barcode frames.
struct TwoDBarcodeImageRequest {
    const UIDRef* item = nullptr;
    uint8* option1 = nullptr;         // the render flag
    uint8* option2 = nullptr;         // the second flag
    void* pointer = nullptr;          // the text
    int32* value = nullptr;           // its length
    void* outBuffer = nullptr;        // out byte: a barcode frame of the module, or an image made
    const void* file = nullptr;       // out: the image file
    int64 fileValue = 0;              // the option
    uint8* secondAnswer = nullptr;    // out byte
};
[[nodiscard]] int16 TwoDBarcodeCreateImageFile(const TwoDBarcodeImageRequest& request);
// True only when the 2D-barcode module answers that `item` is one of its barcode frames (the
// create-image request asked with render flag 0 and no text); false when no module answers.
// `*secondAnswer` (when given) is cleared first and takes the module's second answer byte.
bool Is2DBarcodeFrame(const UIDRef& item, uint32 option, uint8* secondAnswer);
[[nodiscard]] int16 TwoDBarcodeResetRun();
[[nodiscard]] int16 TwoDBarcodeEditFrame(const UIDRef& frame);
[[nodiscard]] int16 TwoDBarcodeCreateFrame(const UIDRef& frame);
// A record's data into a 2D-barcode frame (flag 1, value 1); `out` may be null.
[[nodiscard]] int16 TwoDBarcodeSetFrameData(const UIDRef& frame, const char* data, int32 length, uint8 option,
                                            int16* out);
// A fixed text into the frame, in the platform encoding (flag 0, option 0, value 1).
[[nodiscard]] int16 TwoDBarcodeSetFrameText(const UIDRef& frame, const PMString& text);
[[nodiscard]] int16 TwoDBarcodeShowModuleDialog(void* caller);
[[nodiscard]] int16 TwoDBarcodeQueryKeyword(const UIDRef& item, PMString* value);

// ---- Group-picture module ("AQME") -------------------------------------------------------------
// The extended record goes in the block's extra pointer, args null; preset -1018.

constexpr int32 kGroupPicturePlaceFromFileOp = 56;
constexpr int32 kGroupPicturePlaceFromPathOp = 57;
constexpr int32 kGroupPictureGetFrameStateOp = 58;
constexpr int32 kGroupPictureDeleteFromFrameOp = 59;
constexpr int32 kGroupPictureQueryStateOp = 60;
constexpr int32 kGroupPictureFirstMenuOp = 61;
constexpr int32 kGroupPictureLastMenuOp = 65;

struct GroupPicturePlacement {
    const UIDRef* frame = nullptr;
    UIDRef* placed = nullptr;  // out
    int64 value3 = 0;
    int64 value4 = 0;
    int32* values[3] = {nullptr, nullptr, nullptr};
};
[[nodiscard]] int16 GroupPicturePlaceFromFile(const GroupPicturePlacement& placement, const void* file);
[[nodiscard]] int16 GroupPicturePlaceFromPath(const GroupPicturePlacement& placement, const unsigned char* path);
// 0 with both bytes set: the frame holds a group picture.
[[nodiscard]] int16 GroupPictureGetFrameState(const UIDRef& frame, uint8* first, uint8* second);
[[nodiscard]] int16 GroupPictureDeleteFromFrame(const UIDRef& frame);
[[nodiscard]] int16 GroupPictureQueryState(void* pointer, int32* first, int32* second, int32* third);
// The module's menu commands, 61 to 65; any other opcode is not sent (-1).
[[nodiscard]] int16 GroupPictureMenuRequest(int32 opcode);

// ---- Other modules -----------------------------------------------------------------------------

constexpr int32 kStylesEnablerPresenceOp = 1190;
constexpr int32 kScriptModuleQueryItemOp = 1236;
constexpr int32 kScriptModuleSetItemTextOp = 1259;
constexpr int32 kTextConversionOp = 1320;
constexpr int32 kOdbcOpenModuleDialogOp = 812;
constexpr int32 kHttpOpenModuleDialogOp = 862;
constexpr int32 kVdpOptimizerOpenOp = 578;

// 0: the styles enabler is present.
[[nodiscard]] int16 IsStylesEnablerPresent();

// The scripting-support module's label and data of a page item. *data is a memory block the
// caller frees with FreeMemoryBlock.
struct ScriptItemValues {
    unsigned char* label = nullptr;  // length-prefixed, 256 bytes
    void** data = nullptr;
    uint8* flag = nullptr;
    int32* values[3] = {nullptr, nullptr, nullptr};
};
[[nodiscard]] int16 ScriptModuleQueryItem(const UIDRef& item, const ScriptItemValues& out);
// Stores an item's label (with an optional memory block, a byte and three values).
[[nodiscard]] int16 ScriptModuleSetItemText(const UIDRef& item, const unsigned char* label, void* data, uint8* flag,
                                            int32* values[3]);

// The text-conversion module of frame links: three pieces of text for `input` (the link's record
// data), joined in order into one new memory block (*joined, *joinedLength; a zero byte follows
// that the length does not count). Each piece is a memory block of the module, freed here; a
// piece whose length is negative or past its block's size, or lengths whose sum with the zero
// byte passes what an int32 counts, make the answer kModuleAnswerOutOfBounds with nothing joined.
[[nodiscard]] int16 AqmpModuleRequest1320(const UIDRef& item, void* input, void** joined, int32* joinedLength);

// The data-module dialog records: 152 bytes for ODBC, 160 for HTTP, cleared; the source name,
// user name and password of the current definition go in as character pointers and lengths.
namespace DataModuleDialogRecord {
constexpr std::size_t kOdbcSize = 152;
constexpr std::size_t kHttpSize = 160;
constexpr std::size_t kSourceName = 24;        // pointer to the characters
constexpr std::size_t kSourceNameLength = 32;  // int32
constexpr std::size_t kUserName = 40;
constexpr std::size_t kUserNameLength = 48;
constexpr std::size_t kPassword = 56;
constexpr std::size_t kPasswordLength = 64;
static_assert(kPasswordLength + 4 <= kOdbcSize, "the fields fit the smaller record");
}  // namespace DataModuleDialogRecord

// -1018: the module is absent. The password is copied only for the call and wiped afterwards.
[[nodiscard]] int16 OdbcOpenModuleDialog();
[[nodiscard]] int16 HttpOpenModuleDialog();

// The VDP optimizer's code is not routed: always -1018, and the caller reports the optimizer as
// not present.
[[nodiscard]] int16 VdpOptimizerOpen();
