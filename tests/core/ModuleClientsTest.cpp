// The requests the data-merge engine sends to modules outside the system, received by stand-in
// modules that log each request with the non-zero 8-byte words of its records: what goes in which
// field, that nothing else is set, how the answers become statuses, the lengths handed back, the
// bound of the barcode format list, and what is left when a module is absent.
#include "host/document/LayoutFixture.h"

#include "../../data/RecordDefinition.h"
#include "CurrentDefinitionState.h"
#include "MemoryShims.h"
#include "ModuleClients.h"
#include "TextUtils.h"
#include "../host/testplugin/TestOutsideModules.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class ModuleClientsTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFolders() const override {
        return {VRQ_PLUGINS_DIR, std::string(VRQ_TEST_PLUGINS_DIR) + "/outside"};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        fGraphic = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100), FrameContent::kGraphic);
        fText = LayoutUtils::CreateFrame(Page(0), PMRect(120, 10, 300, 100), FrameContent::kUnassigned);
        ASSERT_TRUE(TextUtils::CreateTextFrame(fText, TextUtils::CreateStory(fDB, WideString("Price"))).IsValid());
    }
    void TearDown() override {
        SetCurrentDefinition(nullptr);
        LayoutFixture::TearDown();
    }
    InterfacePtr<ITestOutsideModules> Modules() const { return InterfacePtr<ITestOutsideModules>(Session(), UseDefaultIID()); }
    std::vector<std::string> TakeLog() const {
        std::vector<std::string> log;
        log.swap(Modules()->Log());
        return log;
    }

    UIDRef fGraphic, fText;
};

using Lines = std::vector<std::string>;

