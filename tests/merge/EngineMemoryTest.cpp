// The engine's tracked allocation pools over the session's memory service (VRQ Ostrel loaded as
// the host loads it), its byte swaps, and clearing folders on disk.
#include "CAlert.h"
#include "EngineFiles.h"
#include "EngineMemory.h"
#include "HostFixture.h"
#include "MemoryShims.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class EngineMemoryTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }
};

// The pages of a pool, newest first.
std::vector<TrackedBlockPage*> Pages(TrackedBlockPool pool) {
    std::vector<TrackedBlockPage*> pages;
    for (TrackedBlockPage* page = pool; page; page = page->next) pages.push_back(page);
    return pages;
}

// Fills a pool with `count` blocks of 16 bytes.
std::vector<void*> Fill(TrackedBlockPool* pool, int count) {
    std::vector<void*> blocks;
    for (int i = 0; i < count; ++i) {
        void* block = AllocTrackedBlock(16, pool);
        EXPECT_NE(block, nullptr);
        blocks.push_back(block);
    }
    return blocks;
}

}  // namespace

// ---- Tracked pools -----------------------------------------------------------------------------

TEST_F(EngineMemoryTest, TheFiveHundredThirteenthBlockOpensASecondPage) {
    TrackedBlockPool pool = nullptr;
    const std::vector<void*> blocks = Fill(&pool, 512);
    ASSERT_EQ(Pages(pool).size(), 1u);
    TrackedBlockPage* const first = pool;
    EXPECT_EQ(first->count, 512);
    // Pages come from the memory service, like the blocks they record.
    EXPECT_EQ(GetMemoryBlockSize(first), 4112);
    EXPECT_EQ(std::set<void*>(first->blocks, first->blocks + 512), std::set<void*>(blocks.begin(), blocks.end()));

    void* const extra = AllocTrackedBlock(16, &pool);
    ASSERT_NE(extra, nullptr);
    ASSERT_EQ(Pages(pool).size(), 2u);
    EXPECT_NE(pool, first);
    EXPECT_EQ(pool->next, first);
    EXPECT_EQ(pool->count, 1);

    // Freeing it frees the block and drops the page it had to itself.
    FreeTrackedBlock(extra, &pool);
    EXPECT_EQ(GetMemoryBlockSize(extra), 0);
    EXPECT_EQ(pool, first);
    EXPECT_EQ(Pages(pool).size(), 1u);

    FreeAllTrackedBlocks(&pool);
    EXPECT_EQ(pool, nullptr);
    for (void* block : blocks) EXPECT_EQ(GetMemoryBlockSize(block), 0);
    EXPECT_EQ(GetMemoryBlockSize(first), 0);
}

TEST_F(EngineMemoryTest, FreeingTheLastBlockOfTheOldestPageUnlinksItAlone) {
    TrackedBlockPool pool = nullptr;
    std::vector<void*> blocks = Fill(&pool, 512 + 3);
    const std::vector<TrackedBlockPage*> pages = Pages(pool);
    ASSERT_EQ(pages.size(), 2u);

    // Free the oldest page's blocks out of order: each freed entry takes the page's last one, so
    // every block stays findable until the page empties and drops out from under the newer one.
    std::vector<void*> oldest(blocks.begin(), blocks.begin() + 512);
    for (size_t i = 0; i < oldest.size(); i += 2) FreeTrackedBlock(oldest[i], &pool);
    for (size_t i = 1; i < oldest.size(); i += 2) {
        EXPECT_EQ(GetMemoryBlockSize(oldest[i]), 16) << "a block the pool still holds stays alive";
        FreeTrackedBlock(oldest[i], &pool);
    }
    EXPECT_EQ(pool, pages[0]);
    EXPECT_EQ(Pages(pool), std::vector<TrackedBlockPage*>{pages[0]});
    EXPECT_EQ(pool->count, 3);
    for (void* block : oldest) EXPECT_EQ(GetMemoryBlockSize(block), 0);

    // Freeing again, or freeing what the pool never held, changes nothing.
    FreeTrackedBlock(oldest[0], &pool);
    void* foreign = AllocateMemoryBlock(4);
    FreeTrackedBlock(foreign, &pool);
    FreeTrackedBlock(nullptr, &pool);
    EXPECT_EQ(GetMemoryBlockSize(foreign), 4);
    EXPECT_EQ(pool->count, 3);
    FreeMemoryBlock(foreign);

    FreeAllTrackedBlocks(&pool);
    EXPECT_EQ(pool, nullptr);
    for (size_t i = 512; i < blocks.size(); ++i) EXPECT_EQ(GetMemoryBlockSize(blocks[i]), 0);
}

