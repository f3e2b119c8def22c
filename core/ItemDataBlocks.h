// Item data blocks: the data-merge plug-in's access to the keyed records it keeps with documents
// and page items. The storage belongs to the model plug-in: the document data block
// (ITGPXDocPrefs on the document workspace) and the page-item tag data (ITGPXFrameTagData, one
// interface per product mode), each holding one tag block (TagBlockFormat.h). Records are got and
// set by their four-character key; two document records have accessors of their own: the
// current-setup record ("AQMs") and the text of the document's record definition ("AQMg").
//
// | kind        | product mode | read from                                             | written through               |
// |-------------|--------------|-------------------------------------------------------|-------------------------------|
// | 0 document  | any          | ITGPXDocPrefs (0xC3902), then the older interface of   | ITGPXDocPrefs' block, replaced |
// |             |              | the mode (0xC3900 merge, 0xACE00 catalog)              | in the caller's transaction   |
// | 1 page item | 0 merge      | ITGPXFrameTagData 0xC3B00 on the item                  | set-data command 0xC3B03      |
// | 1 page item | 1 catalog    | ITGPXFrameTagData 0xC3800 on the item                  | set-data command 0xC3803      |
//
// Any mode other than 0 is catalog mode. No call shows an alert: every failure answers false and
// leaves the stored data as it was. A stored block that is not sound (its size disagrees with its
// header, its records do not add up, a key is there twice) yields only the records before the
// damage on reading and is never edited: a set answers false and keeps its bytes, so that no record
// is lost behind the user's back.
#pragma once

#include "IDocument.h"
#include "IPMUnknown.h"
#include "MemoryShims.h"
#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <vector>

// ---- Older document data -----------------------------------------------------------------------

// Documents written by older builds keep their records in a document data interface of the
// product mode on the workspace. Nothing in this system implements it any more; it is only read.
constexpr InterfaceID IID_ITGPXOLDERDOCDATA{0xC3900};  // merge mode
constexpr InterfaceID IID_ITGOLDERDOCDATA{0xACE00};    // catalog mode

class ITGPXOlderDocData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXOLDERDOCDATA;
    // A new memory block with a copy of the tag block, owned by the caller; null when none is held.
    virtual void* CopyBlock() const = 0;
};

// ---- Records by key ----------------------------------------------------------------------------

constexpr int16 kItemDataDocument = 0;
constexpr int16 kItemDataPageItem = 1;

// Looks up the record of `key` (MakeTagKey) with the item: for kind 0 in the document of
// `item`'s database (any object of it names the document), for kind 1 in the tag data of the
// page item `item` of the product mode. Answers whether it is found. When found, `*block` (when
// asked for) is a new memory block with a copy of the data, which the caller frees, and `*length`
// (when asked for) its length; else they are null and 0. Kind 0 takes the older interface of the
// mode when the document data block holds no record of the key, or one of no data.
[[nodiscard]] bool GetItemDataBlock(const UIDRef& item, int16 kind, uint32 key, void** block, int32* length,
                                    int16 productMode);

// Puts the record of `key` with the item: any record of the key is removed and, with `block`, its
// first `length` bytes become the record at the end of the tag block; without `block` the record
// is only removed. `block` (a memory block of the service, or null) is taken over and freed in
// every case. Kind 0 replaces the document data block inside the caller's command or sequence;
// kind 1 runs the mode's set-data command on the one page item, one undo step that changes only
// that mode's tag data. Answers true when the record was stored; false when nothing changed: a
// missing item or interface, a length outside 0 to the block's size, a stored block that is not
// sound, memory running out, or a command that cannot be made or fails.
[[nodiscard]] bool SetItemDataBlock(const UIDRef& item, int16 kind, uint32 key, void* block, int32 length,
                                    int16 productMode);

// ---- Document records --------------------------------------------------------------------------

constexpr int16 kItemDataRead = 1;
constexpr int16 kItemDataWrite = 2;

// The current-setup record ("AQMs", 620 bytes): the int16 fields at 0, 2, 4 and 6 and the int32
// at 8 are big-endian in the document and in host order in memory; the rest are bytes copied as
// they are: reserved 12..59, the length-prefixed name (text[48]) of the record definition the
// document uses at 60, reserved 108..619.
constexpr int32 kSetupRecordSize = 620;
constexpr int32 kSetupRecordDefinitionName = 60;
constexpr int32 kSetupRecordDefinitionNameSize = 48;

// Reads (kItemDataRead) the document's record into the 620 bytes at `record`, or writes
// (kItemDataWrite) them into it. A read answers 0 when the document holds no record of at least
// 620 bytes (a shorter one counts as absent) and then leaves `record` alone. A write answers
// false when the record could not be stored (see SetItemDataBlock). Writes go inside the caller's
// command or sequence.
[[nodiscard]] bool AccessDocumentSetupRecord(IDocument* document, int16 operation, unsigned char* record,
                                             int16 productMode);

// The text of the document's record definition ("AQMg"), raw bytes without a terminator. Read:
// `*handle` is set to a new memory handle with a copy of the text (the caller frees it), or to
// null and false is answered when there is no text. Write: the text of `*handle` (which stays
// the caller's) replaces the stored one; a missing handle, or one without data, removes it;
// false when that could not be stored.
[[nodiscard]] bool AccessDocumentDefinitionText(IDocument* document, int16 operation, MemoryHandle* handle,
                                                int16 productMode);

// ---- Frame tag helper --------------------------------------------------------------------------

// What the frame selection suite does with lists of page items, always on their merge-mode tag
// data (0xC3B00). The label is the tag name: the helper reads and sets only the label, so that
// applying a tag never touches the names, numbers or tag blocks (and so the links) of the items.
class TGPXFrameTagHelper {
public:
    virtual ~TGPXFrameTagHelper() = default;
    // True when any item of the list carries the tag data: its merge-mode tag data holds a name, a
    // block or a label (false for an empty list).
    [[nodiscard]] virtual bool HasTaggedItems(const UIDList& items) const;
    // Appends the label of each item that carries the tag data, unless `names` holds it already
    // (exact comparison), in item order; answers the list's length.
    virtual int32 CollectItemTagNames(const UIDList& items, std::vector<PMString>& names) const;
    // Removes, from the last item to the first, every item that does not carry the tag data.
    virtual void RemoveUntaggedItems(UIDList& items) const;
    // Sets the label of the items' tag data through one set-data command (one undo step); answers
    // the command's error code, 1 when the list is empty or the command cannot be made.
    [[nodiscard]] virtual ErrorCode ApplyTagToItems(const UIDList& items, const PMString& label) const;
};
