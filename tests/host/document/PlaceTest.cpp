// Placing files: what each format's header gives, what is refused, PDF pages and the PDF place
// preferences, links and their status, the link commands' undo steps, links saved with the
// document, the command-file verbs, and the list of import providers.
#include "CommandFile.h"
#include "IGeometry.h"
#include "IPDFPlacePrefs.h"
#include "IPageItemData.h"
#include "ImportProviders.h"
#include "LayoutFixture.h"
#include "LayoutCmds.h"
#include "Links.h"
#include "PlaceIDs.h"
#include "PlacedFiles.h"
#include "PubhostRun.h"
#include "WorkspaceUtils.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using placedfiles::Make;

class Place : public LayoutFixture {
protected:
    std::string File(const std::string& name, const std::string& bytes) const { return Make(Root(), name, bytes); }
    UIDRef GraphicFrame(const PMRect& bounds = PMRect(36, 36, 336, 336)) {
        return LayoutUtils::CreateFrame(Page(0), bounds, FrameContent::kGraphic);
    }
    PMRect Natural(const UIDRef& item) const { return Query<IGeometry>(item)->GetInnerBounds(); }
    PlacedLink Link(const UIDRef& item) const { return Query<IPlacedGraphicData>(item)->GetLink(); }
    static InterfacePtr<IPDFPlacePrefs> Prefs() {
        return InterfacePtr<IPDFPlacePrefs>(GetSessionWorkspace(), UseDefaultIID());
    }
    // Moves the file's modification time, as saving it again in another program would.
    static void Touch(const std::string& path) {
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    }
    // A PDF whose second page has a crop box of 300 x 200 inside a 600 x 800 media box.
    std::string TwoPagePDF() const {
        return File("two.pdf", placedfiles::PDF({{612, 792}, {600, 800, 50, 100, 350, 300}}));
    }
};

// Each format's natural size: pixels at the file's resolution (72 dpi when it names none), an EPS
// file's bounding box. The item keeps that size in the frame's top-left corner.
TEST_F(Place, EachFormatPlacesAtItsNaturalSize) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* format;
        PMReal width, height;
    };
    const std::vector<Case> cases = {
        {"72.png", placedfiles::PNG(300, 200, 72), "PNG", 300, 200},
        {"144.png", placedfiles::PNG(300, 200, 144), "PNG", 150, 100},
        {"none.png", placedfiles::PNG(300, 200), "PNG", 300, 200},
        {"144.jpg", placedfiles::JPEGHeader(300, 200, 144), "JPEG", 150, 100},
        {"144.tif", placedfiles::TIFFHeader(300, 200, 144), "TIFF", 150, 100},
        // The extension does not count: the header does.
        {"picture.dat", placedfiles::TIFFHeader(30, 20, 36), "TIFF", 60, 40},
        {"art.eps", placedfiles::EPS(10, 20, 110, 70), "EPS", 100, 50},
        // A DOS EPS binary header: the PostScript section starts at byte 32.
        {"dos.eps",
         std::string("\xC5\xD0\xD3\xC6\x20\x00\x00\x00\x60\x00\x00\x00", 12) + std::string(20, '\0') +
             placedfiles::EPS(0, 0, 40, 30),
         "EPS", 40, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(c.name, c.bytes);
        PlaceableFile file;
        std::string problem;
        ASSERT_EQ(ImportProviders::ReadPlaceable(path, 1, file, problem), kSuccess) << problem;
        EXPECT_EQ(file.format, c.format);
        const UIDRef image = LayoutUtils::PlaceGraphic(GraphicFrame(), PMString(path));
        ASSERT_TRUE(image.IsValid());
        EXPECT_EQ(fDB->GetClass(image.GetUID()), kImageItemBoss);
        EXPECT_EQ(Natural(image), PMRect(0, 0, c.width, c.height));
        EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(image), PMRect(36, 36, 36 + c.width, 36 + c.height));
        EXPECT_EQ(LinkUtils::GetStatus(image), LinkStatus::kNormal);
    }
    // The pixels and the resolution are told as the file has them.
    PlaceableFile file;
    std::string problem;
    ASSERT_EQ(ImportProviders::ReadPlaceable(Root() + "/144.png", 1, file, problem), kSuccess);
    EXPECT_EQ(file.pixelWidth, 300);
    EXPECT_EQ(file.pixelHeight, 200);
    EXPECT_EQ(file.xResolution, 144);
}