// Each copy-fit request: one 360-byte record with the method at +4 (word 0) and the frame's UIDRef
// at +344 (database at 344, UID at 352), the block's preset -1, and the status word as answer.
TEST_F(ModuleClientsTest, CopyFitRequestsCarryTheMethodAndTheFrameInTheRecord) {
    Modules()->SetAnswer(900, 0, 3);
    EXPECT_EQ(CopyFitProcessFrame(fText), 3);
    Modules()->SetAnswer(907, 0, 2);
    EXPECT_EQ(CopyFitSetMethod(12), 2);
    unsigned char name[256] = {0};
    EXPECT_EQ(CopyFitGetMethodName(1, name), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Fit Frame");
    EXPECT_EQ(CopyFitShowPalette(), 0);
    EXPECT_EQ(CopyFitHidePalette(), 0);
    EXPECT_EQ(CopyFitCheckAvailable(), 0);
    EXPECT_EQ(TakeLog(), (Lines{"AQMK 900 preset -1 args 344,352 extra null", "AQMK 907 preset -1 args 0 extra null",
                                "AQMK 906 preset -1 args 0 extra null", "AQMK 910 preset -1 args none extra null",
                                "AQMK 911 preset -1 args none extra null", "AQMK 914 preset -1 args none extra null"}));

    // The yes-or-no questions: delivered and a status word not below 0.
    for (int32 status : {0, 1, -1}) {
        SCOPED_TRACE(status);
        Modules()->SetAnswer(909, 0, status);
        Modules()->SetAnswer(912, 0, status);
        EXPECT_EQ(CopyFitIsFitFrame(fText), status >= 0);
        EXPECT_EQ(CopyFitIsPaletteVisible(), status >= 0);
    }
    // A non-zero block result is no answer, whatever the record holds.
    Modules()->SetAnswer(909, 1, 0);
    EXPECT_FALSE(CopyFitIsFitFrame(fText));
    Modules()->SetAnswer(900, -5, 0);
    EXPECT_EQ(CopyFitProcessFrame(fText), -1);
    Modules()->SetAnswer(906, 1, 0);
    name[0] = 4;
    EXPECT_EQ(CopyFitGetMethodName(1, name), -1);
    EXPECT_EQ(name[0], 0);
}

TEST_F(ModuleClientsTest, CopyFitFitsTextFramesOnly) {
    Modules()->SetAnswer(913, 0, 4);
    EXPECT_EQ(CopyFitFitTextFrame(fGraphic), -1);
    EXPECT_EQ(CopyFitFitTextFrame(UIDRef()), -1);
    EXPECT_EQ(CopyFitFitTextFrame(UIDRef(fDB, UID(999999))), -1);
    EXPECT_TRUE(TakeLog().empty()) << "nothing is sent for a frame without text";
    EXPECT_EQ(CopyFitFitTextFrame(fText), 4);
    EXPECT_EQ(TakeLog(), (Lines{"AQMK 913 preset -1 args 344,352 extra null"}));
}

// Large form: a cleared status record and a cleared extended record; the answer is the status
// word, or -1708 whenever the block's result is not 0.
TEST_F(ModuleClientsTest, TwoDBarcodeAnswersItsStatusWordOrMinus1708) {
    Modules()->SetAnswer(1332, 0, 9);
    EXPECT_EQ(TwoDBarcodeEditFrame(fText), 9);
    Modules()->SetAnswer(1331, 0, 0);
    EXPECT_EQ(TwoDBarcodeResetRun(), 0);
    int16 out = 0;
    EXPECT_EQ(TwoDBarcodeSetFrameData(fText, "4006381333931", 13, 2, &out), 0);
    EXPECT_EQ(TwoDBarcodeSetFrameText(fText, PMString("Link deleted")), 0);
    // Slot 8 holds a value (0 here), the others addresses.
    uint8 option1 = 0, option2 = 0;
    int32 value = 0;
    char buffer[8] = {0};
    uint8 secondAnswer = 0;
    TwoDBarcodeImageRequest image;
    image.item = &fText;
    image.option1 = &option1;
    image.option2 = &option2;
    image.pointer = buffer;
    image.value = &value;
    image.outBuffer = buffer;
    image.file = buffer;
    image.secondAnswer = &secondAnswer;
    EXPECT_EQ(TwoDBarcodeCreateImageFile(image), 0);
    EXPECT_EQ(TakeLog(), (Lines{"Zaz6 1332 preset -1 args none extra 584",
                                "Zaz6 1331 preset -1 args none extra none",
                                "Zaz6 1334 preset -1 args none extra 584,592,600,608,616,624,632",
                                // "4006381333931", record data, option 2
                                "Zaz6 frame data 34303036333831333333393331 record 1 option 2",
                                "Zaz6 1334 preset -1 args none extra 584,592,600,608,616,624",
                                // "Link deleted", a fixed text, option 0
                                "Zaz6 frame data 4C696E6B2064656C65746564 record 0 option 0",
                                "Zaz6 1330 preset -1 args none extra 584,592,600,608,616,624,632,648"}));
    for (int32 result : {1, -1, 0x10000}) {
        SCOPED_TRACE(result);
        Modules()->SetAnswer(1338, result, 0);
        PMString value;
        EXPECT_EQ(TwoDBarcodeQueryKeyword(fText, &value), kTwoDBarcodeNotAnswered);
    }
}

// The barcode-frame question is the create-image request without text: render flag 0, no text,
// length 0, the option in slot 8. Only a module's yes makes a barcode frame; a module that answers
// a non-zero block result is not believed.
TEST_F(ModuleClientsTest, TwoDBarcodeFrameIsTheModulesYesToTheImageRequestWithoutText) {
    Modules()->MarkTwoDBarcodeFrame(fText.GetUID(), 1);
    uint8 second = 7;
    EXPECT_TRUE(Is2DBarcodeFrame(fText, 3, &second));
    EXPECT_EQ(second, 1);
    second = 7;
    EXPECT_FALSE(Is2DBarcodeFrame(fGraphic, 0, &second));
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(Is2DBarcodeFrame(UIDRef(), 0, nullptr));
    EXPECT_EQ(TakeLog(), (Lines{"Zaz6 1330 preset -1 args none extra 584,592,600,616,624,640,648",
                                "Zaz6 1330 preset -1 args none extra 584,592,600,616,624,648",
                                "Zaz6 1330 preset -1 args none extra 584,592,600,616,624"}));
    Modules()->SetAnswer(1330, 1, 0);
    EXPECT_FALSE(Is2DBarcodeFrame(fText, 0, &second));
}

TEST_F(ModuleClientsTest, GroupPictureRequestsPutTheirSlotsInTheExtraRecordOnly) {
    Modules()->SetAnswer(59, 0, 0);
    EXPECT_EQ(GroupPictureDeleteFromFrame(fGraphic), 0);
    uint8 first = 0, second = 0;
    EXPECT_EQ(GroupPictureGetFrameState(fGraphic, &first, &second), 0);
    Modules()->SetAnswer(61, 7, 0);
    EXPECT_EQ(GroupPictureMenuRequest(61), 7);
    EXPECT_EQ(GroupPictureMenuRequest(65), 0);
    EXPECT_EQ(GroupPictureMenuRequest(60), -1);
    EXPECT_EQ(GroupPictureMenuRequest(66), -1);
    UIDRef placed;
    int32 a = 0, b = 0, c = 0;
    GroupPicturePlacement placement;
    placement.frame = &fGraphic;
    placement.placed = &placed;
    placement.values[0] = &a;
    placement.values[1] = &b;
    placement.values[2] = &c;
    const unsigned char path[] = "\x07/a/b.gp";
    EXPECT_EQ(GroupPicturePlaceFromPath(placement, path), 0);
    EXPECT_EQ(TakeLog(), (Lines{"AQME 59 preset -1018 args null extra 584", "AQME 58 preset -1018 args null extra 584,592,600",
                                "AQME 61 preset -1018 args null extra none", "AQME 65 preset -1018 args null extra none",
                                "AQME 57 preset -1018 args null extra 584,592,616,624,632,640"}));
}

// 1100: the module replaces the field data's block and hands back the length at +100, which must
// lie within the new block.
TEST_F(ModuleClientsTest, BarcodeSymbolLengthIsCheckedAgainstItsBlock) {
    const unsigned char keyword[] = "\x05" "EAN13";
    struct Case {
        int32 delta;
        int16 status;
        int32 length;
    };
    for (const Case& c : {Case{0, 0, 7}, Case{-7, 0, 0}, Case{1, kModuleAnswerOutOfBounds, 0},
                          Case{-8, kModuleAnswerOutOfBounds, 0}}) {
        SCOPED_TRACE(c.delta);
        Modules()->SetReturnedLengthDelta(c.delta);
        void* data = AllocateMemoryBlock(4);
        std::memcpy(data, "1234", 4);
        int32 length = 4;
        int16 handled = 0;
        PMString error;
        BarcodeSymbolRequest request;
        request.callerFlag = 1;
        request.sizeFactor = BarcodeSizeFactor(1);
        request.keyword = keyword;
        EXPECT_EQ(BarcodeBuildSymbol(request, &data, &length, &handled, &error), c.status);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(handled, 1);
        ASSERT_EQ(GetMemoryBlockSize(data), 7);
        if (c.length) {
            EXPECT_EQ(std::string(static_cast<char*>(data), static_cast<size_t>(c.length)), "BARCODE");
        }
        FreeMemoryBlock(data);
        EXPECT_EQ(TakeLog(), (Lines{"AQMk 1100 preset -1 args 0,96,264,584,592,600,904 extra null",
                                    "AQMk symbol in length 4 keyword EAN13"}));
    }
    EXPECT_EQ(BarcodeSizeFactor(1), 2.5);
    EXPECT_EQ(BarcodeSizeFactor(2), 3.0);
    EXPECT_EQ(BarcodeSizeFactor(0), 2.0);
}

// The format popup is filled from index 0 until the name comes back empty, and never past 256
// formats, however many the module claims.
TEST_F(ModuleClientsTest, BarcodeFormatListStopsAtAnEmptyNameOrItsBound) {
    struct Case {
        int32 formats;
        size_t names;
        size_t requests;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{3, 3, 4}, Case{255, 255, 256}, Case{256, 256, 256}, Case{-1, 256, 256}}) {
        SCOPED_TRACE(c.formats);
        Modules()->SetBarcodeFormatCount(c.formats);
        const std::vector<PMString> names = BarcodeListFormatNames();
        ASSERT_EQ(names.size(), c.names);
        if (!names.empty()) {
            EXPECT_EQ(names.back().GetUTF8String(), "Format " + std::to_string(c.names - 1));
        }
        EXPECT_EQ(TakeLog().size(), c.requests);
    }
    Modules()->SetBarcodeFormatCount(-1);
    Modules()->SetAnswer(1104, 1, 0);
    EXPECT_TRUE(BarcodeListFormatNames().empty());

    // Index 2 at +20 (word 16), the name and three value addresses in slots 1 to 4.
    Modules()->SetAnswer(1104, 0, 0);
    TakeLog();
    PMString name;
    int16 values[3] = {0, 0, 0};
    EXPECT_EQ(BarcodeGetFormatAt(2, &name, values), 0);
    unsigned char keyword[256] = {0};
    EXPECT_EQ(BarcodeGetFormatKeyword(PMString("Code 128"), keyword), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(keyword + 1), keyword[0]), "K-Code 128");
    EXPECT_EQ(BarcodeGetFormatName(keyword, &name), 0);
    EXPECT_EQ(TakeLog(), (Lines{"AQMk 1104 preset -1018 args 16,584,592,600,608 extra null",
                                "AQMk 1105 preset -1018 args 584,592 extra null",
                                "AQMk 1106 preset -1018 args 584,592 extra null"}));
}

