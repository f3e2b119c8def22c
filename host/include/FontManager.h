// Fonts: the faces the host composes and draws text with, found by family and style name among
// the machine's installed fonts (fontconfig) and measured with FreeType.
//
// The standard PostScript families are served by the packaged metric-compatible faces:
// "Helvetica" by Nimbus Sans, "Times" by Nimbus Roman, "Courier" by Nimbus Mono PS, and so on
// (the table is in Fonts.cpp). Any other family name must be installed under that name: a family
// that is not is missing, and is never replaced by another face. Text in a missing face still
// composes, each character half an em wide, so that a document with a missing font lays out the
// same everywhere; the font list flags it.
//
// Widths come from the face's unscaled advances (font units scaled to the size, no hinting, no
// kerning), so the same text measures the same on every machine that has the same packages. The
// composer adds the face's kerning pairs where text is set (TextComposer.h).
#pragma once

#include "HostAPI.h"
#include "PMGeometry.h"
#include "PMString.h"
#include "UIDRef.h"
#include "WideString.h"

#include <string>
#include <vector>

class IDataBase;

// A style is named as the installed face names it ("Light", "Demi Italic", "Book Oblique", "Medium
// Italic", "Bold"), case aside. Failing that name, another name of the same face answers: "Regular",
// "Roman", "Book", "Normal", "Plain" or empty for the regular weight, "Oblique" for "Italic" ("Book
// Oblique" is the family's "Italic"). A weight the family lacks ("Medium", "Light") is missing,
// never served by another weight.
struct FontMetrics {
    PMReal ascent = 0;   // above the baseline, points at the size asked
    PMReal descent = 0;  // below the baseline, positive
};

// One face a document's text uses.
struct UsedFont {
    PMString family;
    PMString style;
    bool missing = false;
    friend bool operator==(const UsedFont& a, const UsedFont& b) {
        return a.family == b.family && a.style == b.style && a.missing == b.missing;
    }
};

// One font of a document's used-font list.
struct DocumentFontInfo {
    UID fontId;  // the document's font family object of the family; kInvalidUID while it has none
    PMString family;
    PMString style;
    bool missing = false;  // no installed face serves it
    friend bool operator==(const DocumentFontInfo& a, const DocumentFontInfo& b) {
        return a.fontId == b.fontId && a.family == b.family && a.style == b.style && a.missing == b.missing;
    }
};

// The document's used-font list, in two enumerations:
// - the text fonts: the faces the text of the document's stories is set in (FontManager::GetUsedFonts);
// - the style fonts: the faces that the document's paragraph and character styles name, each
//   style's family and style resolved through its based-on chain, that no text is set in.
// Each enumeration names a face once, sorted by family then style, and flags the missing ones. The
// enumerations read the document as it stands; a face that was missing is looked for again only
// after Refresh (the font manager remembers the faces it did not find).
class UsedFontList {
public:
    HOST_API static void Refresh(IDataBase* db);
    HOST_API static std::vector<DocumentFontInfo> GetTextFonts(IDataBase* db);
    HOST_API static std::vector<DocumentFontInfo> GetStyleFonts(IDataBase* db);
};

class FontManager {
public:
    // The face is installed (under its name or the stand-in the table names).
    HOST_API static bool IsAvailable(const PMString& family, const PMString& style = PMString("Regular"));
    // The installed face that serves the name, as "Family Style" ("Nimbus Sans Bold"); empty when
    // missing.
    HOST_API static std::string GetFaceName(const PMString& family, const PMString& style = PMString("Regular"));
    // The PostScript name the face's font file gives it ("NimbusSans-Bold"); empty when missing.
    HOST_API static std::string GetPostScriptName(const PMString& family, const PMString& style = PMString("Regular"));
    // The face's font file; empty when missing.
    HOST_API static std::string GetFontFile(const PMString& family, const PMString& style = PMString("Regular"));
    // The advance of one character at `size` points; a missing face or glyph gives half an em.
    HOST_API static PMReal GetAdvance(const PMString& family, const PMString& style, char32_t ch, PMReal size);
    // The sum of the advances of the text's characters (surrogate pairs joined).
    HOST_API static PMReal MeasureText(const PMString& family, const PMString& style, PMReal size,
                                       const WideString& text);
    // Ascent and descent at `size`; a missing face gives 0.8 and 0.2 em.
    HOST_API static FontMetrics GetMetrics(const PMString& family, const PMString& style, PMReal size);
    // The family text falls back to when neither it nor its styles name one ("Times", the root
    // paragraph style's).
    HOST_API static PMString GetDefaultFamily();
    // The style of the application's default font, beside its family: "Regular", the weight text
    // takes when neither it nor its styles name one.
    HOST_API static PMString GetDefaultStyle();
    // The faces the text of every story of the document uses, sorted by family then style, the
    // missing ones flagged.
    HOST_API static std::vector<UsedFont> GetUsedFonts(IDataBase* db);
    // Makes the font family object of `family` in the document, as applying the font to text
    // would (kNewFontFamilyCmdBoss, one undo step unless inside a sequence), and gives its UID in
    // `*fontId`; an object the document has already is given without a command. Fails for an
    // empty name or no database.
    HOST_API static ErrorCode MakeDocumentFont(IDataBase* db, const PMString& family, UID* fontId);

    // Tests of a machine without a family: a hidden family (by the name asked for, or by the
    // installed family that serves it) is missing until it is shown again.
    HOST_API static void SetFamilyHidden(const PMString& family, bool hidden);
    // The number of times a face was looked up by family and style name since the program started,
    // so that a test can tell whether a call asked for a font at all.
    HOST_API static uint64 GetLookupCount();
};
