// How a plug-in's text attribute travels in tagged text: a tag name and abbreviation, its value
// as one text, and the reverse conversion. The host's tagged-text export and import
// (TaggedText.h) ask every attribute of a run that has this interface; attributes without it are
// not written.
#pragma once

#include "IPMUnknown.h"
#include "PMString.h"

class IPMStream;

constexpr InterfaceID IID_IATTRIMPORTEXPORT{0x7F030121};

// Encodings of tagged text. The Unicode form carries UTF-16 units as they lie in memory (two
// bytes each, the machine's order); every other value means the platform 8-bit form
// (Windows-1252).
constexpr int32 kTaggedTextPlatform = 0;
constexpr int32 kTaggedTextUnicode = 4;

// Results of SetValueFromText.
constexpr int32 kAttrValueSet = 0;       // the attribute now holds the value
constexpr int32 kAttrValueInvalid = 1;   // the text is not a value of the attribute; nothing changed
constexpr int32 kAttrValueNoTarget = 3;  // no attribute to set, or no text; nothing changed

class IAttrImportExport : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IATTRIMPORTEXPORT;

    // The tag's name and abbreviation (string keys; the host translates them).
    virtual void GetTagName(PMString& name) const = 0;
    virtual void GetTagAbbreviation(PMString& abbreviation) const = 0;
    // The value of the attribute on the same boss as text.
    virtual void GetValueText(PMString& text) const = 0;
    // Reads a value text into the attribute on the same boss; kAttrValueSet, kAttrValueInvalid or
    // kAttrValueNoTarget.
    virtual int32 SetValueFromText(const PMString& text) = 0;
    // The attribute's value interface and class.
    virtual InterfaceID GetAttributeInterface() const = 0;
    virtual ClassID GetAttributeClass() const = 0;
    // Moves the value between the attribute and a tagged-text stream in `encoding`; only the
    // writing direction carries anything (the host parses tagged text itself and hands the value
    // to SetValueFromText).
    virtual void TransferValue(IPMStream* stream, int32 encoding) = 0;
    virtual void ReadValue(IPMStream* stream, int32 encoding) = 0;
    // Writes the value, escaped for tagged text, to a writing stream.
    virtual void WriteValue(IPMStream* stream, int32 encoding) = 0;
};
