// Tagged text: story text with its plug-in character attributes written as tags, the form in
// which tagged text is exported from a story and imported into one.
//
// The form (either encoding of IAttrImportExport.h):
// - characters of the text as they are, except "<", ">" and "\", which are written "\<", "\>"
//   and "\\";
// - before each character run carrying attributes with an IAttrImportExport, one opening tag per
//   such attribute in class order, "<" NAME ":" VALUE ">", where NAME is the attribute's
//   translated tag name and VALUE what its WriteValue writes; after the run's characters the
//   closing tags "<" NAME ":>" in the same order. Host attributes, attributes whose plug-in is
//   not loaded and attributes without a tag name are not written.
// Reading undoes a backslash before any unit (in names, values and text). A tag name matches the
// translated tag name or abbreviation of an attribute class of a loaded plug-in; an opening tag
// holds until its closing tag or the end of the text.
//
// The host's own tagged text is the same form behind a header line: "<ASCII-WIN>" (Windows-1252
// bytes), "<ASCII-MAC>" (Mac Roman bytes), "<UNICODE-WIN>" or "<UNICODE-MAC>" (UTF-16 units,
// little- or big-endian; a byte-order mark may come first), then CR LF, LF or CR. Behind a header
//  - every line end (CR LF, LF, CR) is an end of paragraph, and "<0xXXXX>" is the character of that
//    code (four to six hex digits; "<0x000A>" is a forced line break);
//  - the host's tags set a value from where they stand until the next tag of the same name;
//    an empty value ("<ct:>") takes the local value away again:
//      pstyle / ParaStyle   paragraph style by name (made when the document lacks it; empty,
//                           "NormalParagraphStyle" or "[No paragraph style]": the root style)
//      cstyle               character style by name (made when missing; empty or
//                           "[No character style]": the root style)
//      cf / cFont, ct       font family, font style
//      cs / cSize           point size, 0.1 to 1296
//      cc / cColor          fill colour, a swatch of the document by name, else a CMYK colour of
//                           the colour table, made as a process swatch of that name
//      cu                   underline (1 or 0)
//      cp                   position (Superscript, Subscript, Normal)
//      pta                  paragraph alignment (Left, Center, Right, Justify...)
//      ctable               the colour table, "=<NAME:COLOR:CMYK:Process:C,M,Y,K>" per colour
//                           (fractions 0 to 1; other colour models are passed over)
//      vsn, fset            describe the file; read and not applied
//    a value may hold "<" ">" pairs (as ctable's does);
//  - plug-in tags work as without a header.
#pragma once

#include "HostAPI.h"
#include "IAttrImportExport.h"
#include "TextIDs.h"
#include "UIDRef.h"

#include <string>
#include <vector>

// Encodings of plain text, beside the two of tagged text (kTaggedTextPlatform, Windows-1252, and
// kTaggedTextUnicode, UTF-16 units in the machine's order unless a byte-order mark says otherwise).
constexpr int32 kTextEncodingDetect = -1;  // a byte-order mark, else UTF-8 when the bytes are that, else Windows-1252
constexpr int32 kTextEncodingUTF8 = 1;      // a leading byte-order mark is dropped
constexpr int32 kTextEncodingMacRoman = 2;
constexpr int32 kTextEncodingASCII = 3;     // bytes 0x00 to 0x7F only

// Why a text import was refused, beside kFailure (malformed or unknown tags, a range outside the
// story) and the file errors of a file import (kFileNotFoundError, kIOError).
constexpr ErrorCode kTextImportEncodingError = 0x7F0301E0;    // unknown encoding, or bytes invalid in it
constexpr ErrorCode kTextImportNoProviderError = 0x7F0301E1;  // no import provider reads the format (rich text)

// The two options of a text import. With `keepFormatting` off only the characters of the file come
// in: the tags of tagged text are read and dropped, and no style or attribute is made or applied.
// With `typographicQuotes` on, straight quotes become typographer's quotes: a double (single)
// quote at the text's start, or after white space or an opening bracket, dash or quote, opens
// (U+201C, U+2018); any other closes (U+201D, U+2019, the apostrophe). The default is the plain
// import: formatting kept, quotes as they are.
struct TextImportOptions {
    bool keepFormatting = true;
    bool typographicQuotes = false;
    friend bool operator==(const TextImportOptions& a, const TextImportOptions& b) {
        return a.keepFormatting == b.keepFormatting && a.typographicQuotes == b.typographicQuotes;
    }
};

