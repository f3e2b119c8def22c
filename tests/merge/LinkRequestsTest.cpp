// The link and page-item requests as another plug-in sends them to the data-merge plug-in's
// module interfaces: the slots each op cannot do without (for these requests and the definition and
// record requests), text links and their range, the auxiliary keys of one request only, frame
// links on item lists, object names, the placed-picture mark read against the table, the PDF page
// options and the tag conversion's product mode.
#include "host/document/LayoutFixture.h"

#include "DataTagManager.h"
#include "DefinitionRecordRequests.h"
#include "EngineState.h"
#include "FrameLinkRecord.h"
#include "ISelectionManager.h"
#include "ITextModel.h"
#include "ItemDataBlocks.h"
#include "ItemMarks.h"
#include "LinkRecordForm.h"
#include "LinkRequests.h"
#include "MemoryShims.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "PlacedPictures.h"
#include "RequestRecords.h"
#include "RequestSender.h"
#include "TagBlocks.h"
#include "TestHelpers.h"
#include "TextUtils.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace request_sender;


// The packed length-prefixed keys of a block, joined by "|".
std::string Keys(MemoryHandle handle) {
    std::string keys;
    if (!handle || !*handle) return keys;
    const auto* bytes = static_cast<const unsigned char*>(*handle);
    const int32 size = GetMemoryHandleSize(handle);
    for (int32 at = 0; at < size && at + 1 + bytes[at] <= size; at += 1 + bytes[at])
        keys += (keys.empty() ? "" : "|") + std::string(reinterpret_cast<const char*>(bytes + at + 1), bytes[at]);
    return keys;
}

class LinkRequestsTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    void SelectMode(int32 opcode) {
        Request request(opcode);
        Send(request);
        ASSERT_EQ(request.Status(), 0);
    }
    static InterfacePtr<ITGPXDataTagManager> Manager() {
        return InterfacePtr<ITGPXDataTagManager>(GetExecutionContextSession(), UseDefaultIID());
    }
    // The link of the tag run at `at`, found flag -1 when there is none; its auxiliary keys are
    // read into `keys` and freed.
    dbLinkRec TagAt(const UIDRef& story, int32 at, std::string* keys = nullptr) {
        InterfacePtr<ITextModel> model(story, UseDefaultIID());
        tagDataRec names;
        int32 start = at, length = 0, outStart = -1, outLength = -1;
        void* blob = nullptr;
        (void)Manager()->GetTagRunAt(model.get(), names, start, length, &blob, &outStart, &outLength);
        dbLinkRec link{};
        link.foundFlag = -1;
        if (!blob) return link;
        EXPECT_EQ(ParseLinkRecord(blob, true, &link, 0), 0);
        link.foundFlag = 0;
        if (keys) *keys = Keys(link.auxiliaryKeys);
        FreeMemoryHandle(link.auxiliaryKeys);
        link.auxiliaryKeys = nullptr;
        return link;
    }
    // 557 on [start, end) of `story` with key `key`; `auxiliary` (may be null) at S11.
    int32 ApplyTextLink(int32 opcode, const UIDRef& story, int32 start, int32 end, const char* key,
                        const char* auxiliary = nullptr) {
        Request request(opcode);
        const auto keyText = PStr(key);
        const auto extraction = PStr("Name");
        request.SetSlot(0, &story);
        request.SetSlot(1, &start);
        request.SetSlot(2, &end);
        request.SetSlot(3, keyText.data());
        request.SetSlot(4, extraction.data());
        if (auxiliary) request.SetSlot(11, auxiliary);
        Send(request, opcode == kReqApplyTextLink ? IID_ITGPXPLEXORAMODULE : IID_ITGPXTARRIGOMODULE);
        return request.Status();
    }
};

}  // namespace

