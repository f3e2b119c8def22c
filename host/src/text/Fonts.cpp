// The font manager: family and style names resolved to installed faces through fontconfig, and
// their advances and metrics read with FreeType in font units, so measurement needs no hinting
// and gives the same numbers on every run.
#include "FontManager.h"

#include "TextInternal.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include "../LeakChecks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace hostimpl {

// A face opened for measuring. Advances are kept per character in font units.
struct FontFaceRef {
    std::string file;
    std::string name;  // "Family Style" as installed
    FT_Face face = nullptr;
    std::unordered_map<char32_t, int32> advances;
    // Where the face's kerning pairs come from: the face itself when it has a kerning table,
    // else the Type 1 copy of the same face with its metrics file attached (the URW faces'
    // OpenType files carry none); null when neither has pairs. Looked for on first use.
    FT_Face kerning = nullptr;
    bool kerningOwned = false;
    bool kerningLooked = false;
};
using Face = FontFaceRef;

namespace {

// Families the documents of this trade name, served by the metric-compatible faces of the
// packaged base-35 fonts. Keys are lower case.
const std::map<std::string, std::string>& StandInFamilies() {
    static const std::map<std::string, std::string> table = {
        {"helvetica", "Nimbus Sans"},
        {"arial", "Nimbus Sans"},
        {"helvetica narrow", "Nimbus Sans Narrow"},
        {"times", "Nimbus Roman"},
        {"times roman", "Nimbus Roman"},
        {"times new roman", "Nimbus Roman"},
        {"courier", "Nimbus Mono PS"},
        {"courier new", "Nimbus Mono PS"},
        {"palatino", "P052"},
        {"new century schoolbook", "C059"},
        {"bookman", "URW Bookman"},
        {"avant garde", "URW Gothic"},
        {"zapf chancery", "Z003"},
        {"symbol", "Standard Symbols PS"},
        {"zapf dingbats", "D050000L"},
    };
    return table;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A style name brought to the form in which two names of the same face agree: lower case, one
// space between words, "Oblique" read as "Italic", and the words that only say "the regular
// weight" (Regular, Roman, Book, Normal, Plain) dropped beside another word, so that "Book
// Oblique" is the family's "Italic" and an empty name its "Regular". Weights such as Light, Medium
// or Demi stay: a face of one weight never serves a name of another.
std::string StyleKey(const std::string& style) {
    static const std::set<std::string> plain = {"regular", "roman", "book", "normal", "plain"};
    std::vector<std::string> words;
    std::string word;
    for (const char c : Lower(style) + " ") {
        if (c != ' ' && c != '-' && c != '\t') {
            word += c;
            continue;
        }
        if (word.empty()) continue;
        if (word == "oblique") word = "italic";
        if (!plain.count(word)) words.push_back(word);
        word.clear();
    }
    if (words.empty()) return "regular";
    std::string key;
    for (const std::string& w : words) key += (key.empty() ? "" : " ") + w;
    return key;
}

// Family names as fontconfig compares them: without case and without blanks.
std::string FamilyKey(const std::string& family) {
    std::string key;
    for (const char c : Lower(family)) {
        if (c != ' ') key += c;
    }
    return key;
}

// Everything the font manager holds: fontconfig's configuration, FreeType and the faces opened
// so far (missing ones remembered as null). The installed fonts do not change while the program
// runs, so the state lives for the process and sessions share it.
struct FontState {
    FcConfig* config = nullptr;
    FT_Library library = nullptr;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<Face>> faces;

    void Init() {
        if (config) return;
        // Loading the configuration leaves a few hundred bytes that fontconfig reaches only
        // through its own bookkeeping and frees in FcFini, at exit; the leak checker would take
        // them for a leak of whatever first measured text.
        config = hostimpl::WithoutLeakChecks([] { return FcInitLoadConfigAndFonts(); });
        // cairo finds its fallback face through fontconfig's current configuration: this one, so
        // that it loads no second one.
        if (config) FcConfigSetCurrent(config);
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    void Free() {
        for (auto& [key, face] : faces) {
            if (face && face->kerningOwned && face->kerning) FT_Done_Face(face->kerning);
            if (face && face->face) FT_Done_Face(face->face);
        }
        faces.clear();
        if (library) FT_Done_FreeType(library);
        library = nullptr;
        if (config) FcConfigDestroy(config);
        config = nullptr;
        FcFini();
    }
    ~FontState() { Free(); }
};

FontState& Fonts() {
    static FontState state;
    state.Init();
    return state;
}

// Prefers OpenType and TrueType files over Type 1 copies of the same face, then the path, so the
// same packages always give the same file.
bool BetterFile(const std::string& a, const std::string& b) {
    auto rank = [](const std::string& f) {
        const std::string l = Lower(f);
        const bool outline = l.size() > 4 && (l.compare(l.size() - 4, 4, ".otf") == 0 || l.compare(l.size() - 4, 4, ".ttf") == 0);
        return outline ? 0 : 1;
    };
    return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
}

// The strings of one of a pattern's list properties (a face lists its family and its style under
// each of its names).
std::vector<std::string> Strings(FcPattern* pattern, const char* property) {
    std::vector<std::string> values;
    FcChar8* value = nullptr;
    for (int n = 0; FcPatternGetString(pattern, property, n, &value) == FcResultMatch; ++n) {
        values.emplace_back(reinterpret_cast<const char*>(value));
    }
    return values;
}

// How well a face's style name answers the name asked for: its very name (case aside) before
// another name of the same face ("Regular" for "Book", "Oblique" for "Italic").
enum class StyleMatch { kNone, kSameFace, kExact };

StyleMatch MatchStyle(const std::string& faceStyle, const std::string& asked) {
    if (Lower(faceStyle) == Lower(asked)) return StyleMatch::kExact;
    return StyleKey(faceStyle) == StyleKey(asked) ? StyleMatch::kSameFace : StyleMatch::kNone;
}

// The installed file of the face, found by exact family name and the style name fontconfig gives
// the face under that family; empty when the family has no face of that style. A face listed
// under two families (DejaVu Sans Condensed Bold is "DejaVu Sans" "Condensed Bold" and "DejaVu
// Sans Condensed" "Bold") lists its styles in the order of its families: each family answers
// only to the style paired with it.
std::pair<std::string, std::string> FindFile(FontState& st, const std::string& family, const std::string& style) {
    if (!st.config) return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, nullptr);
    FcFontSet* set = FcFontList(st.config, pattern, objects);
    std::string best, bestName;
    StyleMatch bestMatch = StyleMatch::kNone;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        const std::vector<std::string> families = Strings(set->fonts[i], FC_FAMILY);
        const std::vector<std::string> styles = Strings(set->fonts[i], FC_STYLE);
        // The family as the face spells it, for the face's name. When no name of the face is the
        // family as spelled here, fontconfig matched it some other way and every style counts.
        std::string faceFamily;
        for (const std::string& f : families) {
            if (FamilyKey(f) == FamilyKey(family)) {
                faceFamily = f;
                break;
            }
        }
        const bool paired = families.size() == styles.size() && !faceFamily.empty();
        if (faceFamily.empty()) faceFamily = family;
        StyleMatch match = StyleMatch::kNone;
        std::string faceStyle;
        for (size_t n = 0; n < styles.size(); ++n) {
            if (paired && FamilyKey(families[n]) != FamilyKey(family)) continue;
            const StyleMatch m = MatchStyle(styles[n], style);
            if (m > match) {
                match = m;
                faceStyle = styles[n];
            }
        }
        if (match == StyleMatch::kNone) continue;
        const std::string path = reinterpret_cast<const char*>(file);
        if (match > bestMatch || (match == bestMatch && BetterFile(path, best))) {
            best = path;
            bestName = faceFamily + " " + faceStyle;
            bestMatch = match;
        }
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return {best, bestName};
}

// Families that tests have taken away (lower case), and the look-ups by name so far.
std::set<std::string>& HiddenFamilies() {
    static std::set<std::string> hidden;
    return hidden;
}
uint64 gFaceLookups = 0;

Face* FindFace(const PMString& familyName, const PMString& styleName) {
    FontState& st = Fonts();
    ++gFaceLookups;
    std::string family = familyName.GetUTF8String();
    if (HiddenFamilies().count(Lower(family))) return nullptr;
    const auto standIn = StandInFamilies().find(Lower(family));
    if (standIn != StandInFamilies().end()) family = standIn->second;
    if (HiddenFamilies().count(Lower(family))) return nullptr;
    const std::string style = styleName.GetUTF8String();
    // Faces are kept by the style name as asked: a family may have both a "Book" and a "Regular".
    const auto key = std::make_pair(FamilyKey(family), Lower(style));
    auto it = st.faces.find(key);
    if (it != st.faces.end()) return it->second.get();
    std::unique_ptr<Face> face;
    const auto [file, name] = family.empty() ? std::pair<std::string, std::string>() : FindFile(st, family, style);
    FT_Face ft = nullptr;
    if (!file.empty() && st.library && FT_New_Face(st.library, file.c_str(), 0, &ft) == 0) {
        face = std::make_unique<Face>();
        face->file = file;
        face->name = name;
        face->face = ft;
    }
    Face* result = face.get();
    st.faces[key] = std::move(face);
    return result;
}

int32 AdvanceUnits(Face& face, char32_t ch) {
    auto it = face.advances.find(ch);
    if (it != face.advances.end()) return it->second;
    FT_Fixed advance = 0;
    const FT_UInt glyph = FT_Get_Char_Index(face.face, ch);
    int32 units = -1;
    if (glyph != 0 && FT_Get_Advance(face.face, glyph, FT_LOAD_NO_SCALE, &advance) == 0) units = static_cast<int32>(advance);
    face.advances[ch] = units;
    return units;
}

// The Type 1 copy of a face (same PostScript name) that has an AFM metrics file beside it, opened
// with the metrics attached; null when there is none or it holds no kerning pairs.
FT_Face OpenKerningCopy(FontState& st, FT_Face face) {
    const char* psName = FT_Get_Postscript_Name(face);
    if (!psName || !st.config || !st.library) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(psName));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(st.config, pattern, objects);
    std::vector<std::pair<std::string, std::string>> candidates;  // font file, metrics file
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        const std::string path = reinterpret_cast<const char*>(file);
        const size_t dot = path.rfind('.');
        if (dot == std::string::npos) continue;
        const std::string ext = Lower(path.substr(dot));
        if (ext != ".t1" && ext != ".pfb" && ext != ".pfa") continue;
        const std::string afm = path.substr(0, dot) + ".afm";
        if (FILE* f = std::fopen(afm.c_str(), "rb")) {
            std::fclose(f);
            candidates.emplace_back(path, afm);
        }
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::sort(candidates.begin(), candidates.end());
    for (const auto& [path, afm] : candidates) {
        FT_Face copy = nullptr;
        if (FT_New_Face(st.library, path.c_str(), 0, &copy) != 0) continue;
        if (FT_Attach_File(copy, afm.c_str()) == 0 && FT_HAS_KERNING(copy)) return copy;
        FT_Done_Face(copy);
    }
    return nullptr;
}

FT_Face KerningFace(Face& face) {
    if (face.kerningLooked) return face.kerning;
    face.kerningLooked = true;
    if (FT_HAS_KERNING(face.face)) {
        face.kerning = face.face;
    } else {
        face.kerning = OpenKerningCopy(Fonts(), face.face);
        face.kerningOwned = face.kerning != nullptr;
    }
    return face.kerning;
}

// A character that takes no room on a line: the paragraph and line ends and the table anchor.
bool IsZeroWidth(char32_t ch) { return ch == kTextChar_CR || ch == kTextChar_LF || ch == 0x16 || ch == 0xFEFF; }

}  // namespace

