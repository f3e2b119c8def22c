// The data-tag text attribute as the host loads it from "VRQ Plexora Pro": its two classes, its
// names and block, its stored form in documents reopened in a fresh session, stored lengths that
// cannot be trusted, and its report to the host.
#include "DataTagAttrTestSupport.h"

#include "CAlert.h"
#include "DataTagReport.h"
#include "IAttrImportExport.h"
#include "IAttrReport.h"

namespace {

using DataTagAttr = DataTagFixture;

constexpr ClassID kMerge = kTGPXDataTagTextAttrBoss;
constexpr ClassID kCatalog = kTGDataTagTextAttrBoss;

TEST_F(DataTagAttr, BothClassesCarryTheAttributeItsReportAndItsTaggedTextForm) {
    for (ClassID cls : {kMerge, kCatalog}) {
        SCOPED_TRACE(cls.Get());
        InterfacePtr<ITGPXDataTagTextAttr> tag(CreateObject2<ITGPXDataTagTextAttr>(cls));
        ASSERT_TRUE(tag);
        // Four empty names, id 0, no block.
        EXPECT_EQ(tag->GetDescription().GetUTF8String(), "<___>");
        EXPECT_EQ(tag->GetID(), 0);
        EXPECT_EQ(tag->GetBlockLength(), 0);
        EXPECT_EQ(tag->GetBlock(), nullptr);
        EXPECT_EQ(tag->CopyBlock(), nullptr);

        InterfacePtr<IAttrReport> report(tag, IID_IATTRREPORT);
        InterfacePtr<IAttrImportExport> ie(tag, IID_IATTRIMPORTEXPORT);
        ASSERT_TRUE(report && ie);
        EXPECT_EQ(ie->GetAttributeClass(), cls);
        EXPECT_EQ(ie->GetAttributeInterface(), IID_ITGPXDATATAGTEXTATTR);
        PMString name;
        ie->GetTagName(name);
        name.Translate();
        EXPECT_EQ(name.GetUTF8String(), cls == kMerge ? "PlexoraDataTag" : "TarrigoDataTag");
        EXPECT_EQ(TextAttrReport::DescribeAnswers(tag), "0 1 1 0 0 1 0");

        tag->SetTable(PMString("Plexora"));
        tag->SetKey(PMString("Highlight"));
        tag->SetField(PMString("Green"));
        tag->SetValue(PMString("Spare"));
        EXPECT_EQ(tag->SetID(-17), -17);
        EXPECT_EQ(tag->GetDescription().GetUTF8String(), "<Plexora_Highlight_Green_Spare>");
        EXPECT_EQ(tag->GetID(), -17);
    }
}

TEST_F(DataTagAttr, TheAttributeOwnsItsBlockUntilADifferentOneReplacesIt) {
    InterfacePtr<ITGPXDataTagTextAttr> tag = NewTag(kMerge, "Plexora", 1);
    void* block = NewBlock("00 1F A0");
    tag->SetBlock(block);
    EXPECT_EQ(tag->GetBlock(), block);
    EXPECT_EQ(tag->GetBlockLength(), 3);

    // Setting the same block again keeps it: the service still knows it and its bytes are intact.
    tag->SetBlock(block);
    EXPECT_EQ(tag->GetBlock(), block);
    EXPECT_EQ(GetMemoryBlockSize(block), 3);
    EXPECT_EQ(BlockHex(tag), "00 1F A0");

    // A copy is the caller's own block with the same bytes.
    void* copy = tag->CopyBlock();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, block);
    EXPECT_EQ(Hex(copy, static_cast<size_t>(GetMemoryBlockSize(copy))), "00 1F A0");
    FreeMemoryBlock(copy);

    // A different block replaces (and frees) the held one; null leaves none.
    tag->SetBlock(NewBlock("AB"));
    EXPECT_EQ(BlockHex(tag), "AB");
    tag->SetBlock(nullptr);
    EXPECT_EQ(tag->GetBlock(), nullptr);
    EXPECT_EQ(tag->GetBlockLength(), 0);
}

