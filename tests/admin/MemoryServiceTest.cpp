// The shared memory-block service as the plug-ins reach it: on the session of a host that loaded
// VRQ Ostrel, under IVLMMemoryAlloc.
#include "HostFixture.h"

#include "IVLMMemoryAlloc.h"
#include "MemoryShims.h"

#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace {

class MemoryServiceTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }
    void SetUp() override {
        HostFixture::SetUp();
        fService = InterfacePtr<IVLMMemoryAlloc>(Session(), UseDefaultIID());
        ASSERT_NE(fService, nullptr) << "VRQ Ostrel puts the memory service on the session";
    }
    void TearDown() override {
        fService.reset();
        HostFixture::TearDown();
    }

    InterfacePtr<IVLMMemoryAlloc> fService;
};

TEST_F(MemoryServiceTest, ZeroByteBlocksAreDistinctValidBlocksOfSizeZero) {
    void* a = fService->Allocate(0);
    void* b = fService->Allocate(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(fService->GetLastError(), 0);
    EXPECT_EQ(fService->GetSize(a), 0);
    void* c = fService->AllocateClear(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::set<void*>({a, b, c}).size(), 3u);
    fService->Free(a);
    fService->Free(b);
    fService->Free(c);
    EXPECT_EQ(fService->GetLastError(), 0);
}

TEST_F(MemoryServiceTest, FailedAllocationLeavesOutOfMemoryUntilTheNextClearingCall) {
    for (int32 size : {-1, -4096, std::numeric_limits<int32>::min()}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(fService->Allocate(size), nullptr);
        EXPECT_EQ(fService->GetLastError(), kMemoryFullError);
        // Neither reading the error nor zeroing memory clears it.
        EXPECT_EQ(fService->GetLastError(), kMemoryFullError);
        char bytes[4] = {1, 2, 3, 4};
        EXPECT_EQ(fService->Zero(bytes, 4), 4);
        EXPECT_EQ(std::memcmp(bytes, "\0\0\0\0", 4), 0);
        EXPECT_EQ(fService->GetLastError(), kMemoryFullError);
        EXPECT_EQ(fService->AllocateClear(size), nullptr);
        EXPECT_EQ(fService->GetLastError(), kMemoryFullError);
        fService->GetSize(nullptr);
        EXPECT_EQ(fService->GetLastError(), 0);
    }

    // Every clearing call clears, whatever it is asked.
    void* block = fService->Allocate(8);
    ASSERT_NE(block, nullptr);
    const std::vector<std::function<void()>> clearingCalls = {
        [&] { fService->GetSize(block); },
        [&] { fService->Free(nullptr); },
        [&] { fService->ResizeInPlace(nullptr, 4); },
        [&] { fService->ResizeInPlace(block, 8); },
        [&] { fService->Free(fService->Allocate(1)); },
    };
    for (size_t i = 0; i < clearingCalls.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(fService->Allocate(-1), nullptr);
        clearingCalls[i]();
        EXPECT_EQ(fService->GetLastError(), 0);
    }
    fService->Free(block);
}

TEST_F(MemoryServiceTest, SizesAreRecordedPerBlockAndFreedBlocksLeaveNoRecord) {
    const std::vector<int32> sizes = {1, 7, 64, 4096, 1 << 20};
    std::vector<unsigned char*> blocks;
    for (int32 size : sizes) {
        blocks.push_back(static_cast<unsigned char*>(fService->Allocate(size)));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 0x5A, static_cast<size_t>(size));  // the whole block is usable
    }
    for (size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(fService->GetSize(blocks[i]), sizes[i]);

    // Only a block's start address is known.
    EXPECT_EQ(fService->GetSize(blocks[2] + 1), 0);
    int onTheStack = 0;
    EXPECT_EQ(fService->GetSize(&onTheStack), 0);
    EXPECT_EQ(fService->GetSize(nullptr), 0);

    fService->Free(blocks[1]);
    EXPECT_EQ(fService->GetSize(blocks[1]), 0);
    // Addresses the service does not hold (freed, interior, foreign) are not handed to the heap.
    fService->Free(blocks[1]);
    fService->Free(blocks[2] + 1);
    fService->Free(&onTheStack);
    EXPECT_EQ(fService->GetLastError(), 0);
    EXPECT_EQ(fService->GetSize(blocks[2]), 64);

    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i != 1) fService->Free(blocks[i]);
    }
    for (unsigned char* b : blocks) EXPECT_EQ(fService->GetSize(b), 0);
}

