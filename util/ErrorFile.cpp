#include "ErrorFile.h"

#include "../core/EngineState.h"
#include "FileLayer.h"
#include "Messages.h"
#include "ModuleRequest.h"
#include "PStrings.h"

namespace {

constexpr unsigned char kLineEnd[2] = {13, 10};

void AppendMessage(PMString& text, int16 number) {
    unsigned char message[256];
    GetMessagePStr(message, number);
    PMString part;
    PStrToPMString(part, message, 0);
    text.Append(part);
}

}  // namespace

int16 SetErrorFilePath(const char* path) {
    char*& errorFile = gEngineState.ErrorFilePath;
    PathFree(&errorFile);
    if (!path || !*path) return 0;
    const int16 status = PathAssign(&errorFile, path);
    if (status != 0) {
        PathFree(&errorFile);
        return status;
    }
    int16 osError = 0;
    // A file left by an earlier run is not this run's: its lines would mislead the requester.
    FileDelete(errorFile, &osError, 0);
    return 0;
}

const char* GetErrorFilePath() { return gEngineState.ErrorFilePath; }

int16 AppendToErrorFile(const void* text, int32 length) {
    const char* path = gEngineState.ErrorFilePath;
    if (!path || !*path) return 0;
    if (length < 0 || (length > 0 && !text)) return -1;
    int16 osError = 0;
    if (!FileExists(path)) FileCreate(path, MakeModuleCode("ttxt"), MakeModuleCode("TEXT"), &osError, 0);
    FileDescriptor file = kNoFile;
    if (FileOpen(path, kFileWriteOnly, &file, &osError, 0) != 0) return -1;
    int16 status = FileSetPos(file, kFileFromEnd, 0, &osError, 0);
    int32 count = length;
    if (count > 0) status = FileWrite(file, text, &count, &osError, status);
    const unsigned char last = length > 0 ? static_cast<const unsigned char*>(text)[length - 1] : 0;
    if (last != 13 && last != 10) {
        count = sizeof kLineEnd;
        status = FileWrite(file, kLineEnd, &count, &osError, status);
    }
    FileClose(file);
    return status == 0 ? 0 : -1;
}

int16 ConfirmResourceProblems(uint32 requesterCode, uint8 linkProblems, uint8 overset, uint8 missingFonts,
                              uint8 flag4, uint8 flag5) {
    PMString question;
    AppendMessage(question, 212);
    if (linkProblems) AppendMessage(question, 213);
    if (overset) AppendMessage(question, 214);
    if (missingFonts) AppendMessage(question, 215);
    if (flag4 && requesterCode == MakeModuleCode("ZazD")) AppendMessage(question, 235);
    if (flag5 && (requesterCode == MakeModuleCode("AQMf") || requesterCode == MakeModuleCode("AQMh")))
        AppendMessage(question, 234);
    AppendMessage(question, 216);
    question.SetTranslatable(false);
    return ConfirmAlert(question, 1, 2) ? 0 : 1;
}
