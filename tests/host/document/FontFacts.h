// Facts of the installed URW faces read on the tests' own road, so that composition can be
// checked against the font rather than against itself: FreeType over the face's files, no host
// code between.
//
// The OpenType files the host measures carry their kerning only in GPOS, which FreeType does not
// read; the Type 1 copy of the same face with its AFM metrics attached carries the same pairs in
// the form FreeType reads.
#pragma once

#include "PMGeometry.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

class FontFacts {
public:
    // `openTypeFile` as FontManager::GetFontFile names it (.../opentype/urw-base35/X.otf).
    explicit FontFacts(const std::string& openTypeFile) {
        if (FT_Init_FreeType(&fLibrary) != 0) return;
        if (FT_New_Face(fLibrary, openTypeFile.c_str(), 0, &fOutline) != 0) fOutline = nullptr;
        std::string type1 = openTypeFile;
        const size_t folder = type1.find("/opentype/");
        const size_t dot = type1.rfind('.');
        if (folder == std::string::npos || dot == std::string::npos) return;
        type1 = type1.substr(0, dot);
        type1.replace(folder, 10, "/type1/");
        if (FT_New_Face(fLibrary, (type1 + ".t1").c_str(), 0, &fKerning) != 0) {
            fKerning = nullptr;
            return;
        }
        if (FT_Attach_File(fKerning, (type1 + ".afm").c_str()) != 0) {
            FT_Done_Face(fKerning);
            fKerning = nullptr;
        }
    }
    ~FontFacts() {
        if (fKerning) FT_Done_Face(fKerning);
        if (fOutline) FT_Done_Face(fOutline);
        if (fLibrary) FT_Done_FreeType(fLibrary);
    }
    FontFacts(const FontFacts&) = delete;
    FontFacts& operator=(const FontFacts&) = delete;

    bool HasKerning() const { return fKerning && FT_HAS_KERNING(fKerning); }
    // The pair's kerning at `size` points (negative: closer).
    PMReal Pair(char32_t left, char32_t right, PMReal size) const {
        if (!HasKerning()) return 0;
        FT_Vector delta{0, 0};
        FT_Get_Kerning(fKerning, FT_Get_Char_Index(fKerning, left), FT_Get_Char_Index(fKerning, right),
                       FT_KERNING_UNSCALED, &delta);
        return static_cast<PMReal>(delta.x) * size / fKerning->units_per_EM;
    }
    // The kerning of every neighbouring pair of an ASCII text.
    PMReal Pairs(const std::string& text, PMReal size) const {
        PMReal sum = 0;
        for (size_t i = 0; i + 1 < text.size(); ++i) sum += Pair(text[i], text[i + 1], size);
        return sum;
    }
    // A character's advance at `size` from the OpenType face's unscaled advances.
    PMReal Advance(char32_t ch, PMReal size) const {
        if (!fOutline || FT_Load_Char(fOutline, ch, FT_LOAD_NO_SCALE) != 0) return 0;
        return static_cast<PMReal>(fOutline->glyph->advance.x) * size / fOutline->units_per_EM;
    }
    PMReal Advances(const std::string& text, PMReal size) const {
        PMReal sum = 0;
        for (char c : text) sum += Advance(static_cast<unsigned char>(c), size);
        return sum;
    }
    PMReal Ascent(PMReal size) const { return fOutline ? fOutline->ascender * size / fOutline->units_per_EM : 0; }
    PMReal Descent(PMReal size) const { return fOutline ? -fOutline->descender * size / fOutline->units_per_EM : 0; }

private:
    FT_Library fLibrary = nullptr;
    FT_Face fOutline = nullptr;
    FT_Face fKerning = nullptr;
};