// 1320: three pieces joined in order into one block; a piece longer than its block (by one byte)
// joins nothing, and every piece is freed either way.
TEST_F(ModuleClientsTest, TextConversionJoinsThreePiecesWithinTheirBlocks) {
    struct Case {
        int32 delta;
        int16 status;
        std::string joined;
    };
    for (const Case& c : {Case{0, 0, "headbodytail"}, Case{-4, 0, "headtail"}, Case{1, kModuleAnswerOutOfBounds, ""},
                          Case{-5, kModuleAnswerOutOfBounds, ""}}) {
        SCOPED_TRACE(c.delta);
        Modules()->SetReturnedLengthDelta(c.delta);
        char input[] = "record data";
        void* joined = nullptr;
        int32 length = -1;
        EXPECT_EQ(AqmpModuleRequest1320(fText, input, &joined, &length), c.status);
        EXPECT_EQ(length, static_cast<int32>(c.joined.size()));
        if (c.status == 0) {
            ASSERT_NE(joined, nullptr);
            EXPECT_EQ(std::string(static_cast<char*>(joined)), c.joined);  // ends in a zero byte
        } else {
            EXPECT_EQ(joined, nullptr);
        }
        FreeMemoryBlock(joined);
        EXPECT_EQ(TakeLog(), (Lines{"AQMp 1320 preset -1018 args null extra 584,600,608,616,624,632,640,648"}));
    }
}

