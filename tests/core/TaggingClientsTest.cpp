// The requests to the index plug-in ("AQMq") and the frame-tagging plug-in ("ZazG"), received by
// the stand-in modules as those plug-ins serve them: the records each carries (the extended record
// cleared but for the slots it sets), the answers relied on, what an absent plug-in leaves, and
// the requests that are not sent for want of a required output.
#include "FrameTaggingClient.h"
#include "HostFixture.h"
#include "IDocument.h"
#include "IndexTaggingClient.h"
#include "MemoryShims.h"
#include "../host/testplugin/TestOutsideModules.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class TaggingClientsTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override {
        return {VRQ_PLUGINS_DIR, std::string(VRQ_TEST_PLUGINS_DIR) + "/outside"};
    }
    InterfacePtr<ITestOutsideModules> Modules() const { return InterfacePtr<ITestOutsideModules>(Session(), UseDefaultIID()); }
    Lines TakeLog() const {
        Lines log;
        log.swap(Modules()->Log());
        return log;
    }
};

// The plug-ins alone, without the stand-ins: nobody serves "AQMq" or "ZazG".
class AbsentTaggingPlugInsTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
};

struct ClientCall {
    const char* name;
    std::function<int16()> call;
};

// Every client answers the sender's preset -1018; what it hands back stays as the caller set it.
TEST_F(AbsentTaggingPlugInsTest, EveryClientAnswersTheAbsentModulePreset) {
    const UIDRef item(nullptr, UID(77));
    int16 isDataFrame = 0;
    uint8 documentOpen = 9;
    void* block = nullptr;
    int32 length = 5;
    const ClientCall calls[] = {
        {"query state", [&] { return KorvidQueryState({&documentOpen}); }},
        {"page proof", [] { return KorvidPageProof(); }},
        {"build index", [] { return KorvidBuildIndex(); }},
        {"toggle panel", [] { return KorvidTogglePanel(); }},
        {"preferences", [] { return KorvidShowPrefsDialog(); }},
        {"main dialog", [] { return KorvidOpenMainDialog(); }},
        {"edit data frame", [&] { return BrevoltEditDataFrame(item); }},
        {"data-frame info", [&] { return BrevoltGetDataFrameInfo(item, &isDataFrame); }},
        {"data-frame values", [&] { return BrevoltReadDataFrameValues(item, kDataFrameKindLabels, &block, &length); }},
    };
    for (const ClientCall& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), kModuleAbsentResult);
    }
    EXPECT_EQ(isDataFrame, 0);
    EXPECT_EQ(documentOpen, 9);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(GetDataFrameType(item), 0);
}

// The state request carries only the extended record, cleared but for the flag addresses given.
// Without a document the first flag is 0; with one it is 1; the panel flag follows the toggle.
TEST_F(TaggingClientsTest, TheIndexStateFollowsTheFrontDocumentAndThePanel) {
    uint8 documentOpen = 7;
    EXPECT_EQ(KorvidQueryState({&documentOpen}), 0);
    EXPECT_EQ(documentOpen, 0);
    EXPECT_EQ(TakeLog(), (Lines{"AQMq 1371 preset -1018 args null extra 584"}));

    IDocument* doc = DocumentManager::NewDocument(PMString("Index"));
    ASSERT_NE(doc, nullptr);
    uint8 flags[5] = {7, 7, 7, 7, 7};
    const KorvidStateFlags all{&flags[0], &flags[1], &flags[2], &flags[3], &flags[4]};
    EXPECT_EQ(KorvidQueryState(all), 0);
    EXPECT_EQ((std::vector<int>(flags, flags + 5)), (std::vector<int>{1, 1, 0, 0, 1}));
    EXPECT_EQ(KorvidTogglePanel(), 0);
    EXPECT_EQ(KorvidQueryState(all), 0);
    EXPECT_EQ((std::vector<int>(flags, flags + 5)), (std::vector<int>{1, 1, 1, 0, 1}));
    EXPECT_EQ(TakeLog(), (Lines{"AQMq 1371 preset -1018 args null extra 584,592,600,608,616",
                                "AQMq 1374 preset -1018 args null extra none",
                                "AQMq 1371 preset -1018 args null extra 584,592,600,608,616"}));
    EXPECT_EQ(DocumentManager::CloseDocument(doc), kSuccess);
}

// The index commands go with a cleared extended record and answer what the plug-in answers.
TEST_F(TaggingClientsTest, IndexCommandsGoWithAClearedRecord) {
    const ClientCall calls[] = {
        {"1372", [] { return KorvidPageProof(); }},
        {"1373", [] { return KorvidBuildIndex(); }},
        {"1375", [] { return KorvidShowPrefsDialog(); }},
        {"1376", [] { return KorvidOpenMainDialog(); }},
    };
    for (const ClientCall& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(TakeLog(), (Lines{"AQMq " + std::string(c.name) + " preset -1018 args null extra none",
                                    "AQMq command " + std::string(c.name)}));
    }
    Modules()->SetAnswer(kKorvidBuildIndexOp, -5, 0);
    EXPECT_EQ(KorvidBuildIndex(), -5);
}

// Tagging a data frame hands the frame's UIDRef in slot 1 of a cleared extended record, with a
// cleared status record; the data-frame test reads the plug-in's answer into its int16 and leaves
// it 0 for an item the plug-in does not call a data frame.
TEST_F(TaggingClientsTest, DataFrameRequestsCarryTheItemAndTheAnswerAddresses) {
    EXPECT_EQ(BrevoltEditDataFrame(UIDRef(nullptr, UID(42))), 0);
    EXPECT_EQ(TakeLog(), (Lines{"ZazG 1350 preset -1018 args none extra 584", "ZazG edit item 42"}));

    Modules()->MarkDataFrame(UID(77), 2);
    int16 answer = 0;
    unsigned char name[256] = {};
    DataFrameInfoTexts texts;
    texts.name = name;
    EXPECT_EQ(BrevoltGetDataFrameInfo(UIDRef(nullptr, UID(77)), &answer, &texts), 0);
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(TakeLog(), (Lines{"ZazG 1352 preset -1018 args none extra 584,592,624"}));
    answer = 0;
    EXPECT_EQ(BrevoltGetDataFrameInfo(UIDRef(nullptr, UID(78)), &answer), 0);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(GetDataFrameType(UIDRef(nullptr, UID(77))), 2);
}

// A request whose required output is missing is not sent: -1, and the plug-in hears nothing.
TEST_F(TaggingClientsTest, AMissingRequiredOutputSendsNothing) {
    void* block = nullptr;
    int32 length = 0;
    const ClientCall calls[] = {
        {"info without its answer", [] { return BrevoltGetDataFrameInfo(UIDRef(nullptr, UID(77)), nullptr); }},
        {"values without a block", [&] { return BrevoltReadDataFrameValues(UIDRef(nullptr, UID(77)), 0, nullptr, &length); }},
        {"values without a length", [&] { return BrevoltReadDataFrameValues(UIDRef(nullptr, UID(77)), 0, &block, nullptr); }},
    };
    for (const ClientCall& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), kBrevoltRequestNotSent);
        EXPECT_EQ(TakeLog(), Lines{});
    }
}

}  // namespace
