// The data-tag attribute in tagged text: its tag name and abbreviation (per mode), its value text
// and the reverse conversion, so that a text link survives being exported as tagged text and
// imported again.
//
// Value text: table "_" key "_" field "_" value "_" id "_" block, the id in decimal (with a minus
// sign when negative) and the block as two upper-case hex digits per byte, nothing for no block:
// "Plexora_Highlight_Green_Spare_1234_001FA0".
//
// Reading a value text (SetValueFromText):
// - the block's hex is the text after the last "_", the id the text between the one before it (or
//   the start) and that last "_"; the names are what lies before the id, split at "_" from the
//   left into table, key and field, the value name taking the rest (it may hold "_"). Names that
//   are not there keep their start texts (the default keys, untranslated);
// - an id that is not a whole number, a character among the hex that is not a hex digit (either
//   case is one), or an odd number of hex digits, refuses the text (kAttrValueInvalid) and the
//   attribute stays as it was; the block holds exactly the bytes written;
// - when the block cannot be allocated, the names and the id are set, the block stays as it was,
//   and the result is still kAttrValueSet.
#pragma once

#include "IAttrImportExport.h"

class ITGPXDataTagTextAttr;

class TGPXAttrImportExport : public CPMUnknown<IAttrImportExport> {
public:
    // The tag name and abbreviation follow the class of the boss; empty on any other class.
    explicit TGPXAttrImportExport(BossObject* boss);

    void GetTagName(PMString& name) const override { name = fTagName; }
    void GetTagAbbreviation(PMString& abbreviation) const override { abbreviation = fTagAbbreviation; }
    void GetValueText(PMString& text) const override;
    int32 SetValueFromText(const PMString& text) override;
    InterfaceID GetAttributeInterface() const override;
    ClassID GetAttributeClass() const override { return fBoss->GetClass(); }
    void TransferValue(IPMStream* stream, int32 encoding) override;
    void ReadValue(IPMStream*, int32) override {}
    // Writes the value text unit by unit: units below 0x20, 0x21 to 0x2C, 0x2F, 0x3A to 0x40,
    // 0x5B to 0x60 and 0x7B to 0x7F get a backslash before them ("_" is written "\_"). Unicode
    // units go out as they lie in memory; otherwise each piece is converted to Windows-1252.
    void WriteValue(IPMStream* stream, int32 encoding) override;

private:
    PMString fTagName;
    PMString fTagAbbreviation;
};
