// The product mode switch: each mode keeps its own values of the four mode-dependent preference
// flags (3129, 3133, 3144, 3156) across switches, and every switch that is made ends with the
// preferences file saved and the rules plug-in asked to refresh (request 2031). The session has
// only the test plug-ins, whose module on the rules route records the requests: the test drives
// this program's own engine and reads the file it writes.
#include "EngineState.h"
#include "HostFixture.h"
#include "MainPrefs.h"
#include "Panels.h"
#include "ProductModeSwitch.h"
#include "ModuleRequestService.h"
#include "RequestRecords.h"
#include "RequestSender.h"
#include "IModuleInterface.h"
#include "TestHelpers.h"
#include "../host/testplugin/TestPlugInInterfaces.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Flags = std::array<int, 4>;

constexpr size_t kFlagOffsets[4] = {3129, 3133, 3144, 3156};
constexpr int32 kMergeSlots = 19617;
constexpr int32 kCatalogSlots = 19621;

class ProductModeSwitchTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }
    void SetUp() override {
        HostFixture::SetUp();
        MainPrefs.Clear();
        gEngineState = EngineState{};
    }
    void TearDown() override {
        MainPrefs.Clear();
        gEngineState = EngineState{};
        HostFixture::TearDown();
    }
    // The rules refresh requests the rules route received.
    int RefreshRequests() const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        int n = 0;
        for (const std::string& line : service->Log()) n += line.rfind("AQMw request 2031 ", 0) == 0;
        return n;
    }
    fs::path PrefsFile() const { return fRoot / "UserData" / "Velmora" / "Config" / "VRQ PX Tag Display.prf"; }

    static Flags Active() { return Read([](int i) { return static_cast<int32>(kFlagOffsets[i]); }); }
    static Flags Slots(int32 first) { return Read([first](int i) { return first + i; }); }
    static void SetActive(const Flags& f) { Write(f, [](int i) { return static_cast<int32>(kFlagOffsets[i]); }); }
    static void SetSlots(int32 first, const Flags& f) { Write(f, [first](int i) { return first + i; }); }

    // The four flags as the saved file holds them.
    Flags FileFlags() const {
        const std::string file = testing_helpers::ReadFile(PrefsFile());
        Flags f{};
        if (file.size() != 30616u) return {-1, -1, -1, -1};
        for (int i = 0; i < 4; ++i) f[i] = static_cast<unsigned char>(file[kFlagOffsets[i]]);
        return f;
    }

private:
    template <class F>
    static Flags Read(F offset) {
        Flags f{};
        for (int i = 0; i < 4; ++i) f[i] = MainPrefs.Get(PrefByte{offset(i)});
        return f;
    }
    template <class F>
    static void Write(const Flags& f, F offset) {
        for (int i = 0; i < 4; ++i) MainPrefs.Set(PrefByte{offset(i)}, static_cast<uint8>(f[i]));
    }
};

TEST_F(ProductModeSwitchTest, EachModeKeepsItsOwnFlagsAcrossSwitches) {
    const Flags merge{1, 0, 1, 1};
    const Flags catalog{0, 1, 0, 0};
    SetActive(merge);
    SetSlots(kCatalogSlots, catalog);
    MainPrefs.Set(kPrefLastProductMode, int16(0));

    ASSERT_EQ(SetProductMode(1, 1), 0);
    EXPECT_EQ(gEngineState.ProductMode, 1);
    EXPECT_EQ(Active(), catalog);
    EXPECT_EQ(Slots(kMergeSlots), merge);  // the leaving mode's values are kept
    EXPECT_EQ(MainPrefs.Get(kPrefLastProductMode), 1);
    EXPECT_EQ(FileFlags(), catalog);  // the switch ends with the file saved
    EXPECT_EQ(RefreshRequests(), 1);

    // A change made in catalog mode stays with catalog mode.
    MainPrefs.Set(PrefByte{3133}, uint8(0));
    ASSERT_EQ(SetProductMode(0, 1), 0);
    EXPECT_EQ(gEngineState.ProductMode, 0);
    EXPECT_EQ(Active(), merge);
    EXPECT_EQ(Slots(kCatalogSlots), (Flags{0, 0, 0, 0}));
    EXPECT_EQ(FileFlags(), merge);

    ASSERT_EQ(SetProductMode(1, 1), 0);
    EXPECT_EQ(Active(), (Flags{0, 0, 0, 0}));
}

