// The record definitions text (data/DefinitionsReader.h, data/DefinitionsWriter.h): the input is a
// definitions text, as a user's "Record Definitions" file, an imported file or a document's
// definition text would hold it.
//
// The text is read twice, from a memory handle and from a file (which the reader takes in buffers
// of 8,192 bytes): both reads must give the same status, signature flag, damage and definitions.
// What was read is then written, read back and written again: the written text must read without
// damage into the same definitions, and writing them again must give the same text (passwords are
// compared by their plain text, since each writing seals them anew).
#include "DefinitionSet.h"
#include "DefinitionsReader.h"
#include "DefinitionsWriter.h"
#include "FileLayer.h"
#include "FuzzSession.h"
#include "MemoryShims.h"
#include "RecordDefinition.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct ReadResult {
    int16 status = 0;
    bool signatureSeen = false;
    DefinitionTextDamage damage;
    DefinitionSet* set = nullptr;
};

DefinitionSet* gRing = nullptr;

DefinitionSet* NewSet() {
    static const unsigned char kName[] =
        "\x04"
        "Fuzz";
    DefinitionSet* set = nullptr;
    FUZZ_CHECK(CreateDefinitionSet(kName, &gRing, &set, 0) == 0 && set, "a set could not be made");
    return set;
}

ReadResult ReadFromHandle(const void* text, size_t size) {
    ReadResult r;
    r.set = NewSet();
    MemoryHandle handle = AllocateMemoryHandle(static_cast<int32>(size));
    FUZZ_CHECK(handle, "no memory handle");
    if (size) std::memcpy(*handle, text, size);
    r.status = ReadDefinitionText(kNoFile, handle, r.set, &r.signatureSeen, &r.damage, 0);
    if (r.status == 0 || IsDefinitionTextDamage(r.status))
        FUZZ_CHECK(GetMemoryHandleSize(handle) == 0, "a handle read to its end is left empty");
    FreeMemoryHandle(handle);
    return r;
}

ReadResult ReadFromFile(const void* text, size_t size) {
    const std::string path = vrq_fuzz::ScratchPath("definitions.txt");
    FUZZ_CHECK(vrq_fuzz::WriteWholeFile(path, text, size), "the text could not be written to a file");
    ReadResult r;
    r.set = NewSet();
    FileDescriptor file = kNoFile;
    FUZZ_CHECK(FileOpen(path.c_str(), kFileReadOnly, &file, nullptr, 0) == 0, "the text file could not be opened");
    r.status = ReadDefinitionText(file, nullptr, r.set, &r.signatureSeen, &r.damage, 0);
    FileClose(file);
    return r;
}

std::vector<const RecordDefinition*> Definitions(const DefinitionSet* set) {
    std::vector<const RecordDefinition*> all;
    const DefinitionNode* node = set->definitions;
    if (node) do {
            all.push_back(node->definition);
            node = node->next;
        } while (node != set->definitions);
    return all;
}

// Every definition of the set as the writer writes it.
std::string Write(const DefinitionSet* set) {
    MemoryHandle handle = AllocateMemoryHandle(0);
    FUZZ_CHECK(handle, "no memory handle");
    for (const RecordDefinition* d : Definitions(set))
        FUZZ_CHECK(WriteDefinitionText(d, kNoFile, handle, 0) == 0, "a definition that was read could not be written");
    std::string text(static_cast<const char*>(*handle), static_cast<size_t>(GetMemoryHandleSize(handle)));
    FreeMemoryHandle(handle);
    return text;
}

std::string PText(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// The written text without its sealed password lines, and the passwords in plain: what must be
// the same whenever two sets hold the same definitions.
std::string Canonical(const DefinitionSet* set) {
    const std::string text = Write(set);
    std::string out;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = text.substr(start, end - start);
        auto endsWith = [&](const char* suffix) {
            const size_t n = std::strlen(suffix);
            return line.size() >= n && line.compare(line.size() - n, n, suffix) == 0;
        };
        if (endsWith(" odbcPassword;") || endsWith(" httpPassword;")) continue;
        out += line + "\r\n";
    }
    out += text.substr(start);
    for (const RecordDefinition* d : Definitions(set))
        out += "passwords [" + PText(d->Text(kDefOdbcPassword)) + "] [" + PText(d->Text(kDefHttpPassword)) + "]\n";
    return out;
}

std::string Describe(const ReadResult& r) {
    return "status " + std::to_string(r.status) + ", signature " + (r.signatureSeen ? "seen" : "not seen") +
           ", damage " + std::to_string(r.damage.status) + " at line " + std::to_string(r.damage.line) + " (" +
           std::to_string(r.damage.count) + ")";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrq_fuzz::StartSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ReadResult fromHandle = ReadFromHandle(data, size);
    const ReadResult fromFile = ReadFromFile(data, size);
    FUZZ_CHECK(Describe(fromHandle) == Describe(fromFile),
               "the memory read (" + Describe(fromHandle) + ") and the file read (" + Describe(fromFile) + ") differ");
    const std::string read = Canonical(fromHandle.set);
    FUZZ_CHECK(read == Canonical(fromFile.set), "the memory read and the file read give other definitions");

    // One round: what was written reads back without damage and writes the same text again.
    const std::string written = Write(fromHandle.set);
    if (!written.empty()) {
        const ReadResult again = ReadFromHandle(written.data(), written.size());
        FUZZ_CHECK(again.status == 0 && again.damage.count == 0,
                   "the written text does not read back cleanly: " + Describe(again));
        FUZZ_CHECK(Definitions(again.set).size() == Definitions(fromHandle.set).size(),
                   "the written text reads back into another number of definitions");
        FUZZ_CHECK(Canonical(again.set) == read, "write, read and write again changed the text");
    }

    while (gRing) FreeDefinitionSet(gRing, &gRing);
    vrq_fuzz::EndInput();
    return 0;
}
