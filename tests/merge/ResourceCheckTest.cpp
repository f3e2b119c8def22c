// The document resource check and the document's fonts, over documents as the host holds them with
// the real plug-ins: the findings of the check (missing fonts of the text and the styles, graphic
// links with problems, overset text, the link counters) and what a failing walk leaves; the font
// inventory that writes the document's fonts out through a scratch page it takes away again; the
// copy of the "Document fonts" folder; the missing-picture question; the plug-in's subfolders.
#include "host/document/LayoutFixture.h"

#include "CAlert.h"
#include "CurrentDefinitionState.h"
#include "DefinitionSet.h"
#include "DataTagManager.h"
#include "DocumentFonts.h"
#include "EngineState.h"
#include "FontManager.h"
#include "FrameLinkRecord.h"
#include "IEPSExportPrefs.h"
#include "ITextAttributes.h"
#include "ITextModel.h"
#include "LinkDeletion.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "PlacedFiles.h"
#include "PluginFolders.h"
#include "Progress.h"
#include "ResourceCheck.h"
#include "ResourceLists.h"
#include "TagCommands.h"
#include "TestHelpers.h"
#include "TextUtils.h"
#include "WorkspaceUtils.h"
#include "../host/testplugin/TestOutsideModules.h"
#include "../tags/TagTestSupport.h"

#include <filesystem>
#include <fstream>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testing_helpers::Str;

class ResourceCheckTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFolders() const override {
        return {VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR, VRQ_MODULES_DIR};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        ResetMergeRunState();
        InitProgressState();
        AlertLog::Clear();
    }
    void TearDown() override {
        ResetMergeRunState();
        SetLinkDeletionSettings(LinkDeletionSettings());
        gEngineState.RunStatus = 0;
        LayoutFixture::TearDown();
    }

    // A text frame on the first page showing `text` set in `family`.
    UIDRef TextIn(const char* text, const char* family, const PMRect& bounds) {
        const UIDRef story = TextUtils::CreateStory(fDB, WideString(text));
        AttributeBossList attrs;
        EXPECT_TRUE(TextAttrUtils::AddFontFamily(attrs, fDB, PMString(family)));
        EXPECT_EQ(TextAttrUtils::ApplyAttributes(story, 0, TextUtils::GetTotalLength(story), attrs), kSuccess);
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), bounds);
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, story).IsValid());
        return story;
    }
    // A graphic frame on the first page showing a new PNG file `name`; with `key` the frame carries
    // a variable link.
    UIDRef Picture(const char* name, const PMRect& bounds, const char* key = nullptr) {
        const std::string path = placedfiles::Make(fRoot.string(), name, placedfiles::PNG(4, 4));
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), bounds, FrameContent::kGraphic);
        EXPECT_TRUE(LayoutUtils::PlaceGraphic(frame, PMString(path.c_str())).IsValid());
        if (key) {
            const dbLinkRec link = tag_testing::MakeLink(key, "Photo");
            EXPECT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
        }
        return frame;
    }
    void StyleFont(StyleKind kind, const char* name, const char* family, const char* style) {
        StyleAttributes attrs;
        attrs.fontFamily = PMString(family);
        attrs.fontStyle = PMString(style);
        ASSERT_TRUE(WorkspaceUtils::CreateStyle(fDB, kind, PMString(name), kInvalidUID, attrs).IsValid());
    }

    struct Findings {
        std::vector<std::string> missingFonts;  // "name|text|value|kind"
        std::vector<std::string> linkProblems;
        int32 overset = 0;
        int32 links = 0;
        int32 problemLinks = 0;
    };
    static Findings Read() {
        Findings found;
        unsigned char name[256], text[256];
        int32 value = 0, kind = 0;
        for (int32 i = 0; GetMissingFontEntry(i, name, text, &value, &kind); ++i)
            found.missingFonts.push_back(Str(name) + "|" + Str(text) + "|" + std::to_string(value) + "|" +
                                         std::to_string(kind));
        for (int32 i = 0; GetLinkProblemEntry(i, name, text, &value, &kind); ++i)
            found.linkProblems.push_back(Str(name) + "|" + Str(text) + "|" + std::to_string(value) + "|" +
                                         std::to_string(kind));
        GetOversetTextCount(&found.overset);
        GetResourceCheckCounts(&found.links, &found.problemLinks);
        return found;
    }
    static void ExpectNothingFound() {
        const Findings found = Read();
        EXPECT_TRUE(found.missingFonts.empty());
        EXPECT_TRUE(found.linkProblems.empty());
        EXPECT_EQ(found.overset, 0);
        EXPECT_EQ(found.links, 0);
        EXPECT_EQ(found.problemLinks, 0);
    }
};

