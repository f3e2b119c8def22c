// The plain-text tag tokenizer (tags/PlainTextTags.h): the input is the bytes of a story. Every
// tag must lie inside the input, consume at least its three marker characters and come after the
// one before it; the tagged text of a tag without error lies inside the input. The names of each
// tag read without error are written again by the writer's encoding and must read back the same.
#include "EngineState.h"
#include "PlainTextTags.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool Same(const unsigned char* a, const unsigned char* b) { return a[0] == b[0] && std::memcmp(a, b, a[0] + 1u) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const int16 mode = size > 0 ? static_cast<int16>(data[0] % 3) : kProductModeMerge;
    const int32 length = static_cast<int32>(size);
    int32 memoryError = 0;
    const std::vector<PlainTextTag> tags =
        TokenizePlainTextTags(length, reinterpret_cast<const char*>(data), &memoryError, mode);
    Check(memoryError == 0);
    int32 last = -1;
    for (const PlainTextTag& tag : tags) {
        Check(tag.tagStart > last && tag.consumed >= 3 && tag.tagStart + tag.consumed <= length);
        last = tag.tagStart;
        if (tag.error != 0) continue;
        Check(tag.textStart >= tag.tagStart && tag.textLength >= 0 && tag.textStart + tag.textLength <= length);
        // The reader deletes [tagStart, openingEnd): it must hold the opening tag and no tagged text.
        Check(tag.openingEnd > tag.tagStart && tag.openingEnd <= tag.textStart);
        const unsigned char* third = mode == kProductModeCatalog ? tag.link.searchCriteria : tag.link.ruleName;
        const std::string again = "<!$" + EncodePlainTagField(tag.link.searchKey) + "; " +
                                  EncodePlainTagField(tag.link.extractionRecord) + "; " + EncodePlainTagField(third) +
                                  "; " + EncodePlainTagField(tag.link.styleRecord) + "; : >w<!!>";
        const std::vector<PlainTextTag> reread =
            TokenizePlainTextTags(static_cast<int32>(again.size()), again.data(), &memoryError, mode);
        Check(reread.size() == 1);
        const PlainTextTag& back = reread[0];
        const unsigned char* backThird = mode == kProductModeCatalog ? back.link.searchCriteria : back.link.ruleName;
        Check(Same(back.link.searchKey, tag.link.searchKey) &&
              Same(back.link.extractionRecord, tag.link.extractionRecord) && Same(backThird, third) &&
              Same(back.link.styleRecord, tag.link.styleRecord));
    }
    return 0;
}