// A file that cannot be placed is refused with the reader's code and reason, and neither the
// frame nor what it showed changes.
TEST_F(Place, FilesThatCannotBePlacedAreRefusedAndChangeNothing) {
    const UIDRef frame = GraphicFrame();
    const UIDRef shown = LayoutUtils::PlaceGraphic(frame, PMString(Placeable("shown.png")));
    ASSERT_TRUE(shown.IsValid());
    const std::string pdf = TwoPagePDF();
    fs::create_directories(Root() + "/folder.png");
    const std::string png = placedfiles::PNG(30, 20);
    // A TIFF header claiming 2^31 pixels a row at a million pixels per inch: a natural size the
    // layout holds (about 154619 points), but more pixels than a count of them holds.
    std::string wide = placedfiles::TIFFHeader(1, 1, 1000000);
    constexpr size_t kWidthValueAt = 8 + 2 + 8;
    wide.replace(kWidthValueAt, 4, std::string("\0\0\0\x80", 4));
    struct Case {
        const char* what;
        std::string path;
        int32 page;
        ErrorCode code;
        const char* words;
    };
    const std::vector<Case> cases = {
        {"a missing file", Root() + "/nowhere.png", 1, kFileNotFoundError, "does not exist"},
        {"a folder", Root() + "/folder.png", 1, kFileNotFoundError, "is not a regular file"},
        {"a text file", File("notes.txt", "plain words\n"), 1, kFailure, "no import provider takes the file"},
        {"an empty file", File("empty.png", ""), 1, kFailure, "no import provider takes the file"},
        {"a PNG cut inside its header", File("cut.png", png.substr(0, 20)), 1, kFailure, "PNG header cannot be read"},
        {"a PNG without area", File("flat.png", placedfiles::PNG(0, 20)), 1, kFailure, "PNG header cannot be read"},
        {"a TIFF of 2^31 pixels a row", File("wide.tif", wide), 1, kFailure, "2147483648 by 1 pixels"},
        {"page 3 of two", pdf, 3, kFailure, "has 2 pages, not a page 3"},
        {"page -1", pdf, -1, kFailure, "not a page -1"},
        {"an EPS file without a box", File("nobox.eps", "%!PS-Adobe-3.0 EPSF-3.0\nshowpage\n"), 1, kFailure,
         "names no bounding box"},
        {"an EPS box of one number", File("badbox.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0\n"), 1, kFailure,
         "is not four numbers"},
        {"an EPS box without area", File("flat.eps", placedfiles::EPS(0, 0, 0, 10)), 1, kFailure, "has no area"},
    };
    const std::string before = Describe();
    const std::vector<PMString> steps = UndoManager::UndoNames(fDB);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceableFile file;
        std::string problem;
        EXPECT_EQ(ImportProviders::ReadPlaceable(c.path, c.page, file, problem), c.code);
        EXPECT_NE(problem.find(c.words), std::string::npos) << problem;
        EXPECT_FALSE(LayoutUtils::PlaceGraphic(frame, PMString(c.path), PlacedKind::kPDF, c.page).IsValid());
        EXPECT_EQ(Describe(), before);
        EXPECT_EQ(UndoManager::UndoNames(fDB), steps);
        EXPECT_TRUE(ExistsInDB(shown));
    }
    // The largest natural size the layout holds is taken; a thousandth of a point more is not.
    PlaceableFile file;
    std::string problem;
    EXPECT_EQ(ImportProviders::ReadPlaceable(File("edge.eps", placedfiles::EPS(0, 0, 1000000, 10)), 1, file, problem),
              kSuccess);
    EXPECT_EQ(ImportProviders::ReadPlaceable(File("past.eps", placedfiles::EPS(0, 0, 1000000.001, 10)), 1, file,
                                             problem),
              kFailure);
    EXPECT_NE(problem.find("larger than 1000000 points"), std::string::npos) << problem;
}