// ---- The check -------------------------------------------------------------------------------------

// A document whose fonts are all installed and that holds no linked graphics leaves every list
// empty and both counters 0. A pending status is handed back untouched; no document is nothing.
TEST_F(ResourceCheckTest, ACleanDocumentLeavesEveryListEmpty) {
    TextIn("All fine", "Times", PMRect(36, 36, 300, 100));
    EXPECT_EQ(CheckDocumentResources(fDoc, 1, 1, 0), 0);
    ExpectNothingFound();
    EXPECT_EQ(CheckDocumentResources(fDoc, 1, 1, 7), 7);
    EXPECT_EQ(CheckDocumentResources(nullptr, 1, 1, 0), 0);
    ExpectNothingFound();
}

// The check lists each font the document's text or styles use that is missing, with value 0 and
// kind 1 (its style as the second text); a graphic whose file went missing in a frame without a
// variable link is a link problem; of the three links, the missing one whose frame carries a
// variable link is the one problem link. An overset story without links is listed under the
// check's title.
TEST_F(ResourceCheckTest, TheCheckListsMissingFontsLinkProblemsAndOverset) {
    TextIn("Short", "No Such Family", PMRect(36, 36, 300, 100));
    TextIn("far too much text for so small a frame to show", "Times", PMRect(36, 120, 46, 130));
    StyleFont(StyleKind::kParagraph, "Gone", "Gone Family", "Italic");
    StyleFont(StyleKind::kCharacter, "Here", "Courier", "Bold");
    Picture("kept.png", PMRect(36, 200, 100, 260), "1");
    Picture("linked-gone.png", PMRect(136, 200, 200, 260), "2");
    Picture("plain-gone.png", PMRect(236, 200, 300, 260));
    fs::remove(fRoot / "linked-gone.png");
    fs::remove(fRoot / "plain-gone.png");

    ASSERT_EQ(CheckDocumentResources(fDoc, 1, 0, 0), 0);
    const Findings found = Read();
    EXPECT_EQ(found.missingFonts,
              (std::vector<std::string>{"No Such Family|Regular|0|1", "Gone Family|Italic|0|1"}));
    EXPECT_EQ(found.linkProblems, (std::vector<std::string>{"plain-gone.png|1|0|2"}));
    EXPECT_EQ(found.overset, 1);
    PMString title, page;
    ASSERT_TRUE(GetOversetTextTexts(0, &title, &page));
    EXPECT_EQ(title.GetUTF8String(), "Text frame with overset text");
    EXPECT_EQ(page.GetUTF8String(), "1");
    EXPECT_EQ(found.links, 3);
    EXPECT_EQ(found.problemLinks, 1);
}

