// Placeholder texts from outside the plug-in: typed in the edit-data-string dialog, sent in a
// module request, or held in field data.
//
// Input: the text (UTF-8). Checked without a current definition, so no name is a variable link:
// the check mode answers -1 whenever it meets a placeholder that is neither escaped nor empty,
// and changes the text only by taking the backslashes off escaped placeholders; the count is never
// negative and never more than the openers of the text. The em dash repair changes nothing but
// em dashes into "--" (it never grows the text by more than one unit per em dash).
#include "FuzzSession.h"
#include "Placeholders.h"

#include <string>

namespace {

int32 CountOf(const std::u16string& text, const std::u16string& part) {
    int32 n = 0;
    for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrq_fuzz::StartSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 14) return 0;
    const PMString original(std::string(reinterpret_cast<const char*>(data), size));
    const std::u16string before = original.GetUTF16String();

    PMString checked = original;
    int32 count = -1;
    const int16 result = ExpandPlaceholders(checked, 0, 0, &count, nullptr);
    const std::u16string after = checked.GetUTF16String();
    FUZZ_CHECK(count >= 0, "a negative count");
    FUZZ_CHECK(count <= CountOf(before, u"<$") + CountOf(before, u"[$"), "more placeholders than openers");
    FUZZ_CHECK(result == 0 || result == -1, "check mode answered neither 0 nor -1");
    FUZZ_CHECK(after.size() <= before.size(), "check mode grew the text");
    FUZZ_CHECK(CountOf(after, u"\\") + int32(before.size() - after.size()) == CountOf(before, u"\\"),
               "check mode removed something other than backslashes");

    PMString repaired = original;
    RepairEmDashInPlaceholders(repaired);
    const std::u16string fixed = repaired.GetUTF16String();
    const int32 dashes = CountOf(before, u"\u2014");
    FUZZ_CHECK(fixed.size() >= before.size() && fixed.size() <= before.size() + size_t(dashes),
               "the repair changed more than em dashes");
    FUZZ_CHECK(CountOf(fixed, u"\u2014") + int32(fixed.size() - before.size()) == dashes,
               "the repair did not turn each changed em dash into two units");
    vrq_fuzz::EndInput();
    return 0;
}
