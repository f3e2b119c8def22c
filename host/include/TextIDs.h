// IDs of the host's text area (stories, strands, text attributes, text frames, tables) and the
// special characters of story text.
//
// Numbers the plug-ins use by value are those numbers: the strands (character 0x235 with its
// interface 0x20A, paragraph 0x236, the run strand 0x228 with its interface 0x247, owned items
// 0x208 with 0x215), the anchor command 0x20A, the text frame item 0x263 (LayoutIDs.h) with its
// multi-column interface 0xCA12, the table interfaces 0xB63B and 0xB645, the attributes (fill
// colour 0x1B01, font style 0x1B02 = 6914, point size 0x1B03 = 6915, font 0x1B2B = 6955,
// paragraph alignment 0x1B7E) and their value interfaces (UID 0x1B01, real 0x1B06, int32 0x1B09,
// string 0x1B0D), the font family interface 0x3E03, the anchored-object utility 0x2C45 on the
// session, the import settings of a story 0x8C1F. Everything else lies in 0x7F03xxxx.
#pragma once

#include "PMTypes.h"

// --- Special characters of story text ----------------------------------------------------------

// Ends a paragraph; every story thread (the main text, each table cell) ends with one, its
// closing return, which cannot be deleted.
constexpr textchar kTextChar_CR = 0x000D;
constexpr textchar kTextChar_LF = 0x000A;                       // a forced line break inside a paragraph
constexpr textchar kTextChar_Table = 0x0016;                    // where a table is anchored in the main text
constexpr textchar kTextChar_PageNumber = 0x0018;               // shows the page number of its page
constexpr textchar kTextChar_SectionName = 0x0019;              // shows the section marker of its page
constexpr textchar kTextChar_ObjectReplacementCharacter = 0xFFFC;  // an owned (inline or anchored) item sits here
// Breaks of the flow, control characters as the host's other special characters: each ends its
// line like a forced break (the paragraph goes on); the text after a column break starts at the
// top of the next column, after a frame break in the first column of the next frame. Columns
// with a capacity of characters take them as forced breaks only.
constexpr textchar kTextChar_ColumnBreak = 0x001D;
constexpr textchar kTextChar_FrameBreak = 0x001E;

// --- Classes ------------------------------------------------------------------------------------

constexpr ClassID kTextStoryBoss{0x7F030001};       // a story: its text model, frame list and strands
constexpr ClassID kCharAttrStrandBoss{0x235};        // character runs of a story
constexpr ClassID kParaAttrStrandBoss{0x236};        // paragraph runs of a story
// The story's run strand: asked through ITextRunStrand how far an index lies into its run and
// how long the run is. The paragraph strand serves it (QueryStrand hands out that object).
constexpr ClassID kRunStrandBoss{0x228};
constexpr ClassID kOwnedItemStrandBoss{0x208};       // owned items (inline and anchored) at U+FFFC
constexpr ClassID kTableStrandBoss{0x7F030003};     // tables at U+0016
constexpr ClassID kTableModelBoss{0x7F030004};      // one table of a story
constexpr ClassID kInlineBoss{0x7F030005};          // owned item: its first child is the anchored page item

// The host's own text attributes (memory bosses; each carries one value interface, and the font
// also the family it asks for until it is applied).
constexpr ClassID kTextAttrPointSizeBoss{0x1B03};          // ITextAttrReal, points
constexpr ClassID kTextAttrFontFamilyBoss{0x1B2B};         // ITextAttrUID, the document's font family
                                                           // object (kFontFamilyBoss); make and read
                                                           // it through TextAttrUtils' font calls
constexpr ClassID kTextAttrFontStyleBoss{0x1B02};          // ITextAttrString, style name ("Bold")
constexpr ClassID kTextAttrFillColorBoss{0x1B01};          // ITextAttrUID, the swatch
constexpr ClassID kTextAttrUnderlineBoss{0x7F030014};      // ITextAttrBoolean
constexpr ClassID kTextAttrBaselineShiftBoss{0x7F030015};  // ITextAttrReal, points upwards
constexpr ClassID kTextAttrPositionBoss{0x7F030016};       // ITextAttrInt32, a TextPosition
constexpr ClassID kTextAttrAlignmentBoss{0x1B7E};          // paragraph: ITextAttrInt32, a TextAlignment
constexpr ClassID kTextAttrLeftIndentBoss{0x7F030018};     // paragraph: ITextAttrReal, points
// Spacing inside a line. Pair kerning from the face's kerning pairs is on where no attribute says
// otherwise; a manual kerning value after a character takes the place of the face's pair value
// there; tracking is added after every character. Kerning and tracking are thousandths of an em
// of the character's (set) size.
constexpr ClassID kTextAttrPairKerningBoss{0x7F030019};    // ITextAttrBoolean, pair kerning on
constexpr ClassID kTextAttrKerningBoss{0x7F03001A};        // ITextAttrReal, after the character
constexpr ClassID kTextAttrTrackingBoss{0x7F03001B};       // ITextAttrReal, after every character
constexpr ClassID kTextAttrTabStopsBoss{0x7F03001C};       // paragraph: ITextAttrTabStops
// Lines stacked in columns: leading, paragraph spacing and indents (ITextAttributes.h gives the
// ranges the apply command takes).
constexpr ClassID kTextAttrLeadingBoss{0x7F030020};          // ITextAttrReal, points; kAutoLeading: 1.2 × the size
constexpr ClassID kTextAttrSpaceBeforeBoss{0x7F030021};      // paragraph: ITextAttrReal, points
constexpr ClassID kTextAttrSpaceAfterBoss{0x7F030022};       // paragraph: ITextAttrReal, points
constexpr ClassID kTextAttrFirstLineIndentBoss{0x7F030023};  // paragraph: ITextAttrReal, points (negative: hanging)
constexpr ClassID kTextAttrRightIndentBoss{0x7F030024};      // paragraph: ITextAttrReal, points
// Plug-ins that apply attributes by number name the point size 6915.
constexpr ClassID kTextAttrRealValueBoss{kTextAttrPointSizeBoss};