// The inputs an op has neither a default nor an answer for: without one of them, or without the
// argument record, the op answers -1 and is not served (a mode-bound op switches no mode).
TEST_F(LinkRequestsTest, AMissingRequiredSlotAnswersMinusOne) {
    struct Case {
        int32 opcode;
        std::vector<int32> required;
    };
    const std::vector<Case> cases = {
        {kReqApplyCatalogTextLink, {0, 1, 2}},
        {kReqApplyTextLink, {0, 1, 2}},
        {kReqWriteCatalogFrameLink, {0}},
        {kReqWriteFrameLink, {0}},
        {kReqCollectLinkKeys, {1, 2}},
        {kReqGetSelectedFrameLink, {0}},
        {kReqGetPlacedPictureInfo, {0}},
        {kReqIsPassThroughImage, {0}},
        {kReqCollectNameBoxes, {0}},
        {kReqFindNamedObject, {0}},
        {kReqConvertTagsAndLinksCatalog, {0}},
        {kReqConvertTagsAndLinks, {0}},
        {kReqGetItemMark, {0}},
        {kReqFetchLinkDataForRecord, {0, 1}},
        {kReqFetchLinkDataForRecordCatalog, {0, 1}},
        {kReqFetchLinkDataByKey, {0, 1}},
    };
    for (const bool catalog : {false, true}) {
        SelectMode(catalog ? kReqSelectCatalogMode : kReqSelectMergeMode);
        const int32 zero = 0;
        for (const Case& c : cases)
            ForEachRequestMissingAnInput(c.opcode, c.required, [&](int32) { return &zero; }, [&](Request& request) {
                Send(request);
                EXPECT_EQ(request.Status(), -1);
                EXPECT_EQ(ProductModeNow(), catalog ? 1 : 0) << "a refused request switches no mode";
            });
    }
}

// A text link needs a range of at least one character inside the story, its closing return left
// out: 0 <= start < end <= length - 1; anything else answers -1 and writes no tag.
TEST_F(LinkRequestsTest, TextLinksTakeOnlyARangeInsideTheStory) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("Hello world"));
    const int32 length = TextUtils::GetTotalLength(story);  // the text and its closing return
    ASSERT_EQ(length, 12);
    struct Case {
        int32 opcode;
        int32 start;
        int32 end;
        int32 status;
    };
    const Case cases[] = {
        {kReqApplyCatalogTextLink, 3, 3, -1},            // start = end
        {kReqApplyCatalogTextLink, 5, 2, -1},            // start after end
        {kReqApplyCatalogTextLink, -1, 4, -1},           // before the story
        {kReqApplyCatalogTextLink, 6, length, -1},       // the closing return
        {kReqApplyTextLink, 4, 4, -1},
        {kReqApplyTextLink, 0, length, -1},
        {kReqApplyTextLink, 6, length - 1, 0},           // up to the last character
        {kReqApplyCatalogTextLink, 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.opcode << " [" << c.start << ", " << c.end << ")");
        EXPECT_EQ(ApplyTextLink(c.opcode, story, c.start, c.end, "k1"), c.status);
    }
    // Each link is a tag of its request's mode: 557 catalog mode, 1271 merge mode.
    EXPECT_EQ(ProductModeNow(), 1);
    const dbLinkRec first = TagAt(story, 0);
    ASSERT_EQ(first.foundFlag, 0);
    EXPECT_EQ(FromPStr(first.searchKey), "k1");
    EXPECT_EQ(FromPStr(first.extractionRecord), "Name");
    EXPECT_EQ(TagAt(story, 5).foundFlag, -1) << "the space between the two links is not tagged";
    SelectMode(kReqSelectMergeMode);
    EXPECT_EQ(TagAt(story, 6).foundFlag, 0);
    EXPECT_EQ(TagAt(story, 0).foundFlag, -1) << "the catalog-mode tag is not merge mode's";

    // A key longer than the link's key field is refused, never cut.
    EXPECT_EQ(ApplyTextLink(kReqApplyCatalogTextLink, story, 0, 5, std::string(65, 'k').c_str()), -1);
    EXPECT_EQ(FromPStr(TagAt(story, 0).searchKey), "k1");
}

