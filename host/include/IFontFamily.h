// A font family a document's text uses (kFontFamilyBoss, interface 0x3E03). The font attribute
// (kTextAttrFontFamilyBoss) holds the UID of one; a document has one object per family name,
// made when a font is first applied (inside the apply command, so one undo takes both away) and
// saved with the document. TextAttrUtils reads and makes font attributes through them.
#pragma once

#include "IPMUnknown.h"
#include "PMString.h"
#include "TextIDs.h"

class IFontFamily : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IFONTFAMILY;
    // The family's name as it was applied ("Helvetica").
    virtual PMString GetFamilyName() const = 0;
    // The PostScript name of the installed face that serves the family in `style`
    // ("NimbusSans-Bold"); empty when the face is missing.
    virtual PMString GetFaceName(const PMString& style) const = 0;

    // Used when the object is made.
    virtual void SetFamilyName(const PMString& family) = 0;
};
