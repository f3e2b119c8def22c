// Tag data for scripts: the script properties through which a script reads and replaces the tag
// data the system keeps in documents, one pair per product mode.
//
// | property | object    | provider class | data                                                  |
// |----------|-----------|----------------|-------------------------------------------------------|
// | 'PXsd'   | page item | 0xE2C26        | the whole tag block of the merge-mode frame tag data   |
// | 'TGsd'   | page item | 0xE2B02        | the whole tag block of the catalog-mode frame tag data |
// | 'PXvl'   | text      | 0xE2C25        | the merge-mode data-tag text attribute (0xC3906)       |
// | 'TGvl'   | text      | 0xACE01        | the catalog-mode data-tag text attribute (0xACE06)     |
//
// Byte data travels as hex text (ScriptHexText, ParseScriptHexText). A page-item property's value
// is the hex text of the item's tag block. A text property's value is the list of two texts {the
// tag's id in decimal, the hex text of its data block (the serialised link record)}, or nothing
// when the text carries no tag of the mode.
//
// Setting a page item's block goes through the mode's set-data command alone (one undo step, and
// nothing kept when the command fails); afterwards the item is given the adornments its records
// call for: the variable mark for "zazH", the chart tag's two for "AQMq", the control box's for
// "zazG". Absent records take no adornment away. Setting a text property with nothing removes the
// mode's tag from the text; with a list whose hex text is empty it applies nothing and succeeds.
// Every refused request answers kScriptRequestRefused (1), with the reason, and changes nothing.
#pragma once

#include "PMTypes.h"
#include "PlugIn.h"
#include "ScriptProvider.h"

#include <string>
#include <vector>

// ---- Hex text ----------------------------------------------------------------------------------

// Two upper-case digits per byte, high half first, no separators; the empty text for no data.
std::string ScriptHexText(const void* data, int32 length);
// Reads pairs of hex digits of either case; tab, line feed, carriage return and space are skipped
// anywhere, even between the two digits of a byte. False (bytes emptied) for any other character
// or an odd number of digits. Empty or white-space text gives no bytes.
[[nodiscard]] bool ParseScriptHexText(const std::string& text, std::vector<uint8>& bytes);

// The value list {id, hex} of the text and table tag properties, and its reading: false, with the
// reason in `why`, unless `value` is a list of exactly two texts whose first is a whole number in
// the range of a 32-bit id and whose second is valid hex text.
ScriptValue TagScriptValue(int32 id, const void* data, int32 length);
[[nodiscard]] bool ReadTagScriptValue(const ScriptValue& value, int32& id, std::vector<uint8>& bytes,
                                      std::string& why);
// A new memory block of the service holding `bytes` (of size 0 when there are none), or null when
// memory runs out.
void* NewScriptDataBlock(const std::vector<uint8>& bytes);

// ---- IDs -----------------------------------------------------------------------------------------

constexpr ImplementationID kTGPXFrameSlugScriptProviderImpl{0xE2C26};
constexpr ImplementationID kTGFrameSlugScriptProviderImpl{0xE2B02};
constexpr ImplementationID kTGPXTextTagScriptProviderImpl{0xE2C25};
constexpr ImplementationID kTGTextTagScriptProviderImpl{0xACE01};
constexpr ClassID kTGPXFrameSlugScriptProviderBoss{0xE2C26};
constexpr ClassID kTGFrameSlugScriptProviderBoss{0xE2B02};
constexpr ClassID kTGPXTextTagScriptProviderBoss{0xE2C25};
constexpr ClassID kTGTextTagScriptProviderBoss{0xACE01};

constexpr ScriptID kPXFrameSlugScriptID = MakeScriptID("PXsd");
constexpr ScriptID kTGFrameSlugScriptID = MakeScriptID("TGsd");
constexpr ScriptID kPXTextTagScriptID = MakeScriptID("PXvl");
constexpr ScriptID kTGTextTagScriptID = MakeScriptID("TGvl");

// The page-item adornments that records of a tag block call for.
constexpr ClassID kTGPXVariableMarkAdornmentBoss{0xE2C0B};
constexpr ClassID kTGPXChartTagAdornmentBoss{0xE2C0F};
constexpr ClassID kTGPXChartTagLabelAdornmentBoss{0xE2C10};

// ---- Registration --------------------------------------------------------------------------------

// What the data-merge plug-in registers for the four properties.
std::vector<ImplementationDef> TagScriptImplementations();
std::vector<BossClassDef> TagScriptBosses();
std::vector<ScriptProviderDef> TagScriptProviders();