// On stories (interface 0x8C1F): the import options the story's text is to be imported with,
// stored with the document (a byte of 0 or 1 for being set, then one for each option) and set
// through kSetImportSettingsCmdBoss (TaggedTextUtils::SetImportSettings), one undo step. A story
// carries none until they are set; the command carries one as its data.
class IImportSettings : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IIMPORTSETTINGS;
    virtual bool HasSettings() const = 0;
    // The defaults while none are set.
    virtual TextImportOptions GetSettings() const = 0;
    virtual void SetSettings(const TextImportOptions& options) = 0;  // for commands
};

// The formats a text import reads, by the name of the provider that reads it.
enum class TextImportFormat : int32 {
    kTaggedText = 0,  // "InDesign Tagged Text"
    kPlainText = 1,   // "Text Import Filter"
    kRichText = 2,    // "RTF Import Filter": no provider reads it; always refused
};

class TaggedTextUtils {
public:
    // The characters [start, start + length) of `story` (a negative length: to the end) as tagged
    // text in `encoding`. kFailure for a story that is not one or a range outside its text.
    HOST_API static ErrorCode ExportText(const UIDRef& story, int32 start, int32 length, int32 encoding,
                                         std::vector<uint8>* out);
    // Inserts the characters of tagged text at `index` of `story` and puts on each tagged range a
    // new attribute of the tag's class holding the tag's value (through SetValueFromText). All of
    // it is one undo step; `*inserted` (when given) is the number of characters inserted.
    // Nothing changes, and kFailure is returned, when a tag is malformed, names no attribute class
    // or holds a value its attribute refuses (kTextImportEncodingError for bytes that are no text
    // of the encoding); errors of the text commands are returned as they come. Behind a header
    // line the text is the host's own tagged text (see the top of this file).
    HOST_API static ErrorCode ImportText(const UIDRef& story, int32 index, const std::vector<uint8>& bytes,
                                         int32 encoding, int32* inserted = nullptr);
    // Inserts plain text in `encoding` (kTextEncoding..., kTaggedTextPlatform, kTaggedTextUnicode)
    // at `index` of `story` as one undo step. Line ends (CR LF, LF, CR) become ends of paragraph.
    // An unknown encoding, bytes that are not text of the encoding and control characters other
    // than tab and the line ends are refused with kTextImportEncodingError, the story unchanged.
    [[nodiscard]] HOST_API static ErrorCode ImportPlainText(const UIDRef& story, int32 index,
                                                            const std::vector<uint8>& bytes, int32 encoding,
                                                            int32* inserted = nullptr);

    // The import behind both: the text of `format` replaces the `length` characters at `start`
    // of `story` (length 0: it is inserted there), all of it one undo step. Everything is read and
    // checked before the story changes: when refused, nothing changes and `message` (when given)
    // says why. A range that is not inside one thread's text, before its closing return, is
    // refused with kFailure.
    // `options` as TextImportOptions says.
    [[nodiscard]] HOST_API static ErrorCode ImportTextOver(const UIDRef& story, int32 start, int32 length,
                                                           TextImportFormat format, const std::vector<uint8>& bytes,
                                                           int32 encoding, int32* inserted, std::string* message,
                                                           const TextImportOptions& options = TextImportOptions());

    // The most bytes a text file import reads.
    static constexpr uint64 kMaxImportFileBytes = uint64(16) << 20;
    // The format of a text file's bytes, as the import providers answer: tagged text when it
    // begins with a header line naming an encoding with its platform ("<ASCII-WIN>", also when
    // damaged; after a UTF-16 byte-order mark), rich text when it begins with "{\rtf", plain
    // text otherwise (also for a first line such as "<NOTE>").
    HOST_API static TextImportFormat DetectFormat(const std::vector<uint8>& bytes);
    // Reads the regular file at `path` (a pipe or a device is refused without waiting on it; at
    // most kMaxImportFileBytes) and imports it by DetectFormat over [start, start + length):
    // tagged text by its header, plain text with its encoding detected.
    [[nodiscard]] HOST_API static ErrorCode ImportTextFile(const UIDRef& story, int32 start, int32 length,
                                                           const std::string& path, int32* inserted,
                                                           std::string* message,
                                                           const TextImportOptions& options = TextImportOptions());

    // A story's import settings (IImportSettings), one undo step; kFailure for anything that is no
    // story. False, `*options` the defaults, for a story that carries none (or no story).
    [[nodiscard]] HOST_API static ErrorCode SetImportSettings(const UIDRef& story, const TextImportOptions& options);
    HOST_API static bool GetImportSettings(const UIDRef& story, TextImportOptions* options);
};
