// The merge engine's translation tables; see TransTables.h.
#include "TransTables.h"

#include "FileLayer.h"
#include "Messages.h"
#include "PMString.h"
#include "PluginFolders.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Keeps two byte translation tables as file-wide state, one for import and one for export, and
// fills them from text files. A load turns the name into a path, compares name and file date with
// what the table holds, and on a difference resets the table and parses the file line by line. The
// getters return references to the shared tables, so a later load or reset changes what their
// callers see. Apart from loading, a newly made table folder is given a template written in the
// form the parser accepts.
void ResetTable(TransTable& table) {
    for (int32 byte = 0; byte < 256; ++byte) {
        table.map[byte] = static_cast<uint8>(byte);
        table.keep[byte] = 1;
    }
    // With the length byte at 0, the next load of a named table sees a different name and cannot
    // take LoadTable's early return.
    table.name[0] = 0;
    table.date = 0;
}

TransTable IdentityTable() {
    TransTable table{};
    ResetTable(table);
    return table;
}

// Both tables are the identity before anything loads them.
TransTable gImportTable = IdentityTable();
TransTable gExportTable = IdentityTable();

// The unsigned parameter matters: as a signed char, a byte from 0x80 up would be negative and
// count as a blank.
bool IsBlank(unsigned char c) { return c <= 0x20 || c == 0xCA; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The -1 for a character that is no digit lets ParseHexByte reject the field before it combines
// the two halves.
int32 HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One field: "<" c ">" (anything after the ">" ignored), "$" and two hexadecimal digits, or one
// to three decimal digits up to 255.
bool ParseField(const char* field, int32 length, uint8* byte) {
    if (length <= 0) return false;
    if (field[0] == '<') {
        // The byte between the brackets is taken as it stands: "<9>" gives 57, the code of the
        // character, while the plain field "9" gives 9.
        if (length < 3 || field[2] != '>') return false;
        *byte = static_cast<uint8>(field[1]);
        return true;
    }
    if (field[0] == '$') return ParseHexByte(field, length, byte) == 0;
    // At most three digits keep the value at 999 or below, so the sum cannot overflow before the
    // range test.
    if (length > 3) return false;
    int32 value = 0;
    for (int32 i = 0; i < length; ++i) {
        if (!IsDigit(field[i])) return false;
        value = value * 10 + (field[i] - '0');
    }
    if (value > 255) return false;
    *byte = static_cast<uint8>(value);
    return true;
}

// The modification date of the named table's file, 0 when there is no name or no file; the
// result so far in *status (0, or kTransTableMissing).
uint32 TableFileDate(const std::string& name, char* path, int16* status) {
    *status = 0;
    path[0] = 0;
    if (name.empty()) return 0;
    // A name for which no path can be built, such as one with a separator, gets the same status as
    // a file that does not exist.
    if (GetTransTablePath(name.c_str(), path, nullptr) != 0 || !FileExists(path)) {
        *status = kTransTableMissing;
        return 0;
    }
    uint32 date = 0;
    if (FileGetModDate(path, &date) != 0) return 0;
    return date;
}

// Reads the table file at `path` into `table` (already reset). 0, kTransTableReadError, or
// kTransTableBadLine after reporting the table and the line.
int16 ReadTableFile(const char* path, const std::string& name, TransTable& table) {
    FileDescriptor file = kNoFile;
    if (FileOpen(path, kFileReadOnly, &file, nullptr, 0) != 0) return kTransTableReadError;
    std::vector<char> bytes;
    char chunk[4096];
    for (;;) {
        int32 count = sizeof chunk;
        int16 osError = 0;
        if (FileRead(file, chunk, &count, &osError, 0) != 0) {
            FileClose(file);
            return kTransTableReadError;
        }
        // The bytes are stored before the end test, because the read that reports the end of the
        // file can still deliver data.
        bytes.insert(bytes.end(), chunk, chunk + count);
        if (osError == kOSErrorEndOfFile || count == 0) break;
    }
    FileClose(file);

    int32 lineNumber = 0;
    size_t start = 0;
    // A last line without a line end is still handled: the scan stops at the end of the buffer,
    // and the next start then lies behind it, which ends the loop.
    while (start < bytes.size()) {
        size_t end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        // Comments and empty lines are counted too, so the number in the error message is the
        // line's position in the file.
        ++lineNumber;
        const int32 length = static_cast<int32>(end - start);
        const char* line = bytes.data() + start;
        // A CR LF pair ends one line.
        size_t next = end + 1;
        if (end < bytes.size() && bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n') ++next;
        start = next;
        // The ";" must be the very first character. A line of blanks alone is not skipped: the
        // parser finds nothing in it and the load fails. A comment of more than 255 characters
        // fails as well.
        if (length <= kTransTableMaxLineLength && (length == 0 || line[0] == ';')) continue;
        uint8 source = 0, target = 0, keep = 0;
        if (length > kTransTableMaxLineLength || ParseTransTableLine(line, length, &source, &target, &keep) != 0) {
            PMString tableName(name);
            // The table name and the line number are data and not string keys, so they are kept
            // out of translation.
            tableName.SetTranslatable(false);
            PMString lineText;
            lineText.AppendNumber(lineNumber);
            lineText.SetTranslatable(false);
            ReportErrorKeyWithArgs("0x1B9E00kTGPXErrorReadingTransTable", &tableName, &lineText);
            return kTransTableBadLine;
        }
        // A removed byte also gets target 0, so a 0 in the map does not by itself mean removal:
        // "65 TAB 0" maps to byte 0 with keep 1, "65" alone gives keep 0.
        table.map[source] = target;
        table.keep[source] = keep;
    }
    return 0;
}

int16 LoadTable(TransTable& table, const unsigned char* name) {
    const std::string text = name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
    char path[kPathBufferSize];
    int16 result = 0;
    const uint32 date = TableFileDate(text, path, &result);
    const std::string loaded(reinterpret_cast<const char*>(table.name + 1), table.name[0]);
    // A missing file cannot match here: its date is 0, while a table loaded under a name has a
    // non-zero date. An empty name on a reset table does match and returns 0.
    if (text == loaded && date == table.date) return result;
    ResetTable(table);
    // Date 0 means there is nothing to read; the table is already the identity, and the result
    // tells an empty name (0) from a missing file.
    if (date == 0) return result;
    const int16 status = ReadTableFile(path, text, table);
    if (status != 0) {
        // A table that could not be read whole is no table: the next load reads the file again.
        ResetTable(table);
        return status;
    }
    // Name and date are set only after the whole file was read, since the early return above takes
    // them as proof of the table's contents. The length fits one byte because the text came from a
    // length-prefixed name.
    table.name[0] = static_cast<unsigned char>(text.size());
    std::memcpy(table.name + 1, text.data(), text.size());
    table.date = date;
    return 0;
}

// The template table: comment lines, then the identity.
std::string TemplateText() {
    static const char* const kComments[] = {
        ";",
        "; Plexora Translation Table",
        "; Standard Template",
        ";",
        "; Provides one-to-one character mapping for entire ASCII character set.",
        "; Make a copy of this file as a template for creating new translation tables.",
        ";",
        "; INSTRUCTIONS",
        ";",
        "; Enter Decimal value of incoming/database character on the left.",
        ";",
        "; Enter Decimal value of the converted character on the right.",
        ";",
        "; Optional: Use a '$' character followed by two digits to indicate hexadecimal notation.",
        "; (Example: The letter 'A' may be entered as 65 (decimal), or $41 (hexadecimal).",
        ";",
        "; Entries must be separated by one or more spacebar characters.",
        ";",
        "; Add a semicolon character at the start of a line to indicate a comment.",
        ";",
        "; Store all Transtable files in the Plug-Ins>>Velmora>>Plexora>>TransTable folder.",
        ";",
        ";",
    };
    std::string text;
    for (const char* line : kComments) text.append(line).append("\r\n");
    // Decimal numbers let bytes such as TAB (9) and space (32) be listed like the others; written
    // as raw characters they would be trimmed as blanks or taken as separators.
    for (int32 n = 0; n < 256; ++n) text.append(std::to_string(n)).append("\t").append(std::to_string(n)).append("\r\n");
    return text;
}

}  // namespace

const TransTable& GetImportTransTable() { return gImportTable; }
const TransTable& GetExportTransTable() { return gExportTable; }
void ResetImportTransTable() { ResetTable(gImportTable); }
void ResetExportTransTable() { ResetTable(gExportTable); }

int16 GetTransTablePath(const char* name, char* path, bool* folderMade) {
    if (folderMade) *folderMade = false;
    if (!path) return kTransTablePathError;
    path[0] = 0;
    // A table is a file of the folder, never a path leading out of it. No name at all stands for
    // the folder itself.
    if (!name) name = "";
    if (std::strchr(name, '/') || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return kTransTablePathError;
    std::string folder;
    std::error_code error;
    std::string before;
    // The parent folder is fetched first so that the test for the table folder runs before the
    // second call makes it; afterwards it could not be told whether the folder is new.
    if (GetPluginDataFolder(before, nullptr) != 0) return kTransTablePathError;
    const bool existed = std::filesystem::is_directory(before + "/" + kTransTableFolderName, error);
    if (GetPluginDataFolder(folder, kTransTableFolderName) != 0) return kTransTablePathError;
    if (folderMade) *folderMade = !existed;
    const std::string full = name[0] ? folder + "/" + name : folder;
    // A path exactly as long as the buffer is refused too, because the copy includes the
    // terminating NUL.
    if (full.size() >= static_cast<size_t>(kPathBufferSize)) return kTransTablePathError;
    std::memcpy(path, full.c_str(), full.size() + 1);
    return 0;
}

int16 WriteDefaultTransTable(int16 status) {
    if (status != 0) return status;
    char path[kPathBufferSize];
    bool folderMade = false;
    if (GetTransTablePath(kTransTableTemplateName, path, &folderMade) != 0) return kFileCreateError;
    // A folder that was already there is left alone, so a template the user has deleted or edited
    // is not written again.
    if (!folderMade) return 0;
    status = FileCreate(path, 0, 0, nullptr, 0);
    FileDescriptor file = kNoFile;
    status = FileOpen(path, kFileWriteOnly, &file, nullptr, status);
    const std::string text = TemplateText();
    int32 count = static_cast<int32>(text.size());
    status = FileWrite(file, text.data(), &count, nullptr, status);
    FileClose(file);
    return status;
}

int16 LoadTransTable(const unsigned char* name) { return LoadTable(gImportTable, name); }
int16 LoadExportTransTable(const unsigned char* name) { return LoadTable(gExportTable, name); }

int16 ParseHexByte(const char* field, int32 length, uint8* byte) {
    if (!field || length != 3 || field[0] != '$') return -1;
    const int32 high = HexValue(field[1]), low = HexValue(field[2]);
    if (high < 0 || low < 0) return -1;
    // For example, "$41" gives 4 * 16 + 1 = 65.
    if (byte) *byte = static_cast<uint8>(high * 16 + low);
    return 0;
}

// Trims the line, splits it into a source and an optional target field, and parses each. The
// outputs are zeroed at the start and filled only after both fields parsed, so the caller gets a
// whole entry or zeros; an output pointer may be null.
int16 ParseTransTableLine(const char* line, int32 length, uint8* source, uint8* target, uint8* keep) {
    uint8 from = 0, to = 0, kept = 0;
    if (source) *source = 0;
    if (target) *target = 0;
    if (keep) *keep = 0;
    if (!line || length <= 0) return -1;
    int32 first = 0, last = length;
    while (first < last && IsBlank(static_cast<unsigned char>(line[first]))) ++first;
    while (last > first && IsBlank(static_cast<unsigned char>(line[last - 1]))) --last;
    if (first == last) return -1;
    // The trim takes a trailing TAB as well, so "65 TAB" arrives here as "65" and is handled as a
    // line without a separator.
    const char* text = line + first;
    const int32 size = last - first;

    // The last TAB found is the separator. This lets a source field hold a TAB as its byte: in
    // "<", TAB, ">", TAB, "65" the split falls at index 3.
    int32 tab = -1;
    for (int32 i = 0; i < size; ++i)
        if (text[i] == '\t') tab = i;
    int32 sourceLength = size;
    const char* targetField = nullptr;
    int32 targetLength = 0;
    if (tab >= 0) {
        sourceLength = tab;
        targetField = text + tab + 1;
        targetLength = size - tab - 1;
    } else {
        // Without a TAB, blanks separate the fields, as the template's instructions say. A
        // "<" c ">" field may hold a blank as its byte, so the search starts behind it.
        int32 blank = text[0] == '<' && size >= 3 && text[2] == '>' ? 3 : 0;
        while (blank < size && text[blank] != ' ') ++blank;
        if (blank < size) {
            // For "65 66" the source length is 2 and the target starts at index 3, behind the run
            // of spaces.
            sourceLength = blank;
            int32 start = blank;
            while (start < size && text[start] == ' ') ++start;
            targetField = text + start;
            targetLength = size - start;
        }
    }
    if (!ParseField(text, sourceLength, &from)) return -1;
    // After the trim a separator always has text behind it, so length 0 means the line had a
    // source only, and kept stays 0 to remove that byte.
    if (targetLength > 0) {
        if (!ParseField(targetField, targetLength, &to)) return -1;
        kept = 1;
    }
    if (source) *source = from;
    if (target) *target = to;
    if (keep) *keep = kept;
    return 0;
}
