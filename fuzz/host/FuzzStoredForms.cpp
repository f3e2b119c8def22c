// Fuzz target: the stored forms plug-ins keep in documents. The first byte picks the form, the
// rest is read as that form's bytes, through the host's transfer of a whole boss, into a new
// object of a class that carries it:
//   0, 1  the model plug-in's data-tag text attribute (merge and catalog class)
//   2, 3  its frame tag data on a page item (merge and catalog mode)
//   4     its document data block on a document workspace
//   5     the test plug-in's data (every value type the stream carries) on its test item
//   6     the test plug-in's text attribute
// A form that reads is written; what was written must read again, into a new object and into the
// object that already holds the first reading, and write the very same bytes: one round reaches a
// fixed point.
#include "FuzzSession.h"

#include "DataTagAttrIDs.h"
#include "DocDataBlock.h"
#include "FrameTagData.h"
#include "IPMStream.h"
#include "LayoutIDs.h"
#include "PlugIn.h"
#include "WorkspaceIDs.h"
#include "../../tests/host/testplugin/TestPlugInInterfaces.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using fuzzhost::Trap;

struct Form {
    const char* name;
    ClassID cls;
    InterfaceID iid;
    ImplementationID impl;
};

const Form kForms[] = {
    {"data-tag attribute, merge mode", kTGPXDataTagTextAttrBoss, IID_ITGPXDATATAGTEXTATTR, kTGPXDataTagTextAttrImpl},
    {"data-tag attribute, catalog mode", kTGDataTagTextAttrBoss, IID_ITGPXDATATAGTEXTATTR, kTGPXDataTagTextAttrImpl},
    {"frame tag data, merge mode", kSplineItemBoss, IID_ITGPXFRAMETAGDATA, kTGPXFrameTagDataPersistImpl},
    {"frame tag data, catalog mode", kSplineItemBoss, IID_ITGPXCATALOGFRAMETAGDATA, kTGPXCatalogFrameTagDataPersistImpl},
    {"document data block", kDocWorkspaceBoss, IID_ITGPXDOCPREFS, kTGPXDocPrefsImpl},
    {"test plug-in data", kTestItemBoss, IID_ITESTDATA, kTestDataImpl},
    {"test plug-in text attribute", kTestTextAttrBoss, IID_ITESTTEXTATTR, kTestTextAttrImpl},
};
constexpr size_t kFormCount = sizeof kForms / sizeof kForms[0];

// Reads `bytes` as the stored form of one implementation of the object's boss: the boss transfer
// of one implementation (count, ID, length, bytes), as a document holds it.
ErrorCode ReadForm(const IPMUnknown* object, ImplementationID impl, const std::vector<uint8>& bytes) {
    MemoryWriteStream boss;
    int32 count = 1;
    uint32 id = impl.Get();
    int32 length = static_cast<int32>(bytes.size());
    boss.XferInt32(count);
    boss.XferUInt32(id);
    boss.XferInt32(length);
    if (!bytes.empty()) boss.XferBytes(const_cast<uint8*>(bytes.data()), bytes.size());
    MemoryReadStream in(boss.GetData());
    return ReadWriteBoss(object, &in);
}

// The stored form of one implementation, cut out of the whole boss's transfer.
std::vector<uint8> WriteForm(const IPMUnknown* object, ImplementationID impl) {
    MemoryWriteStream boss;
    if (ReadWriteBoss(object, &boss) != kSuccess) Trap("an object that read its form does not write");
    MemoryReadStream in(boss.GetData());
    int32 count = 0;
    in.XferInt32(count);
    for (int32 i = 0; i < count && in.GetError() == kSuccess; ++i) {
        uint32 id = 0;
        int32 length = 0;
        in.XferUInt32(id);
        in.XferInt32(length);
        if (length < 0) Trap("the boss transfer wrote a negative length");
        std::vector<uint8> bytes(static_cast<size_t>(length));
        if (length > 0) in.XferBytes(bytes.data(), bytes.size());
        if (id == impl.Get()) return bytes;
    }
    Trap("the boss transfer wrote no form of the implementation");
}

InterfacePtr<IPMUnknown> NewObject(const Form& form) {
    InterfacePtr<IPMUnknown> object(CreateObject(form.cls, form.iid));
    if (!object) Trap(std::string("no object for the ") + form.name + " (is its plug-in loaded?)");
    return object;
}

void Run(const Form& form, const std::vector<uint8>& bytes) {
    InterfacePtr<IPMUnknown> first = NewObject(form);
    if (ReadForm(first, form.impl, bytes) != kSuccess) return;  // refused: nothing to hold
    const std::vector<uint8> written = WriteForm(first, form.impl);

    InterfacePtr<IPMUnknown> second = NewObject(form);
    if (ReadForm(second, form.impl, written) != kSuccess) Trap(std::string("a written ") + form.name + " does not read");
    if (WriteForm(second, form.impl) != written) Trap(std::string("the ") + form.name + " changed in a second round");

    // Reading over what an object already holds must replace it entirely.
    if (ReadForm(first, form.impl, written) != kSuccess) Trap(std::string("a written ") + form.name + " does not read over the first");
    if (WriteForm(first, form.impl) != written) Trap(std::string("the ") + form.name + " read over the first differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::StartSession({{VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR}});
    if (size == 0) return 0;
    const int32 liveBefore = HostSession::GetLiveBossCount();
    Run(kForms[data[0] % kFormCount], std::vector<uint8>(data + 1, data + size));
    fuzzhost::CheckSessionAtRest(liveBefore);
    return 0;
}
