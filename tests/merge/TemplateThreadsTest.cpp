// Thread records of a template's text frames: the threads numbered in page order and stored
// little-endian, records of the wrong size holding nothing, and the frames of a page range
// threaded again by their records, stopping at a gap and at the first threading that fails.
#include "host/document/LayoutFixture.h"

#include "DocumentLayout.h"
#include "EngineState.h"
#include "ErrorUtils.h"
#include "ItemDataBlocks.h"
#include "MemoryShims.h"
#include "PageItemCommands.h"
#include "TagBlocks.h"
#include "TemplateThreads.h"
#include "TestHelpers.h"
#include "TextUtils.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

class TemplateThreadsTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    void TearDown() override {
        // A failed thread leaves its error as the global error code; no test hands it on.
        ErrorUtils::PMSetGlobalErrorCode(kSuccess);
        LayoutFixture::TearDown();
    }

    // A text frame of its own story on page `page`, in row `row`.
    UIDRef TextFrame(int32 page, int32 row, const char* text) {
        const UIDRef frame = LayoutUtils::CreateFrame(Page(page), PMRect(10, 10 + 50 * row, 200, 50 + 50 * row));
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, TextUtils::CreateStory(fDB, WideString(text)), 1,
                                               kUnlimitedCapacity)
                        .IsValid());
        return frame;
    }
    void Thread(const std::vector<UIDRef>& frames) {
        for (std::size_t i = 1; i < frames.size(); ++i)
            ASSERT_EQ(ThreadTextFrames(fDB, frames[i - 1].GetUID(), frames[i].GetUID()), kSuccess);
    }
    static std::pair<int32, int32> Record(const UIDRef& frame) {
        int32 thread = -1, position = -1;
        if (!ReadThreadRecord(frame, &thread, &position)) return {-1, -1};
        return {thread, position};
    }
    static UIDRef Next(const UIDRef& frame) {
        UIDRef next;
        GetNextThreadedFrame(&next, frame);
        return next;
    }
    static void StoreRaw(const UIDRef& frame, const std::string& bytes) {
        void* block = AllocateMemoryBlock(static_cast<int32>(bytes.size()));
        ASSERT_NE(block, nullptr);
        std::memcpy(block, bytes.data(), bytes.size());
        ASSERT_TRUE(SetItemDataBlock(frame, kItemDataPageItem, kThreadedFrameTagKey, block,
                                     static_cast<int32>(bytes.size()), kProductModeMerge));
    }
    static std::string Raw(const UIDRef& frame) {
        void* block = nullptr;
        int32 length = 0;
        if (!GetItemDataBlock(frame, kItemDataPageItem, kThreadedFrameTagKey, &block, &length, kProductModeMerge))
            return "-";
        std::string bytes = testing_helpers::Hex(static_cast<const uint8*>(block), static_cast<std::size_t>(length));
        FreeMemoryBlock(block);
        return bytes;
    }
};

}  // namespace

// Two threads of three frames each on one page are numbered in the host's item order; a frame
// outside any thread loses the record it had, and a lone frame gets none.
TEST_F(TemplateThreadsTest, ThreadsAreNumberedInPageOrderAndStoredLittleEndian) {
    const std::vector<UIDRef> a = {TextFrame(0, 0, "a1 "), TextFrame(0, 1, "a2 "), TextFrame(0, 2, "a3")};
    const std::vector<UIDRef> b = {TextFrame(0, 3, "b1 "), TextFrame(0, 4, "b2 "), TextFrame(0, 5, "b3")};
    const UIDRef lone = TextFrame(0, 6, "alone");
    Thread(a);
    Thread(b);
    ASSERT_TRUE(WriteThreadRecord(lone, 4, 4));  // left from an earlier template

    ASSERT_EQ(RecordFrameThreads(fDoc), 0);
    const std::vector<std::pair<int32, int32>> expected = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
    const std::vector<UIDRef> frames = {a[0], a[1], a[2], b[0], b[1], b[2]};
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(Record(frames[i]), expected[i]) << i;
    EXPECT_EQ(Raw(lone), "-");
    // Thread 1, position 2: two int32, least significant byte first.
    EXPECT_EQ(Raw(b[2]), "01 00 00 00 02 00 00 00");
}

