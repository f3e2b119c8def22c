// Price formatting of merged text: when a text link names a price style of its record definition,
// the value the text merge walker put into the link's run is formatted as a price. One of the
// style's three price blocks is chosen by the value (dollars and cents, cents only, dollars only),
// only the dollars, only the cents or both are kept, the decimal separator is replaced, a currency
// symbol is added before or after the price, and the cents and the symbol get their own size,
// baseline shift, superior position, underline and kerning.
//
// A price is text that ends, before its tail, in a separator ("." or ",") and two digits; the tail
// is what follows the cents ("12.99 each": " each"), found when the tail option of the main
// preferences is on. Formatting runs in catalog mode always and in merge mode only once the styles
// module has registered.
//
// The walker calls the four steps in order on its current tag run: the capture before the text is
// replaced, the reset during the replacement, the formatting and the character step after it.
#pragma once

#include "ITextModel.h"
#include "PMTypes.h"
#include "RecordDefinition.h"

#include <string>

class ITGPXDataTagTextAttr;

// Sizes a price's cents and symbol may take, in points.
constexpr double kPriceSizeMin = 2.0;
constexpr double kPriceSizeMax = 720.0;

// A tag run being formatted: the walker's members the steps read and change.
struct PriceRun {
    ITextModel* story = nullptr;
    int32 start = 0;        // the run's first character
    int32 length = 0;       // the run's length, its thread's closing character included when it ends there
    int32 atThreadEnd = 0;  // 1 when the run ends on its thread's closing character
    const ITGPXDataTagTextAttr* tag = nullptr;  // applied again over the run after the formatting
    const StyleRecord* style = nullptr;
    int16 fetchStatus = 0;
    bool replacePending = false;
    std::u16string oldText;  // the run's text before the merge
    std::u16string newText;  // and after it

    // Set by the steps.
    double capturedSize = 0;
    double capturedBaseline = 0;
    // The kerning after the captured character (thousandths of an em), when it has one of its own.
    double capturedKern = 0;
    bool capturedHasKern = false;
    int32 block = 0;     // the price block chosen
    bool shape = false;  // the new text ends in a price
    int32 tail = 0;      // characters after the cents
};

// Whether formatting applies in the current product mode.
bool PriceFormattingApplies();

// The characters after a price's cents in `text`: scanning from the end for a separator that two
// digits and something other than a digit follow (a separator with a third digit after it
// separates thousands and is passed over). 0 when there is none, or the text is shorter than
// three characters.
int32 FindPriceTail(const std::u16string& text);
// Whether text[0, end) ends in a separator and two digits.
bool IsPriceShape(const std::u16string& text, int32 end);
// The price block for text[0, end), a price: 0 for dollars and cents, 1 for cents only, 2 for
// dollars only, 0 again when both are zero.
int32 ChoosePriceBlock(const std::u16string& text, int32 end);

// Capture: the point size, baseline shift and kerning of the old value's first digit or separator
// (of the run's first character when it has none). Only with a style and a running status of 0.
void CapturePriceFormatting(PriceRun& run, int16 status);
// Reset: the run's text goes back to the captured size, baseline shift and kerning (when the
// captured character had its own), normal position and no underline, so that the new text takes
// that formatting. The apply command's status.
[[nodiscard]] ErrorCode ResetPriceFormatting(PriceRun& run, int16 status);
// Formatting: chooses the block, keeps the dollars, the cents or both, puts the block's separator
// in and adds the currency symbol; then applies the run's tag again over the run. *lengthChange
// (the caller moves its totals by it) is the change of the run's length. The status of the first
// failing edit, else `status`.
[[nodiscard]] int16 FormatPriceText(PriceRun& run, int32* lengthChange, int16 status);
// Character step: the cents' and the symbol's size, baseline shift, superior position and
// underline, and the kerning before the cents (`kernCents`) and at the symbol (`kernSymbol`). The
// style's kerning values are 16.16 fixed point in thousandths of an em, the host's kerning
// attribute's own unit, so each is applied as value / 65,536. The status of the first failing
// apply, else `status`.
[[nodiscard]] int16 FormatPriceCharacters(PriceRun& run, int16 status);
