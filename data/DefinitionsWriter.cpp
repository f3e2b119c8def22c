// The record definitions text writer; see DefinitionsWriter.h.
#include "DefinitionsWriter.h"

#include "DataProtection.h"
#include "RecordDefinition.h"

#include <cstring>
#include <string>

namespace {

// Lines are gathered and handed to the file or handle in pieces of about this size: growing a
// handle copies it, so one copy per line would cost the square of a large definition.
constexpr size_t kFlushSize = 64 * 1024;
// Value text of the field table's lines, and hex digits of a rule-set block's lines.
constexpr size_t kFieldTableLineWidth = 80;
// Counted in bytes: 40 bytes make 80 digits, so these lines come out as wide as those of the field
// table.
constexpr int32 kHexBytesPerLine = 40;

// The characters of a length-prefixed field of `size` bytes (a length byte past the field is cut
// to it).
std::string FieldText(const unsigned char* field, int32 size) {
    int32 n = field ? field[0] : 0;
    // The length byte takes one of the `size` bytes, so at most size - 1 characters follow it: a
    // 64-byte field whose length byte says 200 gives 63.
    if (n > size - 1) n = size - 1;
    return std::string(reinterpret_cast<const char*>(field + 1), static_cast<size_t>(n > 0 ? n : 0));
}

// Reads up to the first NUL, or all `size` bytes when there is none, so a completely filled field
// needs no terminator. `field` must not be null.
std::string CStringText(const char* field, int32 size) {
    size_t n = 0;
    while (n < static_cast<size_t>(size) && field[n]) ++n;
    return std::string(field, n);
}

// The value with a backslash before every quote and backslash; CR and LF, which the reader would
// drop anyway, are left out so that they cannot split a statement over two lines.
std::string Escaped(const std::string& text) {
    // The tokenizer gives a character after a backslash the mark 0, so an escaped quote neither
    // switches quoting nor comes off in TextOf. For example, a"b\c becomes a\"b\\c.
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\r' || c == '\n') continue;
        if (c == '"' || c == '\'' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// The outer quotes also keep an empty text alive as a value: "" is a token of two marks, which
// TextOf turns into length 0. With no quotes the tokenizer would push nothing, and the values
// before it would move one place closer to the keyword.
std::string Quoted(const std::string& text) { return "\"" + Escaped(text) + "\""; }

// Quoted only when the bare token would read back as something else: nothing at all (empty), more
// than one token (a separator), or a token whose quotes the reader would count.
std::string QuotedIfNeeded(const std::string& text) {
    // A backslash alone is no reason for quotes, since escaping is enough: C:\data goes out as
    // C:\\data, while C:\my data also gets quotes because of its space.
    if (text.empty() || text.find_first_of(" \t,;\"'") != std::string::npos) return Quoted(text);
    return Escaped(text);
}

std::string Flag(bool value) { return value ? "TRUE" : "FALSE"; }
std::string Number(int32 value) { return std::to_string(value); }

// The space is what ends each token when the text is read. It is added only once `out` holds
// something, so values must not be empty; those from Flag, Number and Quoted have at least one
// character.
std::string Join(std::initializer_list<std::string> values) {
    std::string out;
    for (const std::string& value : values) {
        if (!out.empty()) out.push_back(' ');
        out += value;
    }
    return out;
}

// Gathers the lines of one text and passes them on in pieces. The first failure stays in fStatus
// and turns every later Line into a no-op, so the functions below write line after line without
// checking. Nothing is flushed on destruction: the owner must end with Flush, or the last piece is
// lost.
class TextOut {
public:
    TextOut(FileDescriptor file, MemoryHandle handle) : fFile(file), fHandle(handle) {}

    // A statement: indent, values, keyword (either may be empty).
    void Line(int32 indent, const std::string& values, const char* keyword) {
        if (fStatus) return;
        fPending.append(static_cast<size_t>(indent), '\t');
        fPending += values;
        // A line without a keyword gets no semicolon, so the statement stays open and goes on in
        // the next line. The field table and the hex blocks are spread over several lines this
        // way.
        const bool hasKeyword = keyword && *keyword;
        if (hasKeyword) {
            if (!values.empty()) fPending.push_back(' ');
            fPending += keyword;
        }
        if (hasKeyword) fPending.push_back(';');
        fPending += "\r\n";
        // Tested only after a whole line is in, so a piece always ends at a line end and may
        // exceed kFlushSize by up to one line.
        if (fPending.size() >= kFlushSize) (void)Flush();  // a failure stays in fStatus for the caller
    }
    // A bare CR LF: the tokenizer counts the line but makes no token of it.
    void Empty() { Line(0, std::string(), nullptr); }

    // Hands what is gathered to the file and the handle; returns the status.
    [[nodiscard]] int16 Flush() {
        if (fPending.empty()) return fStatus;
        const int32 count = static_cast<int32>(fPending.size());
        if (!fStatus && fFile != kNoFile) {
            int32 written = count;
            int16 osError = 0;
            // `written` goes in as the wanted count and is compared afterwards, so a short write
            // counts as a failure even when the call itself reports none.
            if (FileWrite(fFile, fPending.data(), &written, &osError, 0) != 0 || written != count)
                fStatus = kDefTextWriteFailed;
        }
        // The handle comes second and is skipped once the file write has failed, so it then lacks
        // this piece.
        if (!fStatus && fHandle) {
            if (AppendToMemoryHandle(fPending.data(), fHandle, count) != 0) fStatus = kDefTextNoMemoryForText;
        }
        // Cleared after a failure too: the piece is not tried again, and a later Flush just
        // returns the status kept.
        fPending.clear();
        return fStatus;
    }

    // Stops the writing with the status; the lines gathered so far are written first.
    void Fail(int16 status) {
        (void)Flush();  // a failure stays in fStatus
        // A failure met while flushing came first and is kept; the given status counts only when
        // there was none.
        if (!fStatus) fStatus = status;
    }
    bool Failed() const { return fStatus != 0; }

private:
    // File and handle belong to the caller; this class neither closes nor frees them.
    FileDescriptor fFile;
    MemoryHandle fHandle;
    std::string fPending;
    int16 fStatus = 0;
};

// The field table: entries "number:"name"" joined by comma and space into lines of at most 80
// characters of value text; only the last line carries the keyword.
void WriteFieldTable(TextOut& out, const RecordDefinition& definition) {
    const int32 count = CountFieldEntries(&definition);
    if (count == 0) return;
    std::string line;
    for (int32 i = 0; i < count; ++i) {
        // The colon is no separator, so number and name form one token such as 7:"Price". Its
        // first byte is not a quoting mark, so TextOf leaves the token whole, quotes included. A
        // comma or space inside the name is covered by the quotes.
        std::string entry = Number(definition.FieldNumberAt(i)) + ":" +
                            Quoted(FieldText(definition.FieldNameAt(i), kRecordNameSize));
        // The separator belongs to the entry before it and counts towards the line width. The last
        // entry has none, as Line puts the space before the keyword.
        if (i + 1 < count) entry += ", ";
        // With 70 characters gathered, an entry of 10 still fits (80) and one of 11 starts a new
        // line. The test for an empty line lets an entry wider than the limit stand on a line of
        // its own instead of writing an empty line before it.
        if (!line.empty() && line.size() + entry.size() > kFieldTableLineWidth) {
            out.Line(1, line, nullptr);
            line.clear();
        }
        line += entry;
    }
    // `line` holds at least the last entry here, because each pass appends its entry after any
    // line break.
    out.Line(1, line, "fieldName");
}

// A rule-set block: a quote line, the bytes in upper-case hex 40 to a line, a quote line with the
// keyword.
void WriteHexBlock(TextOut& out, const void* block, const char* keyword) {
    static const char kDigits[] = "0123456789ABCDEF";
    // The size comes from the memory block itself, so `block` must be the start of one. A null
    // block gives the two quote lines with no digits between them.
    const int32 size = block ? GetMemoryBlockSize(block) : 0;
    const auto* bytes = static_cast<const unsigned char*>(block);
    // This quote stays open until the one on the last line, so the whole block reads back as one
    // token. The tokenizer drops the CR and LF inside it but keeps the indent TABs, so the value
    // read has TABs among its digits.
    out.Line(1, "\"", nullptr);
    for (int32 start = 0; start < size; start += kHexBytesPerLine) {
        std::string digits;
        // The last line may be shorter: 100 bytes give lines of 80, 80 and 40 digits.
        for (int32 i = start; i < size && i < start + kHexBytesPerLine; ++i) {
            // High half first: the byte 0xA7 becomes A7.
            digits.push_back(kDigits[bytes[i] >> 4]);
            digits.push_back(kDigits[bytes[i] & 0x0F]);
        }
        out.Line(1, digits, nullptr);
    }
    out.Line(1, "\"", keyword);
}

// A password, protected for the current user; nothing for an empty one. A password that cannot
// be protected stops the writing: it is never written in plain.
void WritePassword(TextOut& out, const RecordDefinition& definition, ByteText field, const char* keyword) {
    std::string plain = FieldText(definition.Text(field), field.size);
    if (plain.empty()) return;
    std::string sealed;
    const bool ok = DataProtection::Protect(plain, sealed);
    // Wiped before the result is looked at, so that the failure path does not leave the plain text
    // in this string either.
    DataProtection::Wipe(plain);
    if (!ok) {
        out.Fail(kDefTextWriteFailed);
        return;
    }
    out.Line(1, Quoted(sealed), keyword);
}

// Writes the statements of the definition itself, which come before its records. Lines left out
// when empty rely on the reader's default being empty too; where it is not, the line is written
// regardless.
void WriteDefinitionFields(TextOut& out, const RecordDefinition& d, const DefinitionTextOptions& options) {
    out.Line(0, Quoted(FieldText(d.Name(), kRecordNameSize)), "recordDefinition");
    out.Empty();

    const unsigned char* signature = d.Signature();
    // 256 is the length byte plus the 255 characters it can count at most, so the signature is
    // never cut. A null signature is written as an empty quoted text.
    out.Line(1, QuotedIfNeeded(signature ? FieldText(signature, 256) : std::string()), "signature");

    const std::string indexPath = CStringText(d.CString(kDefDatabasePath), kRecordPathSize);
    if (!indexPath.empty()) out.Line(1, QuotedIfNeeded(indexPath), "databasePath");
    const std::string dataPath = CStringText(d.CString(kDefDatabaseFullPath), kRecordPathSize);
    if (!dataPath.empty()) out.Line(1, QuotedIfNeeded(dataPath), "databaseFullPath");

    struct TextLine {
        ByteText field;
        const char* keyword;
        bool password;
        bool evenEmpty;  // a new definition holds a text here: left out, it would read back as that
    };
    static const TextLine kSourceLines[] = {
        {kDefOdbcDataSourceName, "odbcDataSourceName", false, false},
        {kDefOdbcUserId, "odbcUserId", false, false},
        {kDefOdbcPassword, "odbcPassword", true, false},
        {kDefHttpDataSourceName, "httpDataSourceName", false, true},
        {kDefHttpUserId, "httpUserId", false, false},
        {kDefHttpPassword, "httpPassword", true, false},
    };
    for (const TextLine& line : kSourceLines) {
        if (line.password) {
            // Without the option the line is left out altogether, with no empty statement in its
            // place.
            if (options.passwords) WritePassword(out, d, line.field, line.keyword);
            continue;
        }
        const std::string text = FieldText(d.Text(line.field), line.field.size);
        if (!text.empty() || line.evenEmpty) out.Line(1, Quoted(text), line.keyword);
    }

    out.Line(1, Number(d.Get(kDefLastUpdate)), "lastUpdate");
    WriteFieldTable(out, d);
    const std::string keyField = FieldText(d.Text(kDefKeyField), kRecordNameSize);
    if (!keyField.empty()) out.Line(1, Quoted(keyField), "keyField");
    out.Line(1, Flag(d.IsSet(kDefUseKeyfieldCase)), "useKeyfieldCase");
    // Only a definition that came with a document has the line, so that every other text stays
    // as it always was.
    if (d.IsSet(kDefStatementsUnconfirmed)) out.Line(1, Flag(true), "statementsUnconfirmed");

    // Listed in slot order, matching StatementFlag and StatementText. A new slot needs its keyword
    // here: a null one would make Line omit the semicolon, and the values would run into the next
    // statement.
    static const char* const kStatementKeywords[kDefinitionStatementCount] = {
        "sqlPrologue", "sqlEpilogue", "sqlRowCount", "reqPrologue", "reqEpilogue", "reqRowCount"};
    for (int32 slot = 0; slot < kDefinitionStatementCount; ++slot)
        out.Line(1,
                 Join({Flag(d.IsSet(StatementFlag(slot))),
                       Quoted(FieldText(d.Text(StatementText(slot)), kRecordTextSize))}),
                 kStatementKeywords[slot]);

    out.Line(1, Number(d.Get(kDefDataAccessMode)), "dataAccessMode");
    out.Line(1, Number(d.Get(kDefDataType)), "dataType");
    out.Line(1, Number(d.Get(kDefFileType)), "fileType");
    const std::string delimiter = FieldText(d.Text(kDefFDelimiter), kRecordNameSize);
    // Written also when empty: a definition read without it gets the default ",".
    out.Line(1, Quoted(delimiter), "fDelimiter");
    out.Line(1, Join({Flag(d.IsSet(kDefTextQualifierFlag)), Quoted(FieldText(d.Text(kDefTextQualifier), kRecordNameSize))}),
             "textQualifier");
    out.Line(1, Join({Flag(d.IsSet(kDefVtTranslationFlag)), Quoted(FieldText(d.Text(kDefVtTranslation), kRecordNameSize))}),
             "vtTranslation");
    // Pair 2 goes before pair 1, and the order is part of the format because values are found by
    // their distance from the keyword: Tokenizer::Value gives name 1 at depth 0, flag 1 at 1, name
    // 2 at 2 and flag 2 at 3.
    out.Line(1,
             Join({Flag(d.IsSet(kDefTransTableFlag2)), Quoted(FieldText(d.Text(kDefTransTableName2), kRecordTextSize)),
                   Flag(d.IsSet(kDefTransTableFlag1)), Quoted(FieldText(d.Text(kDefTransTableName1), kRecordTextSize))}),
             "transTable");
    out.Line(1,
             Join({Flag(d.IsSet(kDefBsrSetFlag2)), Quoted(FieldText(d.Text(kDefBsrSetName2), kRecordNameSize)),
                   Flag(d.IsSet(kDefBsrSetFlag1)), Quoted(FieldText(d.Text(kDefBsrSetName1), kRecordNameSize))}),
             "bsrSet");
    out.Line(1, Join({Flag(d.IsSet(kDefRuleSetFlag)), Quoted(FieldText(d.Text(kDefRuleSet), kRecordNameSize))}),
             "ruleSet");
    if (d.RuleSetData()) WriteHexBlock(out, d.RuleSetData(), "ruleSetData");
    // Unlike ruleSetData, this statement is written even when there is no block.
    WriteHexBlock(out, d.RuleSetData2(), "ruleSetData2");
    // The keyword differs from the member's name: kDefRecordDelimiter is stored as osType.
    out.Line(1, Number(d.Get(kDefRecordDelimiter)), "osType");

    // A keyword with no values. The deeper indent of the lines below is for the eye only, since
    // the tokenizer takes a TAB outside quotes as a mere separator.
    out.Line(1, std::string(), "pictureSearch");
    out.Line(2, Flag(d.IsSet(kDefPictureSearchEnable)), "enable");
    const std::string searchPath = CStringText(d.CString(kDefPictureSearchPath), kRecordPathSize);
    if (!searchPath.empty()) out.Line(2, Quoted(searchPath), "searchPath");
    out.Line(2, Flag(d.IsSet(kDefPictureSearchSubDirs)), "subDirs");
    out.Empty();
}

void WriteSearchCriteria(TextOut& out, const SearchCriteria& c) {
    static const char* const kContexts[] = {"none", "and", "or"};
    out.Line(1, Quoted(FieldText(c.name, kRecordNameSize)), "searchCriteria");
    // The line's presence stands for the flag, so a prefix text whose flag is off is not written.
    // The suffix and the bare keyword caseSense work the same way.
    if (c.prefixFlag) out.Line(2, Quoted(FieldText(c.prefix, kRecordNameSize)), "prefix");
    if (c.suffixFlag) out.Line(2, Quoted(FieldText(c.suffix, kRecordNameSize)), "suffix");
    // A context outside 0 to 2 leaves the value out, and the keyword stands alone.
    out.Line(2, c.context >= 0 && c.context <= 2 ? kContexts[c.context] : "", "context");
    if (c.caseSense) out.Line(2, std::string(), "caseSense");
    out.Line(2, Join({Flag(c.sqlFragmentFlag), Quoted(FieldText(c.sqlFragment, kRecordTextSize))}), "sqlFragment");
    out.Line(2, Join({Flag(c.reqFragmentFlag), Quoted(FieldText(c.reqFragment, kRecordTextSize))}), "reqFragment");
    for (const FieldSearch& search : c.fieldSearch) {
        const std::string value = FieldText(search.string, kRecordNameSize);
        // The first entry with an empty string ends the list, even if its field is named or later
        // entries are filled, so used entries must stand together at the front.
        if (value.empty()) break;
        out.Line(2, Quoted(FieldText(search.field, kRecordNameSize)), "fieldSearch");
        out.Line(3, Quoted(value), "string");
        if (search.enable) out.Line(3, std::string(), "enable");
    }
    out.Empty();
}

void WriteExtractionRecord(TextOut& out, const ExtractionRecord& e) {
    out.Line(1, Quoted(FieldText(e.name, kRecordNameSize)), "extractionRecord");
    // The flag comes last here, right before the keyword, while most paired lines put it first.
    out.Line(2, Join({Number(e.colorAttr[0]), Number(e.colorAttr[1]), Number(e.colorAttr[2]), Flag(e.useColorAttr)}),
             "useColorAttr");
    if (e.locked) out.Line(2, std::string(), "locked");
    if (e.mailMerge) out.Line(2, std::string(), "mailMerge");
    if (e.ignoreLink) out.Line(2, std::string(), "ignoreLink");
    if (e.associateMe) out.Line(2, std::string(), "associateMe");
    if (e.shared) out.Line(2, std::string(), "shared");
    out.Line(2, Number(e.nodata), "nodata");
    out.Line(2, Number(e.deleteline), "deleteline");
    out.Line(2, Quoted(FieldText(e.nodatastring, kRecordNameSize)), "nodatastring");
    out.Line(2, Number(e.missingasset), "missingasset");
    // This text is NUL-ended, unlike the length-prefixed ones around it, and so needs CStringText.
    const std::string missing = CStringText(e.missingassetstring, kRecordPathSize);
    if (!missing.empty()) out.Line(2, Quoted(missing), "missingassetstring");
    const std::string notes = FieldText(e.notes, kRecordTextSize);
    if (!notes.empty()) out.Line(2, Quoted(notes), "notes");
    out.Line(2, Number(e.pdfExportType), "pdfExportType");
    out.Line(2, Number(e.type), "type");
    out.Line(2,
             Join({Number(e.magicKey[0]), Number(e.magicKey[1]), Number(e.magicKey[2]),
                   Quoted(FieldText(e.magicKeyText, kRecordTextSize))}),
             "magicKey");
    if (e.prefixFlag) out.Line(2, Quoted(FieldText(e.prefix, kRecordTextSize)), "prefix");
    if (e.suffixFlag) out.Line(2, Quoted(FieldText(e.suffix, kRecordTextSize)), "suffix");
    // Derived from importFilter, not stored separately: TRUE for the tagged text filter and FALSE
    // for any other. The next line gives the number itself.
    out.Line(2, Flag(e.importFilter == kImportFilterTaggedText), "xpressTags");
    out.Line(2, Number(e.importFilter), "importFilter");
    out.Line(2, Flag(e.resetStyles), "resetStyles");
    out.Line(2, Flag(e.isafile), "isafile");
    out.Line(2, Join({Number(e.dataFunctionNumber), Quoted(FieldText(e.dataFunction, kRecordNameSize))}), "dataFunction");
    out.Line(2,
             Join({Number(e.dataFormatNumber), Flag(e.dataFormatFlag), Quoted(FieldText(e.dataFormat, kRecordNameSize))}),
             "dataFormat");
    out.Line(2, Number(e.picturePosition), "picturePosition");
    out.Line(2, Number(e.hAlign), "hAlign");
    out.Line(2, Number(e.vAlign), "vAlign");
    out.Line(2, Quoted(FieldText(e.field, kRecordNameSize)), "field");
    out.Line(2, Join({Flag(e.sqlFragmentFlag), Quoted(FieldText(e.sqlFragment, kRecordTextSize))}), "sqlFragment");
    out.Line(2, Join({Flag(e.reqFragmentFlag), Quoted(FieldText(e.reqFragment, kRecordTextSize))}), "reqFragment");
    out.Line(2, Number(e.pictureBoxAction), "pictureBoxAction");
    out.Line(2, Flag(e.addPicBoxToGroup), "addPicBoxToGroup");
    out.Line(2, Number(e.importPosition), "importPosition");
    out.Empty();
}

void WriteStyleRecord(TextOut& out, const StyleRecord& s) {
    static const char* const kFormats[] = {"none", "dollars", "cents", "all"};
    out.Line(1, Quoted(FieldText(s.name, kRecordNameSize)), "styleRecord");
    out.Line(2, Flag(s.checkPrice), "checkPrice");
    // Every pair is written, used or not. The lines carry no pair number, so only their order
    // tells which pair they belong to.
    for (const PriceCurrencyPair& pair : s.pairs) {
        const PriceBlock& p = pair.price;
        out.Line(2, std::string(), "price");
        out.Line(3, p.format >= 0 && p.format <= 3 ? kFormats[p.format] : "", "format");
        // The first value is a fixed FALSE; only the second comes from the record.
        out.Line(3, Join({Flag(false), Flag(p.underline)}), "underline");
        out.Line(3, Number(p.useRadix), "useRadix");
        // Written from the highest index down, so element i stands at depth i + 1 from the keyword
        // and the flag at depth 0: elements 3 and 7 with the flag set give 7 3 TRUE.
        out.Line(3, Join({Number(p.specialCents[1]), Number(p.specialCents[0]), Flag(p.specialCentsFlag)}),
                 "specialCents");
        out.Line(3, Join({Number(p.kernCents), Flag(p.kernCentsFlag)}), "kernCents");
        out.Line(3, Quoted(FieldText(p.xpressTagString, kRecordTextSize)), "xpressTagString");
        const CurrencyBlock& c = pair.currency;
        out.Line(2, std::string(), "currency");
        out.Line(3, Flag(c.enable), "enable");
        out.Line(3, Quoted(FieldText(c.string, kCurrencySymbolSize)), "string");
        out.Line(3, Flag(c.insAfter), "insAfter");
        out.Line(3, Flag(c.superior), "superior");
        out.Line(3, Join({Number(c.sizeSymbol[1]), Number(c.sizeSymbol[0]), Flag(c.sizeSymbolFlag)}), "sizeSymbol");
        out.Line(3, Join({Number(c.kernSymbol), Flag(c.kernSymbolFlag)}), "kernSymbol");
        out.Empty();
    }
}

}  // namespace

// Uses the default options, so the protected passwords are part of the text.
int16 WriteDefinitionText(const RecordDefinition* definition, FileDescriptor file, MemoryHandle handle, int16 status) {
    return WriteDefinitionText(definition, file, handle, DefinitionTextOptions(), status);
}

int16 WriteDefinitionText(const RecordDefinition* definition, FileDescriptor file, MemoryHandle handle,
                          const DefinitionTextOptions& options, int16 status) {
    // An earlier failure passes straight through, so the call can be chained after other steps
    // without a check between them.
    if (status) return status;
    if (!definition) return 0;
    TextOut out(file, handle);
    WriteDefinitionFields(out, *definition, options);
    // The first null record ends the list, so records must fill the places from 0 without gaps.
    // The test of Failed only saves building text that Line would ignore; the two loops below work
    // alike.
    for (int32 i = 0; i < kMaxSearchCriteria && !out.Failed(); ++i) {
        const SearchCriteria* record = definition->SearchCriteriaAt(i);
        if (!record) break;
        WriteSearchCriteria(out, *record);
    }
    for (int32 i = 0; i < kMaxExtractionRecords && !out.Failed(); ++i) {
        const ExtractionRecord* record = definition->ExtractionRecordAt(i);
        if (!record) break;
        WriteExtractionRecord(out, *record);
    }
    for (int32 i = 0; i < kMaxStyleRecords && !out.Failed(); ++i) {
        const StyleRecord* record = definition->StyleRecordAt(i);
        if (!record) break;
        WriteStyleRecord(out, *record);
    }
    out.Empty();
    // A text shorter than kFlushSize has not left memory until this call, so its status is the one
    // that tells whether anything was written.
    return out.Flush();
}
