/*
 * Keeps a document's tag display settings and tag block, and moves them to and from the host's
 * stream. A setter first makes sure there is something to change and a database to change it in,
 * then calls PreDirty before touching a member, all inside one transaction. The block and its
 * length change together, with length -1 marking that no block counts as set.
 */
#include "DocDataBlockImpl.h"

#include "IDataBase.h"
#include "IPMStream.h"
#include "MemoryShims.h"
#include "StoredTagBlock.h"

TGPXDocPrefs::~TGPXDocPrefs() { FreeBlock(); }

void TGPXDocPrefs::FreeBlock() {
    // Leaves fBlockLength alone, so a caller that goes on using the object must set it to match.
    FreeMemoryBlock(fBlock);
    fBlock = nullptr;
}

void TGPXDocPrefs::SetTagDisplayValue(bool16 displayed) {
    if (displayed == fTagsDisplayed) return;
    IDataBase* db = ::GetDataBase(this);
    if (!db) return;
    db->BeginTransaction();
    PreDirty();
    fTagsDisplayed = displayed;
    db->EndTransaction();
}

void TGPXDocPrefs::SetFlagBit(int16 bit, bool16 on) {
    // Only the given bit moves: flags 3 with bit 2 switched off give 3 & ~2 = 1, and unknown bits
    // are kept.
    const int16 flags = static_cast<int16>(on ? (fFlags | bit) : (fFlags & ~bit));
    if (flags == fFlags) return;
    IDataBase* db = ::GetDataBase(this);
    if (!db) return;
    db->BeginTransaction();
    PreDirty();
    fFlags = flags;
    db->EndTransaction();
}

void TGPXDocPrefs::SetTagsHighlighted(bool16 highlighted) { SetFlagBit(kDocPrefsTagsHighlightedBit, highlighted); }
void TGPXDocPrefs::SetChartTagsDisplayed(bool16 displayed) { SetFlagBit(kDocPrefsChartTagsDisplayedBit, displayed); }

void* TGPXDocPrefs::CopyBlock() const {
    // After SetBlock(nullptr) a zero-byte block is held under length -1; it is reported as no
    // block.
    return fBlockLength == kDocPrefsNoBlockLength ? nullptr : CopyHeldBlock(fBlock);
}

bool TGPXDocPrefs::SetBlock(const void* block) {
    IDataBase* db = ::GetDataBase(this);
    if (!db) return false;
    // The copy is made before the held block goes, so that running out of memory loses nothing.
    void* copy = block ? CopyHeldBlock(block) : AllocateMemoryBlock(0);
    if (!copy) return false;
    db->BeginTransaction();
    PreDirty();
    FreeBlock();
    fBlock = copy;
    fBlockLength = block ? GetMemoryBlockSize(copy) : kDocPrefsNoBlockLength;
    db->EndTransaction();
    return true;
}

void TGPXDocPrefs::ReadWrite(IPMStream* s, ImplementationID) {
    s->XferInt16(fTagsDisplayed);
    s->XferInt16(fFlags);
    if (s->IsReading()) {
        // Undo and revert read into a living object: its block goes first.
        FreeBlock();
        fBlockLength = kDocPrefsNoBlockLength;
        int32 length = 0;
        s->XferInt32(length);
        if (length < kDocPrefsNoBlockLength) {
            s->SetError(kDocumentDamagedError);
            return;
        }
        // -1 is a marker, not a size, so it is read as 0 bytes; fBlockLength still takes the
        // stored -1 below.
        fBlock = ReadStoredTagBlock(s, length == kDocPrefsNoBlockLength ? 0 : length);
        if (fBlock) fBlockLength = length;
        return;
    }
    // The length written always matches the bytes that follow: the held block's own size, or -1
    // with no bytes.
    const bool none = fBlockLength == kDocPrefsNoBlockLength || !fBlock;
    int32 length = none ? kDocPrefsNoBlockLength : GetMemoryBlockSize(fBlock);
    s->XferInt32(length);
    if (!none) WriteStoredTagBlock(s, fBlock, length);
}