TEST_F(EngineMemoryTest, AFailedAllocationLeavesAnEmptyHeadPageForTheNext) {
    TrackedBlockPool pool = nullptr;
    EXPECT_EQ(AllocTrackedBlock(-1, &pool), nullptr);
    ASSERT_NE(pool, nullptr);
    TrackedBlockPage* const page = pool;
    EXPECT_EQ(page->count, 0);

    void* block = AllocTrackedBlock(8, &pool);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(pool, page);
    EXPECT_EQ(page->count, 1);
    FreeAllTrackedBlocks(&pool);
    EXPECT_EQ(pool, nullptr);

    // An empty head page is released by FreeAllTrackedBlocks too.
    EXPECT_EQ(AllocTrackedBlock(-1, &pool), nullptr);
    FreeAllTrackedBlocks(&pool);
    EXPECT_EQ(pool, nullptr);

    FreeTrackedBlock(block, nullptr);
    FreeAllTrackedBlocks(nullptr);
    EXPECT_EQ(AllocTrackedBlock(8, nullptr), nullptr);
}

// A session without VRQ Ostrel: no memory, so no page and no block.
class EngineMemoryWithoutServiceTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }
};

TEST_F(EngineMemoryWithoutServiceTest, PoolStaysEmpty) {
    TrackedBlockPool pool = nullptr;
    EXPECT_EQ(AllocTrackedBlock(8, &pool), nullptr);
    EXPECT_EQ(pool, nullptr);
}

// ---- Byte swaps --------------------------------------------------------------------------------

TEST(EngineMemorySwaps, StoredBigEndianFieldsBecomeNative) {
    // The bytes 1, 2, 3, 4 as stored (most significant first), read into a native value and swapped.
    const uint8 stored32[] = {1, 2, 3, 4};
    int32 raw32 = 0;
    std::memcpy(&raw32, stored32, 4);
    EXPECT_EQ(SwapInt32(raw32), 0x01020304);
    // And back: a native value, swapped, lies in memory in its stored order.
    EXPECT_EQ(SwapInt32(0x01020304), 0x04030201);
    const int32 toStore = SwapInt32(0x01020304);
    uint8 laid[4];
    std::memcpy(laid, &toStore, 4);
    EXPECT_EQ(std::vector<uint8>(laid, laid + 4), (std::vector<uint8>{1, 2, 3, 4}));

    const uint8 stored16[] = {1, 2};
    uint16 raw16 = 0;
    std::memcpy(&raw16, stored16, 2);
    EXPECT_EQ(SwapInt16(raw16), 0x0102);

    // Sign bits travel as plain bits.
    EXPECT_EQ(SwapInt32(-2), static_cast<int32>(0xFEFFFFFF));
    EXPECT_EQ(SwapInt32(static_cast<int32>(0x80000000)), 0x80);
    EXPECT_EQ(SwapInt16(0xFF00), 0x00FF);
    EXPECT_EQ(SwapInt16(static_cast<uint16>(-1)), 0xFFFF);
}

// ---- Clearing folders --------------------------------------------------------------------------

