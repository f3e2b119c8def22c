// The module router and its small helpers.
#include "ModuleRouter.h"

#include "IModuleInterface.h"
#include "ISession.h"

#include <cctype>
#include <cstring>

namespace {

struct ModuleRoute {
    uint32 code;
    uint32 iid;
};

// Module code -> the interface queried on the session. ZazL and ZazM (this plug-in's own codes)
// and ZazE (the VDP optimizer) are deliberately absent.
constexpr ModuleRoute kRoutes[] = {
    {MakeModuleCode("AQME"), 0x129A00},  // group-picture module
    {MakeModuleCode("AQMK"), 0xF4B06},   // copy-fit module
    {MakeModuleCode("AQML"), 0x1DB100},  // HTTP data module
    {MakeModuleCode("AQMS"), 0x12D800},  // scripting-support module
    {MakeModuleCode("AQMf"), 0x101E06},  // output-format module
    {MakeModuleCode("AQMh"), 0x10FD06},  // output-format module
    {MakeModuleCode("AQMj"), 0x126B00},  // ODBC data module
    {MakeModuleCode("AQMk"), 0x122100},  // barcode module
    {MakeModuleCode("AQMl"), 0xFA406},   // URL transfer (VRQ Ostrel-UI)
    {MakeModuleCode("AQMp"), 0x14D100},  // text-conversion module of frame links
    {MakeModuleCode("AQMq"), 0x13C700},  // index plug-in (VRQ KV Tag Display)
    {MakeModuleCode("AQMw"), 0xE6306},   // rules plug-in (VRQ Codexa Module)
    {MakeModuleCode("Zaz6"), 0x169B00},  // 2D-barcode module
    {MakeModuleCode("Zaz7"), 0x16EE00},  // styles enabler
    {MakeModuleCode("ZazC"), 0xF1D06},   // output-format module
    {MakeModuleCode("ZazD"), 0x183706},  // output-format module
    {MakeModuleCode("ZazF"), 0x178C06},  // output-format module
    {MakeModuleCode("ZazG"), 0x182900},  // frame-tagging plug-in (VRQ Brevolt)
    {MakeModuleCode("ZazW"), 0xE6506},   // served by no plug-in of the family
};

}  // namespace

InterfaceID GetModuleRouteInterface(uint32 code) {
    for (const ModuleRoute& route : kRoutes)
        if (route.code == code) return InterfaceID(route.iid);
    return InterfaceID();
}

int32 SendModuleMessage(uint32 code, int32 /*reserved*/, TGPXModuleRequest* block) {
    if (!block) return -1;
    const InterfaceID iid = GetModuleRouteInterface(code);
    if (!iid.IsValid()) return -1;
    ISession* session = GetExecutionContextSession();
    if (!session) return -1;
    InterfacePtr<IModuleInterface> module(session, iid);
    if (!module) return -1;
    module->HandleRequest(block);
    return 0;
}

int16 SendModuleRequestByOpcode(void* args, void* extra, int32 opcode) {
    uint32 code = 0;
    if (opcode >= 900 && opcode <= 914) {
        code = kCopyFitModuleCode;
    } else if (opcode == 306 || opcode == 307) {
        if (!args) return -1;
        std::memcpy(&code, static_cast<const unsigned char*>(args) + kOutputJobModuleCodeOffset, sizeof code);
    } else {
        return -1;
    }
    // A block per call: a module that serves this request may send another one through here
    // without overwriting the block its own sender is waiting on.
    TGPXModuleRequest block(kModuleNotAnsweredResult, opcode, args, extra);
    if (SendModuleMessage(code, 0, &block) == -1) return -1;
    return block.GetStatus();
}

bool CaseInsensitiveLess(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    for (;; ++a, ++b) {
        const int la = std::tolower(static_cast<unsigned char>(*a));
        const int lb = std::tolower(static_cast<unsigned char>(*b));
        if (la != lb) return static_cast<unsigned char>(la) < static_cast<unsigned char>(lb);
        if (la == 0) return false;
    }
}

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
