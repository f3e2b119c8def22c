// Fixture of the data-tag attribute tests: a session with the real plug-ins (the attribute comes
// from "VRQ Plexora Pro", its blocks from the memory service of "VRQ Ostrel"), a new document, and
// short ways to make tags and read their stored forms.
#pragma once

#include "DataTagTextAttr.h"
#include "IPMStream.h"
#include "MemoryShims.h"
#include "TestHelpers.h"
#include "host/document/TextFixture.h"

#include <cstring>
#include <string>
#include <vector>

class DataTagFixture : public TextFixture {
protected:
    DataTagFixture() { fFolders = AllPlugIns(); }
    static std::vector<std::string> AllPlugIns() { return {VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR}; }

    // A tag of `cls` (one reference kept by the pointer). `hex` is the block as hex pairs ("00 1F
    // A0"); "none" leaves the attribute without a block.
    static InterfacePtr<ITGPXDataTagTextAttr> NewTag(ClassID cls, const char* table, int32 id,
                                                     const std::string& hex = "none") {
        InterfacePtr<ITGPXDataTagTextAttr> tag(CreateObject2<ITGPXDataTagTextAttr>(cls));
        if (!tag) return tag;
        tag->SetTable(PMString(table));
        tag->SetKey(PMString("Highlight"));
        tag->SetField(PMString("Green"));
        tag->SetValue(PMString("Spare"));
        tag->SetID(id);
        if (hex != "none") tag->SetBlock(NewBlock(hex));
        return tag;
    }

    // A memory block of the service holding the bytes of `hex`.
    static void* NewBlock(const std::string& hex) {
        const std::vector<uint8> bytes = testing_helpers::FromHex(hex);
        void* block = AllocateMemoryBlock(static_cast<int32>(bytes.size()));
        if (block && !bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
        return block;
    }

    static std::string Hex(const void* data, size_t count) {
        return testing_helpers::Hex(static_cast<const uint8*>(data), count);
    }
    static std::string BlockHex(const ITGPXDataTagTextAttr* tag) {
        if (!tag->GetBlock()) return "none";
        return Hex(tag->GetBlock(), static_cast<size_t>(tag->GetBlockLength()));
    }

    // The stored form of every persistent implementation of the attribute's boss, as the host
    // writes it into documents.
    static std::vector<uint8> StoredForm(const IPMUnknown* attr) {
        MemoryWriteStream s;
        EXPECT_EQ(ReadWriteBoss(attr, &s), kSuccess);
        return s.TakeData();
    }

    // The tag of `cls` on the character run of `story` holding `index`.
    InterfacePtr<ITGPXDataTagTextAttr> TagAt(const UIDRef& story, int32 index, ClassID cls) const {
        return InterfacePtr<ITGPXDataTagTextAttr>(
            static_cast<ITGPXDataTagTextAttr*>(RunAt(story, index).QueryByClassID(cls, IID_ITGPXDATATAGTEXTATTR)));
    }
};