const FontFaceRef* FindFontFace(const PMString& family, const PMString& style) { return FindFace(family, style); }

void InitFonts() { (void)Fonts(); }

void* FaceHandle(const FontFaceRef* face) { return face ? face->face : nullptr; }

PMReal FaceAdvance(const FontFaceRef* face, char32_t ch, PMReal size) {
    if (IsZeroWidth(ch)) return 0;
    const int32 units = face ? AdvanceUnits(const_cast<FontFaceRef&>(*face), ch) : -1;
    if (units < 0 || face->face->units_per_EM == 0) return size / 2;
    return static_cast<PMReal>(units) * size / face->face->units_per_EM;
}

PMReal FaceKerning(const FontFaceRef* face, char32_t left, char32_t right, PMReal size) {
    if (!face) return 0;
    FT_Face kerning = KerningFace(const_cast<FontFaceRef&>(*face));
    if (!kerning || kerning->units_per_EM == 0) return 0;
    const FT_UInt a = FT_Get_Char_Index(kerning, left), b = FT_Get_Char_Index(kerning, right);
    FT_Vector delta{0, 0};
    if (a == 0 || b == 0 || FT_Get_Kerning(kerning, a, b, FT_KERNING_UNSCALED, &delta) != 0) return 0;
    return static_cast<PMReal>(delta.x) * size / kerning->units_per_EM;
}

