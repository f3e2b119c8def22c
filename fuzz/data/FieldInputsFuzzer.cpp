// Field inputs from outside the plug-in: record range texts (typed, read from a file or sent in a
// module request) and the data-frame values blocks the frame-tagging plug-in answers.
//
// Input: byte 0 selects the reader (even: range text, odd: values block); the rest is the text
// (UTF-8) or the block. A range text either fails with exactly one alert and no list, or gives a
// list of at most the bound, ascending, which formats to a text that parses back to the same list;
// a plain range (no comma) never fills a list. The block is copied into storage of exactly its
// size, so a read past it is a finding; a block the reader takes yields entries whose sizes add up
// to its stated total.
#include "CAlert.h"
#include "FuzzSession.h"
#include "LinkFieldData.h"
#include "RecordRanges.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void CheckRangeText(const std::string& text) {
    AlertLog::Clear();
    RecordNumberList list;
    int32 first = -1, last = -1;
    const int16 force = 1;
    const bool comma = text.find(',') != std::string::npos;
    const int16 plain = ParseRecordRange(PMString(text), &first, &last, &list);
    if (plain != 0) {
        FUZZ_CHECK(AlertLog::Entries().size() == 1, "a failed parse did not show exactly one alert");
        FUZZ_CHECK(list.IsEmpty() && first == -1 && last == -1, "a failed parse left results");
    } else {
        FUZZ_CHECK(AlertLog::Entries().empty(), "a parse that succeeded showed an alert");
        if (!comma) FUZZ_CHECK(list.IsEmpty() && first >= 1 && first <= last, "a plain range filled a list");
    }
    AlertLog::Clear();
    const int16 listed = ParseRecordRange(PMString(text), &first, &last, &list, &force);
    if (listed != 0) {
        FUZZ_CHECK(list.IsEmpty(), "a failed list parse left entries");
        vrq_fuzz::EndInput();
        return;
    }
    FUZZ_CHECK(list.Count() <= kMaxRecordNumberListCount && list.Count() == last && first == 1,
               "a list past its bound or with the wrong first and last");
    for (int32 i = 1; i < list.Count(); ++i) FUZZ_CHECK(list.At(i - 1) < list.At(i), "a list out of order");
    // The text of the list (one-based) reads back to the same list.
    RecordNumberList oneBased;
    for (int32 i = 0; i < list.Count(); ++i) FUZZ_CHECK(oneBased.Append(list.At(i) + 1), "the copy did not fit");
    PMString formatted;
    FormatRecordNumberList(oneBased, formatted);
    RecordNumberList back;
    FUZZ_CHECK(ParseRecordRange(formatted, nullptr, nullptr, &back, &force) == 0, "a formatted list does not parse");
    FUZZ_CHECK(back.Count() == list.Count(), "a formatted list reads back with another count");
    for (int32 i = 0; i < list.Count(); ++i) FUZZ_CHECK(back.At(i) == list.At(i), "a formatted list reads back changed");
    vrq_fuzz::EndInput();
}

void CheckValuesBlock(const uint8_t* data, size_t size) {
    const auto block = std::make_unique<uint8_t[]>(size ? size : 1);
    if (size) std::memcpy(block.get(), data, size);
    std::vector<DataFrameLabelPair> pairs;
    const bool taken = ReadDataFrameLabelPairs(size ? block.get() : nullptr, static_cast<int32>(size), &pairs);
    if (!taken) {
        FUZZ_CHECK(pairs.empty(), "a refused block left entries");
        return;
    }
    int32 total = 0, count = 0;
    std::memcpy(&total, block.get(), 4);
    std::memcpy(&count, block.get() + 12, 4);
    int64 sum = 16;
    for (const DataFrameLabelPair& pair : pairs) sum += int64(pair.first.size()) + int64(pair.second.size()) + 6;
    FUZZ_CHECK(sum == total && int64(pairs.size()) == count, "the entries taken do not add up to the block");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrq_fuzz::StartSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 16) return 0;
    if ((data[0] & 1) == 0)
        CheckRangeText(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    else
        CheckValuesBlock(data + 1, size - 1);
    return 0;
}