TEST_F(ProductModeSwitchTest, TheFirstSwitchLoadsTheModesSlotsWithoutSavingAny) {
    struct Case {
        int16 mode;
        int32 loadedFrom;
        int32 untouched;
    };
    for (const Case& c : {Case{0, kMergeSlots, kCatalogSlots}, Case{1, kCatalogSlots, kMergeSlots}}) {
        SCOPED_TRACE(c.mode);
        MainPrefs.Clear();
        gEngineState = EngineState{};
        gEngineState.ProductMode = -1;
        MainPrefs.Set(kPrefLastProductMode, int16(-1));
        SetActive({1, 1, 1, 1});
        SetSlots(c.loadedFrom, {0, 1, 0, 1});
        SetSlots(c.untouched, {0, 0, 1, 1});
        ASSERT_EQ(SetProductMode(c.mode, 1), 0);
        EXPECT_EQ(Active(), (Flags{0, 1, 0, 1}));
        EXPECT_EQ(Slots(c.untouched), (Flags{0, 0, 1, 1}));
        EXPECT_EQ(MainPrefs.Get(kPrefLastProductMode), c.mode);
    }
}

TEST_F(ProductModeSwitchTest, SwitchingToTheActiveMode) {
    gEngineState.ProductMode = 1;
    MainPrefs.Set(kPrefLastProductMode, int16(1));
    SetActive({1, 0, 0, 1});
    SetSlots(kCatalogSlots, {0, 1, 1, 0});
    SetSlots(kMergeSlots, {1, 1, 1, 1});

    // Skipped: nothing changes and nothing is written.
    ASSERT_EQ(SetProductMode(1, 1), 0);
    EXPECT_FALSE(fs::exists(PrefsFile()));
    EXPECT_EQ(Active(), (Flags{1, 0, 0, 1}));
    EXPECT_EQ(RefreshRequests(), 0);

    // Not skipped: the file is saved, but the flags are not swapped.
    ASSERT_EQ(SetProductMode(1, 0), 0);
    EXPECT_EQ(FileFlags(), (Flags{1, 0, 0, 1}));
    EXPECT_EQ(Active(), (Flags{1, 0, 0, 1}));
    EXPECT_EQ(Slots(kMergeSlots), (Flags{1, 1, 1, 1}));
    EXPECT_EQ(Slots(kCatalogSlots), (Flags{0, 1, 1, 0}));
    EXPECT_EQ(RefreshRequests(), 1);
}

// The main palette is not shown: the switch leaves it marked as not adapted, for the palette
// upkeep to adapt it when it is next shown; a skipped switch leaves the mark alone.
TEST_F(ProductModeSwitchTest, AHiddenMainPaletteIsLeftToBeAdaptedWhenShown) {
    ASSERT_FALSE(IsMainPaletteShown());
    UpdateMainPaletteForMode(0);
    ASSERT_TRUE(IsMainPaletteAdapted());
    ASSERT_EQ(SetProductMode(0, 1), 0);
    EXPECT_TRUE(IsMainPaletteAdapted());
    ASSERT_EQ(SetProductMode(1, 1), 0);
    EXPECT_FALSE(IsMainPaletteAdapted());
}

TEST_F(ProductModeSwitchTest, AnUnknownModeSwapsNoFlags) {
    MainPrefs.Set(kPrefLastProductMode, int16(0));
    SetActive({1, 0, 1, 0});
    SetSlots(kCatalogSlots, {0, 1, 0, 1});
    ASSERT_EQ(SetProductMode(7, 1), 0);
    EXPECT_EQ(Active(), (Flags{1, 0, 1, 0}));
    EXPECT_EQ(Slots(kMergeSlots), (Flags{0, 0, 0, 0}));
    EXPECT_EQ(MainPrefs.Get(kPrefLastProductMode), 7);
    EXPECT_EQ(FileFlags(), (Flags{1, 0, 1, 0}));
}

}  // namespace

