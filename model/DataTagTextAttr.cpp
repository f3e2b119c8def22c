// The data-tag text attribute and its stored form.
#include "DataTagTextAttr.h"

#include "IPMStream.h"
#include "MemoryShims.h"
#include "StoredTagBlock.h"

namespace {

// Names are document data, never string keys.
PMString DataText(const PMString& text) {
    PMString copy(text);
    copy.SetTranslatable(false);
    return copy;
}

}  // namespace

TGPXDataTagTextAttr::TGPXDataTagTextAttr(BossObject* boss) : CPMUnknown<ITGPXDataTagTextAttr>(boss) {
    fTable.SetTranslatable(false);
    fKey.SetTranslatable(false);
    fField.SetTranslatable(false);
    fValue.SetTranslatable(false);
    fDescription.SetTranslatable(false);
}

TGPXDataTagTextAttr::~TGPXDataTagTextAttr() { DropBlock(); }

void TGPXDataTagTextAttr::SetTable(const PMString& table) { fTable = DataText(table); }
void TGPXDataTagTextAttr::SetKey(const PMString& key) { fKey = DataText(key); }
void TGPXDataTagTextAttr::SetField(const PMString& field) { fField = DataText(field); }
void TGPXDataTagTextAttr::SetValue(const PMString& value) { fValue = DataText(value); }

// The text is built in a member and returned by reference, so the next call rewrites what an
// earlier caller still refers to; copy it to keep it. The names Plexora, Highlight, Green and
// Spare give <Plexora_Highlight_Green_Spare>.
const PMString& TGPXDataTagTextAttr::GetDescription() const {
    fDescription.Clear();
    fDescription.Append(u'<');
    fDescription.Append(fTable);
    fDescription.Append(u'_');
    fDescription.Append(fKey);
    fDescription.Append(u'_');
    fDescription.Append(fField);
    fDescription.Append(u'_');
    fDescription.Append(fValue);
    fDescription.Append(u'>');
    return fDescription;
}

const int32& TGPXDataTagTextAttr::SetID(const int32& id) {
    fID = id;
    // Refers to the held id, not to the argument, so it stays valid when a temporary was passed.
    return fID;
}

void* TGPXDataTagTextAttr::CopyBlock() const { return CopyHeldBlock(fBlock); }

void TGPXDataTagTextAttr::SetBlock(void* block) {
    // Handing back the block already held must not free it, since the next line stores that same
    // pointer; its length is then read afresh.
    if (block != fBlock) DropBlock();
    fBlock = block;
    fBlockLength = block ? GetMemoryBlockSize(block) : 0;
}

void TGPXDataTagTextAttr::DropBlock() {
    if (fBlock) FreeMemoryBlock(fBlock);
    fBlock = nullptr;
    fBlockLength = 0;
}

void TGPXDataTagTextAttr::ReadWrite(IPMStream* s, ImplementationID) {
    s->XferInt32(fID);
    fTable.ReadWrite(s);
    fKey.ReadWrite(s);
    fField.ReadWrite(s);
    fValue.ReadWrite(s);
    // A local copy, because reading overwrites it with the stored length, which may reach
    // fBlockLength only once a block is held.
    int32 length = fBlockLength;
    s->XferInt32(length);
    if (s->IsWriting()) {
        WriteStoredTagBlock(s, fBlock, length);
        return;
    }
    // The held block goes first; the stored length is trusted only as far as the stream reaches.
    DropBlock();
    fBlock = ReadStoredTagBlock(s, length);
    // Without a block the length stays at the 0 that DropBlock left.
    if (fBlock) fBlockLength = length;
}