// The dialog records: name, user and password of the current definition as characters and
// lengths at +24, +40 and +56; the password reaches the module but no log.
TEST_F(ModuleClientsTest, DataModuleDialogsCarryTheCurrentDefinitionsLogin) {
    auto definition = std::make_unique<RecordDefinition>();
    definition->SetText(kDefOdbcDataSourceName, "Sales");
    definition->SetText(kDefOdbcUserId, "ann");
    definition->SetText(kDefOdbcPassword, "s3cret!");
    definition->SetText(kDefHttpDataSourceName, "https://data.example/api");
    definition->SetText(kDefHttpUserId, "bob");
    definition->SetText(kDefHttpPassword, "pa55");
    SetCurrentDefinition(definition.get());

    Modules()->SetExpectedPassword("s3cret!");
    Modules()->SetAnswer(812, 0, 0);
    EXPECT_EQ(OdbcOpenModuleDialog(), 0);
    Modules()->SetExpectedPassword("pa55");
    EXPECT_EQ(HttpOpenModuleDialog(), 0);
    const Lines log = TakeLog();
    EXPECT_EQ(log, (Lines{"AQMj 812 preset -1018 args 24,32,40,48,56,64 extra null",
                          "AQMj dialog name Sales user ann password matches length 7",
                          "AQML 862 preset -1018 args 24,32,40,48,56,64 extra null",
                          "AQML dialog name https://data.example/api user bob password matches length 4"}));
    // The definition keeps its password; the copy made for the call is gone.
    EXPECT_EQ(definition->Text(kDefOdbcPassword)[0], 7);

    // A definition without a source name, or none at all: the fields stay empty.
    definition->SetText(kDefOdbcDataSourceName, "");
    EXPECT_EQ(OdbcOpenModuleDialog(), 0);
    SetCurrentDefinition(nullptr);
    EXPECT_EQ(HttpOpenModuleDialog(), 0);
    EXPECT_EQ(TakeLog(), (Lines{"AQMj 812 preset -1018 args none extra null",
                                "AQMj dialog name <none> user <none> password differs length 0",
                                "AQML 862 preset -1018 args none extra null",
                                "AQML dialog name <none> user <none> password differs length 0"}));
}