// Each request builds its own auxiliary-key block: a request without keys, or whose list does not
// parse, carries none, never the keys an earlier request gave.
TEST_F(LinkRequestsTest, AuxiliaryKeysBelongToTheirRequestAlone) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("aaa bbb ccc"));
    ASSERT_EQ(ApplyTextLink(kReqApplyCatalogTextLink, story, 0, 3, "a", " x1 , y2,, z3, "), 0);
    ASSERT_EQ(ApplyTextLink(kReqApplyCatalogTextLink, story, 4, 7, "b"), 0);
    ASSERT_EQ(ApplyTextLink(kReqApplyCatalogTextLink, story, 8, 11, "c", ("ok," + std::string(65, 'q')).c_str()), 0);
    std::string keys;
    EXPECT_EQ(TagAt(story, 0, &keys).foundFlag, 0);
    EXPECT_EQ(keys, "x1|y2|z3");
    keys = "?";
    EXPECT_EQ(TagAt(story, 4, &keys).foundFlag, 0);
    EXPECT_EQ(keys, "");
    keys = "?";
    EXPECT_EQ(TagAt(story, 8, &keys).foundFlag, 0);
    EXPECT_EQ(keys, "") << "a list that does not parse gives no keys";

    // The frame link writer the same way.
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 60, 60), FrameContent::kGraphic);
    const auto key = PStr("f1");
    Request first(kReqWriteCatalogFrameLink);
    first.SetSlot(0, &frame);
    first.SetSlot(1, key.data());
    first.SetSlot(9, "p, q");
    Send(first, IID_ITGPXTARRIGOMODULE);
    ASSERT_EQ(first.Status(), 0);
    Request second(kReqWriteCatalogFrameLink);
    second.SetSlot(0, &frame);
    second.SetSlot(1, key.data());
    Send(second, IID_ITGPXTARRIGOMODULE);
    ASSERT_EQ(second.Status(), 0);
    // The catalog-mode link, read in that mode by this program.
    gEngineState.ProductMode = kProductModeCatalog;
    dbLinkRec link{};
    ASSERT_EQ(ReadFrameLinkRecord(frame, &link, 0), 0);
    gEngineState.ProductMode = kProductModeMerge;
    EXPECT_EQ(link.foundFlag, 0);
    EXPECT_EQ(Keys(link.auxiliaryKeys), "");
    FreeMemoryHandle(link.auxiliaryKeys);
}

// 582 links every item of the list; without S5 the key is "1". 583 takes the links off.
TEST_F(LinkRequestsTest, FrameLinksOnItemListsTakeKeyOneWithoutANumber) {
    const UIDRef a = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100), FrameContent::kGraphic);
    const UIDRef b = LayoutUtils::CreateFrame(Page(0), PMRect(110, 10, 200, 100), FrameContent::kGraphic);
    ASSERT_TRUE(GetSelectionManager()->SelectPageItems(UIDList(a)));
    UIDList items(a);
    items.Append(b.GetUID());
    const auto extraction = PStr("Photo");
    auto keyOf = [](const UIDRef& item) {
        dbLinkRec link{};
        EXPECT_EQ(ReadFrameLinkRecord(item, &link, 0), 0);
        FreeMemoryHandle(link.auxiliaryKeys);
        return link.foundFlag == 0 ? FromPStr(link.searchKey) + "/" + FromPStr(link.extractionRecord) : std::string("-");
    };
    Request apply(kReqApplyFrameLinkToItems);
    apply.SetSlot(0, &items);
    apply.SetSlot(1, extraction.data());
    Send(apply);
    EXPECT_EQ(apply.Status(), 0);
    EXPECT_EQ(keyOf(a), "1/Photo");
    EXPECT_EQ(keyOf(b), "1/Photo");

    const int32 number = 17;
    Request numbered(kReqApplyFrameLinkToItems);
    numbered.SetSlot(0, &items);
    numbered.SetSlot(1, extraction.data());
    numbered.SetSlot(5, &number);
    Send(numbered);
    EXPECT_EQ(keyOf(b), "17/Photo");

    Request remove(kReqRemoveFrameLinks);
    remove.SetSlot(0, &items);
    Send(remove);
    EXPECT_EQ(remove.Status(), 0);
    EXPECT_EQ(keyOf(a), "-");
    EXPECT_EQ(keyOf(b), "-");
}

