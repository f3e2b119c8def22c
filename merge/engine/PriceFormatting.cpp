// Price formatting of merged text; see PriceFormatting.h.
#include "PriceFormatting.h"

#include "EngineState.h"
#include "ITextAttributes.h"
#include "ITextStrands.h"
#include "IWorkspacePrefs.h"
#include "MainPrefsBlock.h"
#include "PStrings.h"
#include "StoryText.h"
#include "TagCommands.h"
#include "TextUtils.h"
#include "WorkspaceUtils.h"

#include <algorithm>

namespace {

constexpr double kFixedOne = 65536.0;  // 1.0 in 16.16 fixed point

// Only the ASCII digits 0 to 9 count, so digits of other scripts never make a price.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSeparator(char16_t c) { return c == u'.' || c == u','; }

// Scaling can take a size out of range: 3 points at a factor of 0.5 gives 1.5, which is raised to
// 2.
double ClampSize(double size) { return std::min(std::max(size, kPriceSizeMin), kPriceSizeMax); }

// The point size of a style, or 0 when it sets none.
double StyleSize(IDataBase* db, UID style) {
    return style.IsValid() ? WorkspaceUtils::GetEffectiveAttributes(db, style).pointSize : 0.0;
}

// The point size the character at `index` is set in: its own, else its character style's, else its
// paragraph's, else its paragraph style's, else the document's default text size.
double PointSizeAt(ITextModel* story, int32 index) {
    // The lookup runs from the most local setting to the most general and stops at the first size
    // above 0, so a level without a size, or with a size of 0, falls through to the next.
    const UIDRef ref = ::GetUIDRef(story);
    IDataBase* db = ref.GetDataBase();
    AttributeBossList overrides;
    PMReal size = 0;
    if (TextAttrUtils::GetRunAt(ref, index, nullptr, nullptr, &overrides) >= 0 &&
        TextAttrUtils::GetReal(overrides, kTextAttrPointSizeBoss, &size) && size > 0)
        return size;
    InterfacePtr<IAttributeStrand> chars(
        static_cast<IAttributeStrand*>(story->QueryStrand(kCharAttrStrandBoss, IID_IATTRIBUTESTRAND)));
    if (const double styled = chars ? StyleSize(db, chars->GetStyleUID(index)) : 0.0; styled > 0) return styled;
    AttributeBossList paragraph;
    if (TextAttrUtils::GetRunAt(ref, index, nullptr, nullptr, &paragraph, kParaAttrStrandBoss) >= 0 &&
        TextAttrUtils::GetReal(paragraph, kTextAttrPointSizeBoss, &size) && size > 0)
        return size;
    InterfacePtr<IAttributeStrand> paragraphs(
        static_cast<IAttributeStrand*>(story->QueryStrand(kParaAttrStrandBoss, IID_IATTRIBUTESTRAND)));
    UID style = paragraphs ? paragraphs->GetStyleUID(index) : kInvalidUID;
    // A paragraph without a valid style UID is measured by the root paragraph style, so the style
    // step still has something to ask before the document default is used.
    if (!style.IsValid()) style = WorkspaceUtils::GetRootStyle(db, StyleKind::kParagraph);
    if (const double styled = StyleSize(db, style); styled > 0) return styled;
    InterfacePtr<IWorkspacePrefs> prefs(WorkspaceUtils::QueryDocPrefs(db));
    return prefs ? prefs->GetDefaultTextSize() : 12.0;
}

// The baseline shift of the character at `index` (0 without one of its own).
double BaselineAt(ITextModel* story, int32 index) {
    AttributeBossList overrides;
    PMReal shift = 0;
    if (TextAttrUtils::GetRunAt(::GetUIDRef(story), index, nullptr, nullptr, &overrides) >= 0 &&
        TextAttrUtils::GetReal(overrides, kTextAttrBaselineShiftBoss, &shift))
        return shift;
    return 0.0;
}

// The kerning after the character at `index`, when it has one of its own.
bool KerningAt(ITextModel* story, int32 index, double* kern) {
    // On a false return *kern is left as it was, so the caller's preset value stands. The answer
    // itself matters, since a kerning of 0 set on the character differs from none set at all.
    AttributeBossList overrides;
    PMReal value = 0;
    if (TextAttrUtils::GetRunAt(::GetUIDRef(story), index, nullptr, nullptr, &overrides) < 0 ||
        !TextAttrUtils::GetReal(overrides, kTextAttrKerningBoss, &value))
        return false;
    *kern = value;
    return true;
}

// Sets the kerning after the character at `index` to a style's kerning value (16.16 fixed point,
// thousandths of an em).
ErrorCode SetKerningAt(ITextModel* story, int32 index, int32 styleValue) {
    // The division turns the fixed-point value into the attribute's unit: 1,310,720 / 65,536 is 20
    // thousandths of an em. It goes on one character only, because the attribute governs the gap
    // that follows it.
    AttributeBossList kern;
    (void)TextAttrUtils::AddReal(kern, kTextAttrKerningBoss, styleValue / kFixedOne);  // host class
    return TextAttrUtils::ApplyAttributes(::GetUIDRef(story), index, 1, kern);
}

// An empty range or an empty attribute list counts as success without a host command, so callers
// can pass a computed range or an unfilled list without testing it first.
ErrorCode Apply(ITextModel* story, int32 start, int32 end, const AttributeBossList& attributes) {
    if (end <= start || attributes.IsEmpty()) return kSuccess;
    return TextAttrUtils::ApplyAttributes(::GetUIDRef(story), start, end - start, attributes);
}

std::u16string RunText(const PriceRun& run) {
    // The thread's closing character is left out, so a run that holds nothing else reads as empty
    // text.
    return TextUtils::GetText(::GetUIDRef(run.story), run.start, run.length - run.atThreadEnd).GetUTF16String();
}

std::u16string SymbolOf(const CurrencyBlock& currency) {
    PMString symbol;
    PStrToPMString(symbol, currency.string, 0);
    return symbol.GetUTF16String();
}

bool EndsWith(const std::u16string& text, const std::u16string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The separator text a block's `useRadix` puts between dollars and cents; empty for none.
std::u16string RadixText(int16 useRadix) {
    // Values 2 and 4 give a comma and the other nonzero values a full stop. FormatPriceCharacters
    // reads the same field again: with 3 and 4 the separator is styled together with the cents,
    // otherwise it stays with the dollars.
    if (useRadix == 0) return std::u16string();
    return useRadix == 2 || useRadix == 4 ? u"," : u".";
}

}  // namespace

bool PriceFormattingApplies() {
    return gEngineState.ProductMode == kProductModeCatalog || MainPrefs.Get(kPrefModuleFlagStyles) != 0;
}

int32 FindPriceTail(const std::u16string& text) {
    const int32 size = static_cast<int32>(text.size());
    if (size <= 2) return 0;
    // In "12.99 each" the separator is at index 2, two digits follow and index 5 is a space, so
    // the tail is 10 - 5 = 5 characters. In "1,234 each" a third digit follows the comma, the scan
    // goes on to the left and ends with 0.
    for (int32 i = size - 1; i >= 0; --i) {
        if (!IsSeparator(text[static_cast<size_t>(i)])) continue;
        // At least three characters must follow the separator, which also keeps the reads up to i
        // + 3 inside the text. "12.99" has only two after it and so has no tail.
        if (size - 1 - i < 3) return 0;
        if (!IsDigit(text[static_cast<size_t>(i + 1)]) || !IsDigit(text[static_cast<size_t>(i + 2)])) return 0;
        if (IsDigit(text[static_cast<size_t>(i + 3)])) continue;  // a thousands separator
        return size - (i + 3);
    }
    return 0;
}

bool IsPriceShape(const std::u16string& text, int32 end) {
    if (end < 3 || end > static_cast<int32>(text.size())) return false;
    return IsSeparator(text[static_cast<size_t>(end - 3)]) && IsDigit(text[static_cast<size_t>(end - 2)]) &&
           IsDigit(text[static_cast<size_t>(end - 1)]);
}

int32 ChoosePriceBlock(const std::u16string& text, int32 end) {
    // The caller must have checked the shape with IsPriceShape first: an `end` below 3 would index
    // before the text.
    const bool centsZero = text[static_cast<size_t>(end - 2)] == u'0' && text[static_cast<size_t>(end - 1)] == u'0';
    // Any character other than "0" before the separator counts as dollars, a thousands separator
    // included. With nothing there the test is true, so ".50" picks block 1 just as "0.50" does,
    // while "12.00" picks block 2.
    const bool dollarsZero = std::all_of(text.begin(), text.begin() + (end - 3), [](char16_t c) { return c == u'0'; });
    if (!dollarsZero && !centsZero) return 0;
    if (dollarsZero && !centsZero) return 1;
    if (!dollarsZero && centsZero) return 2;
    return 0;
}

void CapturePriceFormatting(PriceRun& run, int16 status) {
    // When the capture is skipped, the values already in the run stay untouched.
    if (status != 0 || !run.style || !run.story) return;
    run.capturedSize = run.capturedBaseline = run.capturedKern = 0;
    run.capturedHasKern = false;
    // Starting from the first digit or separator passes over a leading symbol or word, which may
    // have its own size: for "$9.99" the character measured is the "9" at start + 1.
    int32 at = run.start;
    for (size_t i = 0; i < run.oldText.size(); ++i) {
        if (!IsDigit(run.oldText[i]) && !IsSeparator(run.oldText[i])) continue;
        at = run.start + static_cast<int32>(i);
        break;
    }
    run.capturedSize = PointSizeAt(run.story, at);
    run.capturedBaseline = BaselineAt(run.story, at);
    run.capturedHasKern = KerningAt(run.story, at, &run.capturedKern);
}

ErrorCode ResetPriceFormatting(PriceRun& run, int16 status) {
    if (status != 0 || !run.style || !run.story) return status;
    AttributeBossList reset;
    // A captured size of 0 means that nothing was measured, so the text keeps the size it has.
    if (run.capturedSize > 0) (void)TextAttrUtils::AddReal(reset, kTextAttrPointSizeBoss, run.capturedSize);  // host class
    (void)TextAttrUtils::AddReal(reset, kTextAttrBaselineShiftBoss, run.capturedBaseline);  // host class
    // A kerning of 0 would switch the face's pair kerning off: only a captured value of its own is set.
    if (run.capturedHasKern) (void)TextAttrUtils::AddReal(reset, kTextAttrKerningBoss, run.capturedKern);  // host class
    (void)TextAttrUtils::AddInt32(reset, kTextAttrPositionBoss, kTextPositionNormal);      // host class
    (void)TextAttrUtils::AddBool(reset, kTextAttrUnderlineBoss, false);                     // host class
    return Apply(run.story, run.start, run.start + run.length - run.atThreadEnd, reset);
}

int16 FormatPriceText(PriceRun& run, int32* lengthChange, int16 status) {
    if (lengthChange) *lengthChange = 0;
    // These are cleared before any early return, because FormatPriceCharacters goes by `shape`: a
    // run left unformatted here must not be styled with the results of an earlier one.
    run.shape = false;
    run.block = 0;
    run.tail = 0;
    if (status != 0 || run.fetchStatus != 0 || !run.style || run.replacePending || run.newText.empty() ||
        !PriceFormattingApplies() || !run.story)
        return status;
    // Offsets counted in this text are added to run.start below, so the story must hold exactly
    // this text in the run when the step begins.
    const std::u16string& text = run.newText;
    if (MainPrefs.Get(kPrefPullWalkerOption3158) != 0) run.tail = FindPriceTail(text);
    // `a` is the length of the text without its tail: for "12.99 each" with a tail of 5 it is 5.
    // With the tail option off it is 10, and that text does not pass as a price.
    const int32 a = static_cast<int32>(text.size()) - run.tail;
    // Without checkPrice the style's block 0 is used whatever the value is. With it, text that is
    // no price is left as it stands, with no symbol added.
    if (run.style->checkPrice) {
        if (!IsPriceShape(text, a)) return status;
        run.shape = true;
        run.block = ChoosePriceBlock(text, a);
    }
    const PriceBlock& price = run.style->pairs[run.block].price;
    const CurrencyBlock& currency = run.style->pairs[run.block].currency;
    const int32 before = run.length;
    int32 priceEnd = a;  // where the price ends in the run
    ErrorCode err = kSuccess;
    if (price.format != kPriceFormatNone) {
        // The shape is tested here as well because without checkPrice nothing has tested it yet,
        // and the offsets a - 3 and a - 2 below are valid only for a price.
        run.shape = IsPriceShape(text, a);
        if (!run.shape) return status;
        int32 at = 0;
        switch (price.format) {
            case kPriceFormatDollars:
                at = run.start + a - 3;
                // Separator, cents and tail go in one deletion: "12.99 each" loses 8 characters
                // from offset 2 and leaves "12". The tail is then 0, since it went with the cents.
                err = DeleteStoryText(run.story, &at, run.tail + 3);
                if (err != kSuccess) break;
                run.length -= run.tail + 3;
                run.tail = 0;
                priceEnd = a - 3;
                break;
            case kPriceFormatCents:
                at = run.start;
                // Dollars and separator go, while the tail stays: "12.99 each" loses 3 characters
                // and becomes "99 each", with the price ending at offset 2.
                err = DeleteStoryText(run.story, &at, a - 2);
                if (err != kSuccess) break;
                run.length -= a - 2;
                priceEnd = 2;
                break;
            case kPriceFormatAll: {
                at = run.start + a - 3;
                // The old separator is removed first and the new one goes in at the same offset.
                // With useRadix 0 none goes in, so "12.99" becomes "1299" and priceEnd is 4
                // instead of 5.
                err = DeleteStoryText(run.story, &at, 1);
                if (err != kSuccess) break;
                run.length -= 1;
                priceEnd = a - 1;
                const std::u16string radix = RadixText(price.useRadix);
                if (!radix.empty()) {
                    err = InsertStoryText(run.story, run.start + a - 3, WideString(radix).GetUTF8String());
                    if (err != kSuccess) break;
                    run.length += 1;
                    priceEnd += 1;
                }
                break;
            }
            default:
                // A format not handled here leaves the text alone, and clearing the shape keeps
                // the character step from styling it.
                run.shape = false;
                return status;
        }
    }
    const std::u16string symbol = SymbolOf(currency);
    if (err == kSuccess && currency.enable && !symbol.empty()) {
        // The text is read back from the story because the edits above have made newText out of
        // date.
        const std::u16string now = RunText(run);
        const int32 symbolLength = static_cast<int32>(symbol.size());
        if (now.empty()) {
            // The format kept nothing (no dollars): the symbol alone is the run's text and holds its
            // tag. There is no character of the run to put it beside, and the one after the run
            // belongs to other text.
            err = InsertStoryText(run.story, run.start, WideString(symbol).GetUTF8String());
            if (err == kSuccess) run.length += symbolLength;
        } else if (currency.insAfter) {
            if (EndsWith(now, symbol)) {
                // A symbol already at the end was counted in the tail. It is taken out of it,
                // since the character step subtracts the symbol's length separately: "12.99 €"
                // goes from a tail of 2 to 1.
                run.tail = std::max(0, run.tail - symbolLength);
            } else if (priceEnd > 0) {
                // The last price character is replaced by itself plus the symbol, which keeps the
                // edit on a character of the run instead of at its edge. In "12.99 each" the
                // second "9" becomes "9€", ahead of the tail.
                int32 at = run.start + priceEnd - 1;
                std::u16string replacement(1, now[static_cast<size_t>(priceEnd - 1)]);
                replacement += symbol;
                err = ReplaceStoryText(run.story, &at, 1, WideString(replacement));
                if (err == kSuccess) run.length += symbolLength;
            }
        } else if (now.compare(0, symbol.size(), symbol) != 0) {
            int32 at = run.start;
            std::u16string replacement = symbol;
            replacement += now[0];
            err = ReplaceStoryText(run.story, &at, 1, WideString(replacement));
            if (err == kSuccess) run.length += symbolLength;
        }
    }
    // The change is reported even when a later edit failed, so the caller's totals match the edits
    // that did reach the story.
    if (lengthChange) *lengthChange = run.length - before;
    if (err != kSuccess) return static_cast<int16>(err);
    if (run.tag) {
        // The range is computed from the updated length, so the separator and symbol put in above
        // carry the tag too.
        err = ApplyTagAttributeToRange(run.story, run.start, run.length - run.atThreadEnd, run.tag);
        if (err != kSuccess) return static_cast<int16>(err);
    }
    return status;
}

int16 FormatPriceCharacters(PriceRun& run, int16 status) {
    if (status != 0 || run.fetchStatus != 0 || !run.style || run.replacePending || !run.shape || run.newText.empty() ||
        !PriceFormattingApplies() || !run.story)
        return status;
    const PriceBlock& price = run.style->pairs[run.block].price;
    const CurrencyBlock& currency = run.style->pairs[run.block].currency;
    // An empty symbol has length 0, which turns both symbol flags off and skips the symbol's
    // styling, as a disabled currency does.
    const int32 symbolLength = currency.enable ? static_cast<int32>(SymbolOf(currency).size()) : 0;
    const bool symbolAfter = symbolLength > 0 && currency.insAfter;
    const bool symbolBefore = symbolLength > 0 && !currency.insAfter;
    const int32 start = run.start;
    const int32 end = run.start + run.length - run.atThreadEnd;
    double baseline = 0;  // the cents' own baseline shift, which the symbol follows

    if (price.format == kPriceFormatAll) {
        const int32 p = symbolBefore ? start + symbolLength : start;
        // Counting back from the end finds the cents. For "$12.99" with useRadix 1, c is start + 6
        // - 2 = start + 4, the first "9"; with useRadix 3 it is start + 3, the separator.
        const int32 c = end - run.tail - (symbolAfter ? symbolLength : 0) -
                        (price.useRadix == 3 || price.useRadix == 4 ? 3 : 2);
        // Size and shift are read from the first price character before anything is applied,
        // because the cents are scaled from them and, in a price without dollars, may begin at
        // that very character.
        const double g = PointSizeAt(run.story, p);
        baseline = BaselineAt(run.story, p);
        const int32 e = end - (symbolAfter ? symbolLength : 0);
        // The space between the dollars and the cents; a price whose cents begin the run has no
        // character of its own before them (the one before belongs to other text).
        if (c != e && c - 1 >= start) {
            if (const ErrorCode err = SetKerningAt(run.story, c - 1, price.kernCents); err != kSuccess)
                return static_cast<int16>(err);
        }
        AttributeBossList cents;
        // The two values are 16.16 fractions of the price's size. With 12 points, 32,768 gives a
        // size of 6 points and 16,384 a shift of 3 points, added to the price's own shift.
        if (price.specialCentsFlag) {
            (void)TextAttrUtils::AddReal(cents, kTextAttrPointSizeBoss, ClampSize(price.specialCents[0] / kFixedOne * g));
            (void)TextAttrUtils::AddReal(cents, kTextAttrBaselineShiftBoss,
                                         price.specialCents[1] / kFixedOne * g + baseline);
        } else {
            (void)TextAttrUtils::AddInt32(cents, kTextAttrPositionBoss, kTextPositionSuperscript);
            (void)TextAttrUtils::AddReal(cents, kTextAttrBaselineShiftBoss, baseline);
        }
        if (const ErrorCode err = Apply(run.story, std::max(c, start), e, cents); err != kSuccess)
            return static_cast<int16>(err);
        if (price.underline) {
            AttributeBossList underline;
            (void)TextAttrUtils::AddBool(underline, kTextAttrUnderlineBoss, true);  // host class
            // The underline ends at the last cents digit: for "12.99€ each", e is start + 10 and
            // the tail 5, so it covers offsets 3 and 4.
            if (const ErrorCode err = Apply(run.story, std::max(c, start), e - run.tail, underline); err != kSuccess)
                return static_cast<int16>(err);
        }
    }
    if (symbolLength > 0) {
        const int32 first = symbolAfter ? end - run.tail - symbolLength : start;
        const int32 last = symbolAfter ? end : start + symbolLength;
        AttributeBossList symbol;
        // A superior symbol takes precedence over its own size and shift. With neither set the
        // list stays empty and Apply does nothing. The size is scaled from the captured old text,
        // not from the price's first character.
        if (currency.superior) {
            (void)TextAttrUtils::AddInt32(symbol, kTextAttrPositionBoss, kTextPositionSuperscript);
        } else if (currency.sizeSymbolFlag) {
            (void)TextAttrUtils::AddReal(symbol, kTextAttrPointSizeBoss,
                                         ClampSize(currency.sizeSymbol[0] / kFixedOne * run.capturedSize));
            (void)TextAttrUtils::AddReal(symbol, kTextAttrBaselineShiftBoss,
                                         currency.sizeSymbol[1] / kFixedOne * run.capturedSize + baseline);
        }
        if (const ErrorCode err = Apply(run.story, std::max(first, start), last, symbol); err != kSuccess)
            return static_cast<int16>(err);
        // After the price's last character when the symbol follows it, after the symbol's last
        // character when it precedes the price.
        const int32 kernAt = symbolAfter ? first - 1 : start + symbolLength - 1;
        // A symbol that stands alone in the run and follows the price has no price character
        // before it, so first - 1 lies outside the run and no kerning is set.
        if (kernAt >= start) {
            if (const ErrorCode err = SetKerningAt(run.story, kernAt, currency.kernSymbol); err != kSuccess)
                return static_cast<int16>(err);
        }
    }
    return status;
}
