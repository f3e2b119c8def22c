// Item data blocks; see ItemDataBlocks.h.
#include "ItemDataBlocks.h"

#include "DataTagAttrIDs.h"
#include "DocDataBlock.h"
#include "FrameTagData.h"
#include "ICommand.h"
#include "TagBlocks.h"
#include "WorkspaceUtils.h"

#include <cstring>

namespace {

// Looks up `key` in a copy of a stored tag block, freeing the copy.
[[nodiscard]]
bool FindInBlockCopy(void* copy, uint32 key, void** block, int32* length) {
    const bool found = FindTagRecord(copy, key, block, length);
    FreeMemoryBlock(copy);
    return found;
}

// A copy of a stored block to edit. A zero-byte block is what an item or document that was never
// given records holds after it is read back from a file: it holds nothing, and the edit starts
// from no block. Sets `*failed` when the stored block could not be copied.
void* CopyForEdit(void* copy, bool storedHasBytes, bool* failed) {
    *failed = !copy && storedHasBytes;
    if (copy && GetMemoryBlockSize(copy) == 0) {
        FreeMemoryBlock(copy);
        return nullptr;
    }
    return copy;
}

void ClearOutputs(void** block, int32* length) {
    if (block) *block = nullptr;
    if (length) *length = 0;
}

[[nodiscard]]
bool GetDocumentRecord(IDataBase* db, uint32 key, void** block, int32* length, int16 productMode) {
    void* data = nullptr;
    int32 dataLength = 0;
    bool found = false;
    {
        InterfacePtr<ITGPXDocPrefs> prefs(
            static_cast<ITGPXDocPrefs*>(WorkspaceUtils::QueryDocWorkspace(db, IID_ITGPXDOCPREFS)));
        if (prefs) found = FindInBlockCopy(prefs->CopyBlock(), key, &data, &dataLength);
    }
    if (!found || dataLength == 0) {
        // Not there, or there without data: a document of an older build keeps it in the older
        // interface of the mode. Without it there, a record of no data is still the record.
        const InterfaceID older = productMode == kFrameTagMergeMode ? IID_ITGPXOLDERDOCDATA : IID_ITGOLDERDOCDATA;
        InterfacePtr<ITGPXOlderDocData> olderData(
            static_cast<ITGPXOlderDocData*>(WorkspaceUtils::QueryDocWorkspace(db, older)));
        void* olderCopy = nullptr;
        int32 olderLength = 0;
        if (olderData && FindInBlockCopy(olderData->CopyBlock(), key, &olderCopy, &olderLength)) {
            FreeMemoryBlock(data);
            data = olderCopy;
            dataLength = olderLength;
            found = true;
        }
    }
    if (found && block) *block = data;
    else FreeMemoryBlock(data);
    if (found && length) *length = dataLength;
    return found;
}

[[nodiscard]]
bool GetPageItemRecord(const UIDRef& item, uint32 key, void** block, int32* length, int16 productMode) {
    InterfacePtr<ITGPXFrameTagData> tag(item, FrameTagDataIID(productMode));
    if (!tag) return false;
    return FindInBlockCopy(tag->CopyBlock(), key, block, length);
}

// Kind 0: the edited copy replaces the document data block; the interface keeps its own copy.
[[nodiscard]]
bool SetDocumentRecord(IDataBase* db, uint32 key, const void* data, int32 length) {
    InterfacePtr<ITGPXDocPrefs> prefs(static_cast<ITGPXDocPrefs*>(WorkspaceUtils::QueryDocWorkspace(db, IID_ITGPXDOCPREFS)));
    if (!prefs) return false;
    bool failed = false;
    void* edited = CopyForEdit(prefs->CopyBlock(), prefs->GetBlockLength() > 0, &failed);
    if (failed) return false;
    const bool done = PutTagRecord(&edited, key, data, length) && prefs->SetBlock(edited);
    FreeMemoryBlock(edited);
    return done;
}

// Kind 1: the edited copy goes to the item through the mode's set-data command, which copies it
// into the item's tag data of that mode only.
[[nodiscard]]
bool SetPageItemRecord(const UIDRef& item, uint32 key, const void* data, int32 length, int16 productMode) {
    InterfacePtr<ITGPXFrameTagData> tag(item, FrameTagDataIID(productMode));
    if (!tag) return false;
    bool failed = false;
    void* edited = CopyForEdit(tag->CopyBlock(), tag->GetBlockLength() > 0, &failed);
    if (failed) return false;
    if (!PutTagRecord(&edited, key, data, length)) {
        FreeMemoryBlock(edited);
        return false;
    }
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(FrameTagSetDataCmdClass(productMode)));
    InterfacePtr<ITGPXFrameTagData> cmdData(cmd, IID_ITGPXFRAMETAGDATA);
    if (!cmdData) {
        FreeMemoryBlock(edited);
        return false;
    }
    cmdData->SetTable(PMString(productMode == kFrameTagMergeMode ? kPlexoraProductWord : kTarrigoProductWord));
    cmdData->SetBlock(edited);  // the command's data owns it now
    cmd->SetItemList(UIDList(item));
    return CmdUtils::ProcessCommand(cmd) == kSuccess;
}

