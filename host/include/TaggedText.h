// Tagged text: story text with its plug-in character attributes written as tags, the form in
// which tagged text is exported from a story and imported into one.
//
// The form (either encoding of IAttrImportExport.h):
// - characters of the text as they are, except "<", ">" and "\", which are written "\<", "\>"
//   and "\\";
// - before each character run carrying attributes with an IAttrImportExport, one opening tag per
//   such attribute in class order, "<" NAME ":" VALUE ">", where NAME is the attribute's
//   translated tag name and VALUE what its WriteValue writes; after the run's characters the
//   closing tags "<" NAME ":>" in the same order. Host attributes, attributes whose plug-in is
//   not loaded and attributes without a tag name are not written.
// Reading undoes a backslash before any unit (in names, values and text). A tag name matches the
// translated tag name or abbreviation of an attribute class of a loaded plug-in; an opening tag
// holds until its closing tag or the end of the text.
#pragma once

#include "HostAPI.h"
#include "IAttrImportExport.h"
#include "UIDRef.h"

#include <vector>

class TaggedTextUtils {
public:
    // The characters [start, start + length) of `story` (a negative length: to the end) as tagged
    // text in `encoding`. kFailure for a story that is not one or a range outside its text.
    HOST_API static ErrorCode ExportText(const UIDRef& story, int32 start, int32 length, int32 encoding,
                                         std::vector<uint8>* out);
    // Inserts the characters of tagged text at `index` of `story` and puts on each tagged range a
    // new attribute of the tag's class holding the tag's value (through SetValueFromText). All of
    // it is one undo step; `*inserted` (when given) is the number of characters inserted.
    // Nothing changes, and kFailure is returned, when a tag is malformed, names no attribute class
    // or holds a value its attribute refuses; errors of the text commands are returned as they
    // come.
    HOST_API static ErrorCode ImportText(const UIDRef& story, int32 index, const std::vector<uint8>& bytes,
                                         int32 encoding, int32* inserted = nullptr);
};