// Only a record of exactly eight bytes holds a thread and position.
TEST_F(TemplateThreadsTest, RecordsOfAnotherSizeHoldNothing) {
    const UIDRef frame = TextFrame(0, 0, "x");
    const struct {
        std::string bytes;
        bool holds;
    } cases[] = {
        {std::string("\0\0\0\0\0\0\0", 7), false},
        {std::string("\0\0\0\0\0\0\0\0", 8), true},
        {std::string("\0\0\0\0\0\0\0\0\0", 9), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        StoreRaw(frame, c.bytes);
        EXPECT_EQ(ReadThreadRecord(frame, nullptr, nullptr), c.holds);
        EXPECT_EQ(FindFrameBySequence(UIDList(frame), 0, 0), c.holds ? 0 : -1);
    }
}

// The copies of a page set carry the template's records but no threads: each range is threaded
// again in record order, across its pages, and the pages outside it are left alone; a thread whose
// middle frame is missing from the range stops at the gap.
TEST_F(TemplateThreadsTest, APageRangeIsThreadedAgainByItsRecords) {
    LayoutUtils::AddSpread(fDB, 2);  // pages 1 | 2 3
    LayoutUtils::AddSpread(fDB, 1);  // | 4
    // Pages 2 and 3: thread 0 from page 2 onto page 3, made in scrambled order; thread 1 on page 3.
    const UIDRef t0p2 = TextFrame(2, 0, "c"), t0p0 = TextFrame(1, 0, "a"), t0p1 = TextFrame(1, 1, "b");
    const UIDRef t1p1 = TextFrame(2, 2, "e"), t1p0 = TextFrame(2, 1, "d");
    // Page 4: thread 0 without its middle frame; page 1: a frame of thread 0 outside the range.
    const UIDRef g0 = TextFrame(3, 0, "g"), g2 = TextFrame(3, 1, "i");
    const UIDRef outside = TextFrame(0, 0, "z");
    const std::vector<std::pair<UIDRef, std::pair<int32, int32>>> records = {
        {t0p0, {0, 0}}, {t0p1, {0, 1}}, {t0p2, {0, 2}}, {t1p0, {1, 0}}, {t1p1, {1, 1}},
        {g0, {0, 0}},   {g2, {0, 2}},   {outside, {0, 1}}};
    for (const auto& [frame, record] : records) ASSERT_TRUE(WriteThreadRecord(frame, record.first, record.second));

    ASSERT_EQ(RethreadFramesBySequence(fDoc, 2, 3), kSuccess);
    EXPECT_EQ(Next(t0p0), t0p1);
    EXPECT_EQ(Next(t0p1), t0p2);
    EXPECT_EQ(TextUtils::GetMainText(TextUtils::GetStoryOfFrame(t0p0)), "abc");
    EXPECT_EQ(Next(t1p0), t1p1);
    EXPECT_FALSE(Next(outside).IsValid());
    EXPECT_FALSE(Next(g0).IsValid()) << "page 4 lies outside the range";

    ASSERT_EQ(RethreadFramesBySequence(fDoc, 4, 4), kSuccess);
    EXPECT_FALSE(Next(g0).IsValid()) << "the thread stops where its second frame is missing";
    EXPECT_EQ(TextUtils::GetMainText(TextUtils::GetStoryOfFrame(g2)), "i");
}

// A threading that fails ends the work with its error, which stays the global error code for the
// build's sequence; the frames after it are not threaded.
TEST_F(TemplateThreadsTest, AFailedThreadingIsAnsweredAndEndsTheWork) {
    const UIDRef first = TextFrame(0, 0, "a"), second = TextFrame(0, 1, "cells"), third = TextFrame(0, 2, "c");
    ASSERT_TRUE(TextUtils::InsertTable(TextUtils::GetStoryOfFrame(second), 0, 1, 1).IsValid());  // tables do not move
    ASSERT_TRUE(WriteThreadRecord(first, 0, 0));
    ASSERT_TRUE(WriteThreadRecord(second, 0, 1));
    ASSERT_TRUE(WriteThreadRecord(third, 0, 2));

    const ErrorCode err = RethreadFramesBySequence(fDoc, 1, 1);
    EXPECT_NE(err, kSuccess);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), err);
    EXPECT_FALSE(Next(first).IsValid());
    EXPECT_FALSE(Next(second).IsValid());
}