// A font family the document's text uses (IFontFamily), one per family name; the font attribute
// holds its UID.
constexpr ClassID kFontFamilyBoss{0x7F030030};

// Commands.
constexpr ClassID kAnchorCmdBoss{0x20A};  // anchors a page item at a U+FFFC of a story
constexpr ClassID kNewStoryCmdBoss{0x7F030040};
constexpr ClassID kDeleteStoryCmdBoss{0x7F030041};
constexpr ClassID kInsertTextCmdBoss{0x7F030042};
constexpr ClassID kDeleteTextCmdBoss{0x7F030043};
constexpr ClassID kReplaceTextCmdBoss{0x7F030044};
constexpr ClassID kApplyTextAttrCmdBoss{0x7F030045};
constexpr ClassID kClearTextAttrCmdBoss{0x7F030046};
constexpr ClassID kApplyCharStyleCmdBoss{0x7F030047};
constexpr ClassID kApplyParaStyleCmdBoss{0x7F030048};
constexpr ClassID kNewTextFrameCmdBoss{0x7F030049};
constexpr ClassID kTextLinkCmdBoss{0x7F03004A};
constexpr ClassID kSetColumnCapacityCmdBoss{0x7F03004B};
constexpr ClassID kMoveStoryTextCmdBoss{0x7F03004C};
constexpr ClassID kInsertTableCmdBoss{0x7F030050};
constexpr ClassID kInsertRowsCmdBoss{0x7F030051};
constexpr ClassID kDeleteRowsCmdBoss{0x7F030052};
constexpr ClassID kInsertColumnsCmdBoss{0x7F030053};
constexpr ClassID kDeleteColumnsCmdBoss{0x7F030054};
constexpr ClassID kMergeCellsCmdBoss{0x7F030055};
constexpr ClassID kSetHeaderFooterCmdBoss{0x7F030056};
constexpr ClassID kApplyTableAttrCmdBoss{0x7F030057};
constexpr ClassID kClearTableAttrCmdBoss{0x7F030058};
constexpr ClassID kPathTextCmdBoss{0x7F030059};  // sets or removes a frame's text on its path
constexpr ClassID kSetImportSettingsCmdBoss{0x7F03005A};  // a story's import settings (IImportSettings as its data)
// Makes the document's font family object of a name (IFontFamilyRequest as its data; after it ran,
// its item list holds the object).
constexpr ClassID kNewFontFamilyCmdBoss{0x7F03005B};
constexpr ClassID kSetTextInsetCmdBoss{0x7F030025};  // a text frame's inset (ITextInset as its data)
constexpr ClassID kSetRowHeightCmdBoss{0x7F030026};  // rows' minimum and maximum heights (IRowHeightData)

// --- Interfaces ---------------------------------------------------------------------------------

