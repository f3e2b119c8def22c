// The persistent document data block on the document workspace (implementation 0xC3906).
#pragma once

#include "DocDataBlock.h"

class TGPXDocPrefs : public CPMUnknown<ITGPXDocPrefs> {
public:
    explicit TGPXDocPrefs(BossObject* boss) : CPMUnknown<ITGPXDocPrefs>(boss) {}
    ~TGPXDocPrefs() override;

    bool16 GetTagDisplayValue() const override { return fTagsDisplayed; }
    void SetTagDisplayValue(bool16 displayed) override;
    bool16 GetTagsHighlighted() const override { return (fFlags & kDocPrefsTagsHighlightedBit) ? 1 : 0; }
    void SetTagsHighlighted(bool16 highlighted) override;
    void SetChartTagsDisplayed(bool16 displayed) override;
    bool16 GetChartTagsDisplayed() const override { return (fFlags & kDocPrefsChartTagsDisplayedBit) ? 1 : 0; }
    void* CopyBlock() const override;
    [[nodiscard]] bool SetBlock(const void* block) override;
    int32 GetBlockLength() const override { return fBlockLength; }

    void ReadWrite(IPMStream* s, ImplementationID prop) override;

private:
    // The setter rule: equal values change nothing; otherwise the change is made inside a
    // transaction of the object's database, after PreDirty. Without a database nothing changes.
    void SetFlagBit(int16 bit, bool16 on);
    void FreeBlock();

    bool16 fTagsDisplayed = 0;
    int16 fFlags = kDocPrefsDefaultFlags;
    int32 fBlockLength = kDocPrefsNoBlockLength;
    void* fBlock = nullptr;
};
