// Page-item tag data: the label, number, four names and tag block (TagBlocks.h) that a tagged page
// item carries, once per product mode, and the IDs through which every plug-in of the family
// reaches it. Other plug-ins change an item's tag data only through the set-data command
// (FrameTagSetDataCmd.h), which also keeps the frame-tag adornment in step with the block.
//
// | product mode | interface on page items | set-data command class | frame-tag adornment class |
// |--------------|-------------------------|------------------------|---------------------------|
// | merge (0)    | 0xC3B00                 | 0xC3B03                | 0xE2C07                   |
// | catalog (1)  | 0xC3800                 | 0xC3803                | 0xE2B07                   |
//
// The data of both command classes is the plain tag data under 0xC3B00.
#pragma once

#include "IPMUnknown.h"
#include "PMString.h"
#include "PMTypes.h"

// ---- IDs ---------------------------------------------------------------------------------------

constexpr InterfaceID IID_ITGPXFRAMETAGDATA{0xC3B00};         // merge mode; also the command's data
constexpr InterfaceID IID_ITGPXCATALOGFRAMETAGDATA{0xC3800};  // catalog mode, on page items

constexpr ImplementationID kTGPXFrameTagDataImpl{0xC3B06};         // plain: the command's data
constexpr ImplementationID kTGPXFrameTagDataPersistImpl{0xC3B07};  // persistent, merge mode
// The host keeps one object per implementation ID on a boss, so the catalog-mode copy on the same
// page item needs an ID of its own (same code, same stored form).
constexpr ImplementationID kTGPXCatalogFrameTagDataPersistImpl{0xC3807};
constexpr ImplementationID kTGPXFrameTagSetDataCmdImpl{0xC3B08};

constexpr ClassID kTGPXFrameTagSetDataCmdBoss{0xC3B03};         // merge mode
constexpr ClassID kTGPXCatalogFrameTagSetDataCmdBoss{0xC3803};  // catalog mode
// Drawn by the data-merge plug-in; the model only attaches and detaches them.
constexpr ClassID kTGPXFrameTagAdornmentBoss{0xE2C07};
constexpr ClassID kTGPXCatalogFrameTagAdornmentBoss{0xE2B07};

// Product modes as the family numbers them.
constexpr int16 kFrameTagMergeMode = 0;    // "Plexora"
constexpr int16 kFrameTagCatalogMode = 1;  // "Tarrigo"

// The page-item interface, set-data command class and adornment class of a product mode; any mode
// other than merge mode is catalog mode.
constexpr InterfaceID FrameTagDataIID(int16 mode) {
    return mode == kFrameTagMergeMode ? IID_ITGPXFRAMETAGDATA : IID_ITGPXCATALOGFRAMETAGDATA;
}
constexpr ClassID FrameTagSetDataCmdClass(int16 mode) {
    return mode == kFrameTagMergeMode ? kTGPXFrameTagSetDataCmdBoss : kTGPXCatalogFrameTagSetDataCmdBoss;
}
constexpr ClassID FrameTagAdornmentClass(int16 mode) {
    return mode == kFrameTagMergeMode ? kTGPXFrameTagAdornmentBoss : kTGPXCatalogFrameTagAdornmentBoss;
}

// ---- Interface ---------------------------------------------------------------------------------

// The tag block is a memory block of the session's memory-block service, owned by the object.
// Invariant: GetBlockLength() is the held block's memory size, 0 when no block is held.
class ITGPXFrameTagData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXFRAMETAGDATA;

    // The label is kept in memory only; it is not part of the stored form.
    virtual void SetLabel(const PMString& label) = 0;
    virtual const PMString& GetLabel() const = 0;
    // First name: the product word of the mode that wrote the data ("Plexora", "Tarrigo").
    virtual const PMString& GetTable() const = 0;
    virtual void SetTable(const PMString& table) = 0;
    virtual const PMString& GetKey() const = 0;
    virtual void SetKey(const PMString& key) = 0;
    virtual const PMString& GetField() const = 0;
    virtual void SetField(const PMString& field) = 0;
    virtual const PMString& GetValue() const = 0;
    virtual void SetValue(const PMString& value) = 0;
    // "<table_key_field_value>", rebuilt on every call.
    virtual const PMString& GetDescription() = 0;
    virtual void SetNumber(const int32& number) = 0;
    virtual const int32& GetNumber() const = 0;
    virtual int32 GetBlockLength() const = 0;
    // The held block; ownership stays with the object.
    virtual void* GetBlock() const = 0;
    // A new copy of the held block, owned by the caller; null when none is held or memory runs out.
    virtual void* CopyBlock() const = 0;
    // Takes ownership of `block` (null: holds none); the held block is freed when it differs.
    virtual void SetBlock(void* block) = 0;
    // Sets the four names, the number and the block (ownership passes) together.
    virtual void SetAll(const PMString& table, const PMString& key, const PMString& field, const PMString& value,
                        const int32& number, void* block) = 0;
    // Whether the object was given tag data: for the command's data, true once anything besides
    // the label was set, so that a command carrying only a label changes only labels (and never
    // erases the items' blocks); the persistent objects always answer true.
    virtual bool HasTagData() const = 0;
};
