// The link reader (tags/LinkRecordForm.h): the input is a serialised link record, read from a
// memory block of exactly its size. The read must end, stay inside the block, leave the block as
// it was and give 0, 95 or 129. A record that reads is written again and read back: the writer
// must accept every link the reader makes, the second read must keep every field the writer
// stores (all of them for kinds 0 and 2, the flags and the kind for kind 1), and writing that
// link once more must give the same bytes.
#include "FuzzSession.h"
#include "LinkRecordForm.h"
#include "MemoryShims.h"

#include <cstring>
#include <vector>

namespace {

std::vector<uint8> Bytes(const void* block) {
    if (!block) return {};
    const auto* p = static_cast<const uint8*>(block);
    return std::vector<uint8>(p, p + GetMemoryBlockSize(block));
}

std::vector<uint8> HandleBytes(MemoryHandle handle) {
    return handle && *handle ? Bytes(*handle) : std::vector<uint8>();
}

bool SameString(const unsigned char* a, const unsigned char* b) { return a[0] == b[0] && std::memcmp(a, b, a[0] + 1) == 0; }

bool SameStrings(const dbLinkRec& a, const dbLinkRec& b) {
    return SameString(a.searchKey, b.searchKey) && SameString(a.searchCriteria, b.searchCriteria) &&
           SameString(a.extractionRecord, b.extractionRecord) && SameString(a.styleRecord, b.styleRecord) &&
           SameString(a.notes[0], b.notes[0]) && SameString(a.notes[1], b.notes[1]) &&
           SameString(a.notes[2], b.notes[2]) && SameString(a.ruleName, b.ruleName);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrq_fuzz::StartSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x20000) return 0;
    void* block = AllocateMemoryBlock(static_cast<int32>(size));
    FUZZ_CHECK(block, "the memory service gave no block");
    if (size) std::memcpy(block, data, size);

    dbLinkRec first;
    std::memset(&first, 0, sizeof first);
    first.foundFlag = -1;
    uint32 total = 0;
    int16 type = -1;
    const int16 status = ReadLinkEntries(block, &first, &total, &type, 0);
    FUZZ_CHECK(status == kLinkRecordOK || status == kLinkRecordBadEntry || status == kLinkRecordOutOfMemory,
               "the reader's status is one of its own");
    FUZZ_CHECK(Bytes(block) == std::vector<uint8>(data, data + size), "reading changed the record");
    FUZZ_CHECK((status == kLinkRecordOK) == (first.foundFlag == 0), "the found flag tells a read record");

    if (status == kLinkRecordOK) {
        FUZZ_CHECK(total >= 8 && total <= size, "the total length lies in the block");
        FUZZ_CHECK(type >= 0 && type <= 5 && first.linkKind == type / 2, "the kind comes from the type code");
        FUZZ_CHECK(HandleBytes(first.auxiliaryKeys).size() != 1, "a 1-byte auxiliary-key block ends up empty");

        void* written = nullptr;
        FUZZ_CHECK(SerializeLinkRecord(&first, &written, 0) == kLinkRecordOK && written,
                   "the writer takes every link the reader makes");
        dbLinkRec second;
        std::memset(&second, 0, sizeof second);
        FUZZ_CHECK(ParseLinkRecord(written, true, &second, 0) == kLinkRecordOK, "a written record reads back");
        FUZZ_CHECK(second.linkKind == first.linkKind && second.locked == first.locked &&
                       second.flagAm == first.flagAm,
                   "the kind and both flags survive");
        if (first.linkKind == 1) {
            dbLinkRec empty;
            std::memset(&empty, 0, sizeof empty);
            FUZZ_CHECK(SameStrings(second, empty) && HandleBytes(second.auxiliaryKeys).empty(),
                       "a kind 1 link carries no keys");
        } else {
            FUZZ_CHECK(SameStrings(first, second), "every string survives");
            FUZZ_CHECK(HandleBytes(first.auxiliaryKeys) == HandleBytes(second.auxiliaryKeys),
                       "the auxiliary keys survive");
        }

        void* again = nullptr;
        void* once = nullptr;
        FUZZ_CHECK(SerializeLinkRecord(&second, &again, 0) == kLinkRecordOK, "the read-back link writes");
        FUZZ_CHECK(SerializeLinkRecord(&first, &once, 0) == kLinkRecordOK, "the link writes again");
        FUZZ_CHECK(Bytes(again) == Bytes(once), "writing the read-back link gives the same bytes");
        FreeMemoryBlock(again);
        FreeMemoryBlock(once);
        FreeMemoryHandle(second.auxiliaryKeys);
    }
    FreeMemoryHandle(first.auxiliaryKeys);
    FreeMemoryBlock(block);
    vrq_fuzz::EndInput();
    return 0;
}
