// Translation of byte buffers through the loaded translation tables (merge/TransTables.h): the
// data sources translate every value they read through the import table, the exported data
// report every byte it writes through the export table.
#pragma once

#include "PMTypes.h"

// Maps the buffer in place through the import table: a byte whose keep flag is set becomes its
// target, the others are dropped; *length becomes the bytes kept (the buffer never grows). Does
// nothing while no table is loaded, for a missing buffer or length, or a length of 0 or less.
void ApplyTranslationTable(uint8* buffer, int32* length);
// The same through the export table.
void ApplyExportTranslation(uint8* buffer, int32* length);
