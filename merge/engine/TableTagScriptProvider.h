// The table tag for scripts: the script property 'VLta' on tables reads and replaces the table's
// table tag attribute (merge/TableTagAttr.h), and with it the table's variable-table record.
//
// Its value has the form of the text tag properties (tags/TagScriptProviders.h): the list of two
// texts {the attribute's id in decimal, the hex text of its data block (the JSON text of the
// variable-table record)}.
// - Get: that list when the table carries a table tag with data; no value otherwise.
// - Set with a list: a new table tag with the merge-mode names, the id and the data replaces the
//   table's, through the table's override command (one undo step); a list whose hex text is empty
//   or white space changes nothing and succeeds. The data is not checked as JSON: the variable-
//   table reader tells of a record it cannot read when the table is next evaluated.
// - Set with nothing: the table's tag is removed with the clear-overrides command, as nothing
//   removes a text's tag.
// Anything else (a value of another form, an id that is no whole number, hex text that is not
// valid) is refused with kScriptRequestRefused (1), the reason given, and changes nothing.
#pragma once

#include "PMTypes.h"
#include "PlugIn.h"
#include "ScriptProvider.h"

#include <vector>

constexpr ImplementationID kVLMTableTagScriptProviderImpl{0xE2C05};
constexpr ClassID kVLMTableTagScriptProviderBoss{0xE2C05};
constexpr ScriptID kVLTableTagScriptID = MakeScriptID("VLta");

// What the data-merge plug-in registers for the property.
std::vector<ImplementationDef> TableTagScriptImplementations();
std::vector<BossClassDef> TableTagScriptBosses();
std::vector<ScriptProviderDef> TableTagScriptProviders();