// A PDF page takes the box the application's PDF place preferences name (the crop box by default);
// they also give the page placed when none is named and the background.
TEST_F(Place, PDFPagesTakeTheBoxAndPageOfThePreferences) {
    const std::string pdf = TwoPagePDF();
    const UIDRef second = LayoutUtils::PlaceGraphic(GraphicFrame(), PMString(pdf), PlacedKind::kPDF, 2);
    ASSERT_TRUE(second.IsValid());
    EXPECT_EQ(fDB->GetClass(second.GetUID()), kPDFItemBoss);
    EXPECT_EQ(Natural(second), PMRect(0, 0, 300, 200));
    EXPECT_EQ(Link(second).page, 2);
    // A page without a crop box falls back to its media box.
    const UIDRef first = LayoutUtils::PlaceGraphic(GraphicFrame(), PMString(pdf), PlacedKind::kPDF, 1);
    EXPECT_EQ(Natural(first), PMRect(0, 0, 612, 792));
    PlaceableFile file;
    std::string problem;
    ASSERT_EQ(ImportProviders::ReadPlaceable(pdf, 2, file, problem), kSuccess);
    EXPECT_EQ(file.pageCount, 2);
    EXPECT_EQ(file.pageBoxes.Get(PDFCrop::kMedia), PMRect(0, 0, 600, 800));
    EXPECT_EQ(file.pageBoxes.Get(PDFCrop::kTrim), PMRect(0, 0, 300, 200));  // trim falls back to crop

    InterfacePtr<IPDFPlacePrefs> prefs = Prefs();
    ASSERT_TRUE(prefs);
    EXPECT_FALSE(prefs->SetPageNumber(0));
    EXPECT_FALSE(prefs->SetCrop(static_cast<PDFCrop>(kPDFCropCount)));
    ASSERT_TRUE(prefs->SetPageNumber(2));
    ASSERT_TRUE(prefs->SetCrop(PDFCrop::kMedia));
    prefs->SetTransparentBackground(false);
    const UIDRef media = LayoutUtils::PlaceGraphic(GraphicFrame(), PMString(pdf), PlacedKind::kPDF);
    ASSERT_TRUE(media.IsValid());
    EXPECT_EQ(Link(media).page, 2);
    EXPECT_EQ(Link(media).crop, static_cast<int32>(PDFCrop::kMedia));
    EXPECT_FALSE(Link(media).transparent);
    EXPECT_EQ(Natural(media), PMRect(0, 0, 600, 800));

    // They are application preferences: kept for the next session.
    prefs.reset();
    RestartSession();
    prefs = Prefs();
    EXPECT_EQ(prefs->GetPageNumber(), 2);
    EXPECT_EQ(prefs->GetCrop(), PDFCrop::kMedia);
    EXPECT_FALSE(prefs->GetTransparentBackground());
}

// The application setting 0x250F is the crop and the transparent background of the same
// preferences: set through it, a PDF places by them; a value one past the last box is refused
// and changes nothing.
TEST_F(Place, TheTwoValueSettingIsThePDFPlacePreferences) {
    InterfacePtr<IPDFPlaceSetting> setting(GetSessionWorkspace(), IID_IPDFPLACESETTING);
    InterfacePtr<IPDFPlacePrefs> prefs = Prefs();
    ASSERT_TRUE(setting);
    ASSERT_TRUE(prefs);
    int32 first = -1;
    int16 second = -1;
    setting->GetValues(&first, &second);
    EXPECT_EQ(first, static_cast<int32>(PDFCrop::kCrop));
    EXPECT_EQ(second, 1);

    ASSERT_TRUE(setting->SetValues(static_cast<int32>(PDFCrop::kMedia), 0));
    EXPECT_EQ(prefs->GetCrop(), PDFCrop::kMedia);
    EXPECT_FALSE(prefs->GetTransparentBackground());
    const UIDRef media = LayoutUtils::PlaceGraphic(GraphicFrame(), PMString(TwoPagePDF()), PlacedKind::kPDF);
    ASSERT_TRUE(media.IsValid());
    EXPECT_EQ(Link(media).crop, static_cast<int32>(PDFCrop::kMedia));
    EXPECT_FALSE(Link(media).transparent);

    EXPECT_FALSE(setting->SetValues(kPDFCropCount, 1));
    EXPECT_FALSE(setting->SetValues(-1, 1));
    setting->GetValues(&first, &second);
    EXPECT_EQ(first, static_cast<int32>(PDFCrop::kMedia));
    EXPECT_EQ(second, 0);
}

