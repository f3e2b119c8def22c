// The Intelligent Mail encoder: the standard's own examples, and every refusal of its input.
#include "IntelligentMail.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IntelligentMailTest, TheStandardsExamplesEncodeToTheirBars) {
    struct Case {
        const char* routing;
        const char* bars;
    };
    // One row for each routing length the encoder is expected to take: 0, 5, 9 and 11 digits. The
    // tracking number stays the same, so the bars differ through the routing alone.
    const Case cases[] = {
        {"", "ATTFATTDTTADTAATTDTDTATTDAFDDFADFDFTFFFFFTATFAAAATDFFTDAADFTFDTDT"},
        {"01234", "DTTAFADDTTFTDTFTFDTDDADADAFADFATDDFTAAAFDTTADFAAATDFDTDFADDDTDFFT"},
        {"012345678", "ADFTTAFDTTTTFATTADTAAATFTFTATDAAAFDDADATATDTDTTDFDTDATADADTDFFTFA"},
        {"01234567891", "AADTFFDFTDADTAADAATFDTDDAAADDTDTTDAFADADDDTFFFDDTTTADFAAADFTDAADA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routing);
        // One char more than the bars, for the terminating zero that the conversion to std::string
        // below depends on.
        char bars[kIMbBarCount + 1];
        ASSERT_EQ(EncodeIntelligentMailBarcode("01234567094987654321", c.routing, bars), kIMbOk);
        EXPECT_EQ(std::string(bars), c.bars);
    }
}

TEST(IntelligentMailTest, RefusedInputGivesItsCodeInTheCheckingOrder) {
    // Each case breaks one rule; where two are broken the earlier check decides.
    struct Case {
        const char* tracking;
        const char* routing;
        bool output;
        int16 result;
    };
    // Rows with several faults fix the order: with everything null the tracking number is reported
    // first, then the routing, then the output. The last row has a second digit of 5 and a routing
    // of 4 digits, and the tracking fault wins. "0123a" has a valid length of 5, so only its
    // letter can be refused.
    const Case cases[] = {
        {nullptr, nullptr, false, kIMbNoTracking},
        {"01234567094987654321", nullptr, false, kIMbNoRouting},
        {"01234567094987654321", "01234", false, kIMbNoOutput},
        {"012345670949876543210", "01234", true, kIMbTrackingLength},  // 21 digits
        {"0123456709498765432", "01234", true, kIMbTrackingLength},    // 19 digits
        {"0123456709498765432x", "01234", true, kIMbTrackingNotDigits},
        {"05234567094987654321", "01234", true, kIMbTrackingDigit2},
        {"04234567094987654321", "01234", true, kIMbOk},  // 4 is the highest second digit
        {"01234567094987654321", "012345", true, kIMbRoutingLength},
        {"01234567094987654321", "012345678901", true, kIMbRoutingLength},  // 12 digits
        {"01234567094987654321", "0123a", true, kIMbRoutingNotDigits},
        {"05234567094987654321", "0123", true, kIMbTrackingDigit2},
    };
    for (const Case& c : cases) {
        // A null pointer must not reach std::string, so the trace shows a text in its place.
        SCOPED_TRACE(std::string(c.tracking ? c.tracking : "(null)") + " / " + (c.routing ? c.routing : "(null)"));
        // A known text in the buffer shows whether a refused call wrote to it; even an emptied
        // string would be noticed. The accepted row is left out of that check because its bars
        // replace the text.
        char bars[kIMbBarCount + 1] = "unchanged";
        EXPECT_EQ(EncodeIntelligentMailBarcode(c.tracking, c.routing, c.output ? bars : nullptr), c.result);
        if (c.result != kIMbOk) {
            EXPECT_STREQ(bars, "unchanged");
        }
    }
}

}  // namespace
