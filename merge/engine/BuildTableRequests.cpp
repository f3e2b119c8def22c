#include "BuildTableRequests.h"

#include "BuildTables.h"
#include "EngineState.h"
#include "JobDocuments.h"
#include "ModuleRequestService.h"
#include "RequestRecords.h"

#include <iterator>

namespace {

using RecordBytes::Flag;
using RecordBytes::Number;
using RecordBytes::SlotAs;

int16 Answer(int32 result) { return static_cast<int16>(result); }

// Each request names its row or set in N0: without the argument record there is none to name, and
// the frame refuses the request (needsArgumentRecord).

int16 ServeCountBuildRows(void*, void* args) {
    int32* total = SlotAs<int32>(args, 1);
    int32* counted = SlotAs<int32>(args, 2);
    int32* taken = SlotAs<int32>(args, 3);
    for (int32* out : {total, counted, taken})
        if (out) *out = 0;
    return Answer(CountBuildRecordSets(GetJobDocument(), Number(args, 0), Number(args, 1), total, counted, taken));
}

int16 ServeListBuildPages(void*, void* args) {
    return Answer(ListBuildPagesForSets(GetJobDocument(), Number(args, 0), Number(args, 1), SlotAs<int32*>(args, 1),
                                        SlotAs<int32*>(args, 2), nullptr, SlotAs<UIDRef>(args, 0)));
}

// B0 holds the mark bits; a sender that gives none marks with bit 0. B1 asks for the page
// treatment (the next page takes the marked page's number).
int16 ServeMarkBuildPage(void*, void* args) {
    const UIDRef* document = SlotAs<const UIDRef>(args, 0);
    const uint8 bits = Flag(args, 0) != 0 ? Flag(args, 0) : uint8(1);
    return Answer(MarkBuildPageRow(GetJobDocument(), document ? *document : UIDRef(), Number(args, 0), bits,
                                   Flag(args, 1)));
}

int16 ServeGetRecordSetInfo(void*, void* args) {
    return Answer(GetBuildRecordSetInfo(GetJobDocument(), Number(args, 0), SlotAs<uint8>(args, 1),
                                        SlotAs<int32>(args, 2), SlotAs<int32>(args, 3), SlotAs<int32>(args, 4),
                                        SlotAs<int32>(args, 5), SlotAs<int32>(args, 6), SlotAs<int32>(args, 7)));
}

int16 ServeGetBuildPageInfo(void*, void* args) {
    return Answer(GetBuildPageRowInfo(GetJobDocument(), Number(args, 0), SlotAs<int32>(args, 1),
                                      SlotAs<int32>(args, 2), SlotAs<int32>(args, 3), SlotAs<int32>(args, 4)));
}

// *S1 receives the text as a C string (null when there is none to give); S2 whether the second
// frame's text is replaced by the record duplication's copies.
int16 ServeGetBuildPageText(void*, void* args) {
    char** text = SlotAs<char*>(args, 1);
    if (!text) return Answer(kBuildRequestRefused);
    *text = nullptr;
    uint8* block = nullptr;
    int32 length = 0;
    const int32 result = GetSetItemText(GetJobDocument(), Number(args, 0), Number(args, 1), &block, &length,
                                        SlotAs<int16>(args, 2), SlotAs<UIDRef>(args, 0));
    *text = reinterpret_cast<char*>(block);
    return Answer(result);
}

// S1 names the row (required).
int16 ServeExcludeBuildPage(void*, void* args) {
    return Answer(FlagBuildPageRow(GetJobDocument(), *SlotAs<const int32>(args, 1)));
}

// A copy that cannot be made (305, 306) is told after the request; the request itself is done.
int16 ServeReloadBuildTables(void*, void* args) {
    const UIDRef* document = SlotAs<const UIDRef>(args, 0);
    if (!document) return 0;
    if (const int16 restored = RestoreBuildTablesForDocument(*document, 0); restored != 0)
        gEngineState.RunStatus = restored;
    return 0;
}

const RegisteredRequestOp kBuildTableOps[] = {
    {kReqCountBuildRows, RequestForm::Large, ServeCountBuildRows, nullptr, 0, true},
    {kReqListBuildPages, RequestForm::Large, ServeListBuildPages, nullptr, 0, true},
    {kReqMarkBuildPage, RequestForm::Large, ServeMarkBuildPage, nullptr, 0, true},
    {kReqGetRecordSetInfo, RequestForm::Large, ServeGetRecordSetInfo, nullptr, 0, true},
    {kReqGetBuildPageInfo, RequestForm::Large, ServeGetBuildPageInfo, nullptr, 0, true},
    {kReqGetBuildPageText, RequestForm::Large, ServeGetBuildPageText, nullptr, 0, true},
    {kReqExcludeBuildPage, RequestForm::Large, ServeExcludeBuildPage, nullptr, RequiredSlots({1})},
    {kReqReloadBuildTables, RequestForm::Large, ServeReloadBuildTables, nullptr},
};

}  // namespace

void RegisterBuildTableRequests() {
    // The table is sound (every entry large-form with its handler): registering it cannot fail.
    (void)RegisterRequestOps(kBuildTableOps, static_cast<int32>(std::size(kBuildTableOps)));
}