// 1218 stores "zazJ" as 260 bytes: version 1 big-endian and the name in a 256-byte field; an empty
// name removes it, and 1219 then answers "" and 0. A stored record whose name runs past its block
// names nothing.
TEST_F(LinkRequestsTest, ObjectNamesAreStoredRemovedAndReadOnlyWhenTheyFit) {
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 60, 60), FrameContent::kGraphic);
    const auto logo = PStr("Logo");
    Request set(kReqSetObjectName);
    set.SetSlot(0, &frame);
    set.SetSlot(1, logo.data());
    Send(set);
    ASSERT_EQ(set.Status(), 0);
    void* block = nullptr;
    int32 length = 0;
    ASSERT_TRUE(GetItemDataBlock(frame, kItemDataPageItem, kObjectNameTagKey, &block, &length, kProductModeMerge));
    EXPECT_EQ(length, 260);
    // version 1, the name "Logo", then zeros
    EXPECT_EQ(testing_helpers::Hex(static_cast<const uint8*>(block), 10), "00 00 00 01 04 4C 6F 67 6F 00");
    FreeMemoryBlock(block);

    auto nameOf = [&](int32* status) {
        Request get(kReqGetObjectName);
        std::vector<unsigned char> name(256, 0x5A);
        get.SetSlot(0, &frame);
        get.SetSlot(1, name.data());
        Send(get);
        *status = get.Status();
        return FromPStr(name.data());
    };
    int32 status = -9;
    EXPECT_EQ(nameOf(&status), "Logo");
    EXPECT_EQ(status, 0);

    const auto empty = PStr("");
    Request clear(kReqSetObjectName);
    clear.SetSlot(0, &frame);
    clear.SetSlot(1, empty.data());
    Send(clear);
    EXPECT_EQ(clear.Status(), 0);
    EXPECT_FALSE(GetItemDataBlock(frame, kItemDataPageItem, kObjectNameTagKey, nullptr, nullptr, kProductModeMerge));
    EXPECT_EQ(nameOf(&status), "");
    EXPECT_EQ(status, 0);

    // A record of 100 bytes whose length byte claims 200 characters.
    auto* damaged = static_cast<uint8*>(AllocateClearedMemoryBlock(100));
    ASSERT_NE(damaged, nullptr);
    damaged[3] = 1;
    damaged[4] = 200;
    std::memset(damaged + 5, 'n', 95);
    ASSERT_TRUE(SetItemDataBlock(frame, kItemDataPageItem, kObjectNameTagKey, damaged, 100, kProductModeMerge));
    EXPECT_EQ(nameOf(&status), "");
    EXPECT_EQ(status, 0);

    Request noItem(kReqSetObjectName);
    noItem.SetSlot(1, logo.data());
    Send(noItem);
    EXPECT_EQ(noItem.Status(), 1);
}

// 575 reads the frame's mark and, only when its index lies inside the run's placed-picture table,
// that entry; no mark: -1.
TEST_F(LinkRequestsTest, PlacedPictureInfoReadsOnlyAnEntryInsideTheTable) {
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 60, 60), FrameContent::kGraphic);
    char* path = nullptr;
    int16 flag = -7;
    int32 page = -7;
    Request unmarked(kReqGetPlacedPictureInfo);
    unmarked.SetSlot(0, &frame);
    unmarked.SetSlot(1, &path);
    unmarked.SetSlot(8, &flag);
    Send(unmarked);
    EXPECT_EQ(unmarked.Status(), -1);
    EXPECT_EQ(flag, -7);

    // A mark naming entry 3 of a table that holds none (the plug-in's run placed nothing).
    ASSERT_TRUE(SetPlacedPictureIndex(frame, 3, kPlacedPictureRecorded));
    Request stale(kReqGetPlacedPictureInfo);
    stale.SetSlot(0, &frame);
    stale.SetSlot(1, &path);
    stale.SetSlot(2, &page);
    stale.SetSlot(8, &flag);
    Send(stale);
    EXPECT_EQ(stale.Status(), 0);
    EXPECT_EQ(flag, kPlacedPictureRecorded);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(page, -7);
}