// A walker that fails part-way (a text tag whose link cannot be read) ends the check with its
// status, and nothing of the half-done check is left for a requester to read as its findings.
TEST_F(ResourceCheckTest, AFailingWalkerEndsTheCheckWithItsStatusAndNoFindings) {
    TextIn("Short", "No Such Family", PMRect(36, 36, 300, 100));
    Picture("plain-gone.png", PMRect(236, 200, 300, 260));
    fs::remove(fRoot / "plain-gone.png");
    const UIDRef story = TextIn("tagged", "Times", PMRect(36, 300, 300, 360));
    tagDataRec names;
    GetSlugNames(names.table, names.key, names.field, names.value, kProductModeMerge);
    void* damaged = AllocateMemoryBlock(3);
    ASSERT_NE(damaged, nullptr);
    std::memset(damaged, 0xFF, 3);  // no link record
    InterfacePtr<ITGPXDataTagTextAttr> tag(
        CreateTagRecord(names.table, names.key, names.field, names.value, damaged, kProductModeMerge));
    ASSERT_NE(tag, nullptr);
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    ASSERT_EQ(ApplyTagAttributeToRange(model, 0, 6, tag.get()), kSuccess);

    EXPECT_NE(CheckDocumentResources(fDoc, 1, 1, 0), 0);
    ExpectNothingFound();
}

// ---- The font inventory ------------------------------------------------------------------------------

class FontInventoryTest : public ResourceCheckTest {
protected:
    void SetUp() override {
        ResourceCheckTest::SetUp();
        fTarget = fRoot / "fonts";
        fs::create_directories(fTarget);
    }
    void TearDown() override {
        FreeFontResourceList(&fList);
        ClearFontInventory();
        ResourceCheckTest::TearDown();
    }
    int16 Inventory(int16 status = 0) {
        return BuildDocumentFontInventory(fDoc, fTarget.string().c_str(), &fList, fProgress, 1, status);
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> names;
        for (const FontResourceEntry* entry = fList; entry; entry = entry->next) names.push_back(entry->fontName);
        return names;
    }
    // What the user sees of the document: its layout, layers, font objects and undo steps.
    std::string State() const {
        std::string state = Describe() + "|layer:" +
                            (LayerNamed(kFontInventoryLayerName).IsValid() ? std::string("yes") : std::string("no"));
        for (const char* family : {"Times", "Helvetica", "Courier"})
            state += std::string("|") + family + ":" +
                     std::to_string(TextAttrUtils::FindFontFamily(fDB, PMString(family)).Get());
        for (const PMString& step : UndoManager::UndoNames(fDB)) state += "|" + step.GetUTF8String();
        return state + (fDB->IsModified() ? "|modified" : "|saved");
    }
    std::string EpsLeftOver() const {
        std::string temp;
        EXPECT_EQ(GetPluginDataFolder(temp, kTempFilesFolderName), 0);
        return fs::exists(fs::path(temp) / kFontInventoryEpsName) ? "eps left" : "";
    }

    fs::path fTarget;
    FontResourceEntry* fList = nullptr;
    unsigned char fProgress[256] = {};
};

