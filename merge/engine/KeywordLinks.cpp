// Keyword links: the values of the merge that a link can take instead of a field.
#include "KeywordLinks.h"

#include "../../data/RecordDefinition.h"
#include "EngineState.h"
#include "HostSettings.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "LayoutUtils.h"
#include "MainPrefs.h"
#include "LinkFieldData.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "ModuleClients.h"
#include "PageItemInfo.h"
#include "Placeholders.h"
#include "RunCounters.h"
#include "RunRange.h"
#include "SystemServices.h"
#include "TextEncoding.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The longest stamp, in bytes.
constexpr size_t kStampLimit = 255;
// The longest keyword the dialog stores.
constexpr size_t kStoredKeywordLimit = 31;

constexpr const char* kCreditText = "Plexora keyword links: values of the merge, not of the data";

// The keywords in the order they are tried: a keyword text that begins with another's text comes
// before it (the start time before the time, the long date before the date).
enum Keyword {
    // The enumerators index kKeywordKeys, so a keyword is added at the same place in both lists.
    // kKeywordCount stays last: it sizes that array, and EvaluateKeywordLink reads it as "no
    // keyword matched".
    kCredit,
    kTimeStart,
    kTime,
    kDateLong,
    kDate,
    kDocName,
    kPageName,
    kPageNum,
    kRecordNum,
    kConsecutiveNumber,
    kPageSetPageNumber,
    kPageSetPageCount,
    kJobCount,
    kJobsToProcess,
    kDay,
    kMonthName,
    kMonth,
    kYearLong,
    kYear,
    kRead2DBarcodeData,
    kSheetCounter,
    kJobSheetCounter,
    kSideNumber,
    kKeywordCount
};

// The order must be the enum's: a key inserted in one list only would shift the later keywords
// onto another keyword's text. A string too many does not compile, but one too few does and leaves
// a null key at the end.
constexpr const char* kKeywordKeys[kKeywordCount] = {
    "0x1B9D00kTGPXKeywordLinksDravikKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksTimeStartKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksTimeKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksDateLongKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksDateKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksCurDocNameKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksPageNameKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksPageNumKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksRecordNumKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksConsecutiveNumberKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksPageSetPageNumberKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksPageSetPageCountKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksJobCountKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksJobsToProcessKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksDayKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksMonthNameKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksMonthKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksYearLongKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksYearKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksRead2DBarcodeDataKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksSheetCounterKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksJobSheetCounterKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksSideNumberKeywordStringKey",
};

// The dialog's text-link functions: the popup key, the keyword key a stored keyword is compared
// with, and the keyword key the dialog stores.
struct TextLinkFunction {
    const char* popupKey;
    const char* readKey;
    // Null when the dialog stores the text of readKey itself; TextLinkFunctionToKeyword falls back
    // to it. KeywordToTextLinkFunction does not look at this key.
    const char* writeKey;
};

