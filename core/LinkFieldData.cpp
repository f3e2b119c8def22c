// Prefix and suffix of a variable link's value, and the labels of a frame's data frame.
#include "LinkFieldData.h"

#include "../data/RecordDefinition.h"
#include "DataSource.h"
#include "FrameTaggingClient.h"
#include "EngineHooks.h"
#include "MainPrefsBlock.h"
#include "Messages.h"
#include "MemoryShims.h"
#include "TextEncoding.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A prefix or suffix: Windows-1252 bytes, or UTF-8 for a UTF-8 value.
std::string AffixBytes(const unsigned char* text, bool utf8) {
    std::string bytes(reinterpret_cast<const char*>(text + 1), text[0]);
    return utf8 ? WideToUTF8(Windows1252ToUTF16(bytes)) : bytes;
}

// The data-frame values block: its header, then entries of {int32 size, label C string, value C
// string} whose size counts the size word and both terminators.
constexpr int32 kValuesHeaderSize = 16;
constexpr int32 kValuesTotalSize = 0;
constexpr int32 kValuesFormat = 4;
constexpr int32 kValuesEntryCount = 12;
constexpr int32 kValuesFormatEntries = 1;
constexpr int32 kEntrySizeWord = 4;

int32 ReadInt32(const unsigned char* bytes, int32 offset) {
    int32 value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// The entries, when the block holds exactly what it states; *pairs may hold some on false.
bool ReadPairs(const unsigned char* bytes, int32 available, std::vector<DataFrameLabelPair>* pairs) {
    const int32 total = ReadInt32(bytes, kValuesTotalSize);
    const int32 count = ReadInt32(bytes, kValuesEntryCount);
    if (total < kValuesHeaderSize || total > available || count < 0) return false;
    int32 at = kValuesHeaderSize;
    for (int32 i = 0; i < count; ++i) {
        if (total - at < kEntrySizeWord + 2) return false;
        const int32 size = ReadInt32(bytes, at);
        if (size < kEntrySizeWord + 2 || size > total - at) return false;
        const char* label = reinterpret_cast<const char*>(bytes + at + kEntrySizeWord);
        const int32 room = size - kEntrySizeWord;
        const auto* labelEnd = static_cast<const char*>(std::memchr(label, '\0', static_cast<size_t>(room)));
        if (!labelEnd) return false;
        const char* value = labelEnd + 1;
        const int32 valueRoom = room - static_cast<int32>(value - label);
        const auto* valueEnd = static_cast<const char*>(std::memchr(value, '\0', static_cast<size_t>(valueRoom)));
        if (!valueEnd || valueEnd != label + room - 1) return false;
        pairs->push_back({std::string(label, labelEnd), std::string(value, valueEnd)});
        at += size;
    }
    return at == total;
}

}  // namespace

bool ReadDataFrameLabelPairs(const void* block, int32 available, std::vector<DataFrameLabelPair>* pairs) {
    pairs->clear();
    if (!block || available < kValuesHeaderSize) return false;
    if (ReadPairs(static_cast<const unsigned char*>(block), available, pairs)) return true;
    pairs->clear();
    return false;
}

namespace {

// Appends a length-prefixed string of at most 255 characters.
int16 AppendPStr(MemoryHandle handle, const std::string& text) {
    unsigned char pstr[256];
    const size_t length = text.size() < 255 ? text.size() : 255;
    pstr[0] = static_cast<unsigned char>(length);
    std::memcpy(pstr + 1, text.data(), length);
    return AppendToMemoryHandle(pstr, handle, static_cast<int32>(length + 1));
}

}  // namespace

int16 ApplyLinkPrefixSuffix(const ExtractionRecord* extraction, const StyleRecord* style, int16 utf8, int16* outcome,
                            void** data, int32* length, const UIDRef& item, int32 /*page*/, int16* importFilter,
                            int32 /*reserved*/, int32 recordPosition, int16 status) {
    if (status != 0) return status;
    if (!data || !*data || !length) return 0;
    if (importFilter) *importFilter = 0;
    if (!extraction) {
        const std::string value(static_cast<const char*>(*data), static_cast<size_t>(*length > 0 ? *length : 0));
        return ReplaceMemoryBlockBytes(data, length, value) ? 0 : kLinkValueMemoryError;
    }

    int16 found = kFetchFound;
    int16* fetchStatus = outcome ? outcome : &found;
    const int16 result =
        EngineHook::EvaluateKeywordLink(extraction, data, length, &recordPosition, item, UIDRef(), fetchStatus, utf8, 0);
    if (result != 0 || !*data) return result;
    // The outcome after the keyword: a keyword's value over no data is found data.
    const bool affixAllowed = *fetchStatus == kFetchFound && (MainPrefs.IsSet(kPrefAffixWithStyleRecord) || !style);
    std::string bytes;
    if (extraction->prefixFlag && affixAllowed) bytes += AffixBytes(extraction->prefix, utf8 != 0);
    bytes.append(static_cast<const char*>(*data), static_cast<size_t>(*length > 0 ? *length : 0));
    if (extraction->suffixFlag && affixAllowed) bytes += AffixBytes(extraction->suffix, utf8 != 0);
    if (!ReplaceMemoryBlockBytes(data, length, bytes)) return kLinkValueMemoryError;
    if (importFilter) *importFilter = extraction->importFilter;
    return 0;
}

int16 CollectFrameTagPairs(const UIDRef& frame, MemoryHandle* handle, int16 status) {
    if (status != 0) return status;
    void* block = nullptr;
    int32 length = 0;
    (void)BrevoltReadDataFrameValues(frame, kDataFrameKindLabels, &block, &length);
    if (!block) return 0;
    const auto* bytes = static_cast<const unsigned char*>(block);
    // What the plug-in states and what the memory-block service gave it must both hold the block.
    int32 available = GetMemoryBlockSize(block);
    if (length < available) available = length;
    int16 result = 0;
    std::vector<DataFrameLabelPair> pairs;
    if (handle && !*handle) *handle = AllocateMemoryHandle(0);
    if (!handle) {
        // Nothing to collect into.
    } else if (!*handle) {
        result = GetMemoryError();
    } else if (available < kValuesHeaderSize ||
               (ReadInt32(bytes, kValuesFormat) == kValuesFormatEntries &&
                ReadInt32(bytes, kValuesTotalSize) != kValuesHeaderSize && !ReadDataFrameLabelPairs(block, available, &pairs))) {
        ReportErrorKey("0x1B9E00kTGPXDataFrameValuesDamagedKey");
        result = kDataFrameValuesDamaged;
    } else if (!pairs.empty()) {
        for (size_t i = 0; i < pairs.size() && result == 0; ++i) {
            result = AppendPStr(*handle, pairs[i].second);
            if (result == 0) result = AppendPStr(*handle, pairs[i].first);
        }
    }
    FreeMemoryBlock(block);
    return result;
}