// The measured boxes: the visible and all content a page's drawing marks (a 50-point square on the
// first page), and the content box (the crop box). The second page's square lies outside its crop
// box: without marks there, both bounding boxes are the crop box.
TEST_F(Place, PDFPagesPlaceByTheirMeasuredContentBoxes) {
    const std::string pdf = TwoPagePDF();
    InterfacePtr<IPDFPlacePrefs> prefs = Prefs();
    ASSERT_TRUE(prefs);
    struct Case {
        PDFCrop crop;
        int32 page;
        PMReal width, height;
    };
    const Case cases[] = {
        {PDFCrop::kVisibleContent, 1, 50, 50}, {PDFCrop::kAllContent, 1, 50, 50},
        {PDFCrop::kContentBox, 1, 612, 792},   {PDFCrop::kVisibleContent, 2, 300, 200},
        {PDFCrop::kContentBox, 2, 300, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int32>(c.crop)) + " page " + std::to_string(c.page));
        ASSERT_TRUE(prefs->SetCrop(c.crop));
        const UIDRef placed = LayoutUtils::PlaceGraphic(GraphicFrame(), PMString(pdf), PlacedKind::kPDF, c.page);
        ASSERT_TRUE(placed.IsValid());
        EXPECT_NEAR(Natural(placed).Width(), c.width, 1);
        EXPECT_NEAR(Natural(placed).Height(), c.height, 1);
        EXPECT_EQ(Link(placed).crop, static_cast<int32>(c.crop));
    }
    // The last kind is the content box; one past it is no box.
    EXPECT_FALSE(prefs->SetCrop(static_cast<PDFCrop>(static_cast<int32>(PDFCrop::kContentBox) + 1)));
}

// The link's status follows the file; updating and relinking are each one undo step.
TEST_F(Place, LinkStatusFollowsTheFileAndTheLinkCommandsAreUndoable) {
    const std::string path = File("photo.png", placedfiles::PNG(30, 20));
    const UIDRef image = LayoutUtils::PlaceGraphic(GraphicFrame(), PMString(path), PlacedKind::kImage, 0,
                                                   PMString("https://example.com/photo.png"));
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(Link(image).size, static_cast<int64>(fs::file_size(path)));
    EXPECT_EQ(Link(image).assetName, PMString("https://example.com/photo.png"));
    EXPECT_EQ(LinkUtils::GetStatus(image), LinkStatus::kNormal);
    ASSERT_EQ(LayoutUtils::MoveItems(List({image}), PMPoint(5, 5)), kSuccess);
    const PMMatrix placedAt = Query<IGeometry>(image)->GetInnerToParentMatrix();

    Touch(path);
    EXPECT_EQ(LinkUtils::GetStatus(image), LinkStatus::kModified);
    // The file saved larger: an update takes its size and keeps where the picture stands.
    placedfiles::WriteFile(path, placedfiles::PNG(60, 40));
    ASSERT_EQ(LinkUtils::UpdateLink(image), kSuccess);
    EXPECT_EQ(LinkUtils::GetStatus(image), LinkStatus::kNormal);
    EXPECT_EQ(Natural(image), PMRect(0, 0, 60, 40));
    EXPECT_EQ(Query<IGeometry>(image)->GetInnerToParentMatrix(), placedAt);
    EXPECT_EQ(UndoManager::UndoNames(fDB).front(), PMString("Update Link"));
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(LinkUtils::GetStatus(image), LinkStatus::kModified);
    EXPECT_EQ(Natural(image), PMRect(0, 0, 30, 20));
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    EXPECT_EQ(LinkUtils::GetStatus(image), LinkStatus::kNormal);

    fs::remove(path);
    EXPECT_EQ(LinkUtils::GetStatus(image), LinkStatus::kMissing);
    const std::string before = Describe();
    EXPECT_EQ(LinkUtils::UpdateLink(image), kFileNotFoundError);
    // Relinking to a file of the other kind, or to nothing, changes nothing.
    EXPECT_EQ(LinkUtils::Relink(image, PMString(TwoPagePDF())), kFailure);
    EXPECT_EQ(LinkUtils::Relink(image, PMString(Root() + "/gone.png")), kFileNotFoundError);
    EXPECT_EQ(Describe(), before);

    EXPECT_EQ(LinkUtils::Relink(image, PMString()), kFailure);
    // An update of several items reads every file first: one missing file updates none.
    const std::string kept = File("kept.png", placedfiles::PNG(30, 20));
    const UIDRef second = LayoutUtils::PlaceGraphic(GraphicFrame(), PMString(kept));
    Touch(kept);
    {
        InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kUpdateLinkCmdBoss));
        ASSERT_TRUE(cmd);
        cmd->SetItemList(List({second, image}));
        EXPECT_EQ(CmdUtils::ProcessCommand(cmd), kFileNotFoundError);
    }
    EXPECT_EQ(LinkUtils::GetStatus(second), LinkStatus::kModified);
    ASSERT_EQ(LayoutUtils::DeleteItems(List({Ref(ParentOf(second))})), kSuccess);

    const std::string other = File("other.tif", placedfiles::TIFFHeader(10, 10, 72));
    ASSERT_EQ(LinkUtils::Relink(image, PMString(other)), kSuccess);
    EXPECT_EQ(LinkUtils::GetStatus(image), LinkStatus::kNormal);
    EXPECT_EQ(Link(image).path, PMString(other));
    EXPECT_TRUE(Link(image).assetName.IsEmpty());
    EXPECT_EQ(Natural(image), PMRect(0, 0, 10, 10));
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(LinkUtils::GetStatus(image), LinkStatus::kMissing);
    EXPECT_EQ(Link(image).path, PMString(path));

    // The document's links, each with its status.
    const UIDRef pdf = LayoutUtils::PlaceGraphic(GraphicFrame(), PMString(TwoPagePDF()), PlacedKind::kPDF, 2);
    const std::vector<LinkEntry> links = LinkUtils::ListLinks(fDB);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].item, image.GetUID());
    EXPECT_EQ(links[0].status, LinkStatus::kMissing);
    EXPECT_EQ(links[1].item, pdf.GetUID());
    EXPECT_EQ(links[1].link.page, 2);
    EXPECT_EQ(links[1].status, LinkStatus::kNormal);
}

