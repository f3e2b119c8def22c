// Two font services of the engine: cutting the font resources that the host embedded in a
// document's PostScript file out into one ".pfa" file each, and measuring how wide a field value
// is when set in Helvetica at 9 points.
//
// A font resource runs from a line "%%BeginResource: font " and the font's name up to, not
// including, the line "%%EndResource"; both markers are found by a plain byte search through the
// file, read in chunks of one work buffer.
#pragma once

#include "FileLayer.h"
#include "PMTypes.h"

// The markers that frame a font resource.
constexpr const char* kFontResourceBeginMarker = "%%BeginResource: font ";
constexpr const char* kFontResourceEndMarker = "%%EndResource";
// The extension of an extracted font's file.
constexpr const char* kFontFileExtension = ".pfa";

// Status of a list entry.
constexpr int32 kFontResourceWritten = 1;  // its resource is in its file
constexpr int32 kFontResourceFailed = 3;   // its end marker is missing or its copy failed

// The fields of a list entry, terminating zero included.
constexpr int32 kFontNameFieldSize = 64;
constexpr int32 kFontFileNameFieldSize = 68;

// One font found, in a zero-filled block of the memory service; the caller owns the list and frees
// it with FreeFontResourceList.
struct FontResourceEntry {
    int32 status;
    char fontName[kFontNameFieldSize];      // the name from the resource line, at most 63 bytes
    char fileName[kFontFileNameFieldSize];  // the name of its file in the target folder
    FontResourceEntry* next;
};

// Bytes of the progress text of the extraction (a length-prefixed string).
constexpr int32 kFontProgressTextSize = 256;
// Informational message of the progress text: "Exporting the font ^1...".
constexpr int16 kExportingFontMessage = 218;

// Size of the work buffer that reads and copies the PostScript file. The buffer is fixed: a
// document's fonts are a few hundred kilobytes, and the host's memory is the user's.
constexpr int32 kLargeWorkBufferSize = 2 * 1024 * 1024;
// Smallest work buffer taken when memory is short.
constexpr int32 kMinWorkBufferSize = 100000;

// Cuts the font resources out of the PostScript file into files of the target folder (the
// PostScript file's own folder when the target is null or empty), appending an entry per font to
// the list and adding the number found to `*fontCount` (when given); then deletes the PostScript
// file when `deleteFile` is set. 0 when the PostScript file does not exist (nothing happens);
// otherwise the status of SplitFontResources. The progress text (kFontProgressTextSize bytes) may
// be null; with `listHead` null the entries are made and freed again.
[[nodiscard]] int16 ExtractFontResources(const char* postScriptPath, const char* targetFolder, unsigned char* progressText,
                                         FontResourceEntry** listHead, bool deleteFile, int32* fontCount);

// The extraction itself: every resource of the file gets an entry (status kFontResourceWritten or
// kFontResourceFailed) and, when its end marker is found, the file named by the entry's file name.
// A resource without an end marker of its own (none, or only one behind the next begin marker) is
// not written and the search goes on behind its begin marker; a failed copy ends the extraction
// with the copy's status. The progress display follows the
// markers and ends at 100 percent. Returns 0, the file layer's status for the PostScript file, -1
// without a work buffer, or the status of the failed copy.
[[nodiscard]] int16 SplitFontResources(const char* postScriptPath, const char* targetFolder, unsigned char* progressText,
                                       FontResourceEntry** listHead, int32* fontCount);

// Frees every entry of the list and sets the head to null.
void FreeFontResourceList(FontResourceEntry** listHead);

// The file name of a font: the name with every byte that cannot stand in a portable file name
// (control bytes, bytes above 0x7E, / \ : * ? " < > |) and a leading dot turned into '_', then
// kFontFileExtension; an empty name gives "_". The name is cut to 63 bytes first, so the result
// always fits the entry's field and never leaves the target folder.
void MakeFontFileName(const char* fontName, char* destination);

// The file offset of the first occurrence of the pattern (a length-prefixed string) at or after
// the descriptor's position, or -1 (none, a read error, an empty pattern, or a buffer not larger
// than the pattern). Successive reads overlap by the pattern's length, so an occurrence across two
// chunks is found. The position afterwards is anywhere.
int32 FindTextInFile(FileDescriptor descriptor, const unsigned char* pattern, uint8* buffer, int32 bufferSize);

// Writes the source's bytes from `start` up to, not including, `end` as the whole file at
// `destinationPath`. The bytes go to a new temporary file beside the destination, which is then
// renamed over it: a file that was there (a longer one too) is replaced exactly, a link at the
// destination is replaced and never written through, and a failure deletes only the temporary
// file, leaving what was there. The buffer may be null (one is taken with
// AllocateLargeWorkBuffer). Returns 0 (also when the source ends before `end`); -1 for a negative
// start or end, start not below end, or no buffer; else the OS error, or the file layer's status
// when the system named none.
[[nodiscard]] int16 CopyFileRange(FileDescriptor source, const char* destinationPath, uint8* buffer, int32 bufferSize,
                                  int32 start, int32 end);

// A zero-filled memory block of kLargeWorkBufferSize bytes, halved while it cannot be had down to
// kMinWorkBufferSize; stores its size in `*size`. Null (size 0) when none can be had.
[[nodiscard]] uint8* AllocateLargeWorkBuffer(int32* size);

// The width in points, cut to a whole number, of the text set in Helvetica at 9 points (the host's
// default family when Helvetica is not installed; 0 when neither is). The bytes are UTF-8 when
// `utf8` is 1, else the platform encoding. A length of 0 or less gives 0 without asking for a font.
int32 MeasureTextWidth(const char* text, int32 length, int16 utf8);