// Both directions search from the top and stop at the first match, so if two rows had the same
// text, the upper one would win.
constexpr TextLinkFunction kTextLinkFunctions[] = {
    {"0x1B9B00kTGPXTextLinkFunctionDateKey", "0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem3Key", nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionDateLongKey", "0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem4Key", nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionTimeKey", "0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem5Key", nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionDocNameKey", "0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem6Key", nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionPageNumberKey", "0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem7Key", nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionPageNameKey", "0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem8Key", nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionRecordNumKey", "0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem9Key", nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionConsecutiveNumKey", "0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem10Key", nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionPageSetPageNumKey", "0x1B9D00kTGPXKeywordLinksPageSetPageNumberKeywordStringKey",
     "0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem15Key"},
    {"0x1B9B00kTGPXTextLinkFunctionPageSetPageCountKey", "0x1B9D00kTGPXKeywordLinksPageSetPageCountKeywordStringKey",
     "0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem16Key"},
    {"0x1B9B00kTGPXTextLinkFunctionJobCountKey", "0x1B9D00kTGPXKeywordLinksJobCountKeywordStringKey",
     "0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem17Key"},
    {"0x1B9B00kTGPXTextLinkFunctionJobsToProcessKey", "0x1B9D00kTGPXKeywordLinksJobsToProcessKeywordStringKey",
     "0x1B9D00kTGPXGetVlNameKeywordLinksPopupItem18Key"},
    {"0x1B9B00kTGPXTextLinkFunctionDayOfMonthKey", "0x1B9D00kTGPXKeywordLinksDayKeywordStringKey", nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionMonthOfYearKey", "0x1B9D00kTGPXKeywordLinksMonthKeywordStringKey", nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionMonthNameKey", "0x1B9D00kTGPXKeywordLinksMonthNameKeywordStringKey", nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionTimeStartKey", "0x1B9D00kTGPXKeywordLinksTimeStartKeywordStringKey", nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionYearKey", "0x1B9D00kTGPXKeywordLinksYearKeywordStringKey", nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionYearLongKey", "0x1B9D00kTGPXKeywordLinksYearLongKeywordStringKey", nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionRead2DBarcodeDataKey", "0x1B9D00kTGPXKeywordLinksRead2DBarcodeDataKeywordStringKey",
     nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionSheetCounterKey", "0x1B9D00kTGPXKeywordLinksSheetCounterKeywordStringKey", nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionJobSheetCounterKey", "0x1B9D00kTGPXKeywordLinksJobSheetCounterKeywordStringKey",
     nullptr},
    {"0x1B9B00kTGPXTextLinkFunctionSideNumberKey", "0x1B9D00kTGPXKeywordLinksSideNumberKeywordStringKey", nullptr},
};

// The run's stamps: set when a run is set up, empty outside a run.
struct KeywordStamps {
    // An empty string means "not stamped", and StampOr then takes a fresh value. Stamped dates
    // keep a run that goes past midnight on one date in its links.
    std::string date, longDate, day, month, monthName, twoDigitYear, year, startTime, documentName, jobCount;
};

// One set for the whole process, built on first use and handed out by reference:
// StampDateTimeVariables fills it, ClearKeywordStamps empties it, and EvaluateKeywordLink reads
// it.
KeywordStamps& Stamps() {
    static KeywordStamps stamps;
    return stamps;
}

std::string Translated(const char* key) { return PMString(key, PMString::kTranslateDuringCall).GetUTF8String(); }