TEST_F(MemoryServiceTest, AllocateClearZeroFillsAndZeroWritesOnlyTheCount) {
    const int32 size = 3000;
    auto* block = static_cast<unsigned char*>(fService->AllocateClear(size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(fService->GetSize(block), size);
    for (int32 i = 0; i < size; ++i) ASSERT_EQ(block[i], 0) << "byte " << i;

    std::memset(block, 0xFF, size);
    EXPECT_EQ(fService->Zero(block + 10, 20), 20);
    for (int32 i = 0; i < size; ++i) ASSERT_EQ(block[i], (i >= 10 && i < 30) ? 0 : 0xFF) << "byte " << i;
    EXPECT_EQ(fService->Zero(block, 0), 0);
    EXPECT_EQ(fService->Zero(block, -5), 0);
    EXPECT_EQ(fService->Zero(nullptr, 5), 0);
    EXPECT_EQ(block[0], 0xFF);
    fService->Free(block);
}

TEST_F(MemoryServiceTest, ResizeInPlaceNeverMovesAndGrowsOnlyWithinTheBlocksOwnBytes) {
    auto* block = static_cast<unsigned char*>(fService->Allocate(100));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 100; ++i) block[i] = static_cast<unsigned char>(i);

    // Shrinking keeps the address and the first bytes.
    fService->ResizeInPlace(block, 40);
    EXPECT_EQ(fService->GetLastError(), 0);
    EXPECT_EQ(fService->GetSize(block), 40);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(block[i], i);

    // Growing back within what the block was made with works; beyond it fails and changes nothing.
    fService->ResizeInPlace(block, 100);
    EXPECT_EQ(fService->GetLastError(), 0);
    EXPECT_EQ(fService->GetSize(block), 100);
    for (int32 tooBig : {101, 1 << 20, std::numeric_limits<int32>::max(), -1}) {
        SCOPED_TRACE(tooBig);
        fService->ResizeInPlace(block, tooBig);
        EXPECT_EQ(fService->GetLastError(), kMemoryFullError);
        EXPECT_EQ(fService->GetSize(block), 100);
    }
    fService->ResizeInPlace(block, 0);
    EXPECT_EQ(fService->GetSize(block), 0);
    EXPECT_EQ(fService->GetLastError(), 0);

    // The caller's way to grow: allocate, copy, free.
    auto* bigger = static_cast<unsigned char*>(fService->Allocate(200));
    ASSERT_NE(bigger, nullptr);
    std::memcpy(bigger, block, 40);
    fService->Free(block);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(bigger[i], i);
    EXPECT_EQ(fService->GetSize(bigger), 200);

    // Null and unknown addresses are ignored.
    fService->ResizeInPlace(nullptr, 10);
    fService->ResizeInPlace(block, 10);
    EXPECT_EQ(fService->GetLastError(), 0);
    EXPECT_EQ(fService->GetSize(block), 0);
    fService->Free(bigger);
}

TEST_F(MemoryServiceTest, OneServiceAnswersForBlocksWhoeverMadeThem) {
    // Every query of the session reaches the same service object.
    InterfacePtr<IVLMMemoryAlloc> again(Session(), UseDefaultIID());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again.get(), fService.get());

    // A block made through one caller's interface is sized, resized and freed through another's.
    void* block = fService->Allocate(48);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(again->GetSize(block), 48);
    again->ResizeInPlace(block, 16);
    EXPECT_EQ(fService->GetSize(block), 16);
    again->Free(block);
    EXPECT_EQ(fService->GetSize(block), 0);

    // The engine's memory shims, compiled into this program and not into VRQ Ostrel, reach the same
    // service: what they allocate the plug-in's interface sizes and frees, and the reverse.
    void* fromShims = AllocateMemoryBlock(24);
    ASSERT_NE(fromShims, nullptr);
    EXPECT_EQ(fService->GetSize(fromShims), 24);
    fService->Free(fromShims);
    EXPECT_EQ(GetMemoryBlockSize(fromShims), 0);

    void* fromService = fService->Allocate(12);
    ASSERT_NE(fromService, nullptr);
    EXPECT_EQ(GetMemoryBlockSize(fromService), 12);
    FreeMemoryBlock(fromService);
    EXPECT_EQ(fService->GetSize(fromService), 0);
}

}  // namespace