// 1279 stores the PDF place options as "zazQ" JSON; an item with the older "zazM" record has it
// updated to the page, one without gets none. Missing crop and background keep the item's.
TEST_F(LinkRequestsTest, PdfPageNumberUpdatesTheOlderRecordOnlyWhereItIs) {
    const UIDRef plain = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 60, 60), FrameContent::kGraphic);
    const UIDRef older = LayoutUtils::CreateFrame(Page(0), PMRect(70, 10, 120, 60), FrameContent::kGraphic);
    auto* old = static_cast<uint8*>(AllocateClearedMemoryBlock(4));
    ASSERT_NE(old, nullptr);
    old[0] = 2;
    ASSERT_TRUE(SetItemDataBlock(older, kItemDataPageItem, kOldPDFPlaceOptionsTagKey, old, 4, kProductModeMerge));
    auto record = [](const UIDRef& item, uint32 key) {
        void* block = nullptr;
        int32 length = 0;
        if (!GetItemDataBlock(item, kItemDataPageItem, key, &block, &length, kProductModeMerge)) return std::string("-");
        std::string bytes(static_cast<const char*>(block), static_cast<size_t>(length));
        FreeMemoryBlock(block);
        return bytes;
    };
    const int32 page = 5;
    const int32 crop = 3;
    const int16 transparent = 1;
    for (const UIDRef& item : {plain, older}) {
        Request request(kReqSetPdfPageNumber);
        request.SetSlot(0, &item);
        request.SetSlot(1, &page);
        request.SetSlot(2, &crop);
        request.SetSlot(3, &transparent);
        Send(request);
        EXPECT_EQ(request.Status(), 0);
        EXPECT_EQ(record(item, kPDFPlaceOptionsTagKey),
                  R"({"pdfImportOptions":{"version":"2","pageNumber":5,"cropTo":3,"transparentBackground":true}})");
    }
    EXPECT_EQ(record(plain, kOldPDFPlaceOptionsTagKey), "-");
    EXPECT_EQ(testing_helpers::Hex(reinterpret_cast<const uint8*>(record(older, kOldPDFPlaceOptionsTagKey).data()), 4),
              "05 00 00 00");

    // Only the page given: crop and background stay as the item has them.
    const int32 seven = 7;
    Request pageOnly(kReqSetPdfPageNumber);
    pageOnly.SetSlot(0, &plain);
    pageOnly.SetSlot(1, &seven);
    Send(pageOnly);
    EXPECT_EQ(record(plain, kPDFPlaceOptionsTagKey),
              R"({"pdfImportOptions":{"version":"2","pageNumber":7,"cropTo":3,"transparentBackground":true}})");
}

// 1233 is a catalog-mode request: sent while merge mode is current it switches first and leaves
// catalog mode current; 1257 converts in merge mode.
TEST_F(LinkRequestsTest, TagConversionRunsInItsProductMode) {
    ASSERT_EQ(ProductModeNow(), 0);
    const UIDRef front(fDB, kInvalidUID);
    const char* toText = "text";
    Request catalog(kReqConvertTagsAndLinksCatalog);
    catalog.SetSlot(0, &front);
    catalog.SetSlot(1, toText);
    Send(catalog);
    EXPECT_EQ(catalog.Status(), 0);
    EXPECT_EQ(ProductModeNow(), 1);
    Request merge(kReqConvertTagsAndLinks);
    merge.SetSlot(0, &front);
    Send(merge, IID_ITGPXTARRIGOMODULE);
    EXPECT_EQ(merge.Status(), 0);
    EXPECT_EQ(ProductModeNow(), 0);
}