// The fonts of the text and the installed fonts of the styles are written out once each, as
// PostScript font resources in the target folder and the requester's list, even when the user's
// EPS export settings embed no fonts (they are back as they were afterwards). The document is left
// as it was: no layer, no page, no font object, no undo step. Asked again, a font already in the
// inventory is not written again and no EPS is made; a fresh request starts the inventory afresh.
TEST_F(FontInventoryTest, EachFontIsWrittenOnceAndTheDocumentIsLeftAsItWas) {
    TextIn("Roman", "Times", PMRect(36, 36, 300, 100));
    TextIn("Sans", "Helvetica", PMRect(36, 120, 300, 180));
    StyleFont(StyleKind::kParagraph, "Code", "Courier", "Regular");
    StyleFont(StyleKind::kCharacter, "Gone", "Gone Family", "Italic");
    InterfacePtr<IEPSExportPrefs> eps(GetSessionWorkspace(), UseDefaultIID());
    ASSERT_TRUE(eps->Set({EPSFonts::kNone, kMinEPSLevel}));
    const std::string before = State();

    ASSERT_EQ(Inventory(), 0);
    // One resource a face: the EPS names each by the subset it embeds.
    const std::vector<std::string> first = Listed();
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 3u);
    for (const FontResourceEntry* entry = fList; entry; entry = entry->next) {
        SCOPED_TRACE(entry->fontName);
        EXPECT_EQ(entry->status, kFontResourceWritten);
        EXPECT_TRUE(fs::exists(fTarget / entry->fileName));
    }
    EXPECT_EQ(GetFontInventoryCount(), 3);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(EpsLeftOver(), "");
    EXPECT_EQ(eps->Get(), (EPSExportSettings{EPSFonts::kNone, kMinEPSLevel}));
    EXPECT_EQ(GetProgressSteps().front().text, "Exporting the fonts of the document...");
    EXPECT_FALSE(gProgressState.open);

    // Again with the list in hand: nothing new, no EPS.
    InitProgressState();
    ASSERT_EQ(Inventory(), 0);
    EXPECT_EQ(Listed(), first);
    EXPECT_EQ(GetFontInventoryCount(), 3);
    EXPECT_EQ(State(), before);

    // A fresh request (empty list, no text) writes every font again.
    FreeFontResourceList(&fList);
    fProgress[0] = 0;
    ASSERT_EQ(Inventory(), 0);
    EXPECT_EQ(Listed().size(), 3u);
    EXPECT_EQ(State(), before);

    // A pending status, no document or no target: nothing done.
    FreeFontResourceList(&fList);
    EXPECT_EQ(Inventory(5), 5);
    EXPECT_EQ(BuildDocumentFontInventory(nullptr, fTarget.string().c_str(), &fList, fProgress, 0, 0), 0);
    EXPECT_EQ(BuildDocumentFontInventory(fDoc, nullptr, &fList, fProgress, 0, 0), 0);
    EXPECT_EQ(fList, nullptr);
}

// When the scratch box cannot be made (its frame's command fails, at the first and at a later
// step), the inventory answers the failure and still leaves the document as it was; the fonts it
// did not write are not counted as written, so the next request writes them.
TEST_F(FontInventoryTest, AFailedFontBoxLeavesTheDocumentAsItWas) {
    TextIn("Roman", "Times", PMRect(36, 36, 300, 100));
    const std::string before = State();
    for (const ClassID failing : {kNewLayerCmdBoss, kNewPageCmdBoss, kNewFrameCmdBoss}) {
        SCOPED_TRACE(failing.Get());
        {
            tag_testing::FailNthCommand fail(failing, 1);
            EXPECT_NE(Inventory(), 0);
        }
        EXPECT_EQ(State(), before);
        EXPECT_EQ(fList, nullptr);
        EXPECT_EQ(GetFontInventoryCount(), 0);
        EXPECT_EQ(EpsLeftOver(), "");
        EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    }
    ASSERT_EQ(Inventory(), 0);
    EXPECT_EQ(Listed().size(), 1u);
    EXPECT_EQ(State(), before);
}

// ---- The "Document fonts" folder ---------------------------------------------------------------------

class DocumentFontsCopyTest : public ResourceCheckTest {
protected:
    void SetUp() override {
        ResourceCheckTest::SetUp();
        fs::create_directories(fRoot / "job");
        ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, (fRoot / "job" / "Layout.pmd").string()), kSuccess);
        std::string folder;
        ASSERT_EQ(GetPluginDataFolder(folder, nullptr), 0);
        fPluginFolder = folder;
        MainPrefs.Set(kPrefCopyDocumentFonts, uint8(1));
    }
    fs::path Copied() const { return fPluginFolder / kTempFilesFolderName / kDocumentFontsFolderName; }
    fs::path fPluginFolder;
};