// The fonts a placed PDF or EPS uses, each once by its PostScript name (a PDF subset's tag taken
// off); an image, an EPS that names none and an object that is no placed item give none.
TEST_F(Place, PlacedPDFAndEPSFilesNameTheirFonts) {
    const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"
                            "%%DocumentFonts: Times-Roman Helvetica\n%%+ Times-Roman\n"
                            "%%DocumentNeededResources: font Courier\n%%+ font Symbol\n%%+ procset Old\n"
                            "%%EndComments\n%%DocumentFonts: After-Comments\nshowpage\n";
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> fonts;
    } cases[] = {
        {"fonts.eps", eps, {"Times-Roman", "Helvetica", "Courier", "Symbol"}},
        {"plain.eps", placedfiles::EPS(0, 0, 10, 10), {}},
        {"fonts.pdf",
         placedfiles::PDF({{200, 200, -1, 0, 0, 0, {"Helvetica-Bold", "ABCDEF+Gotham-Book"}},
                           {200, 200, -1, 0, 0, 0, {"Helvetica-Bold"}}}),
         {"Helvetica-Bold", "Gotham-Book"}},
        {"image.png", placedfiles::PNG(4, 4), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UIDRef placed = LayoutUtils::PlaceGraphic(GraphicFrame(), PMString(File(c.name, c.bytes).c_str()));
        ASSERT_TRUE(placed.IsValid());
        bool readable = false;
        std::vector<std::string> names;
        for (const PMString& font : LinkUtils::GetUsedFonts(placed, &readable)) names.push_back(font.GetUTF8String());
        EXPECT_TRUE(readable);
        std::vector<std::string> expected = c.fonts;
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
    bool readable = true;
    EXPECT_TRUE(LinkUtils::GetUsedFonts(GraphicFrame(), &readable).empty());
    EXPECT_FALSE(readable);
}

TEST_F(Place, LinksAreSavedWithTheDocument) {
    const std::string path = File("photo.jpg", placedfiles::JPEGHeader(30, 20, 72));
    const UIDRef image = LayoutUtils::PlaceGraphic(GraphicFrame(), PMString(path), PlacedKind::kImage, 0,
                                                   PMString("https://example.com/photo.jpg"));
    const UIDRef pdf = LayoutUtils::PlaceGraphic(GraphicFrame(), PMString(TwoPagePDF()), PlacedKind::kPDF, 2);
    ASSERT_TRUE(image.IsValid() && pdf.IsValid());
    const std::vector<LinkEntry> before = LinkUtils::ListLinks(fDB);
    const std::string layout = Describe();
    const std::string doc = Root() + "/links.pmd";
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, doc), kSuccess);
    RestartSession();
    ErrorCode err = kFailure;
    fDoc = DocumentManager::OpenDocument(doc, &err);
    ASSERT_EQ(err, kSuccess);
    fDB = fDoc->GetDocDataBase();
    const std::vector<LinkEntry> after = LinkUtils::ListLinks(fDB);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].item, before[i].item);
        EXPECT_TRUE(after[i].link == before[i].link);
        EXPECT_EQ(after[i].status, LinkStatus::kNormal);
    }
    EXPECT_EQ(Describe(), layout);
    Touch(path);
    EXPECT_EQ(LinkUtils::GetStatus(Ref(image.GetUID())), LinkStatus::kModified);
}