// The first byte holds the length, so the text has at most 255 bytes and needs no terminating
// zero. The bytes are taken over without any conversion; PStrAsUTF8 adds that.
std::string PStrText(const unsigned char* text) {
    return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

// A platform-encoded length-prefixed text as UTF-8, the encoding every keyword value is made in.
std::string PStrAsUTF8(const unsigned char* text) { return WideToUTF8(Windows1252ToUTF16(PStrText(text))); }

// At most `limit` bytes of UTF-8 text, cut before a character that would not fit whole.
std::string CutOnCharacter(const std::string& text, size_t limit) {
    // This early return also keeps the loop below in bounds: past it, text[limit] is a byte of the
    // text.
    if (text.size() <= limit) return text;
    // text[end] is the first byte dropped. While it is a continuation byte (binary 10xxxxxx) the
    // cut would split a character, so it moves back to that character's first byte. With a limit
    // of 31 and a two-byte character at bytes 30 and 31, end goes from 31 to 30 and 30 bytes are
    // kept.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

HostDateTime Now() { return HostSettings::GetLocalDateTime(); }

std::string MonthName(int32 month) {
    const auto& names = gEngineState.MonthNames;
    // Months count from 1 and the list from 0. A month outside the list, or a list that is not
    // filled, gives an empty name instead of a read past the end.
    if (month < 1 || month > static_cast<int32>(names.size())) return std::string();
    return CutOnCharacter(names[month - 1].GetUTF8String(), kStampLimit);
}

std::string TimeText() {
    const HostDateTime now = Now();
    // Room for the length byte and 255 characters. The zero fill makes the text empty if the
    // formatter writes nothing.
    unsigned char text[256] = {};
    FormatTimeTextPStr(now.hour, now.minute, text);
    return PStrText(text);
}

// The caller works out `computed` before the call, so its cost, such as a page lookup, is paid
// even when the stamp wins.
std::string StampOr(const std::string& stamp, std::string computed) { return stamp.empty() ? computed : stamp; }

// The page of the place: the given page, else the page that holds the item.
struct PlacePage {
    bool found = false;
    // Counts from 0, so kPageNum prints index + 1; a lookup that leaves the -1 in place makes it
    // print 0.
    int32 index = -1;
    std::string name;
    std::string documentName;
    // The pages of the whole document, not of a page set. TwoPagesASheet tests whether this number
    // is even, and PageSetPageCount falls back to it.
    int32 documentPages = 0;
};

PlacePage FindPlacePage(const UIDRef& item, const UIDRef& page) {
    PlacePage place;
    // The page name as a host string: a length-prefixed platform text would lose the characters
    // outside the code page that a UTF-8 link can hold.
    PMString pageName;
    IDataBase* db = nullptr;
    // A named page wins, and the item is then not looked at. The database must come from the same
    // reference as the page, or the document name and page count could belong to another document.
    if (page.GetDataBase() && page.GetUID() != kInvalidUID) {
        PageNameOptions options;
        options.sectionPrefix = true;
        options.masterPrefix = true;
        place.found = GetPageNameOfPage(page, &place.index, &pageName, options);
        db = page.GetDataBase();
    } else {
        place.found = GetPageNameOfItem(item, &place.index, &pageName);
        db = item.GetDataBase();
    }
    place.name = pageName.GetUTF8String();
    // The document's name and page count are filled in even when the page was not found, so
    // callers that need a real page must test `found`. Without a database they stay empty and 0.
    IDocument* document = db ? db->GetDocument() : nullptr;
    place.documentName = document ? CutOnCharacter(document->GetName().GetUTF8String(), kStampLimit) : std::string();
    place.documentPages = db ? LayoutUtils::GetPageCount(db) : 0;
    return place;
}

// The duplex option of the sheet counters: whether two pages make one sheet.
bool TwoPagesASheet(int16 option, int32 pageCount) { return option == 1 || (option == 2 && pageCount % 2 == 0); }

// Rounds up, because a sheet with only its first side used still counts: counter 5 gives 2 + 1 =
// 3, counter 6 gives 3 + 0 = 3.
int32 Duplexed(int32 counter, bool twoPages) { return twoPages ? counter / 2 + (counter & 1) : counter; }

// Stands in for a number when MapSelectedRecordIndex answers -2 for a position; kRecordNum and
// ConsecutiveNumber share it.
std::string StackPadText() { return PStrAsUTF8(MainPrefs.Text(DefaultText(0, kDefaultTextStackPad))); }

std::string ConsecutiveNumber(int32 position) {
    const ConsecutiveNumberSettings& settings = ConsecutiveNumberPrefs();
    int32 offset = 0, rangeStart = 0;
    GetFirstRecordOffset(&offset);
    // The position where the current range starts gets the number `start`; later ones count on
    // from it by the distance between the mapped indexes.
    GetCurrentDataRecordPosition(&rangeStart);
    const int32 current = MapSelectedRecordIndex(position, offset);
    // Tested before the arithmetic, since -2 is a marker here and would otherwise be counted as an
    // index.
    if (current == -2) return StackPadText();
    // The setting is text: strtol reads the leading digits and gives 0 for an empty or non-numeric
    // start.
    const int32 start = static_cast<int32>(std::strtol(settings.start.c_str(), nullptr, 10));
    // With start "100", a range start mapped to 5 and a current index of 8, this is 100 + 8 - 5 =
    // 103. Both positions are mapped with the same offset so that their difference holds.
    std::string digits = std::to_string(start + current - MapSelectedRecordIndex(rangeStart, offset));
    // The width covers the number only, as prefix and suffix are added afterwards: "103" with
    // width 6 and fill '0' becomes "000103". Comparing first keeps the unsigned subtraction below
    // from wrapping.
    if (settings.minimumWidth > static_cast<int32>(digits.size()))
        digits.insert(0, static_cast<size_t>(settings.minimumWidth) - digits.size(), settings.fill);
    return settings.prefix + digits + settings.suffix;
}

// The 2-D barcode text of the item with its placeholders expanded for the record; false with the
// status when the module or the expansion fails.
int16 TwoDBarcodeData(const UIDRef& item, int32 position, std::string& value) {
    PMString text;
    int16 result = TwoDBarcodeQueryKeyword(item, &text);
    if (result != 0) return result;
    int32 offset = 0;
    GetFirstRecordOffset(&offset);
    // Placeholders are expanded for the mapped record index, not for the raw position. `value` is
    // written only after both calls have succeeded, so a failure leaves it as it was.
    result = ExpandPlaceholders(text, MapSelectedRecordIndex(position, offset), 1, nullptr, &item);
    if (result != 0) return result;
    value = text.GetUTF8String();
    return 0;
}

// The page count of the place's page set: the non-omitted rows of its page set in the build page
// table; without a table, the page count of the document holding a page the caller named. False
// (no value) when a table does not hold the page, or when no page was named and no table row
// holds the item's page: the walkers name none, and without a build the document's page count is
// no page set's.
bool PageSetPageCount(const UIDRef& item, const UIDRef& page, std::string& value) {
    const bool pageNamed = page.GetDataBase() && page.GetUID() != kInvalidUID;
    const PlacePage place = FindPlacePage(item, page);
    int32 count = 0;
    // The build page table comes first: a row for the page decides the count, whether or not the
    // caller named a page.
    if (CountPageSetPages(place.index, &count)) {
        value = std::to_string(count);
        return true;
    }
    // Without a table, a named page in a document of 10 pages gives "10", while an item alone
    // gives no value and its link keeps its data.
    if (HasBuildPageTable() || !pageNamed || !place.found) return false;
    value = std::to_string(place.documentPages);
    return true;
}

// The value (UTF-8) in the encoding of the link's data, so that one block never holds two.
bool ReplaceData(void** data, int32* length, const std::string& utf8Value, int16 utf8) {
    // The value takes the way over UTF-16 only when the link's data is not UTF-8. False means that
    // the block could not be replaced, which EvaluateKeywordLink turns into kLinkValueMemoryError.
    return ReplaceMemoryBlockBytes(data, length, utf8 != 0 ? utf8Value : UTF16ToWindows1252(UTF8ToWide(utf8Value)));
}

}  // namespace

// Tests the beginning, not the whole: for a key text "_Time" the keyword "_Time2" matches and
// "_Tim" does not. This is why the order of the Keyword enum matters.
bool KeywordMatches(const std::string& keyword, const char* key) {
    const std::string text = Translated(key);
    // An empty text begins every keyword, so without the first test a key with no translation
    // would catch all keywords tried after it.
    return !text.empty() && keyword.size() >= text.size() && keyword.compare(0, text.size(), text) == 0;
}

// Month first and without leading zeros, in the host's local time: 7 March 2025 gives "3/7/2025".
void FormatShortDate(std::string& out) {
    const HostDateTime now = Now();
    out = std::to_string(now.month) + "/" + std::to_string(now.day) + "/" + std::to_string(now.year);
}

void FormatLongDate(std::string& out) {
    const HostDateTime now = Now();
    // The month name comes from the engine's list, so 7 March 2025 gives "March 7, 2025" with
    // English names. If the list has no name for the month, the text begins with the blank.
    out = MonthName(now.month) + " " + std::to_string(now.day) + ", " + std::to_string(now.year);
}

void FormatTwoDigitYear(std::string& out) {
    const std::string year = std::to_string(Now().year);
    // Cut from the text rather than calculated, which keeps a leading zero: 2005 gives "05". The
    // length test keeps substr from starting before the text.
    out = year.size() <= 2 ? year : year.substr(year.size() - 2);
}

// Sets all the stamps, so calling it for a new run replaces the previous run's values without
// ClearKeywordStamps in between.
void StampDateTimeVariables(const UIDRef& document) {
    KeywordStamps& s = Stamps();
    const HostDateTime now = Now();
    FormatShortDate(s.date);
    FormatLongDate(s.longDate);
    s.day = std::to_string(now.day);
    IDataBase* db = document.GetDataBase();
    IDocument* doc = db ? db->GetDocument() : nullptr;
    // An empty reference leaves the name empty, and kDocName then takes the name of the document
    // that holds the place. The cut is the same as in FindPlacePage, so both ways give the same
    // name.
    s.documentName = doc ? CutOnCharacter(doc->GetName().GetUTF8String(), kStampLimit) : std::string();
    s.month = std::to_string(now.month);
    s.monthName = MonthName(now.month);
    s.jobCount = std::to_string(GetJobCount());
    s.startTime = TimeText();
    FormatTwoDigitYear(s.twoDigitYear);
    s.year = std::to_string(now.year);
}

// From here on the stamped keywords give the values of the moment they are evaluated, until the
// next stamping.
void ClearKeywordStamps() { Stamps() = KeywordStamps(); }

// Staged: the merge setup's consecutive-numbering settings in the main preferences block do not
// exist yet; the defaults stand in for them and tests set them.
ConsecutiveNumberSettings& ConsecutiveNumberPrefs() {
    // Handed out as a writable reference: a change applies from the next ConsecutiveNumber call
    // and stays until it is changed again.
    static ConsecutiveNumberSettings settings;
    return settings;
}

// Puts the keyword's value into the link's data block. It answers 0 both when it did so and when
// the link is no keyword link, in which case data and *fetchStatus are untouched; a non-zero
// status passes through before anything is read.
int16 EvaluateKeywordLink(const ExtractionRecord* extraction, void** data, int32* length, const int32* position,
                          const UIDRef& item, const UIDRef& page, int16* fetchStatus, int16 utf8, int16 status) {
    if (status != 0) return status;
    if (!extraction || !data || !length) return 0;
    const std::string keyword =
        extraction->dataFunction[0] != 0 ? PStrText(extraction->dataFunction) : PStrText(extraction->name);
    // Keywords begin with an underscore. Testing that first spares ordinary field links the
    // translation of the keyword texts below.
    if (keyword.empty() || keyword[0] != '_') return 0;
    int32 which = 0;
    while (which < kKeywordCount && !KeywordMatches(keyword, kKeywordKeys[which])) ++which;
    // A field whose own name begins with an underscore ends here and keeps the data it was given.
    if (which == kKeywordCount) return 0;

    int32 current = 0;
    if (position)
        current = *position;
    else
        GetCurrentDataRecordPosition(&current);
    const KeywordStamps& stamps = Stamps();
    const HostDateTime now = Now();
    // For the sheet and side keywords this number is the duplex option: 1 puts two pages on a
    // sheet, 2 does so only when the document's page count is even, and other values put one page
    // on a sheet.
    const int16 duplex = extraction->dataFunctionNumber;
    std::string value;
    switch (which) {
        case kCredit: value = kCreditText; break;
        case kTimeStart: value = StampOr(stamps.startTime, TimeText()); break;
        // Read anew for each link, unlike kTimeStart, which keeps the time stamped when the run
        // was set up.
        case kTime: value = TimeText(); break;
        case kDateLong: {
            std::string text;
            FormatLongDate(text);
            value = StampOr(stamps.longDate, text);
            break;
        }
        case kDate: {
            std::string text;
            FormatShortDate(text);
            value = StampOr(stamps.date, text);
            break;
        }
        case kDocName: value = StampOr(stamps.documentName, FindPlacePage(item, page).documentName); break;
        case kPageName: value = FindPlacePage(item, page).name; break;
        case kPageNum: value = std::to_string(FindPlacePage(item, page).index + 1); break;
        case kRecordNum: {
            int32 offset = 0;
            GetFirstRecordOffset(&offset);
            const int32 record = MapSelectedRecordIndex(current, offset);
            // The mapped index is printed as it is, with nothing added, unlike the page numbers,
            // which count from 0 and get 1 added.
            value = record == -2 ? StackPadText() : std::to_string(record);
            break;
        }
        case kConsecutiveNumber: value = ConsecutiveNumber(current); break;
        case kPageSetPageNumber: {
            int32 where = 0, offset = 0;
            GetPageSetPosition(FindPlacePage(item, page).index, &where, &offset);
            // Negative positions are markers: -2 with offset 3 gives "OMITTED(4)", and -1 gives
            // "PP". Other positions count from 0, so 0 gives "1".
            if (where == -2)
                value = "OMITTED(" + std::to_string(offset + 1) + ")";
            else if (where == -1)
                value = "PP";
            else
                value = std::to_string(where + 1);
            break;
        }
        case kPageSetPageCount: {
            if (!PageSetPageCount(item, page, value)) return 0;  // no value: the link keeps its data
            break;
        }
        case kJobCount: value = std::to_string(GetJobCount()); break;
        case kJobsToProcess: value = std::to_string(GetJobsToProcess()); break;
        case kDay: value = StampOr(stamps.day, std::to_string(now.day)); break;
        case kMonthName: value = StampOr(stamps.monthName, MonthName(now.month)); break;
        case kMonth: value = StampOr(stamps.month, std::to_string(now.month)); break;
        case kYearLong: value = StampOr(stamps.year, std::to_string(now.year)); break;
        case kYear: {
            std::string text;
            FormatTwoDigitYear(text);
            value = StampOr(stamps.twoDigitYear, text);
            break;
        }
        case kRead2DBarcodeData: {
            // Needs a data block and an item in a document; without either the link stays as it
            // is.
            if (!*data || !item.GetDataBase()) return 0;
            // The old data goes before the module is asked. Pointer and length are cleared with it
            // so that neither ReplaceData nor the caller uses the freed block.
            FreeMemoryBlock(*data);
            *data = nullptr;
            *length = 0;
            const int16 result = TwoDBarcodeData(item, current, value);
            // On this way out the link is left empty, with a null block and length 0, and the
            // caller gets the failure's code.
            if (result != 0) return result;
            break;
        }
        case kSheetCounter:
        case kJobSheetCounter: {
            const PlacePage place = FindPlacePage(item, page);
            const int32 counter = which == kSheetCounter ? GetSheetCounter(place.index) : GetJobSheetCounter(place.index);
            // With option 2 and counter 5, a document of 8 pages gives sheet 3, while one of 7
            // pages has one page to a sheet and gives 5.
            value = std::to_string(Duplexed(counter, TwoPagesASheet(duplex, place.documentPages)));
            break;
        }
        case kSideNumber: {
            const PlacePage place = FindPlacePage(item, page);
            const bool twoPages = TwoPagesASheet(duplex, place.documentPages);
            // With two pages to a sheet the odd counters are front sides and the even ones back
            // sides: 5 gives "1", 6 gives "2". With one page to a sheet the side is "1"
            // throughout.
            value = twoPages && GetJobSheetCounter(place.index) % 2 == 0 ? "2" : "1";
            break;
        }
        default: return 0;
    }
    if (!ReplaceData(data, length, value, utf8)) return kLinkValueMemoryError;
    // Done last, so a failed replacement leaves the -3 standing. Only -3 is cleared; another fetch
    // status stays for the caller.
    if (fetchStatus && *fetchStatus == -3) *fetchStatus = 0;
    return 0;
}

// The answer is reversed: false when a function was found, true when none was, and popupText is
// then unchanged.
bool KeywordToTextLinkFunction(const std::string& keyword, PMString& popupText) {
    for (const TextLinkFunction& function : kTextLinkFunctions) {
        // The whole text must be equal here, unlike the comparison of beginnings in
        // KeywordMatches, so the order of the table need not put longer texts first.
        if (keyword != Translated(function.readKey)) continue;
        popupText = PMString(function.popupKey, PMString::kTranslateDuringCall);
        return false;
    }
    return true;
}

// Answers as KeywordToTextLinkFunction does: false when found, true when not, with `keyword` then
// unchanged.
bool TextLinkFunctionToKeyword(const PMString& popupText, std::string& keyword) {
    for (const TextLinkFunction& function : kTextLinkFunctions) {
        if (popupText != PMString(function.popupKey, PMString::kTranslateDuringCall)) continue;
        keyword = CutOnCharacter(Translated(function.writeKey ? function.writeKey : function.readKey),
                                 kStoredKeywordLimit);
        return false;
    }
    return true;
}