TEST_F(DataTagAttr, NoBlockIsStoredAsLengthZeroAndReadsBackAsAnEmptyBlock) {
    InterfacePtr<ITGPXDataTagTextAttr> tag(CreateObject2<ITGPXDataTagTextAttr>(kMerge));
    ASSERT_TRUE(tag);
    tag->SetTable(PMString("P"));
    tag->SetKey(PMString("K"));
    tag->SetField(PMString("F"));
    tag->SetValue(PMString("V"));
    tag->SetID(7);
    // One implementation (0xC3903) of 32 bytes: id 7, the names as one-unit strings, block length
    // 0 and no block bytes.
    const std::vector<uint8> stored = StoredForm(tag);
    EXPECT_EQ(Hex(stored.data(), stored.size()),
              "00 00 00 01 00 0C 39 03 00 00 00 20 "
              "00 00 00 07 00 00 00 01 00 50 00 00 00 01 00 4B 00 00 00 01 00 46 00 00 00 01 00 56 "
              "00 00 00 00");

    InterfacePtr<ITGPXDataTagTextAttr> read(CreateObject2<ITGPXDataTagTextAttr>(kMerge));
    MemoryReadStream in(stored);
    ASSERT_EQ(ReadWriteBoss(read, &in), kSuccess);
    EXPECT_EQ(read->GetDescription().GetUTF8String(), "<P_K_F_V>");
    EXPECT_EQ(read->GetID(), 7);
    EXPECT_NE(read->GetBlock(), nullptr) << "a stored length of 0 reads back as a zero-byte block";
    EXPECT_EQ(read->GetBlockLength(), 0);
    EXPECT_EQ(StoredForm(read), stored);
}

TEST_F(DataTagAttr, TagsOnTextReopenByteForByteInAFreshSession) {
    const UIDRef story = NewStory("Order 1234 ships today");
    InterfacePtr<ITGPXDataTagTextAttr> merge = NewTag(kMerge, "Plexora", 1234, "00 1F A0 7F FF");
    InterfacePtr<ITGPXDataTagTextAttr> catalog = NewTag(kCatalog, "Tarrigo", -3);  // no block
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 6, 10, merge), kSuccess);
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, 10, catalog), kSuccess);
    // Other formatting splits the merge tag's run; both pieces keep the one object.
    ASSERT_EQ(
        TextAttrUtils::ApplyAttribute(story, 8, 2, Attr(TextAttrUtils::CreateRealAttr(kTextAttrPointSizeBoss, 9))),
        kSuccess);
    const std::vector<uint8> mergeForm = StoredForm(TagAt(story, 7, kMerge));
    const std::vector<uint8> catalogForm = StoredForm(TagAt(story, 7, kCatalog));
    EXPECT_EQ(mergeForm, StoredForm(merge)) << "the text holds a copy of what was applied";
    const std::string described = Describe(story);
    merge.reset();
    catalog.reset();

    Reopen(AllPlugIns());
    const UIDRef reopened = TextUtils::GetNthStory(fDB, 0);
    ASSERT_TRUE(reopened.IsValid());
    EXPECT_EQ(Describe(reopened), described);
    InterfacePtr<ITGPXDataTagTextAttr> m = TagAt(reopened, 7, kMerge);
    InterfacePtr<ITGPXDataTagTextAttr> c = TagAt(reopened, 7, kCatalog);
    ASSERT_TRUE(m && c);
    EXPECT_EQ(StoredForm(m), mergeForm);
    EXPECT_EQ(StoredForm(c), catalogForm);
    EXPECT_EQ(m->GetDescription().GetUTF8String(), "<Plexora_Highlight_Green_Spare>");
    EXPECT_EQ(m->GetID(), 1234);
    EXPECT_EQ(BlockHex(m), "00 1F A0 7F FF");
    EXPECT_EQ(GetMemoryBlockSize(m->GetBlock()), 5);
    EXPECT_EQ(c->GetID(), -3);
    EXPECT_EQ(c->GetBlockLength(), 0);
    InterfacePtr<ITGPXDataTagTextAttr> split = TagAt(reopened, 12, kMerge);
    EXPECT_TRUE(SameBoss(m, split)) << "both pieces of the split run share the tag again";
    EXPECT_FALSE(TagAt(reopened, 3, kMerge));
}

