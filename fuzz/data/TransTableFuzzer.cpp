// Translation table files, which users edit by hand in the "TransTable" folder.
//
// Input: the bytes of a table file, loaded as the import table. The load either succeeds (the
// table carries the file's name) or fails on a bad line with the table reset to the identity and
// no name; translating the input through the result never lengthens it, and the identity changes
// nothing. Every line alone parses to 0 or -1.
#include "ByteTranslation.h"
#include "FuzzSession.h"
#include "TransTables.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrq_fuzz::StartSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    char path[1024];
    FUZZ_CHECK(GetTransTablePath("Fuzz", path, nullptr) == 0, "no table path");
    FUZZ_CHECK(vrq_fuzz::WriteWholeFile(path, data, size), "the table file cannot be written");

    // A reset drops the name, so that the file is read whatever its modification date.
    ResetImportTransTable();
    const unsigned char name[] = "\x04" "Fuzz";
    const int16 result = LoadTransTable(name);
    const TransTable& table = GetImportTransTable();
    if (result == 0) {
        FUZZ_CHECK(table.name[0] == 4 && std::memcmp(table.name + 1, "Fuzz", 4) == 0, "a loaded table without its name");
    } else {
        FUZZ_CHECK(result == kTransTableBadLine, "a load failed otherwise than on a line");
        FUZZ_CHECK(table.name[0] == 0, "a failed table keeps a name");
        for (int32 byte = 0; byte < 256; ++byte)
            FUZZ_CHECK(table.map[byte] == byte && table.keep[byte] == 1, "a failed table is not the identity");
    }

    std::vector<uint8> buffer(data, data + size);
    int32 length = static_cast<int32>(size);
    ApplyTranslationTable(buffer.data(), &length);
    FUZZ_CHECK(length >= 0 && length <= static_cast<int32>(size), "the translation lengthened the data");
    if (result != 0) FUZZ_CHECK(std::memcmp(buffer.data(), data, size) == 0, "the identity changed the data");

    // Each line alone.
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
        uint8 source = 0, target = 0, keep = 0;
        const int16 line = ParseTransTableLine(text + start, static_cast<int32>(end - start), &source, &target, &keep);
        FUZZ_CHECK(line == 0 || line == -1, "a line parsed to neither 0 nor -1");
        FUZZ_CHECK(keep <= 1, "a keep flag other than 0 or 1");
        start = end + 1;
    }

    ResetImportTransTable();
    vrq_fuzz::EndInput();
    return 0;
}