IDataBase* DocumentDataBase(IDocument* document) { return document ? document->GetDocDataBase() : nullptr; }

uint16 ReadBig16(const unsigned char* at) { return static_cast<uint16>((at[0] << 8) | at[1]); }
void WriteBig16(unsigned char* at, uint16 value) {
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value);
}

// The swapped fields of the setup record: four int16 at 0, one int32 at 8.
constexpr int32 kSetupRecordShortCount = 4;
constexpr int32 kSetupRecordLongOffset = 8;
constexpr int32 kSetupRecordBytesOffset = 12;

void SetupRecordToHost(const unsigned char* stored, unsigned char* record) {
    for (int32 i = 0; i < kSetupRecordShortCount; ++i) {
        const uint16 value = ReadBig16(stored + 2 * i);
        std::memcpy(record + 2 * i, &value, sizeof value);
    }
    const uint32 value = ReadTagBlockWord(stored + kSetupRecordLongOffset);
    std::memcpy(record + kSetupRecordLongOffset, &value, sizeof value);
    std::memcpy(record + kSetupRecordBytesOffset, stored + kSetupRecordBytesOffset,
                kSetupRecordSize - kSetupRecordBytesOffset);
}

void SetupRecordToStored(const unsigned char* record, unsigned char* stored) {
    for (int32 i = 0; i < kSetupRecordShortCount; ++i) {
        uint16 value = 0;
        std::memcpy(&value, record + 2 * i, sizeof value);
        WriteBig16(stored + 2 * i, value);
    }
    uint32 value = 0;
    std::memcpy(&value, record + kSetupRecordLongOffset, sizeof value);
    WriteTagBlockWord(stored + kSetupRecordLongOffset, value);
    std::memcpy(stored + kSetupRecordBytesOffset, record + kSetupRecordBytesOffset,
                kSetupRecordSize - kSetupRecordBytesOffset);
}

}  // namespace

bool GetItemDataBlock(const UIDRef& item, int16 kind, uint32 key, void** block, int32* length, int16 productMode) {
    ClearOutputs(block, length);
    if (!item.GetDataBase()) return false;
    if (kind == kItemDataDocument) return GetDocumentRecord(item.GetDataBase(), key, block, length, productMode);
    if (kind == kItemDataPageItem && item.IsValid()) return GetPageItemRecord(item, key, block, length, productMode);
    return false;
}

bool SetItemDataBlock(const UIDRef& item, int16 kind, uint32 key, void* block, int32 length, int16 productMode) {
    bool done = false;
    const bool sized = !block || (length >= 0 && length <= GetMemoryBlockSize(block));
    if (sized && item.GetDataBase()) {
        const int32 dataLength = block ? length : 0;
        if (kind == kItemDataDocument) done = SetDocumentRecord(item.GetDataBase(), key, block, dataLength);
        else if (kind == kItemDataPageItem && item.IsValid())
            done = SetPageItemRecord(item, key, block, dataLength, productMode);
    }
    FreeMemoryBlock(block);
    return done;
}

bool AccessDocumentSetupRecord(IDocument* document, int16 operation, unsigned char* record, int16 productMode) {
    IDataBase* db = DocumentDataBase(document);
    if (!db || !record) return false;
    const UIDRef ref(db, document->GetDocWorkSpace());
    if (operation == kItemDataRead) {
        void* stored = nullptr;
        int32 length = 0;
        if (!GetItemDataBlock(ref, kItemDataDocument, kCurrentSetupTagKey, &stored, &length, productMode)) return false;
        const bool whole = length >= kSetupRecordSize;
        if (whole) SetupRecordToHost(static_cast<const unsigned char*>(stored), record);
        FreeMemoryBlock(stored);
        return whole;
    }
    if (operation == kItemDataWrite) {
        void* stored = AllocateMemoryBlock(kSetupRecordSize);
        if (!stored) return false;
        SetupRecordToStored(record, static_cast<unsigned char*>(stored));
        return SetItemDataBlock(ref, kItemDataDocument, kCurrentSetupTagKey, stored, kSetupRecordSize, productMode);
    }
    return false;
}

