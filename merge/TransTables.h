// The merge engine's translation tables: the import table applied to every value read from a data
// source and the export table applied to what the engine writes back into a delimited data file.
// Each maps the 256 byte values to a target byte or removes them. A table is a text file of the
// "TransTable" folder of the plug-in's folder, one entry per line:
//
//   source TAB target    maps the source byte to the target byte
//   source TAB           removes the source byte
//   source               removes the source byte
//   source blanks target maps, on a line without TAB (the template's own instructions ask for it)
//
// A field is "<" c ">" (the byte c itself), "$" and two hexadecimal digits, or one to three
// decimal digits up to 255. A line ends at CR, at LF or at a CR LF pair, holds at most 255
// characters, and is a comment when it is empty or starts with ";". Leading and trailing blanks
// (bytes up to 0x20 and 0xCA) are removed; a blank beside the TAB is an error. Later lines win.
#pragma once

#include "PMTypes.h"

constexpr const char* kTransTableFolderName = "TransTable";
// The name of the template table written into a new "TransTable" folder.
constexpr const char* kTransTableTemplateName = "Standard Template.txt";
// The longest line a table file holds (the line end not counted).
constexpr int32 kTransTableMaxLineLength = 255;

// No path could be built for the table (its folder could not be made, or the name leads out of
// the folder).
constexpr int16 kTransTablePathError = -1;
// The table file could not be opened or read.
constexpr int16 kTransTableReadError = -1;
// The named table file does not exist (the table stays the identity).
constexpr int16 kTransTableMissing = 2;
// A line of the table file is not an entry; the error names the table and the line, and the
// table is the identity.
constexpr int16 kTransTableBadLine = 3;

// A loaded table. After a reset: the identity map, every keep flag 1, no name and date 0. A table
// without a name changes nothing when applied.
struct TransTable {
    uint8 map[256];
    uint8 keep[256];
    unsigned char name[256];  // length-prefixed
    uint32 date;              // the loaded file's modification date; 0 without a file
};

const TransTable& GetImportTransTable();
const TransTable& GetExportTransTable();
void ResetImportTransTable();
void ResetExportTransTable();

// The path of the table `name` (a C string) in the "TransTable" folder of the plug-in's folder,
// made when missing, as a UTF-8 C string into `path` (1,024 bytes); an empty name gives the
// folder's own path. *folderMade tells whether this call made the folder. 0 when the path is built
// (whether or not the file exists), kTransTablePathError when it cannot be (a name holding a path
// separator, "." or "..").
[[nodiscard]] int16 GetTransTablePath(const char* name, char* path, bool* folderMade);

// Makes the "TransTable" folder and, only when this call made it, writes the template table into
// it (comment lines, then the identity "n TAB n" for 0 to 255, every line ending CR LF). Returns
// a non-zero status unchanged; else the status of the first failing file step, or 0.
[[nodiscard]] int16 WriteDefaultTransTable(int16 status);

// Loads the named table (length-prefixed) as the import or the export table. An empty name
// resets the table (no table: 0). A file that has not changed since it was loaded under the same
// name is not read again. 0 when loaded; kTransTableMissing for a missing file (identity);
// kTransTableReadError when the file cannot be opened or read, and kTransTableBadLine (with an
// error naming the table and the line) for a line that is no entry: both leave the table reset,
// so that a merge never goes on with a table other than the one the definition names.
[[nodiscard]] int16 LoadTransTable(const unsigned char* name);
[[nodiscard]] int16 LoadExportTransTable(const unsigned char* name);

// Parses one line (without its line end) of `length` bytes. 0 with the entry (*keep 0 when the
// source byte is removed), or -1 when the line is no entry. Comments are the caller's to skip.
[[nodiscard]] int16 ParseTransTableLine(const char* line, int32 length, uint8* source, uint8* target, uint8* keep);
// "$" and exactly two hexadecimal digits: 0 and the byte, else -1.
[[nodiscard]] int16 ParseHexByte(const char* field, int32 length, uint8* byte);