// The key requests and the item queries over a frame's links: 1244 writes its catalog-mode link
// and 553 changes its key; 1270 writes its merge-mode link and 1216 renumbers it; 568 gathers the
// keys of the current mode's links; 1217 finds the frame by its name, 1406 tells a control box's
// kind and 587 the pass-through mark.
TEST_F(LinkRequestsTest, KeysAndItemQueries) {
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 60, 60), FrameContent::kGraphic);
    const auto extraction = PStr("Photo");
    auto write = [&](int32 opcode, const char* key) {
        const auto text = PStr(key);
        Request request(opcode);
        request.SetSlot(0, &frame);
        request.SetSlot(1, text.data());
        request.SetSlot(2, extraction.data());
        Send(request);
        return request.Status();
    };
    auto keys = [&] {
        Request collect(kReqCollectLinkKeys);
        PMString out("untouched");
        const PMString filter;
        const int16 allFrames = 2;  // text frames and the others
        collect.SetSlot(0, &out);
        collect.SetSlot(1, &filter);
        collect.SetSlot(2, &allFrames);
        Send(collect);
        EXPECT_EQ(collect.Status(), 0);
        return out.GetUTF8String();
    };
    ASSERT_EQ(write(kReqWriteCatalogFrameLink, "first"), 0);
    EXPECT_EQ(keys(), "first");
    const auto renamed = PStr("second");
    Request change(kReqChangeItemKeys);
    change.SetSlot(0, &frame);
    change.SetSlot(1, renamed.data());
    Send(change, IID_ITGPXTARRIGOMODULE);
    EXPECT_EQ(change.Status(), 0);
    EXPECT_EQ(keys(), "second");
    Request noKey(kReqChangeItemKeys);
    noKey.SetSlot(0, &frame);
    Send(noKey, IID_ITGPXTARRIGOMODULE);
    EXPECT_EQ(noKey.Status(), 1);

    ASSERT_EQ(write(kReqWriteFrameLink, "m1"), 0);
    EXPECT_EQ(keys(), "m1") << "merge mode's link alone";
    const int32 number = 42;
    Request numbered(kReqSetItemKeysToNumber);
    numbered.SetSlot(0, &frame);
    numbered.SetSlot(1, &number);
    Send(numbered);
    EXPECT_EQ(numbered.Status(), 0);
    EXPECT_EQ(keys(), "42");

    // Found by its object name, on every page (S2 left out) of the front document.
    const auto name = PStr("Hero");
    Request setName(kReqSetObjectName);
    setName.SetSlot(0, &frame);
    setName.SetSlot(1, name.data());
    Send(setName);
    const UIDRef front(nullptr, kInvalidUID);
    UIDRef found;
    Request find(kReqFindNamedObject);
    find.SetSlot(0, &front);
    find.SetSlot(1, name.data());
    find.SetSlot(3, &found);
    Send(find);
    EXPECT_EQ(find.Status(), 0);
    EXPECT_EQ(found, frame);

    // Not a control box, then one of kind 1.
    auto boxKind = [&](uint8* isBox) {
        Request query(kReqGetControlBoxKind);
        int32 kind = -1;
        query.SetSlot(0, &frame);
        query.SetSlot(1, isBox);
        query.SetSlot(2, &kind);
        Send(query);
        EXPECT_EQ(query.Status(), 0);
        return kind;
    };
    uint8 isBox = 9;
    EXPECT_EQ(boxKind(&isBox), -1);
    EXPECT_EQ(isBox, 0);
    ASSERT_EQ(MakeControlBox(frame, kControlBoxCopies), 0);
    EXPECT_EQ(boxKind(&isBox), 1);
    EXPECT_EQ(isBox, 1);

    int16 passThrough = 9;
    Request image(kReqIsPassThroughImage);
    image.SetSlot(0, &frame);
    image.SetSlot(1, &passThrough);
    Send(image);
    EXPECT_EQ(passThrough, 0);
    ASSERT_EQ(TogglePassThroughMark(frame), 0);
    Send(image);
    EXPECT_EQ(passThrough, 1);
}