// The data-merge plug-in as the host starts it: it always starts in merge mode, so whatever mode
// the preferences file was saved in, start-up makes the four flags merge mode's (the catalog
// values go to their slots), and each mode finds its own values again in the next session.
namespace {

class ProductModeAcrossStartsTest : public HostFixture {
protected:
    fs::path PrefsFile() const { return fRoot / "UserData" / "Velmora" / "Config" / "VRQ PX Tag Display.prf"; }
    std::string File() const { return testing_helpers::ReadFile(PrefsFile()); }
    static Flags At(const std::string& file, size_t first, bool active) {
        Flags f{};
        for (int i = 0; i < 4; ++i) f[i] = static_cast<unsigned char>(file.at(active ? kFlagOffsets[i] : first + i));
        return f;
    }
    static Flags ActiveIn(const std::string& file) { return At(file, 0, true); }
    static Flags SlotsIn(const std::string& file, int32 first) { return At(file, static_cast<size_t>(first), false); }
    static int LastModeIn(const std::string& file) {
        return static_cast<int16>(static_cast<unsigned char>(file.at(19096)) |
                                  (static_cast<unsigned char>(file.at(19097)) << 8));
    }
    void SelectCatalogMode() {
        InterfacePtr<IModuleInterface> module(Session(), IID_ITGPXTARRIGOMODULE);
        ASSERT_TRUE(module);
        request_sender::Request request(kReqSelectCatalogMode);
        module->HandleRequest(request.block.Bytes());
        ASSERT_EQ(request.block.GetResult(), 0);
    }
};

}  // namespace

TEST_F(ProductModeAcrossStartsTest, StartUpGivesTheFlagsToMergeModeAndEachModeKeepsItsOwn) {
    const Flags merge{1, 1, 0, 1};
    const Flags catalog{0, 1, 1, 0};
    // A session that ended in catalog mode: the catalog values are active, merge mode's in its
    // slots, and the file says catalog mode was the last switched to.
    StopSession();
    std::string file = File();
    ASSERT_EQ(file.size(), 30616u);
    for (int i = 0; i < 4; ++i) {
        file[kFlagOffsets[i]] = static_cast<char>(catalog[i]);
        file[kMergeSlots + i] = static_cast<char>(merge[i]);
        file[kCatalogSlots + i] = 0;
    }
    file[19096] = 1, file[19097] = 0;
    std::ofstream(PrefsFile(), std::ios::binary | std::ios::trunc) << file;

    RestartSession();
    file = File();
    EXPECT_EQ(ActiveIn(file), merge);
    EXPECT_EQ(SlotsIn(file, kCatalogSlots), catalog);
    EXPECT_EQ(LastModeIn(file), 0);

    SelectCatalogMode();
    file = File();
    EXPECT_EQ(ActiveIn(file), catalog);
    EXPECT_EQ(SlotsIn(file, kMergeSlots), merge);
    EXPECT_EQ(LastModeIn(file), 1);

    // The next start is in merge mode again, with merge mode's values; catalog mode gets its own
    // back when it is chosen.
    RestartSession();
    EXPECT_EQ(ActiveIn(File()), merge);
    SelectCatalogMode();
    EXPECT_EQ(ActiveIn(File()), catalog);
}

// A file of a session that ended in merge mode, or of defaults never switched (-1), starts with
// its merge values as they are.
TEST_F(ProductModeAcrossStartsTest, StartUpInTheFilesModeChangesNoFlags) {
    for (int16 last : {int16(0), int16(-1)}) {
        SCOPED_TRACE(last);
        StopSession();
        std::string file = File();
        ASSERT_EQ(file.size(), 30616u);
        for (int i = 0; i < 4; ++i) {
            file[kFlagOffsets[i]] = 1;
            file[kMergeSlots + i] = static_cast<char>(last == 0 ? 0 : 1);
            file[kCatalogSlots + i] = 0;
        }
        file[19096] = static_cast<char>(last & 0xFF), file[19097] = static_cast<char>((last >> 8) & 0xFF);
        std::ofstream(PrefsFile(), std::ios::binary | std::ios::trunc) << file;
        RestartSession();
        file = File();
        EXPECT_EQ(ActiveIn(file), (Flags{1, 1, 1, 1}));
        EXPECT_EQ(SlotsIn(file, kCatalogSlots), (Flags{0, 0, 0, 0}));
        EXPECT_EQ(LastModeIn(file), 0);
    }
}