namespace {

class EngineMemoryFolderTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        fFolder = fRoot / "Clear";
        fs::create_directories(fFolder / "sub" / "deeper");
        Write(fFolder / "a.txt");
        Write(fFolder / ".hidden");
        Write(fFolder / "sub" / "b.txt");
        Write(fFolder / "sub" / "deeper" / "c.txt");
        // A link to a file outside: the link goes, the file it names stays.
        Write(fRoot / "outside.txt");
        fs::create_symlink(fRoot / "outside.txt", fFolder / "link.txt");
        // A link to a folder outside is not followed into.
        fs::create_directories(fRoot / "outsideFolder");
        Write(fRoot / "outsideFolder" / "keep.txt");
        fs::create_directory_symlink(fRoot / "outsideFolder", fFolder / "folderLink");
        AlertLog::Clear();
    }

    static void Write(const fs::path& path) { std::ofstream(path) << "x"; }

    // The folder's contents, relative paths sorted.
    std::set<std::string> Contents() const {
        std::set<std::string> names;
        for (auto it = fs::recursive_directory_iterator(fFolder); it != fs::recursive_directory_iterator(); ++it)
            names.insert(fs::relative(it->path(), fFolder).string());
        return names;
    }

    void ExpectOutsideIntact() const {
        EXPECT_TRUE(fs::exists(fRoot / "outside.txt"));
        EXPECT_TRUE(fs::exists(fRoot / "outsideFolder" / "keep.txt"));
    }

    fs::path fFolder;
};

}  // namespace

TEST_F(EngineMemoryFolderTest, ClearingDeletesFilesAndSubfoldersOnlyWhenRecursing) {
    EXPECT_EQ(ClearFolder(fFolder.c_str(), 0, 0), 0);
    EXPECT_EQ(Contents(), (std::set<std::string>{"sub", "sub/b.txt", "sub/deeper", "sub/deeper/c.txt"}));
    ExpectOutsideIntact();

    EXPECT_EQ(ClearFolder(fFolder.c_str(), 0, 1), 0);
    EXPECT_TRUE(fs::is_directory(fFolder));
    EXPECT_EQ(Contents(), std::set<std::string>{});
    ExpectOutsideIntact();
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(EngineMemoryFolderTest, RemovingWholeTakesTheFolder) {
    EXPECT_EQ(ClearFolder(fFolder.c_str(), 1, 0), 0);
    EXPECT_FALSE(fs::exists(fFolder));
    ExpectOutsideIntact();
    // A folder that is not there is nothing to remove.
    EXPECT_EQ(ClearFolder(fFolder.c_str(), 1, 0), 0);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(EngineMemoryFolderTest, FolderThatCannotBeListedIsLeftAlone) {
    // A file where a folder is expected, a folder that is missing, no path: nothing is deleted and
    // nothing is said.
    const fs::path file = fFolder / "a.txt";
    EXPECT_EQ(ClearFolder(file.c_str(), 0, 1), 0);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(ClearFolder((fRoot / "missing").c_str(), 0, 1), 0);
    EXPECT_EQ(ClearFolder(nullptr, 0, 1), 0);
    EXPECT_EQ(ClearFolder("", 0, 1), 0);
    EXPECT_EQ(Contents().size(), 8u);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(EngineMemoryFolderTest, RefusedRemovalWarnsAndDeletesNothing) {
    const std::string tooLongName = (fRoot / std::string(300, 'n')).string();  // a name longer than the file system allows
    // A path past the engine's 1,023 bytes, naming "sub" through a run of slashes. Cut to fit, it
    // would name the folder itself.
    std::string tooLongPath = fFolder.string();
    tooLongPath += std::string(1100 - tooLongPath.size(), '/') + "sub";
    ASSERT_TRUE(fs::is_directory(tooLongPath));
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"a name the file system refuses", tooLongName},
        {"a path longer than the engine's paths", tooLongPath},
        {"no path", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlertLog::Clear();
        EXPECT_EQ(ClearFolder(c.path.c_str(), 1, 0), 0);
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kWarning);
        // The plug-in's text for the key, naming the path.
        const std::string& text = AlertLog::Entries()[0].text;
        EXPECT_NE(text.find("could not be deleted"), std::string::npos) << text;
        EXPECT_NE(text.find(c.path), std::string::npos) << text;
    }
    EXPECT_EQ(Contents().size(), 8u);
}
