// The older document data interfaces (0xC3900 merge mode, 0xACE00 catalog mode) on the document
// workspace, as documents of older builds carry them: a test-only plug-in (loaded from
// "<test plug-ins>/olderdocdata"), since nothing in the system implements them any more. Each
// holds one tag block, saved with the document; a test puts the block's bytes in through
// ITestOlderDocData inside a command sequence.
#include "TestOlderDocData.h"

#include "IPMStream.h"
#include "MemoryShims.h"
#include "PlugIn.h"
#include "WorkspaceIDs.h"

#include <cstring>

namespace {

constexpr PluginID kTestOlderDocDataPluginID{0x7E3200};
constexpr ImplementationID kTestOlderMergeDocDataImpl{0x7E3201};
constexpr ImplementationID kTestOlderCatalogDocDataImpl{0x7E3202};

class TestOlderDocData : public CPMUnknown<ITestOlderDocData> {
public:
    explicit TestOlderDocData(BossObject* boss) : CPMUnknown<ITestOlderDocData>(boss) {}
    void* CopyBlock() const override {
        if (!fHeld) return nullptr;
        void* copy = AllocateMemoryBlock(static_cast<int32>(fBytes.size()));
        if (copy && !fBytes.empty()) std::memcpy(copy, fBytes.data(), fBytes.size());
        return copy;
    }
    void PutBlockBytes(const std::string& bytes) override {
        PreDirty();
        fBytes = bytes;
        fHeld = true;
    }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        s->XferBool(fHeld);
        int32 length = static_cast<int32>(fBytes.size());
        s->XferInt32(length);
        if (s->IsReading()) {
            if (!s->ReadableCount(length, 1, "the older document data")) return;
            fBytes.assign(static_cast<size_t>(length), '\0');
        }
        if (length > 0) s->XferBytes(fBytes.data(), fBytes.size());
    }

private:
    bool fHeld = false;
    std::string fBytes;
};

}  // namespace

DECLARE_GETPLUGIN {
    static PlugIn plugIn(kTestOlderDocDataPluginID, "Test Older Doc Data",
                         {PersistentImpl<TestOlderDocData>(kTestOlderMergeDocDataImpl),
                          PersistentImpl<TestOlderDocData>(kTestOlderCatalogDocDataImpl)},
                         PluginResources{{},
                                         {{kDocWorkspaceBoss,
                                           {{IID_ITGPXOLDERDOCDATA, kTestOlderMergeDocDataImpl},
                                            {IID_ITGOLDERDOCDATA, kTestOlderCatalogDocDataImpl}}}},
                                         {}});
    return &plugIn;
}
