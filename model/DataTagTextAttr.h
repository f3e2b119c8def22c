// The data-tag text attribute: a text link is this character attribute on a run of story text.
// It holds four names, a tag-run id and a data block (the serialised link record), and the host
// keeps it in the text's character runs, saves it with the document through its stored form and
// copies it with the text. The data-merge plug-in creates, applies, finds and removes these
// attributes; this plug-in only holds their data.
//
// Two classes carry it, one per product mode (DataTagAttrIDs.h), so that the tags of the two modes
// are distinct attributes that may lie on the same text. A reader recognises its own mode's tags
// by the table name alone: it holds the product word of the mode that owns the tag.
#pragma once

#include "DataTagAttrIDs.h"
#include "IPMUnknown.h"
#include "PMString.h"
#include "TagAttributeData.h"

class ITGPXDataTagTextAttr : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXDATATAGTEXTATTR;

    // The four names ("Plexora", "Highlight", "Green", "Spare" in every tag the system creates).
    // The setters copy the text.
    virtual const PMString& GetTable() const = 0;
    virtual void SetTable(const PMString& table) = 0;
    virtual const PMString& GetKey() const = 0;
    virtual void SetKey(const PMString& key) = 0;
    virtual const PMString& GetField() const = 0;
    virtual void SetField(const PMString& field) = 0;
    virtual const PMString& GetValue() const = 0;
    virtual void SetValue(const PMString& value) = 0;
    // "<" table "_" key "_" field "_" value ">", rebuilt on every call.
    virtual const PMString& GetDescription() const = 0;
    // The tag-run id: equal ids on adjacent runs of one story thread make one tag run.
    virtual const int32& SetID(const int32& id) = 0;
    virtual const int32& GetID() const = 0;
    // The data block, a memory block of the session's memory-block service, or none (length 0).
    // The attribute owns it: GetBlock hands out the held block itself; CopyBlock a new copy the
    // caller frees (null without a block or when memory runs out); SetBlock takes ownership of
    // the block given, freeing the held one when it is a different block (null: no block).
    virtual int32 GetBlockLength() const = 0;
    virtual void* GetBlock() const = 0;
    virtual void* CopyBlock() const = 0;
    virtual void SetBlock(void* block) = 0;
};

// The implementation on both attribute classes (the stored form is told in TagAttributeData.h).
using TGPXDataTagTextAttr = TagAttributeData<ITGPXDataTagTextAttr>;
