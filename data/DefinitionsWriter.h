// The record definitions text writer: one definition as the text that DefinitionsReader.h reads
// back, in a fixed order and layout.
//
// Layout: each line is its indent (TABs), the value text, a space and the keyword when both are
// there, a semicolon when the line has a keyword, then CR LF. Values of one statement are
// separated by one space: flags TRUE or FALSE, numbers in decimal, texts with a backslash before
// every double quote, single quote and backslash. Texts that always go in double quotes are
// quoted also when empty; the others are quoted when they would not read back as they are
// unquoted (empty, or holding a space, TAB, comma, semicolon or quote). CR and LF, which the
// reader drops wherever they stand, are left out of values, so that a line break in the text is
// always a line break between statements. A line is as long as its values make it.
//
// Passwords are never written in plain: `odbcPassword` and `httpPassword` hold the password
// protected for the current user (DataProtection.h), which the reader restores.
#pragma once

#include "FileLayer.h"
#include "MemoryShims.h"
#include "PMTypes.h"

struct RecordDefinition;

constexpr int16 kDefTextWriteFailed = 47;     // the file write failed or wrote less than the text;
                                              // also a password that could not be protected
constexpr int16 kDefTextNoMemoryForText = 135;  // the memory handle could not grow

// Appends the text of the definition to the open file (at its position) and/or to the end of the
// memory handle. Returns the status unchanged when it is not 0; else 0 or the first failure, at
// which the writing stops (what was written before stays). A null definition writes nothing.
[[nodiscard]]
int16 WriteDefinitionText(const RecordDefinition* definition, FileDescriptor file, MemoryHandle handle, int16 status);

// What a text leaves out. The text a document carries goes wherever the document goes: it is
// written without the two passwords, even in their protected form.
struct DefinitionTextOptions {
    bool passwords = true;
};
int16 WriteDefinitionText(const RecordDefinition* definition, FileDescriptor file, MemoryHandle handle,
                          const DefinitionTextOptions& options, int16 status);
