// Translation of byte buffers; see ByteTranslation.h.
#include "ByteTranslation.h"

#include "TransTables.h"

namespace {

// Compacts the buffer in place: the write position never passes the read position, so each byte is
// read before it can be overwritten. Of 3 bytes with the middle one not kept, 2 remain.
void Translate(const TransTable& table, uint8* buffer, int32* length) {
    if (!buffer || !length || *length <= 0 || table.name[0] == 0) return;
    int32 out = 0;
    for (int32 i = 0; i < *length; ++i) {
        const uint8 byte = buffer[i];
        if (table.keep[byte]) buffer[out++] = table.map[byte];
    }
    *length = out;
}

}  // namespace

void ApplyTranslationTable(uint8* buffer, int32* length) { Translate(GetImportTransTable(), buffer, length); }
void ApplyExportTranslation(uint8* buffer, int32* length) { Translate(GetExportTransTable(), buffer, length); }