// The folder beside the document is copied with its subfolders into TempFiles, again for the next
// job; without the folder, or with the preference off, nothing is copied and nothing is shown.
TEST_F(DocumentFontsCopyTest, TheFolderBesideTheDocumentIsCopiedWithItsSubfolders) {
    EXPECT_EQ(CopyDocumentFontsToTempFiles(fDoc, 0), 0);
    EXPECT_FALSE(fs::exists(Copied()));
    EXPECT_TRUE(AlertLog::Entries().empty());

    const fs::path fonts = fRoot / "job" / kDocumentFontsFolderName;
    fs::create_directories(fonts / "More");
    placedfiles::Make(fonts.string(), "Face.otf", "face");
    placedfiles::Make((fonts / "More").string(), "Other.pfb", "other");
    MainPrefs.Set(kPrefCopyDocumentFonts, uint8(0));
    EXPECT_EQ(CopyDocumentFontsToTempFiles(fDoc, 0), 0);
    EXPECT_FALSE(fs::exists(Copied()));
    MainPrefs.Set(kPrefCopyDocumentFonts, uint8(1));

    for (int32 job = 0; job < 2; ++job) {
        SCOPED_TRACE(job);
        EXPECT_EQ(CopyDocumentFontsToTempFiles(fDoc, 0), 0);
        EXPECT_TRUE(fs::is_regular_file(Copied() / "Face.otf"));
        EXPECT_TRUE(fs::is_regular_file(Copied() / "More" / "Other.pfb"));
        EXPECT_TRUE(AlertLog::Entries().empty());
    }
    EXPECT_EQ(CopyDocumentFontsToTempFiles(fDoc, 9), 9);
}

// A copy that fails is told with the folder and the reason, and the request still answers 0.
TEST_F(DocumentFontsCopyTest, AFailedCopyIsToldWithTheFolderAndTheReason) {
    const fs::path fonts = fRoot / "job" / kDocumentFontsFolderName;
    fs::create_directories(fonts);
    placedfiles::Make(fonts.string(), "Face.otf", "face");
    fs::remove_all(fPluginFolder / kTempFilesFolderName);
    std::ofstream(fPluginFolder / kTempFilesFolderName) << "a file where the folder belongs";
    EXPECT_EQ(CopyDocumentFontsToTempFiles(fDoc, 0), 0);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    const std::string text = AlertLog::Entries()[0].text;
    EXPECT_NE(text.find(fonts.string()), std::string::npos) << text;
    EXPECT_NE(text.find("could not be copied"), std::string::npos) << text;
    EXPECT_NE(text.find("TempFiles"), std::string::npos) << text;
    fs::remove(fPluginFolder / kTempFilesFolderName);
}

// ---- Group pictures ------------------------------------------------------------------------------------

class GroupPicturesTest : public ResourceCheckTest {
protected:
    std::vector<std::string> PlugInFolders() const override { return {}; }
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"),
                TestPlugIn("outside/Test Outside Modules")};
    }
    void SetUp() override {
        ResourceCheckTest::SetUp();
        ClearCurrentDefinition();
    }
    void TearDown() override {
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        ClearCurrentDefinition();
        ResourceCheckTest::TearDown();
    }
    UIDRef GroupPictureFrame(const PMRect& bounds) {
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), bounds, FrameContent::kGraphic);
        const dbLinkRec link = tag_testing::MakeLink("2", "Name");
        EXPECT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
        Modules()->MarkGroupPictureFrame(frame.GetUID());
        return frame;
    }
    InterfacePtr<ITestOutsideModules> Modules() const {
        return InterfacePtr<ITestOutsideModules>(Session(), UseDefaultIID());
    }
    size_t Deletions() const {
        size_t count = 0;
        for (const std::string& line : Modules()->Log()) count += line.rfind("AQME 59 ", 0) == 0 ? 1 : 0;
        return count;
    }
};

// The group pictures of the linked frames over the document's pages go; a cancel word already set
// walks nothing; without an active definition the walker is not ready and its status is the answer.
TEST_F(GroupPicturesTest, TheGroupPicturesOfLinkedFramesAreDeleted) {
    GroupPictureFrame(PMRect(36, 36, 136, 136));
    GroupPictureFrame(PMRect(236, 36, 336, 136));
    EXPECT_NE(DeleteAllGroupPictures(fDoc, nullptr), 0) << "no active definition";
    EXPECT_EQ(Deletions(), 0u);

    ASSERT_NE(tag_testing::LoadDefinitionsText(fRoot, "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
                                                      "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
                                                      "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"),
              nullptr);
    int16 cancel = 1;
    EXPECT_EQ(DeleteAllGroupPictures(fDoc, &cancel), 0);
    EXPECT_EQ(Deletions(), 0u);
    cancel = 0;
    EXPECT_EQ(DeleteAllGroupPictures(fDoc, &cancel), 0);
    EXPECT_EQ(Deletions(), 2u);
    EXPECT_EQ(DeleteAllGroupPictures(nullptr, nullptr), 0);
}