TEST_F(DataTagAttr, TagsThatDifferOnlyInTheirIdStayApartOnTheText) {
    const UIDRef story = NewStory("abcdef");
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, 3, NewTag(kMerge, "Plexora", 1, "01 02")), kSuccess);
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 3, 3, NewTag(kMerge, "Plexora", 2, "01 02")), kSuccess);
    int32 start = -1, length = -1;
    RunAt(story, 0, &start, &length);
    EXPECT_EQ(length, 3) << "equal names and blocks, different ids: two tags";
    ASSERT_TRUE(TagAt(story, 3, kMerge));
    EXPECT_EQ(TagAt(story, 3, kMerge)->GetID(), 2);

    // An equal tag (a separate object) next to the first joins its run.
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 3, 3, NewTag(kMerge, "Plexora", 1, "01 02")), kSuccess);
    RunAt(story, 0, &start, &length);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(TagAt(story, 5, kMerge)->GetID(), 1);
}

TEST_F(DataTagAttr, StoredBlockLengthsThatCannotBeTrustedFailTheRead) {
    InterfacePtr<ITGPXDataTagTextAttr> source = NewTag(kMerge, "Plexora", 5, "01 02 03");
    const std::vector<uint8> good = StoredForm(source);
    // The block length sits just before the block's three bytes.
    const size_t lengthAt = good.size() - 3 - 4;
    struct Case {
        uint32 length;
        const char* what;
    };
    for (const Case& c : {Case{0xFFFFFFFF, "negative"}, Case{0x7FFFFFFF, "far past the stream"},
                          Case{4, "one byte past the stream"}, Case{0x80000000, "the most negative"}}) {
        SCOPED_TRACE(c.what);
        std::vector<uint8> bad = good;
        for (int i = 0; i < 4; ++i) bad[lengthAt + i] = static_cast<uint8>(c.length >> (24 - 8 * i));
        InterfacePtr<ITGPXDataTagTextAttr> target = NewTag(kMerge, "Plexora", 1, "AA BB");
        MemoryReadStream in(bad);
        EXPECT_EQ(ReadWriteBoss(target, &in), kDocumentDamagedError);
        EXPECT_EQ(target->GetBlock(), nullptr);
        EXPECT_EQ(target->GetBlockLength(), 0);
    }
    // The untouched form reads as it was written.
    InterfacePtr<ITGPXDataTagTextAttr> target = NewTag(kMerge, "Plexora", 1, "AA BB");
    MemoryReadStream in(good);
    ASSERT_EQ(ReadWriteBoss(target, &in), kSuccess);
    EXPECT_EQ(BlockHex(target), "01 02 03");
    EXPECT_EQ(target->GetID(), 5);
}

