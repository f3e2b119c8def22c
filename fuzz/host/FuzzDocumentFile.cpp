// Fuzz target: the host document file. The input is opened as a document in a session with the
// real plug-ins and the test plug-in. A file that opens is edited (text inserted in a story, a
// frame moved), saved under a new name, reopened and saved again: the second save must write the
// very bytes of the first, since reading a file the host wrote and writing it back changes
// nothing. A file that does not open must leave no document behind.
//
// The file's last four bytes are made its right checksum before it is opened: a mutated file would
// almost never get past the checksum, and what is fuzzed are the checks behind it.
#include "FuzzSession.h"

#include "ErrorUtils.h"
#include "ICommand.h"
#include "IDataBase.h"
#include "LayoutUtils.h"
#include "TextUtils.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using fuzzhost::Trap;

// Inserts text at the start of the first story, or makes a story holding it.
void EditText(IDataBase* db) {
    if (TextUtils::GetStoryCount(db) > 0) {
        (void)TextUtils::InsertText(TextUtils::GetNthStory(db, 0), 0, WideString("fuzz"));  // may be refused
        return;
    }
    (void)TextUtils::CreateStory(db, WideString("fuzz"));  // may be refused
}

// Moves the first frame of the document, if it has one (a locked one refuses).
void MoveFrame(IDataBase* db) {
    for (UID uid : db->GetAllUIDs()) {
        if (db->GetClass(uid) != kSplineItemBoss) continue;
        (void)LayoutUtils::MoveItems(UIDList(UIDRef(db, uid)), PMPoint(12, 7));
        return;
    }
}

// The document file's checksum: CRC-32 (zip polynomial) of all bytes before it, big-endian.
constexpr size_t kChecksumSize = 4;
constexpr size_t kSmallestFile = 8 + 4 + kChecksumSize;  // magic, format version, checksum

uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::vector<uint8_t> WithChecksum(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (size < kSmallestFile) return bytes;
    const size_t end = size - kChecksumSize;
    const uint32_t crc = Crc32(bytes.data(), end);
    for (size_t i = 0; i < kChecksumSize; ++i) bytes[end + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return bytes;
}

void Run(const uint8_t* data, size_t size) {
    const std::string input = fuzzhost::ScratchPath("input.pmh");
    const std::string saved = fuzzhost::ScratchPath("saved.pmh");
    const std::vector<uint8_t> file = WithChecksum(data, size);
    fuzzhost::WriteFile(input, file.data(), file.size());

    ErrorCode error = kSuccess;
    IDocument* doc = DocumentManager::OpenDocument(input, &error);
    if (!doc) {
        if (fuzzhost::OpenDocumentCount() != 0) Trap("a refused file left a document open");
        return;
    }
    IDataBase* db = doc->GetDocDataBase();
    EditText(db);
    MoveFrame(db);
    // Whatever the edits did went through commands; a failed one left the global error set.
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    if (DocumentManager::SaveAsDocument(doc, saved) != kSuccess) {
        // A responder may refuse a save; that is no fault of the file.
        fuzzhost::CloseAllDocuments();
        return;
    }
    fuzzhost::CloseAllDocuments();
    const std::vector<uint8_t> first = fuzzhost::ReadFile(saved);

    IDocument* reopened = DocumentManager::OpenDocument(saved, &error);
    if (!reopened) Trap("a file the host saved does not open again: " + DocumentManager::GetLastErrorText());
    if (DocumentManager::SaveDocument(reopened) != kSuccess) {
        Trap("a reopened document does not save: " + DocumentManager::GetLastErrorText());
    }
    fuzzhost::CloseAllDocuments();
    if (fuzzhost::ReadFile(saved) != first) Trap("saving a reopened document changed the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::StartSession({{VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR}});
    const int32 liveBefore = HostSession::GetLiveBossCount();
    Run(data, size);
    fuzzhost::CheckSessionAtRest(liveBefore);
    return 0;
}