constexpr InterfaceID IID_ITEXTMODEL{0x7F030101};
constexpr InterfaceID IID_ISTORYLIST{0x7F030102};
constexpr InterfaceID IID_IATTRIBUTESTRAND{0x20A};
constexpr InterfaceID IID_ITEXTRUNSTRAND{0x247};
constexpr InterfaceID IID_IOWNEDITEMSTRAND{0x215};
constexpr InterfaceID IID_ITEXTFRAMELIST{0x7F030104};
constexpr InterfaceID IID_IMULTICOLUMNTEXTFRAME{0xCA12};
constexpr InterfaceID IID_ITEXTFRAMECOLUMN{0x7F030106};
constexpr InterfaceID IID_ITABLEMODEL{0x7F030107};
constexpr InterfaceID IID_ITABLECOMMANDS{0xB63B};
constexpr InterfaceID IID_ITABLEATTRMODIFIER{0xB645};
constexpr InterfaceID IID_IINLINEDATA{0x7F030108};
constexpr InterfaceID IID_IANCHOREDOBJECTUTILS{0x2C45};  // on the session boss
constexpr InterfaceID IID_IIMPORTSETTINGS{0x8C1F};        // on stories
constexpr InterfaceID IID_ITEXTCMDDATA{0x7F030109};
constexpr InterfaceID IID_IRANGEDATA{0x7F03010A};
constexpr InterfaceID IID_IUIDDATA{0x7F03010B};
constexpr InterfaceID IID_ITEXTATTRREAL{0x1B06};
constexpr InterfaceID IID_ITEXTATTRINT32{0x1B09};
constexpr InterfaceID IID_ITEXTATTRBOOLEAN{0x7F030112};
constexpr InterfaceID IID_ITEXTATTRSTRING{0x1B0D};
constexpr InterfaceID IID_ITEXTATTRUID{0x1B01};
constexpr InterfaceID IID_IFONTFAMILY{0x3E03};
// On the font attribute: the family name it asks for until the apply command finds or makes the
// document's family object for it.
constexpr InterfaceID IID_IFONTFAMILYREQUEST{0x7F030140};
constexpr InterfaceID IID_ITEXTONPATH{0x7F030115};
constexpr InterfaceID IID_ITEXTATTRTABSTOPS{0x7F030130};
constexpr InterfaceID IID_ITEXTPREFS{0x7F030131};  // on both workspaces (ITextPrefs.h)
constexpr InterfaceID IID_ITEXTINSET{0x7F030138};
constexpr InterfaceID IID_ITABLEROWHEIGHTS{0x7F030139};
constexpr InterfaceID IID_IROWHEIGHTDATA{0x7F03013A};
constexpr InterfaceID IID_IBOOLDATA{0x7F030142};

// --- Implementations ----------------------------------------------------------------------------

constexpr ImplementationID kTextModelImpl{0x7F030201};
constexpr ImplementationID kStoryListImpl{0x7F030202};
constexpr ImplementationID kAttributeStrandImpl{0x7F030203};
constexpr ImplementationID kAnchorStrandImpl{0x7F030204};
constexpr ImplementationID kTextFrameListImpl{0x7F030205};
constexpr ImplementationID kMultiColumnTextFrameImpl{0x7F030206};
constexpr ImplementationID kTextFrameColumnImpl{0x7F030207};
constexpr ImplementationID kTableModelImpl{0x7F030208};
constexpr ImplementationID kTableCommandsImpl{0x7F030209};
constexpr ImplementationID kTableAttrModifierImpl{0x7F03020A};
constexpr ImplementationID kInlineDataImpl{0x7F03020B};
constexpr ImplementationID kAnchoredObjectUtilsImpl{0x7F030234};
constexpr ImplementationID kImportSettingsImpl{0x7F030235};      // on stories (stored)
constexpr ImplementationID kImportSettingsDataImpl{0x7F030236};  // the set-import-settings command's data
constexpr ImplementationID kSetImportSettingsCmdImpl{0x7F030237};
constexpr ImplementationID kNewFontFamilyCmdImpl{0x7F030238};
constexpr ImplementationID kFontFamilyRequestDataImpl{0x7F030239};  // the new-font-family command's data
constexpr ImplementationID kTextCmdDataImpl{0x7F03020C};
constexpr ImplementationID kRangeDataImpl{0x7F03020D};
constexpr ImplementationID kUIDDataImpl{0x7F03020E};
constexpr ImplementationID kTextAttrRealImpl{0x7F030210};
constexpr ImplementationID kTextAttrInt32Impl{0x7F030211};
constexpr ImplementationID kTextAttrBooleanImpl{0x7F030212};
constexpr ImplementationID kTextAttrStringImpl{0x7F030213};
constexpr ImplementationID kTextAttrUIDImpl{0x7F030214};
constexpr ImplementationID kTextOnPathImpl{0x7F030215};
constexpr ImplementationID kTextAttrTabStopsImpl{0x7F030220};
constexpr ImplementationID kTextPrefsImpl{0x7F030221};
constexpr ImplementationID kFontFamilyImpl{0x7F030230};
constexpr ImplementationID kFontFamilyRequestImpl{0x7F030231};
constexpr ImplementationID kTextRunStrandImpl{0x7F030232};
constexpr ImplementationID kTextInsetImpl{0x7F030228};         // on text frames (stored)
constexpr ImplementationID kTextInsetDataImpl{0x7F030229};     // the inset command's data
constexpr ImplementationID kTableRowHeightsImpl{0x7F03022A};   // on tables (stored)
constexpr ImplementationID kRowHeightCmdDataImpl{0x7F03022B};  // the row height command's data
constexpr ImplementationID kSetTextInsetCmdImpl{0x7F03022C};
constexpr ImplementationID kSetRowHeightCmdImpl{0x7F03022D};
constexpr ImplementationID kBoolDataImpl{0x7F030233};
// Command implementations: 0x7F030240 onwards, one per command class (see RegisterText.cpp).
