// What dialogs, reports and module requests tell about the current data source (its name, where
// it lies, its data type, a definition's picture search settings and query texts as C strings),
// and the two conversions of fetched text buffers that the merge applies before placing text.
//
// C strings and buffers given back are new memory blocks from the memory-block service; the
// caller frees them with FreeMemoryBlock. Functions taking a status return it unchanged, doing
// nothing, when it is not 0.
#pragma once

#include "DataSource.h"
#include "PMString.h"
#include "PMTypes.h"
#include "RecordDefinition.h"

// A C string could not be had for an answer.
constexpr int16 kDataSourceInfoNoMemory = -108;
// What the user sees for a data source that cannot be told.
constexpr const char* kNoDataSourceKey = "0x1B9E00kTGPXDefaultNoneString";

// Probes the definition's source. `path` receives a new C string: the data file's path (UTF-8)
// when the source is configured, else empty; `odbcName` and `httpName` (256 bytes each, may be
// null) the data-source names of the module settings; `usable` (may be null) whether the source
// can be used as it is. A probe status is returned with no output set. Without a definition or a
// path output, 0 and nothing done.
[[nodiscard]] int16 RunDataSourceTest(const RecordDefinition* definition, char** path, unsigned char* odbcName,
                                      unsigned char* httpName, bool* usable, int16 status);
// The definition's picture search path as a new C string (null first), its sub-folders flag and
// enable flag; every output may be null.
[[nodiscard]] int16 GetPictureSearchSettings(const RecordDefinition* definition, char** path, bool* subFolders,
                                             bool* enable, int16 status);

// The short name of the current definition's source by its usable access mode: the data file's
// name for a text file (also for a module definition whose module does not answer), the ODBC or
// HTTP data-source name otherwise. Empty without a current definition, when the probe fails or
// the source is not configured.
void GetDataSourceDisplayName(PMString& name);
// The same as a length-prefixed string of at most 255 characters (256-byte destination).
void GetDataSourceLocationPStr(unsigned char* location);
// The data file's full path of the current definition's source when it is configured and has
// one; the translated text of kNoDataSourceKey otherwise. Returns `text`.
PMString& GetDataSourceLocationText(PMString& text);

// A new block of length + 1 bytes with the characters and a terminating NUL (null first).
[[nodiscard]] int16 PStrToNewCStr(const unsigned char* text, char** cString, int16 status);
// The full path of the named translation table (its folders made) in the system code page as a
// new C string; empty when the path cannot be built. Returns 0 (or the status passed in), or
// kDataSourceInfoNoMemory with *cString null.
[[nodiscard]] int16 GetTransTablePathAsCStr(const char* tableName, char** cString, int16 status);

// Replaces a block of text in the system code page by its UTF-8 form (no terminator) and sets the
// length; the old block is freed. Nothing changes for a missing block or when the new block cannot
// be had.
void ConvertBufferToUTF8(uint8** buffer, int32* length);
// Replaces a block of UTF-8 text by the single bytes of its characters below 256, dropping the
// others; the old block is freed. A lead byte whose following bytes would lie past the block's
// end is dropped with them: nothing outside the block is read. Nothing changes for a missing
// block or when the new block cannot be had.
void ConvertUTF8BufferToSingleByte(uint8** buffer, int32* length);