// A page set duplicated by the host after its threads were recorded: the copy's frames carry the
// records and are threaded in record order within the copy's page, their text whole and once.
TEST_F(TemplateThreadsTest, ADuplicatedPageSetIsThreadedWithinItsPage) {
    const std::vector<UIDRef> frames = {TextFrame(0, 0, "one "), TextFrame(0, 1, "two "), TextFrame(0, 2, "three")};
    Thread(frames);
    ASSERT_EQ(RecordFrameThreads(fDoc), 0);
    ASSERT_TRUE(LayoutUtils::DuplicateSpread(Spread(0)).IsValid());
    ASSERT_EQ(LayoutUtils::GetPageCount(fDB), 2);

    ASSERT_EQ(RethreadFramesBySequence(fDoc, 2, 2), kSuccess);
    // The copies, in record order, from the frames on page 2.
    std::vector<UIDRef> copies(3);
    UIDList layers(fDB);
    ASSERT_EQ(LayoutUtils::GetSpreadLayers(Spread(1), layers), kSuccess);
    for (UID layerUID : layers) {
        InterfacePtr<IHierarchy> layer(Ref(layerUID), UseDefaultIID());
        for (int32 i = 0; layer && i < layer->GetChildCount(); ++i) {
            const UIDRef item = Ref(layer->GetChildUID(i));
            const auto record = Record(item);
            if (record.first == 0 && record.second >= 0 && record.second < 3) copies[record.second] = item;
        }
    }
    for (const UIDRef& copy : copies) ASSERT_TRUE(copy.IsValid());
    EXPECT_EQ(Next(copies[0]), copies[1]);
    EXPECT_EQ(Next(copies[1]), copies[2]);
    EXPECT_EQ(TextUtils::GetMainText(TextUtils::GetStoryOfFrame(copies[0])), "one two three");
    EXPECT_FALSE(Next(frames[2]).IsValid()) << "the template's thread ends on its own page";
    EXPECT_EQ(TextUtils::GetMainText(TextUtils::GetStoryOfFrame(frames[0])), "one two three");
}

// The build threads each record set's pages again in one walk for all the sets: each range threads
// its own copies only, never onto another range's, and a page between the ranges stays as it is.
TEST_F(TemplateThreadsTest, SeveralPageRangesAreEachThreadedWithinThemselves) {
    const std::vector<UIDRef> frames = {TextFrame(0, 0, "one "), TextFrame(0, 1, "two "), TextFrame(0, 2, "three")};
    Thread(frames);
    ASSERT_EQ(RecordFrameThreads(fDoc), 0);
    for (int32 copy = 0; copy < 3; ++copy)
        ASSERT_TRUE(LayoutUtils::DuplicateSpread(Spread(0), LayoutUtils::GetSpreadCount(fDB)).IsValid());
    ASSERT_EQ(LayoutUtils::GetPageCount(fDB), 4);
    // The copies on the page of spread `spread`, in record order.
    auto copiesOn = [this](int32 spread) {
        std::vector<UIDRef> copies(3);
        UIDList layers(fDB);
        EXPECT_EQ(LayoutUtils::GetSpreadLayers(Spread(spread), layers), kSuccess);
        for (UID layerUID : layers) {
            InterfacePtr<IHierarchy> layer(Ref(layerUID), UseDefaultIID());
            for (int32 i = 0; layer && i < layer->GetChildCount(); ++i) {
                const UIDRef item = Ref(layer->GetChildUID(i));
                const auto record = Record(item);
                if (record.first == 0 && record.second >= 0 && record.second < 3) copies[record.second] = item;
            }
        }
        return copies;
    };

    // Two lone frames on page 3 with records of thread 1: a range that took them in would thread them.
    const UIDRef lone0 = TextFrame(2, 4, "x"), lone1 = TextFrame(2, 5, "y");
    ASSERT_TRUE(WriteThreadRecord(lone0, 1, 0));
    ASSERT_TRUE(WriteThreadRecord(lone1, 1, 1));
    ASSERT_EQ(RethreadFramesOfPageRanges(fDoc, {{1, 2}, {4, 4}}), kSuccess);
    for (const int32 spread : {1, 3}) {
        SCOPED_TRACE(spread);
        const std::vector<UIDRef> copies = copiesOn(spread);
        for (const UIDRef& copy : copies) ASSERT_TRUE(copy.IsValid());
        EXPECT_EQ(Next(copies[0]), copies[1]);
        EXPECT_EQ(Next(copies[1]), copies[2]);
        EXPECT_FALSE(Next(copies[2]).IsValid());
        EXPECT_EQ(TextUtils::GetMainText(TextUtils::GetStoryOfFrame(copies[0])), "one two three");
    }
    EXPECT_FALSE(Next(frames[2]).IsValid()) << "the template's thread stays on its page";
    EXPECT_FALSE(Next(lone0).IsValid()) << "page 3 lies in no range";
    EXPECT_EQ(RethreadFramesOfPageRanges(fDoc, {}), kSuccess);
}