TEST_F(DataTagAttr, TheReportHandsTheHostEachModesAdornment) {
    const UIDRef story = NewStory("tagged untagged");
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, 6, NewTag(kMerge, "Plexora", 1)), kSuccess);
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, 6, NewTag(kCatalog, "Tarrigo", 2)), kSuccess);
    // An attribute without a table name is no tag yet and draws nothing.
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 7, 8, InterfacePtr<ITGPXDataTagTextAttr>(
                                                             CreateObject2<ITGPXDataTagTextAttr>(kMerge))),
              kSuccess);
    EXPECT_EQ(TextAttrReport::CollectAdornments(story, 2),
              (std::vector<TextAdornmentRequest>{{kCatalog, ClassID(0xACE08), 0}, {kMerge, ClassID(0xC3908), 0}}));
    EXPECT_TRUE(TextAttrReport::CollectAdornments(story, 9).empty());
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(DataTagAttr, WithoutTheMemoryServiceNoBlockIsMadeAndTheReadFails) {
    // A form with a two-byte block, written while the service is there.
    const std::vector<uint8> stored = StoredForm(NewTag(kMerge, "Plexora", 5, "AB CD"));
    // A session whose only plug-in is the model: blocks cannot be allocated.
    const std::vector<std::string> noFolders, modelOnly = {PlugIn("VRQ Plexora Pro")};
    RestartSession(&noFolders, &modelOnly);

    InterfacePtr<ITGPXDataTagTextAttr> tag(CreateObject2<ITGPXDataTagTextAttr>(kMerge));
    ASSERT_TRUE(tag);
    MemoryReadStream in(stored);
    EXPECT_EQ(ReadWriteBoss(tag, &in), kDocumentDamagedError) << "the attribute could not read its whole form";
    EXPECT_EQ(tag->GetBlock(), nullptr);
    EXPECT_EQ(tag->GetBlockLength(), 0);

    // An imported value still sets the names and the id; only the block is missing.
    InterfacePtr<IAttrImportExport> ie(tag, IID_IATTRIMPORTEXPORT);
    ASSERT_TRUE(ie);
    EXPECT_EQ(ie->SetValueFromText(PMString(std::u16string(u"Tarrigo_Highlight_Green_Spare_9_AB"))), kAttrValueSet);
    EXPECT_EQ(tag->GetDescription().GetUTF8String(), "<Tarrigo_Highlight_Green_Spare>");
    EXPECT_EQ(tag->GetID(), 9);
    EXPECT_EQ(tag->GetBlock(), nullptr);
}

// A boss of some other class that carries the report and a data-tag attribute.
class ForeignBoss : public BossObject {
public:
    explicit ForeignBoss(IPMUnknown* attr) : fAttr(attr) {}
    IPMUnknown* QueryInterface(InterfaceID id) const override {
        if (id != IID_ITGPXDATATAGTEXTATTR) return nullptr;
        fAttr->AddRef();
        return fAttr;
    }
    void AddRef() const override {}
    void Release() const override {}
    ClassID GetClass() const override { return ClassID(0x7E0010); }
    bool IsInstanceOf(ClassID cls) const override { return cls == GetClass(); }
    IDataBase* GetDataBase() const override { return nullptr; }
    UID GetUID() const override { return UID(); }
    int32 GetRefCount() const override { return 1; }

private:
    IPMUnknown* fAttr;
};

class Collector : public IAttrReportTarget {
public:
    void AddTextAdornment(ClassID attrClass, ClassID adornmentClass, int32 flags) override {
        requests.push_back({attrClass, adornmentClass, flags});
    }
    std::vector<TextAdornmentRequest> requests;
};

TEST_F(DataTagAttr, TheReportOnAnyOtherClassShowsTheErrorAlertAndHandsNothingOver) {
    InterfacePtr<ITGPXDataTagTextAttr> tag = NewTag(kMerge, "Plexora", 1);
    ForeignBoss boss(tag);
    TGPXDataTagReport report(&boss);
    Collector collector;
    report.ReportAdornments(UIDRef(), 0, &collector);
    EXPECT_TRUE(collector.requests.empty());
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
    EXPECT_EQ(AlertLog::Entries()[0].text, "TGDataTagReport classID does not match Tarrigo or Plexora!");

    // Without a table name there is nothing to hand over and nothing to complain about.
    tag->SetTable(PMString());
    AlertLog::Clear();
    report.ReportAdornments(UIDRef(), 0, &collector);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

}  // namespace