PMReal FaceInkExtent(const FontFaceRef* face, PMReal size, PMReal* descent) {
    if (!face || face->face->units_per_EM == 0) {
        *descent = size * 0.2;
        return size * 0.8;
    }
    *descent = -static_cast<PMReal>(face->face->descender) * size / face->face->units_per_EM;
    return static_cast<PMReal>(face->face->ascender) * size / face->face->units_per_EM;
}

}  // namespace hostimpl

using namespace hostimpl;

PMString FontManager::GetDefaultFamily() { return PMString("Times"); }
PMString FontManager::GetDefaultStyle() { return PMString("Regular"); }

void FontManager::SetFamilyHidden(const PMString& family, bool hidden) {
    const std::string name = Lower(family.GetUTF8String());
    if (hidden)
        HiddenFamilies().insert(name);
    else
        HiddenFamilies().erase(name);
}

uint64 FontManager::GetLookupCount() { return gFaceLookups; }

namespace hostimpl {
void ForgetMissingFaces() {
    auto& faces = Fonts().faces;
    for (auto it = faces.begin(); it != faces.end();) it = it->second ? std::next(it) : faces.erase(it);
}
}  // namespace hostimpl

bool FontManager::IsAvailable(const PMString& family, const PMString& style) { return FindFace(family, style) != nullptr; }

