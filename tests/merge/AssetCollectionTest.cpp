// The run's resolved-asset table and the pre-flight asset collection: one entry per source
// (sources equal without regard to case are one), what counts as found, paths kept whole or not at
// all, references filed per asset once per link, and the pre-flight list read row by row in plain
// and translated texts.
#include "HostFixture.h"

#include "AssetCollection.h"
#include "MergeRunState.h"
#include "ResolvedAssets.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

class AssetCollectionTest : public HostFixture {
protected:
    // The data-merge plug-in brings the string table the translated texts come from.
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    void SetUp() override {
        HostFixture::SetUp();
        ClearResolvedAssets();
    }
    void TearDown() override {
        ClearResolvedAssets();
        EXPECT_EQ(EndAssetCollection(0), 0);
        HostFixture::TearDown();
    }

    static AssetInfo Info(int32 code, const char* message, int32 state) {
        AssetInfo info;
        info.code = code;
        info.message = PMString(message);
        info.verifyState = state;
        return info;
    }
    // Records `source` with `path`, `kind` and `info`; its index.
    static int32 Remember(const char* source, const std::string& path, int32 kind = 0, const AssetInfo* info = nullptr) {
        int32 index = -1;
        EXPECT_EQ(RememberResolvedAsset(source, path, true, kind, info, &index), 0) << source;
        return index;
    }
    static int16 Collect(const char* record, int32 type, int16 fromFrame, const std::string& source, int32 group) {
        unsigned char name[256] = {static_cast<unsigned char>(std::strlen(record))};
        std::memcpy(name + 1, record, name[0]);
        return CollectAsset(name, type, fromFrame, source.data(), static_cast<int32>(source.size()), 1, group, nullptr,
                            0);
    }
    // Rows 0, 1, ... as "file|type|link|link type|status" until the list ends.
    static std::vector<std::string> Rows(int16 translate) {
        std::vector<std::string> rows;
        PreflightRowTexts row;
        for (int32 i = 0; GetPreflightRowTexts(i, translate, &row) != 0; ++i) rows.push_back(Line(row));
        return rows;
    }
    static std::string Line(const PreflightRowTexts& row) {
        return row.fileName.GetUTF8String() + "|" + row.fileType.GetUTF8String() + "|" + row.linkName.GetUTF8String() +
               "|" + row.linkType.GetUTF8String() + "|" + row.status.GetUTF8String();
    }
};

using Lines = std::vector<std::string>;

