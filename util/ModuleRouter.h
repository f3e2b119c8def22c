// The module router of the data-merge plug-in: the one way it reaches another module, a plug-in of
// the family or a module outside it. A four-character module code names an interface on the
// host's session; the router queries the session for it, hands it the request block and releases
// it. No plug-in links against another: a module that is not loaded simply does not answer.
#pragma once

#include "ModuleRequest.h"
#include "PMTypes.h"

// Module codes of the route table.
constexpr uint32 kGroupPictureModuleCode = MakeModuleCode("AQME");
constexpr uint32 kCopyFitModuleCode = MakeModuleCode("AQMK");
constexpr uint32 kHTTPDataModuleCode = MakeModuleCode("AQML");
constexpr uint32 kScriptingSupportModuleCode = MakeModuleCode("AQMS");
constexpr uint32 kODBCDataModuleCode = MakeModuleCode("AQMj");
constexpr uint32 kBarcodeModuleCode = MakeModuleCode("AQMk");
constexpr uint32 kURLTransferModuleCode = MakeModuleCode("AQMl");
constexpr uint32 kTextConversionModuleCode = MakeModuleCode("AQMp");
constexpr uint32 kKorvidModuleCode = MakeModuleCode("AQMq");
constexpr uint32 kCodexaModuleCode = MakeModuleCode("AQMw");
constexpr uint32 k2DBarcodeModuleCode = MakeModuleCode("Zaz6");
constexpr uint32 kStylesEnablerModuleCode = MakeModuleCode("Zaz7");
constexpr uint32 kBrevoltModuleCode = MakeModuleCode("ZazG");
// The data-merge plug-in's own codes and the VDP optimizer's: never routed.
constexpr uint32 kPlexoraModuleCode = MakeModuleCode("ZazM");
constexpr uint32 kTarrigoModuleCode = MakeModuleCode("ZazL");
constexpr uint32 kVDPOptimizerModuleCode = MakeModuleCode("ZazE");

// Where the output job record (handed as args of requests 306 and 307) holds the module code of
// the output-format module the request goes to, in host byte order.
constexpr std::size_t kOutputJobModuleCodeOffset = 160;

// The interface ID the route table gives a module code, or an invalid ID (0) for a code that is
// not routed.
InterfaceID GetModuleRouteInterface(uint32 code);

// Delivers `block` to the module of `code`: 0 when the module's HandleRequest was called (its
// answer is in the block), -1 when the request was not delivered (the code is not routed, there
// is no session, the session lacks the interface, or the block is missing). The router never
// touches the block itself, so after -1 the result still holds the sender's preset. `reserved`
// is not used (callers pass 0).
[[nodiscard]] int32 SendModuleMessage(uint32 code, int32 reserved, TGPXModuleRequest* block);

// Sends a request chosen by opcode with a block of its own (preset -1, the opcode and the two
// records): 900 to 914 go to the copy-fit module; 306 and 307 to the module whose code the output
// job record in `args` holds. Returns -1 when the request was not delivered (also for any other
// opcode, and for 306 and 307 without a record), else the low 16 bits of the block's result.
// Each call has its own block, so a module may send a further such request while it serves one.
[[nodiscard]] int16 SendModuleRequestByOpcode(void* args, void* extra, int32 opcode);

// Ordering of byte strings without regard to case (the C library's lower-case mapping): at the
// first position where the lowered bytes differ the smaller sorts first; a prefix sorts before
// the longer string; equal strings give false. A missing string counts as empty.
bool CaseInsensitiveLess(const char* a, const char* b);

// True for the bytes "0" to "9".
bool IsDigitChar(char c);