// ---- Missing pictures and subfolders -----------------------------------------------------------------

// The question is asked only in a single-set run with the preference on and not in a preview that
// undoes the previous one; it is asked once per run, and any answer but keep or delete replaces.
TEST_F(ResourceCheckTest, TheMissingPictureQuestionIsAskedOncePerSingleSetRun) {
    const PMString file("gone.png"), item("Photo");
    int16 answer = -1;
    EXPECT_EQ(AskMissingPicture(&answer, file, item), 0) << "no single-set run";
    EXPECT_EQ(answer, -1);

    MergeRunRecord& run = EditMergeRunState();
    run.singleSet = 1;
    LinkDeletionSettings remembered;
    remembered.rememberedAnswer = kMissingPictureKeep;
    SetLinkDeletionSettings(remembered);
    const struct {
        uint8 ask;
        int16 preview;
        uint8 undoPrevious;
        int16 answer;
    } cases[] = {
        {0, 0, 0, kMissingPictureDelete},  // not asked
        {1, 1, 1, kMissingPictureDelete},  // a preview that undoes the previous one
        {1, 1, 0, kMissingPictureKeep},
        {1, 0, 1, kMissingPictureKeep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ask) + std::to_string(c.preview) + std::to_string(c.undoPrevious));
        MainPrefs.Set(kPrefAskMissingPicture, c.ask);
        MainPrefs.Set(kPrefPreviewPrintSimulation, c.undoPrevious);
        run.preview = c.preview;
        EXPECT_EQ(AskMissingPicture(&answer, file, item), 1);
        EXPECT_EQ(answer, c.answer);
    }
    // Answered once: a later question in the run takes that answer.
    remembered.rememberedAnswer = kMissingPictureDelete;
    SetLinkDeletionSettings(remembered);
    EXPECT_EQ(AskMissingPicture(&answer, file, item), 1);
    EXPECT_EQ(answer, kMissingPictureKeep);
    // A new run asks again; an answer other than keep or delete replaces the picture.
    run.missingPictureAnswered = false;
    remembered.rememberedAnswer = 7;
    SetLinkDeletionSettings(remembered);
    EXPECT_EQ(AskMissingPicture(&answer, file, item), 1);
    EXPECT_EQ(answer, kMissingPictureReplace);
}

// The subfolder is emptied (files and subfolders) and kept; a name that is not one folder name
// touches nothing.
TEST_F(ResourceCheckTest, APluginDataSubfolderIsEmptiedAndKept) {
    std::string folder;
    ASSERT_EQ(GetPluginDataFolder(folder, "Scratch"), 0);
    placedfiles::Make(folder, "a.txt", "a");
    fs::create_directories(fs::path(folder) / "Deep");
    placedfiles::Make(folder + "/Deep", "b.txt", "b");
    std::string plugin;
    ASSERT_EQ(GetPluginDataFolder(plugin, nullptr), 0);
    placedfiles::Make(plugin, "keep.txt", "k");
    for (const char* bad : {"", ".", "..", "Scratch/Deep"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ClearPluginDataSubfolder(bad), 1);
    }
    EXPECT_EQ(ClearPluginDataSubfolder(nullptr), 1);
    EXPECT_TRUE(fs::exists(fs::path(folder) / "Deep" / "b.txt"));

    EXPECT_EQ(ClearPluginDataSubfolder("Scratch"), 0);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::exists(fs::path(plugin) / "keep.txt"));
}

}  // namespace
