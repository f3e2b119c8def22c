// The application's settings for exporting pages as EPS, on the session workspace (kWorkspaceBoss),
// kept between sessions with the other application preferences. PageDrawing::ExportPageEPS reads
// them. A caller that needs other values for one export saves the settings, sets its own and puts
// the saved ones back afterwards, so that the user's choice survives.
#pragma once

#include "IPMUnknown.h"
#include "PlaceIDs.h"

// What becomes of the fonts of the exported text: embedded as font resources (the glyphs the text
// uses, each face between "%%BeginResource: font NAME" and "%%EndResource"), or none in the file,
// the text drawn as outlines.
enum class EPSFonts : int32 { kNone = 0, kSubset = 1 };

// The PostScript language level the file is restricted to: 2 or 3.
constexpr int32 kMinEPSLevel = 2;
constexpr int32 kMaxEPSLevel = 3;

struct EPSExportSettings {
    EPSFonts fonts = EPSFonts::kSubset;
    int32 level = kMaxEPSLevel;
    friend bool operator==(const EPSExportSettings& a, const EPSExportSettings& b) {
        return a.fonts == b.fonts && a.level == b.level;
    }
    friend bool operator!=(const EPSExportSettings& a, const EPSExportSettings& b) { return !(a == b); }
};

class IEPSExportPrefs : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IEPSEXPORTPREFS;
    virtual EPSExportSettings Get() const = 0;
    // False (nothing changes) for fonts outside EPSFonts or a level outside 2..3.
    virtual bool Set(const EPSExportSettings& settings) = 0;
};