std::string FontManager::GetFaceName(const PMString& family, const PMString& style) {
    Face* face = FindFace(family, style);
    return face ? face->name : std::string();
}

std::string FontManager::GetPostScriptName(const PMString& family, const PMString& style) {
    Face* face = FindFace(family, style);
    const char* name = face ? FT_Get_Postscript_Name(face->face) : nullptr;
    return name ? std::string(name) : std::string();
}

std::string FontManager::GetFontFile(const PMString& family, const PMString& style) {
    Face* face = FindFace(family, style);
    return face ? face->file : std::string();
}

PMReal FontManager::GetAdvance(const PMString& family, const PMString& style, char32_t ch, PMReal size) {
    return FaceAdvance(FindFace(family, style), ch, size);
}

PMReal FontManager::MeasureText(const PMString& family, const PMString& style, PMReal size, const WideString& text) {
    const std::u16string& units = text.GetUTF16String();
    const FontFaceRef* face = FindFace(family, style);
    PMReal width = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t ch = units[i];
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            ch = 0x10000 + ((ch - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        width += FaceAdvance(face, ch, size);
    }
    return width;
}

FontMetrics FontManager::GetMetrics(const PMString& family, const PMString& style, PMReal size) {
    Face* face = FindFace(family, style);
    FontMetrics m;
    if (!face || face->face->units_per_EM == 0) {
        m.ascent = size * 0.8;
        m.descent = size * 0.2;
        return m;
    }
    m.ascent = static_cast<PMReal>(face->face->ascender) * size / face->face->units_per_EM;
    m.descent = -static_cast<PMReal>(face->face->descender) * size / face->face->units_per_EM;
    return m;
}