TEST_F(Place, CommandFileVerbsPlaceListRelinkAndUpdate) {
    const std::string path = File("red.png", placedfiles::PNG(300, 200, 144));
    std::ostringstream out;
    ASSERT_EQ(CommandFile::RunText("frame f graphic 1 36 36 336 336\n"
                                   "place-graphic f " + path + "\n"
                                   "links\n",
                                   out),
              kSuccess)
        << out.str();
    const UID item = LinkUtils::ListLinks(fDB).at(0).item;
    const std::string uid = std::to_string(item.Get());
    EXPECT_EQ(out.str(), "placed image \"" + path + "\" link normal uid " + uid + " (36 36 186 136)\n" +
                             "link uid " + uid + " \"" + path + "\" page 1 normal\n");

    Touch(path);
    out.str("");
    ASSERT_EQ(CommandFile::RunText("links\nupdate-link #" + uid + "\nlinks\n", out), kSuccess) << out.str();
    EXPECT_NE(out.str().find("page 1 modified\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("page 1 normal\n"), std::string::npos) << out.str();

    const std::string other = File("blue.png", placedfiles::PNG(10, 10, 72, 0, 0, 255));
    out.str("");
    ASSERT_EQ(CommandFile::RunText("relink #" + uid + " " + other + " https://example.com/blue.png\nlinks\nprint-layout\n",
                                   out),
              kSuccess)
        << out.str();
    EXPECT_NE(out.str().find("\"" + other + "\" page 1 normal asset \"https://example.com/blue.png\"\n"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("image \"" + other + "\" link normal uid " + uid + " (36 36 46 46)"), std::string::npos)
        << out.str();

    // Refusals say why and change nothing.
    const std::string before = Describe();
    const std::string text = File("notes.txt", "words\n");
    for (const std::string& line : {"place-graphic f " + text, "place-graphic f " + path + " 0",
                                    "relink #" + uid + " " + Root() + "/gone.png", std::string("update-link f")}) {
        SCOPED_TRACE(line);
        out.str("");
        EXPECT_NE(CommandFile::RunLine(line, out), kSuccess);
        EXPECT_FALSE(out.str().empty());
    }
    EXPECT_EQ(Describe(), before);
    out.str("");
    (void)CommandFile::RunLine("place-graphic f " + text, out);
    EXPECT_NE(out.str().find("no import provider takes the file"), std::string::npos) << out.str();
    out.str("");
    (void)CommandFile::RunLine("relink #" + uid + " " + Root() + "/gone.png", out);
    EXPECT_NE(out.str().find("gone.png\" does not exist"), std::string::npos) << out.str();
}

// The host's providers come in a fixed order; a plug-in's come after them for the session.
TEST_F(Place, ProvidersAreAskedInOrderAndPlugInsAddTheirs) {
    const std::vector<std::string> builtIn = {"PNG", "JPEG", "TIFF", "PDF", "EPS", "InDesign Tagged Text"};
    for (size_t i = 0; i < builtIn.size(); ++i) EXPECT_EQ(ImportProviders::FindByName(builtIn[i]), static_cast<int32>(i));
    const int32 taggedText = ImportProviders::FindByName("InDesign Tagged Text");
    EXPECT_NE(ImportProviders::GetNth(taggedText)->importText, nullptr);
    EXPECT_EQ(ImportProviders::GetNth(-1), nullptr);
    EXPECT_EQ(ImportProviders::GetNth(ImportProviders::GetCount()), nullptr);

    ImportProvider square;
    square.name = "Square";
    square.formatNames = {"Square Picture"};
    square.takes = [](const std::vector<uint8>& head) { return head.size() >= 4 && std::string(head.begin(), head.begin() + 4) == "SQR1"; };
    square.read = [](const std::string&, int32, PDFCrop, PlaceableFile& out, std::string&) {
        out.format = "Square";
        out.bounds = PMRect(0, 0, 40, 40);
        return kSuccess;
    };
    const int32 count = ImportProviders::GetCount();
    ASSERT_TRUE(ImportProviders::Register(square));
    EXPECT_EQ(ImportProviders::FindByName("Square"), count);
    EXPECT_FALSE(ImportProviders::Register(square));  // the name is taken
    ImportProvider nothing;
    nothing.name = "Nothing";
    EXPECT_FALSE(ImportProviders::Register(nothing));
    const UIDRef image = LayoutUtils::PlaceGraphic(GraphicFrame(), PMString(File("a.sqr", "SQR1")));
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(Natural(image), PMRect(0, 0, 40, 40));

    // A file that changes while its header is read: the link keeps the file as it was before the
    // read, so the picture shows as modified rather than as a file it was never read from.
    ImportProvider growing;
    growing.name = "Growing";
    growing.takes = [](const std::vector<uint8>& head) { return head.size() >= 4 && std::string(head.begin(), head.begin() + 4) == "GRW1"; };
    growing.read = [](const std::string& path, int32, PDFCrop, PlaceableFile& out, std::string&) {
        std::ofstream(path, std::ios::app) << "more";
        out.format = "Growing";
        out.bounds = PMRect(0, 0, 40, 40);
        return kSuccess;
    };
    ASSERT_TRUE(ImportProviders::Register(growing));
    const UIDRef changed = LayoutUtils::PlaceGraphic(GraphicFrame(), PMString(File("a.grw", "GRW1")));
    ASSERT_TRUE(changed.IsValid());
    EXPECT_EQ(LinkUtils::GetStatus(changed), LinkStatus::kModified);

    RestartSession();
    EXPECT_EQ(ImportProviders::FindByName("Square"), -1);
    EXPECT_EQ(ImportProviders::GetCount(), count);
}

// The host program places, saves and, at the next launch, lists the links as the files now are.
TEST(PlaceProgram, ThePlacedFileAndItsLinkOutliveTheLaunch) {
    const fs::path dir = pubhost_run::FreshFolder("vrq-pubhost-place");
    const std::string picture = Make(dir.string(), "red.png", placedfiles::PNG(300, 200, 144));
    const std::string doc = (dir / "Placed.pmh").string();
    auto run = [&](const std::string& script, std::string& out) {
        const fs::path job = dir / "job.txt";
        std::ofstream(job, std::ios::trunc) << script;
        return pubhost_run::Run({{VRQ_PLUGINS_DIR}, dir / "App", dir / "UserData", "--script \"" + job.string() + "\"",
                                 true, 30},
                                out);
    };
    std::string out;
    ASSERT_EQ(run("new-document\n"
                  "frame f graphic 1 36 36 336 336\n"
                  "place-graphic f \"" + picture + "\"\n"
                  "save-as \"" + doc + "\"\n",
                  out),
              0)
        << out;
    EXPECT_NE(out.find("placed image \"" + picture + "\" link normal uid"), std::string::npos) << out;
    EXPECT_NE(out.find("(36 36 186 136)"), std::string::npos) << out;

    fs::last_write_time(picture, fs::last_write_time(picture) + std::chrono::seconds(5));
    ASSERT_EQ(run("open \"" + doc + "\"\nlinks\nprint-layout\n", out), 0) << out;
    EXPECT_NE(out.find("\"" + picture + "\" page 1 modified\n"), std::string::npos) << out;
    fs::remove(picture);
    ASSERT_EQ(run("open \"" + doc + "\"\nlinks\n", out), 0) << out;
    EXPECT_NE(out.find("\"" + picture + "\" page 1 missing\n"), std::string::npos) << out;
    fs::remove_all(dir);
}

}  // namespace