// A source that differs only in case, or arrives in the platform encoding, updates the entry of
// the first: the path always, the information when given; the kind stays as first recorded.
TEST_F(AssetCollectionTest, OneEntryPerSourceWithoutRegardToCase) {
    const AssetInfo first = Info(404, "HTTP STATUS: Error 404", 0);
    EXPECT_EQ(Remember("Photo.JPG", "", 1, &first), 0);
    EXPECT_EQ(Remember("Caf\xC3\xA9.png", "/a/cafe.png"), 1);

    int32 index = -1;
    EXPECT_EQ(RememberResolvedAsset("photo.jpg", "/pics/photo.jpg", false, 0, nullptr, &index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(RememberResolvedAsset("CAF\xC9.PNG", "/b/cafe.png", false, 3, nullptr, &index), 0);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(CountResolvedAssetEntries(), 2);

    ResolvedAsset entry;
    ASSERT_EQ(GetResolvedAssetEntry(0, &entry), 1);
    EXPECT_EQ(entry.source, "Photo.JPG");
    EXPECT_EQ(entry.path, "/pics/photo.jpg");
    EXPECT_EQ(entry.kind, 1);
    EXPECT_TRUE(entry.utf8);
    EXPECT_EQ(entry.info.code, 404) << "kept when no information is given";
    const AssetInfo later = Info(200, "HTTP STATUS: OK", 1);
    EXPECT_EQ(Remember("PHOTO.jpg", "/pics/photo.jpg", 0, &later), 0);

    std::string path = "untouched";
    int32 kind = -1;
    AssetInfo info;
    EXPECT_TRUE(LookupResolvedAsset("photo.JPG", true, path, &kind, &info, &index));
    EXPECT_EQ(path, "/pics/photo.jpg");
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(info.code, 200);
    EXPECT_EQ(info.verifyState, 1);
    EXPECT_EQ(index, 0);
    path = "untouched";
    EXPECT_FALSE(LookupResolvedAsset("photo.jpeg", true, path, &kind, &info, &index));
    EXPECT_EQ(path, "untouched");

    // Past the end the getters answer 0 with their outputs cleared.
    entry.path = "stale";
    EXPECT_EQ(GetResolvedAssetEntry(2, &entry), 0);
    EXPECT_TRUE(entry.path.empty() && entry.source.empty());
    PMString source("stale"), type("stale"), resolved("stale");
    info = Info(200, "stale", 2);
    EXPECT_EQ(GetResolvedAssetTexts(2, &source, &type, &resolved, &info), 0);
    EXPECT_TRUE(source.IsEmpty() && type.IsEmpty() && resolved.IsEmpty() && info.message.IsEmpty());
    EXPECT_EQ(info.code, -1);
    EXPECT_EQ(info.verifyState, 0);
    ASSERT_EQ(GetResolvedAssetTexts(0, &source, &type, &resolved, &info), 1);
    EXPECT_EQ(source.GetUTF8String(), "Photo.JPG");
    EXPECT_EQ(type.GetUTF8String(), "Group Picture");
    EXPECT_EQ(resolved.GetUTF8String(), "/pics/photo.jpg");

    ClearResolvedAssets();
    EXPECT_EQ(CountResolvedAssetEntries(), 0);
}

// Record data that claims UTF-8 but is not (Latin-1 names) must not make two files one asset: the
// bytes that are no UTF-8 would both read as U+FFFD, and the second record would get the first
// record's picture. Such sources are one asset only when their bytes are equal.
TEST_F(AssetCollectionTest, SourcesThatAreNoUTF8AreOneAssetOnlyByteForByte) {
    EXPECT_EQ(Remember("Caf\xE9.jpg", "/pics/e-acute.jpg"), 0);
    EXPECT_EQ(Remember("Caf\xE8.jpg", "/pics/e-grave.jpg"), 1);
    EXPECT_EQ(Remember("CAF\xE9.JPG", "/pics/upper.jpg"), 2);
    EXPECT_EQ(Remember("Caf\xE9.jpg", "/pics/e-acute-2.jpg"), 0);
    std::string path;
    ASSERT_TRUE(LookupResolvedAsset("Caf\xE8.jpg", true, path, nullptr, nullptr, nullptr));
    EXPECT_EQ(path, "/pics/e-grave.jpg");
    EXPECT_FALSE(SameAssetSource("a\xFF", "a\xFE"));
    EXPECT_TRUE(SameAssetSource("a\xFF", "a\xFF"));
}

// Found: a path and not damaged. A damaged file and a miss count as missing.
TEST_F(AssetCollectionTest, DamagedFilesCountAsMissing) {
    const AssetInfo verified = Info(-1, "", 1), damaged = Info(-1, "", 2), available = Info(200, "", 0);
    Remember("a.jpg", "/a.jpg");
    Remember("b.jpg", "/b.jpg", 0, &verified);
    Remember("c.jpg", "/c.jpg", 0, &damaged);
    Remember("http://h/d.jpg", "", 0, &available);
    int32 found = -1, missing = -1;
    CountResolvedAssets(&found, &missing);
    EXPECT_EQ(found, 2);
    EXPECT_EQ(missing, 2);
    CountResolvedAssets(nullptr, &missing);
    EXPECT_EQ(missing, 2);
}

// A resolved path is kept whole or not at all: the engine's path buffers hold 1,023 bytes and a
// zero, and a cut path could name another file.
TEST_F(AssetCollectionTest, ResolvedPathsPastTheirBoundAreRefusedNotCut) {
    for (size_t length : {size_t(1023), size_t(1024), size_t(1025)}) {
        SCOPED_TRACE(length);
        ClearResolvedAssets();
        const std::string path = "/" + std::string(length - 1, 'p');
        const bool fits = length <= 1023;
        int32 index = -1;
        EXPECT_EQ(RememberResolvedAsset("new.jpg", path, true, 0, nullptr, &index), fits ? 0 : kResolvedPathTooLong);
        EXPECT_EQ(index, 0);
        std::string held;
        AssetInfo info;
        ASSERT_TRUE(LookupResolvedAsset("new.jpg", true, held, nullptr, &info, nullptr));
        EXPECT_EQ(held, fits ? path : std::string()) << "a refused path is a miss";
        EXPECT_EQ(info.message.GetUTF8String().find("longer than 1023 bytes") != std::string::npos, !fits);

        // An entry that has the source keeps the path it had.
        Remember("old.jpg", "/old.jpg");
        EXPECT_EQ(RememberResolvedAsset("old.jpg", path, true, 0, nullptr, nullptr), fits ? 0 : kResolvedPathTooLong);
        ASSERT_TRUE(LookupResolvedAsset("old.jpg", true, held, nullptr, nullptr, nullptr));
        EXPECT_EQ(held, fits ? path : std::string("/old.jpg"));
    }
}

// What CollectAsset does with each argument, in its order: the running status first, then a
// missing record or source, then the collection, then the group index.
TEST_F(AssetCollectionTest, CollectingFilesReferencesUnderTheirAsset) {
    const unsigned char photo[] = "\x05Photo";
    int16 collected = 7;
    EXPECT_EQ(CollectAsset(photo, 0, kCollectedFrameAsset, "a.jpg", 5, 1, 0, &collected, 9), 9);
    EXPECT_EQ(CollectAsset(nullptr, 0, kCollectedFrameAsset, "a.jpg", 5, 1, 0, &collected, 0), 0);
    EXPECT_EQ(CollectAsset(photo, 0, kCollectedFrameAsset, nullptr, 5, 1, 0, &collected, 0), 0);
    EXPECT_EQ(collected, 7) << "untouched before the collection is asked";
    EXPECT_EQ(CollectAsset(photo, 0, kCollectedFrameAsset, "a.jpg", 5, 1, 0, &collected, 0), 0);
    EXPECT_EQ(collected, 0) << "no collection";

    int16 failed = 0;
    EXPECT_EQ(BeginAssetCollection(&failed, 4), 4);
    EXPECT_FALSE(IsCollectingAssets());
    ASSERT_EQ(BeginAssetCollection(&failed, 0), 0);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(IsCollectingAssets());
    Remember("a.jpg", "/a.jpg");
    Remember("b.jpg", "/b.jpg");

    EXPECT_EQ(CollectAsset(photo, 0, kCollectedFrameAsset, "x.jpg", 5, 1, -1, &collected, 0), 0);
    EXPECT_EQ(collected, 1) << "an asset outside the table: taken, nothing added";
    EXPECT_EQ(Collect("Photo", 0, kCollectedFrameAsset, "b.jpg", 1), kAssetGroupBeyondNext);
    EXPECT_EQ(Rows(0), Lines{}) << "nothing added";
    EXPECT_EQ(Collect("Photo", 0, kCollectedFrameAsset, "a.jpg", 0), 0);
    EXPECT_EQ(Collect("Photo", 0, kCollectedTextAsset, "a.jpg", 0), 0);  // the same record and source
    EXPECT_EQ(Collect("Photo", 0, kCollectedTextAsset, "A.JPG", 0), 0);  // ... and its source in other case
    EXPECT_EQ(Collect("Logo", 0, kCollectedFrameAsset, "a.jpg", 0), 0);
    EXPECT_EQ(Collect("Photo", 0, kCollectedFrameAsset, "b.jpg", 1), 0);
    EXPECT_EQ(CollectAsset(photo, 0, kCollectedFrameAsset, "b", -1, 1, 1, &collected, 0), kCollectAssetBadData);
    EXPECT_EQ(Rows(0), (Lines{"a.jpg|Generic|Photo|Picture|OK", "a.jpg|Generic|Logo|Picture|OK",
                              "b.jpg|Generic|Photo|Picture|OK"}));

    EXPECT_EQ(EndAssetCollection(6), 6);
    EXPECT_FALSE(IsCollectingAssets());
    EXPECT_EQ(Rows(0), Lines{});

    // A new run's reset ends the collection and empties the table.
    ASSERT_EQ(BeginAssetCollection(nullptr, 0), 0);
    ResetMergeRunState();
    EXPECT_FALSE(IsCollectingAssets());
    EXPECT_EQ(CountResolvedAssetEntries(), 0);
}

// The rows of the pre-flight list: every asset's references in table order, each with the texts of
// its asset and its link, plain or translated; asked in any order, a row is always the same row.
TEST_F(AssetCollectionTest, PreflightRowsListEachReferenceWithItsAssetState) {
    ASSERT_EQ(BeginAssetCollection(nullptr, 0), 0);
    const AssetInfo available = Info(200, "HTTP STATUS: OK", 0), verified = Info(-1, "", 1),
                    damaged = Info(-1, "", 2), odd = Info(-1, "", 5);
    struct Asset {
        const char* source;
        const char* path;
        int32 kind;
        const AssetInfo* info;
        int32 type;
        int16 fromFrame;
    };
    const Asset assets[] = {
        {"missing.jpg", "", 0, nullptr, 1, kCollectedFrameAsset},
        {"http://h/web.jpg", "", 1, &available, 2, kCollectedFrameAsset},
        {"here.indd", "/here.indd", 2, &verified, 2, kCollectedTextAsset},
        {"bad.tif", "/bad.tif", 3, &damaged, 3, kCollectedFrameAsset},
        {"odd.tif", "/odd.tif", 7, &odd, 4, kCollectedFrameAsset},
    };
    for (int32 i = 0; i < static_cast<int32>(std::size(assets)); ++i) {
        const Asset& a = assets[i];
        ASSERT_EQ(Remember(a.source, a.path, a.kind, a.info), i);
        ASSERT_EQ(Collect("Link", a.type, a.fromFrame, a.source, i), 0);
    }
    // A link's source that differs from its asset's only in case is the same asset's reference.
    ASSERT_EQ(Collect("Other", 0, kCollectedTextAsset, "MISSING.JPG", 0), 0);

    // The file name is the asset's source text.
    EXPECT_EQ(Rows(0), (Lines{
                           "missing.jpg|Generic|Link|Picture|Missing",
                           "missing.jpg|Generic|Other|Picture|Missing",
                           "http://h/web.jpg|GroupPicture|Link|Article (Frame)|OK",
                           "here.indd|GroupPicture Master|Link|Article|Verified",
                           "bad.tif|Bar Code Pro|Link|GroupPicture|Damaged",
                           "odd.tif|Bar Code Pro|Link|PX Image|Damaged",
                       }));
    EXPECT_EQ(Rows(1), (Lines{
                           "missing.jpg|Generic|Link|Picture|Missing",
                           "missing.jpg|Generic|Other|Picture|Missing",
                           "http://h/web.jpg|Group Picture|Link|Article (Box)|OK",
                           "here.indd|Group Picture Master|Link|Article|Verified",
                           "bad.tif|Bar Code Pro|Link|Group Picture|Damaged",
                           "odd.tif|Bar Code Pro|Link|PX Image|Damaged",
                       }));

    PreflightRowTexts row;
    ASSERT_NE(GetPreflightRowTexts(2, 0, &row), 0);
    EXPECT_EQ(row.resolvedPath.GetUTF8String(), "");
    EXPECT_EQ(row.httpStatus, 200);
    EXPECT_EQ(row.message.GetUTF8String(), "HTTP STATUS: OK");
    EXPECT_EQ(row.assetIndex, 1);
    // Row 1 after row 3 starts again from the first asset.
    ASSERT_NE(GetPreflightRowTexts(3, 0, &row), 0);
    EXPECT_EQ(row.resolvedPath.GetUTF8String(), "/here.indd");
    ASSERT_NE(GetPreflightRowTexts(1, 0, &row), 0);
    EXPECT_EQ(row.linkName.GetUTF8String(), "Other");
    EXPECT_EQ(row.assetIndex, 0);
    // A row past the last answers 0 with everything cleared.
    ASSERT_EQ(GetPreflightRowTexts(6, 0, &row), 0);
    EXPECT_EQ(Line(row), "||||");
    EXPECT_EQ(row.httpStatus, -1);
    EXPECT_EQ(row.assetIndex, -1);
    EXPECT_TRUE(row.resolvedPath.IsEmpty() && row.message.IsEmpty());
    EXPECT_EQ(GetPreflightRowTexts(-1, 0, &row), 0);
}

// A reference added while the list is being read moves the rows after it on: the next row asked
// is counted again from the first asset, never served from where the last one was found.
TEST_F(AssetCollectionTest, ReferencesAddedBetweenRowsAreListed) {
    ASSERT_EQ(BeginAssetCollection(nullptr, 0), 0);
    Remember("a.jpg", "/a.jpg");
    Remember("b.jpg", "/b.jpg");
    ASSERT_EQ(Collect("Photo", 0, kCollectedFrameAsset, "a.jpg", 0), 0);
    ASSERT_EQ(Collect("Photo", 0, kCollectedFrameAsset, "b.jpg", 1), 0);
    PreflightRowTexts row;
    ASSERT_NE(GetPreflightRowTexts(0, 0, &row), 0);
    ASSERT_NE(GetPreflightRowTexts(1, 0, &row), 0);
    EXPECT_EQ(Line(row), "b.jpg|Generic|Photo|Picture|OK");

    ASSERT_EQ(Collect("Logo", 0, kCollectedTextAsset, "a.jpg", 0), 0);
    ASSERT_NE(GetPreflightRowTexts(2, 0, &row), 0);
    EXPECT_EQ(Line(row), "b.jpg|Generic|Photo|Picture|OK");
    ASSERT_NE(GetPreflightRowTexts(1, 0, &row), 0);
    EXPECT_EQ(Line(row), "a.jpg|Generic|Logo|Picture|OK");
}

}  // namespace
