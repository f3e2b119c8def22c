// Character and paragraph styles of a document.
//
// The document workspace carries two style tables, one C++ interface under two IDs: the
// character-style table (IID_ICHARSTYLETABLE, 0xCA0D) and the paragraph-style table
// (IID_IPARASTYLETABLE, 0xCA0C). Each lists style objects (kStyleBoss, IStyleInfo) by UID in the
// order they were made; entry 0 is the table's root style, "[No character style]" or
// "[Basic Paragraph]", which every new document has and which cannot be removed.
//
// A style names the style it is based on and sets a few values of its own (StyleAttributes);
// a value it leaves unset comes from its based-on chain. The root paragraph style sets every
// value, so a paragraph style always resolves completely; the root character style sets none,
// because applying a character style changes only what the style sets.
//
// Styles are made by kCreateStyleCmdBoss (WorkspaceUtils::CreateStyle builds and runs it), so
// making one is undoable.
#pragma once

#include "IPMUnknown.h"
#include "PMGeometry.h"
#include "PMString.h"
#include "WorkspaceIDs.h"

enum class StyleKind : int32 { kCharacter = 0, kParagraph = 1 };

enum class ParagraphAlignment : int32 { kUnset = -1, kLeft = 0, kCenter = 1, kRight = 2, kJustify = 3 };

// The values a style can set. Each has a "not set" form: an empty string, a size of 0, an
// invalid UID, kUnset.
struct StyleAttributes {
    PMString fontFamily;                                      // "Times"
    PMString fontStyle;                                       // "Regular", "Bold", "Italic" ...
    PMReal pointSize = 0;                                     // text size in points
    UID fillColor;                                            // a swatch of the same document
    ParagraphAlignment alignment = ParagraphAlignment::kUnset;  // paragraph styles only

    bool IsEmpty() const {
        return fontFamily.IsEmpty() && fontStyle.IsEmpty() && pointSize <= 0 && !fillColor.IsValid() &&
               alignment == ParagraphAlignment::kUnset;
    }
    // Fills every unset value of this from `base`.
    void InheritFrom(const StyleAttributes& base) {
        if (fontFamily.IsEmpty()) fontFamily = base.fontFamily;
        if (fontStyle.IsEmpty()) fontStyle = base.fontStyle;
        if (pointSize <= 0) pointSize = base.pointSize;
        if (!fillColor.IsValid()) fillColor = base.fillColor;
        if (alignment == ParagraphAlignment::kUnset) alignment = base.alignment;
    }
    friend bool operator==(const StyleAttributes& a, const StyleAttributes& b) {
        return a.fontFamily == b.fontFamily && a.fontStyle == b.fontStyle && a.pointSize == b.pointSize &&
               a.fillColor == b.fillColor && a.alignment == b.alignment;
    }
    friend bool operator!=(const StyleAttributes& a, const StyleAttributes& b) { return !(a == b); }

    HOST_API void ReadWrite(IPMStream* s);
};

// The names of the root styles.
constexpr const char* kRootCharStyleName = "[No character style]";
constexpr const char* kRootParaStyleName = "[Basic Paragraph]";

// One style table of a document workspace. No default IID: ask for IID_ICHARSTYLETABLE or
// IID_IPARASTYLETABLE (WorkspaceUtils::StyleTableIID).
class IStyleTable : public IPMUnknown {
public:
    virtual StyleKind GetKind() const = 0;
    virtual int32 GetStyleCount() const = 0;
    // kInvalidUID outside 0..count-1.
    virtual UID GetNthStyle(int32 index) const = 0;
    // -1 when the style is not in this table.
    virtual int32 GetStyleIndex(UID style) const = 0;
    // Entry 0; kInvalidUID only for a table that was never set up.
    virtual UID GetRootStyle() const = 0;
    // The style with exactly this name (case matters, as in the style panels), or kInvalidUID.
    virtual UID FindByName(const PMString& name) const = 0;

    // Appends a style that lives in the same database. Used by the commands that make styles.
    virtual void AddStyle(UID style) = 0;
};

// A style object (kStyleBoss).
class IStyleInfo : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISTYLEINFO;
    virtual StyleKind GetKind() const = 0;
    virtual PMString GetName() const = 0;
    // The parent style; kInvalidUID for a root style.
    virtual UID GetBasedOn() const = 0;
    // The values this style sets itself (not what it inherits: see WorkspaceUtils).
    virtual const StyleAttributes& GetAttributes() const = 0;

    // Used by the commands that make and edit styles.
    virtual void Set(StyleKind kind, const PMString& name, UID basedOn, const StyleAttributes& attrs) = 0;
};

// The data of kCreateStyleCmdBoss. Set the command's target database (ICommand::
// SetTargetDataBase); after it ran, its item list holds the new style. The command fails for an
// empty name, a name the table already has, or a based-on style that is not in the same table.
class IStyleCmdData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISTYLECMDDATA;
    // `basedOn` kInvalidUID means the table's root style.
    virtual void Set(StyleKind kind, const PMString& name, UID basedOn, const StyleAttributes& attrs) = 0;
    virtual StyleKind GetKind() const = 0;
    virtual const PMString& GetName() const = 0;
    virtual UID GetBasedOn() const = 0;
    virtual const StyleAttributes& GetAttributes() const = 0;
};