TEST_F(ModuleClientsTest, SmallAndBareRequestsOfTheOtherModules) {
    EXPECT_EQ(IsStylesEnablerPresent(), 0);
    EXPECT_EQ(IsBarcodeModulePresent(), 0);
    Modules()->SetAnswer(1102, 3, 0);
    EXPECT_EQ(BarcodeShowModuleDialog(), 3);
    Modules()->SetAnswer(1236, 0, 5);
    unsigned char label[256] = {0};
    void* data = nullptr;
    ScriptItemValues out;
    out.label = label;
    out.data = &data;
    EXPECT_EQ(ScriptModuleQueryItem(fText, out), 5);
    EXPECT_EQ(TakeLog(), (Lines{"Zaz7 1190 preset -1018 args null extra null",
                                "AQMk 1103 preset -1018 args null extra null",
                                "AQMk 1102 preset -1018 args null extra null",
                                "AQMS 1236 preset -1018 args none extra 584,592,600"}));
    // The VDP optimizer's code is never routed.
    EXPECT_EQ(VdpOptimizerOpen(), -1018);
    EXPECT_TRUE(TakeLog().empty());
}

// Without the modules: each request reports the module absent in its own way.
class ModuleClientsAbsentTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_PLUGINS_DIR}; }
};

TEST_F(ModuleClientsAbsentTest, AbsentModulesAnswerTheirPresetOrTheirOwnCode) {
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(120, 10, 300, 100), FrameContent::kUnassigned);
    ASSERT_TRUE(TextUtils::CreateTextFrame(frame, TextUtils::CreateStory(fDB, WideString("x"))).IsValid());
    unsigned char text[256] = {3, 'a', 'b', 'c'};
    PMString name;
    int16 values[3] = {0, 0, 0};
    void* joined = nullptr;
    int32 length = 0;
    struct Case {
        const char* what;
        std::function<int16()> call;
        int16 want;
    };
    const std::vector<Case> cases = {
        {"copy-fit", [&] { return CopyFitFitTextFrame(frame); }, -1},
        {"copy-fit name", [&] { return CopyFitGetMethodName(1, text); }, -1},
        {"2D barcode", [] { return TwoDBarcodeResetRun(); }, kTwoDBarcodeNotAnswered},
        {"barcode", [] { return IsBarcodeModulePresent(); }, -1018},
        {"barcode format", [&] { return BarcodeGetFormatAt(0, &name, values); }, -1018},
        {"barcode keyword", [&] { return BarcodeGetFormatKeyword(PMString("Code 39"), text); }, -1018},
        {"group picture", [] { return GroupPictureQueryState(nullptr, nullptr, nullptr, nullptr); }, -1018},
        {"styles enabler", [] { return IsStylesEnablerPresent(); }, -1018},
        {"text conversion", [&] { return AqmpModuleRequest1320(frame, nullptr, &joined, &length); }, -1018},
        {"ODBC dialog", [] { return OdbcOpenModuleDialog(); }, -1018},
        {"HTTP dialog", [] { return HttpOpenModuleDialog(); }, -1018},
        {"VDP optimizer", [] { return VdpOptimizerOpen(); }, -1018},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.want);
    }
    EXPECT_EQ(text[0], 0);  // the name and keyword outputs are emptied
    EXPECT_TRUE(BarcodeListFormatNames().empty());
    EXPECT_EQ(joined, nullptr);
}

}  // namespace