bool AccessDocumentDefinitionText(IDocument* document, int16 operation, MemoryHandle* handle, int16 productMode) {
    IDataBase* db = DocumentDataBase(document);
    if (!db) return false;
    const UIDRef ref(db, document->GetDocWorkSpace());
    if (operation == kItemDataRead) {
        if (!handle) return false;
        *handle = nullptr;
        void* stored = nullptr;
        int32 length = 0;
        if (!GetItemDataBlock(ref, kItemDataDocument, kRecordDefinitionTagKey, &stored, &length, productMode) ||
            length <= 0) {
            FreeMemoryBlock(stored);
            return false;
        }
        MemoryHandle text = AllocateClearedMemoryHandle(length);
        if (text) std::memcpy(*text, stored, static_cast<size_t>(length));
        FreeMemoryBlock(stored);
        *handle = text;
        return text != nullptr;
    }
    if (operation == kItemDataWrite) {
        const int32 length = handle ? GetMemoryHandleSize(*handle) : 0;
        if (length <= 0)
            return SetItemDataBlock(ref, kItemDataDocument, kRecordDefinitionTagKey, nullptr, 0, productMode);
        void* text = AllocateClearedMemoryBlock(length);
        if (!text) return false;
        std::memcpy(text, **handle, static_cast<size_t>(length));
        return SetItemDataBlock(ref, kItemDataDocument, kRecordDefinitionTagKey, text, length, productMode);
    }
    return false;
}

// ---- Frame tag helper --------------------------------------------------------------------------

namespace {
// Every page item has the interface; an item is tagged once its merge-mode data holds something
// (a name, a block, or a label). Catalog-mode data alone does not make it tagged.
bool IsTagged(IDataBase* db, UID uid) {
    InterfacePtr<ITGPXFrameTagData> tag(db, uid, IID_ITGPXFRAMETAGDATA);
    if (!tag) return false;
    return !tag->GetTable().IsEmpty() || !tag->GetKey().IsEmpty() || !tag->GetField().IsEmpty() ||
           !tag->GetValue().IsEmpty() || tag->GetBlockLength() > 0 || !tag->GetLabel().IsEmpty();
}
}  // namespace

bool TGPXFrameTagHelper::HasTaggedItems(const UIDList& items) const {
    for (UID uid : items)
        if (IsTagged(items.GetDataBase(), uid)) return true;
    return false;
}

int32 TGPXFrameTagHelper::CollectItemTagNames(const UIDList& items, std::vector<PMString>& names) const {
    for (UID uid : items) {
        if (!IsTagged(items.GetDataBase(), uid)) continue;
        InterfacePtr<ITGPXFrameTagData> tag(items.GetDataBase(), uid, IID_ITGPXFRAMETAGDATA);
        const PMString& label = tag->GetLabel();
        bool held = false;
        for (const PMString& name : names) held = held || name == label;
        if (!held) names.push_back(label);
    }
    return items.Length();
}

void TGPXFrameTagHelper::RemoveUntaggedItems(UIDList& items) const {
    for (int32 i = items.Length() - 1; i >= 0; --i)
        if (!IsTagged(items.GetDataBase(), items.At(i))) items.Remove(i);
}

// The command's data is given only the label: the set-data command then changes only the items'
// labels. A number (or any other field) would make it copy the data's empty names and missing
// block onto every item, erasing their link records.
ErrorCode TGPXFrameTagHelper::ApplyTagToItems(const UIDList& items, const PMString& label) const {
    if (items.IsEmpty()) return kFailure;
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kTGPXFrameTagSetDataCmdBoss));
    InterfacePtr<ITGPXFrameTagData> data(cmd, IID_ITGPXFRAMETAGDATA);
    if (!data) return kFailure;
    data->SetLabel(label);
    cmd->SetItemList(items);
    return CmdUtils::ProcessCommand(cmd);
}
