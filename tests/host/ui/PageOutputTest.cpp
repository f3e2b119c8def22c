// Pages drawn with what their frames show (placed pictures and PDF pages), rendered to PNG, taken
// as TIFF snapshots and exported as EPS, through the command file as a script would ask for them.
// The pictures and PDF files are made here with cairo; the results are read back with cairo and
// libtiff.
#include "../document/EmbeddedPathFiles.h"
#include "../document/TextFixture.h"

#include "ClipboardUtils.h"
#include "CommandFile.h"
#include "GraphicsPort.h"
#include "IEPSExportPrefs.h"
#include "IPDFPlacePrefs.h"
#include "IGeometry.h"
#include "ITextAttributes.h"
#include "WorkspaceUtils.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <cstdio>
// libjpeg's header needs FILE declared first.
#include <jpeglib.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
    friend std::ostream& operator<<(std::ostream& out, const Rgb& c) {
        return out << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
    }
};
const Rgb kWhite{255, 255, 255}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};
// What a placed file that cannot be drawn shows: a light grey box.
const Rgb kPlaceholder{217, 217, 217};

// A picture of one colour, `width` by `height` pixels.
void WritePNG(const std::string& path, int width, int height, const Rgb& c) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
}

// A JPEG of one colour, in RGB or (as Adobe writes it, each value inverted) in CMYK.
void WriteJPEG(const std::string& path, int width, int height, const Rgb& c, bool cmyk = false) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = width;
    info.image_height = height;
    info.input_components = cmyk ? 4 : 3;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Full black ink (stored as 0) under no colour ink (stored as 255) is black; the colour's
    // complement as ink with no black gives the colour.
    const unsigned char pixel[4] = {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                    static_cast<unsigned char>(c.b), 255};
    std::vector<unsigned char> row;
    for (int x = 0; x < width; ++x) row.insert(row.end(), pixel, pixel + info.input_components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
}

// An RGB TIFF of one colour.
void WriteTIFFPicture(const std::string& path, int width, int height, const Rgb& c) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::vector<unsigned char> row;
    for (int x = 0; x < width; ++x) row.insert(row.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
    for (int y = 0; y < height; ++y) TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
    TIFFClose(tiff);
}

// Within `tolerance` in each channel (JPEG is lossy).
bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// A PDF of 100 x 100 pt pages, each with a square of its colour filling its left half and the
// right half blank.
void WritePDF(const std::string& path, const std::vector<Rgb>& pages) {
    cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 100, 100);
    cairo_t* cr = cairo_create(s);
    for (const Rgb& c : pages) {
        cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
        cairo_rectangle(cr, 0, 0, 50, 100);
        cairo_fill(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

// The pixel of a PNG file.
Rgb PixelOf(const std::string& png, int x, int y) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    Rgb c{-1, -1, -1};
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(s) &&
        y < cairo_image_surface_get_height(s)) {
        const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                            y * cairo_image_surface_get_stride(s));
        c = Rgb{int(row[x] >> 16 & 0xFF), int(row[x] >> 8 & 0xFF), int(row[x] & 0xFF)};
    }
    cairo_surface_destroy(s);
    return c;
}

struct TiffFacts {
    uint32_t width = 0, height = 0;
    float xdpi = 0;
    Rgb centre{-1, -1, -1}, corner{-1, -1, -1};
};

TiffFacts ReadTIFF(const std::string& path) {
    TiffFacts facts;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) return facts;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &facts.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &facts.height);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &facts.xdpi);
    std::vector<uint32_t> raster(size_t(facts.width) * facts.height);
    if (TIFFReadRGBAImageOriented(tiff, facts.width, facts.height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        auto at = [&](uint32_t x, uint32_t y) {
            const uint32_t p = raster[size_t(y) * facts.width + x];
            return Rgb{int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p))};
        };
        facts.centre = at(facts.width / 2, facts.height / 2);
        facts.corner = at(0, 0);
    }
    TIFFClose(tiff);
    return facts;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class PageOutput : public TextFixture {
protected:
    std::string File(const char* name) const { return (fRoot / name).string(); }
    ErrorCode Run(const std::string& commands, std::string* said = nullptr) {
        std::ostringstream out;
        const ErrorCode result = CommandFile::RunText(commands, out);
        if (said) *said = out.str();
        return result;
    }
    // A story of `text` in `family` at 12 pt in a frame of `bounds` on the first page.
    void AddText(const char* text, const char* family, const PMRect& bounds) {
        const UIDRef story = NewStory(text);
        AttributeBossList attrs;
        ASSERT_TRUE(TextAttrUtils::AddFontFamily(attrs, story.GetDataBase(), PMString(family)));
        TextAttrUtils::AddReal(attrs, kTextAttrPointSizeBoss, 12);
        ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, 0, TextUtils::GetTotalLength(story), attrs), kSuccess);
        ASSERT_TRUE(TextUtils::CreateTextFrame(NewFrame(bounds), story).IsValid());
    }
};

TEST_F(PageOutput, RenderShowsAPlacedPictureAndAPDFPageWhereTheyLie) {
    // Each file is the size of its frame, so that it fills the frame however it is fitted.
    WritePNG(File("red.png"), 100, 50, kRed);
    WritePDF(File("two.pdf"), {kBlue, kGreen});
    std::string said;
    ASSERT_EQ(Run("frame pic graphic 1 36 36 136 86\n"
                  "frame doc graphic 1 200 36 300 136\n"
                  "place-graphic pic " + File("red.png") + "\n"
                  "place-graphic doc " + File("two.pdf") + " 2\n"
                  "render 1 " + File("page.png") + "\n",
                  &said),
              kSuccess)
        << said;
    EXPECT_EQ(said.find("not drawn"), std::string::npos) << said;
    const std::string png = File("page.png");
    EXPECT_EQ(PixelOf(png, 86, 61), kRed);
    EXPECT_EQ(PixelOf(png, 40, 40), kRed);
    // The second page's mark, not the first's, fills the left half of the frame; its blank half
    // stays white.
    EXPECT_EQ(PixelOf(png, 225, 86), kGreen);
    EXPECT_EQ(PixelOf(png, 275, 86), kWhite);
    EXPECT_EQ(PixelOf(png, 170, 86), kWhite);  // between the frames
    EXPECT_EQ(DocumentManager::GetFrontDocument(), fDoc);  // drawing changed nothing: strict session
}

// A PDF page placed with a transparent background shows its frame's fill through its blank
// areas; placed with the background off it covers the fill with white paper.
TEST_F(PageOutput, APDFPagesBlankAreasShowTheFillUnderItOnlyWithATransparentBackground) {
    WritePDF(File("two.pdf"), {kBlue, kGreen});
    const UID red = WorkspaceUtils::CreateProcessSwatch(fDB, CMYKValues{0, 100, 100, 0});
    ASSERT_TRUE(red.IsValid());
    InterfacePtr<IPDFPlacePrefs> prefs(GetSessionWorkspace(), UseDefaultIID());
    ASSERT_TRUE(prefs);
    for (const bool transparent : {true, false}) {
        SCOPED_TRACE(transparent ? "transparent" : "on paper");
        prefs->SetTransparentBackground(transparent);
        const std::string name = transparent ? "clear" : "paper";
        std::string said;
        ASSERT_EQ(Run("frame " + name + " graphic 1 200 36 300 136\n"
                      "attributes " + name + " fill=" + std::to_string(red.Get()) + "/100\n"
                      "place-graphic " + name + " " + File("two.pdf") + " 2\n"
                      "render 1 " + File((name + ".png").c_str()) + "\n",
                      &said),
                  kSuccess)
            << said;
        EXPECT_EQ(PixelOf(File((name + ".png").c_str()), 225, 86), kGreen);  // the page's mark
        EXPECT_EQ(PixelOf(File((name + ".png").c_str()), 275, 86), transparent ? kRed : kWhite) << said;
        ASSERT_EQ(Run("delete " + name + "\n", &said), kSuccess) << said;
    }
    prefs->SetTransparentBackground(true);
}

TEST_F(PageOutput, APlacedItemIsDrawnThroughItsTransformAndClippedToItsFrame) {
    WritePNG(File("red.png"), 20, 10, kRed);
    const UIDRef frame = NewFrame(PMRect(100, 100, 200, 150));
    const UIDRef image = LayoutUtils::PlaceGraphic(frame, PMString(File("red.png").c_str()));
    ASSERT_TRUE(image.IsValid());
    InterfacePtr<IGeometry> frameGeo(frame, UseDefaultIID());
    const PMRect inner = frameGeo->GetInnerBounds();
    // The picture reaches past the frame's right edge, and starts halfway down it.
    ASSERT_EQ(LayoutUtils::ResizeItem(image, PMRect(inner.Left(), inner.Top() + 25, inner.Right() + 100, inner.Bottom() + 25)),
              kSuccess);
    RecordingPort port;
    ASSERT_EQ(PageDrawing::DrawPage(LayoutUtils::GetNthPage(fDB, 0), &port), kSuccess);
    const std::vector<std::string> calls = port.Describe();
    const auto placed = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("placed ", 0) == 0; });
    ASSERT_NE(placed, calls.end()) << ::testing::PrintToString(calls);
    EXPECT_NE(placed->find("\"" + File("red.png") + "\" 1"), std::string::npos) << *placed;
    EXPECT_EQ(*(placed - 2), "clip 0 0 100 50");

    std::string problem;
    const std::string png = File("page.png");
    ASSERT_EQ(PageDrawing::RenderPage(LayoutUtils::GetNthPage(fDB, 0), png, 1, &problem), kSuccess) << problem;
    EXPECT_EQ(PixelOf(png, 150, 140), kRed);    // inside the frame, inside the picture
    EXPECT_EQ(PixelOf(png, 150, 110), kWhite);  // inside the frame, above the picture
    EXPECT_EQ(PixelOf(png, 250, 140), kWhite);  // inside the picture, outside the frame
}

// Files that go wrong after they were placed: each draws as a grey box, and render names it.
TEST_F(PageOutput, AFileThatCannotBeDrawnShowsAsAGreyBoxAndIsNamed) {
    struct Case {
        const char* name;
        std::function<void(const std::string& picture, const std::string& pdf)> spoil;
        const char* said;  // empty: drawn
    };
    const std::vector<Case> cases = {
        {"deleted", [](const std::string& p, const std::string&) { fs::remove(p); }, "is missing"},
        {"text", [](const std::string& p, const std::string&) { std::ofstream(p) << "just words\n"; },
         "is no PNG, JPEG, TIFF or PDF file"},
        {"damaged", [](const std::string& p, const std::string&) { fs::resize_file(p, 40); }, "damaged PNG"},
        {"widest", [](const std::string& p, const std::string&) { WritePNG(p, kMaxPlacedPictureSide, 1, kRed); }, ""},
        {"too wide", [](const std::string& p, const std::string&) { WritePNG(p, kMaxPlacedPictureSide + 1, 1, kRed); },
         "16385 by 1 pixels, more than 16384 a side"},
        {"page gone", [](const std::string&, const std::string& d) { WritePDF(d, {kBlue}); }, "has no page 2 (it has 1)"},
        {"pdf cut", [](const std::string&, const std::string& d) { fs::resize_file(d, 20); }, "is a damaged PDF file"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string picture = File("pic.png"), pdf = File("doc.pdf");
        const std::string pic = "pic" + std::to_string(n), doc = "doc" + std::to_string(n++);
        WritePNG(picture, 100, 50, kRed);
        WritePDF(pdf, {kBlue, kGreen});
        std::string said;
        ASSERT_EQ(Run("frame " + pic + " graphic 1 36 36 136 86\nframe " + doc + " graphic 1 200 36 300 136\n"
                      "place-graphic " + pic + " " + picture + "\nplace-graphic " + doc + " " + pdf + " 2\n",
                      &said),
                  kSuccess)
            << said;
        c.spoil(picture, pdf);
        ASSERT_EQ(Run("render 1 " + File("page.png"), &said), kSuccess) << said;
        const bool pictureSpoilt = std::string(c.name) != "page gone" && std::string(c.name) != "pdf cut";
        if (*c.said) {
            EXPECT_NE(said.find("render: not drawn: "), std::string::npos) << said;
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_EQ(Count(said, "not drawn"), 1u) << said;
        } else {
            EXPECT_EQ(said.find("not drawn"), std::string::npos) << said;
        }
        // Points away from the grey box's diagonals.
        EXPECT_EQ(PixelOf(File("page.png"), 46, 60), pictureSpoilt && *c.said ? kPlaceholder : kRed);
        EXPECT_EQ(PixelOf(File("page.png"), 215, 80), pictureSpoilt ? kGreen : kPlaceholder);
        ASSERT_EQ(Run("delete " + pic + " " + doc), kSuccess);
    }
}

// Each kind is told by its content, not its name, and each refuses a side past the limit.
TEST_F(PageOutput, EachPictureKindDrawsItsPixelsUpToTheSideLimit) {
    const Rgb orange{255, 128, 0};
    struct Case {
        const char* name;
        std::function<void(const std::string&, int width)> write;
        int tolerance;
    };
    const std::vector<Case> cases = {
        {"png", [&](const std::string& p, int w) { WritePNG(p, w, 1, orange); }, 0},
        {"jpeg", [&](const std::string& p, int w) { WriteJPEG(p, w, 1, orange); }, 4},
        {"cmyk jpeg", [&](const std::string& p, int w) { WriteJPEG(p, w, 1, orange, true); }, 4},
        {"tiff", [&](const std::string& p, int w) { WriteTIFFPicture(p, w, 1, orange); }, 0},
    };
    for (const Case& c : cases) {
        for (int width : {kMaxPlacedPictureSide, kMaxPlacedPictureSide + 1}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(width));
            // Placed as a picture of the frame's size, then replaced by one of a name that says
            // nothing of its kind, stretched over the same bounds.
            const std::string picture = File("picture.dat");
            WritePNG(picture, 100, 50, kRed);
            const UIDRef frame = NewFrame(PMRect(36, 36, 136, 86));
            const UIDRef image = LayoutUtils::PlaceGraphic(frame, PMString(picture.c_str()));
            ASSERT_TRUE(image.IsValid());
            InterfacePtr<IGeometry> frameGeo(frame, UseDefaultIID());
            ASSERT_EQ(LayoutUtils::ResizeItem(image, frameGeo->GetInnerBounds()), kSuccess);
            c.write(picture, width);
            std::string said;
            ASSERT_EQ(Run("render 1 " + File("page.png"), &said), kSuccess) << said;
            const Rgb seen = PixelOf(File("page.png"), 46, 60);
            if (width == kMaxPlacedPictureSide) {
                EXPECT_TRUE(Near(seen, orange, c.tolerance)) << seen << "\n" << said;
                EXPECT_EQ(said.find("not drawn"), std::string::npos) << said;
            } else {
                EXPECT_EQ(seen, kPlaceholder) << said;
                EXPECT_NE(said.find("16385 by 1 pixels, more than 16384 a side"), std::string::npos) << said;
            }
            ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(frame)), kSuccess);
        }
    }
}

// However its sides fit, a picture of more pixels than the most is not decoded.
TEST_F(PageOutput, APictureOfMoreThanTheMostPixelsIsNotDecoded) {
    const int wide = kMaxPlacedPictureSide, high = kMaxPlacedPicturePixels / kMaxPlacedPictureSide;
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        const std::string picture = File("big.jpg");
        WritePNG(picture, 100, 50, kBlue);
        const UIDRef frame = NewFrame(PMRect(36, 36, 136, 86));
        const UIDRef image = LayoutUtils::PlaceGraphic(frame, PMString(picture.c_str()));
        ASSERT_TRUE(image.IsValid());
        InterfacePtr<IGeometry> frameGeo(frame, UseDefaultIID());
        ASSERT_EQ(LayoutUtils::ResizeItem(image, frameGeo->GetInnerBounds()), kSuccess);
        WriteJPEG(picture, wide, high + extra, kRed);
        std::string said;
        ASSERT_EQ(Run("render 1 " + File("page.png"), &said), kSuccess) << said;
        if (extra == 0) {
            EXPECT_TRUE(Near(PixelOf(File("page.png"), 46, 60), kRed, 4)) << said;
        } else {
            EXPECT_EQ(PixelOf(File("page.png"), 46, 60), kPlaceholder);
            EXPECT_NE(said.find("16384 by 4097 pixels, more than 67108864 pixels"), std::string::npos) << said;
        }
        ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(frame)), kSuccess);
    }
}

TEST_F(PageOutput, ASnapshotIsATIFFOfTheAreaAtTheResolution) {
    WritePNG(File("red.png"), 100, 50, kRed);
    std::string said;
    ASSERT_EQ(Run("frame pic graphic 1 100 100 200 150\nplace-graphic pic " + File("red.png") + "\n"
                  "snapshot 1 " + File("area.tif") + " 144 100 100 200 150\n"
                  "snapshot 1 " + File("page.tif") + " 36\n",
                  &said),
              kSuccess)
        << said;
    EXPECT_NE(said.find("snapshot of page 1 in " + File("area.tif")), std::string::npos) << said;
    const TiffFacts area = ReadTIFF(File("area.tif"));
    EXPECT_EQ(area.width, 200u);
    EXPECT_EQ(area.height, 100u);
    EXPECT_EQ(area.xdpi, 144);
    EXPECT_EQ(area.centre, kRed);
    // The whole page, without the edges drawn on screen.
    const TiffFacts page = ReadTIFF(File("page.tif"));
    InterfacePtr<IGeometry> pageGeo(LayoutUtils::GetNthPage(fDB, 0), UseDefaultIID());
    EXPECT_EQ(page.width, uint32_t(std::ceil(pageGeo->GetInnerBounds().Width() / 2)));
    EXPECT_EQ(page.height, uint32_t(std::ceil(pageGeo->GetInnerBounds().Height() / 2)));
    EXPECT_EQ(page.corner, kWhite);
}

TEST_F(PageOutput, ASnapshotRefusesResolutionsAndSizesPastItsBoundsAndKeepsTheOldFile) {
    struct Case {
        const char* args;
        const char* said;  // empty: made
    };
    const std::vector<Case> cases = {
        {"1 0 0 10 10", ""},
        {"0.99 0 0 10 10", "the resolution 0.99 is not a finite number from 1 to 2400"},
        {"2400 0 0 10 10", ""},
        {"2400.01 0 0 10 10", "the resolution 2400.01 is not a finite number from 1 to 2400"},
        {"nan 0 0 10 10", "the resolution nan"},
        {"72 0 0 4096 1", ""},
        {"72 0 0 4096.01 1", "4097 by 1 pixels, more than 4096 a side"},
        {"72 0 0 nan 1", "the right edge nan is not a finite number"},
        {"72 5 5 5 6", "the area 5 5 5 6 is empty"},
        {"72 -inf 0 inf 1", "the left edge -inf is not a finite number"},
    };
    const std::string tif = File("shot.tif");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::ofstream(tif) << "old";
        std::string said;
        const ErrorCode result = Run(std::string("snapshot 1 ") + tif + " " + c.args, &said);
        if (*c.said) {
            EXPECT_EQ(result, kFailure);
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_EQ(ReadFile(tif), "old");
        } else {
            EXPECT_EQ(result, kSuccess) << said;
            EXPECT_GT(ReadTIFF(tif).width, 0u);
        }
    }
    std::string said;
    EXPECT_EQ(Run("snapshot 1 " + File("no/such/folder/x.tif") + " 72", &said), kFailure);
    EXPECT_NE(said.find("cannot write"), std::string::npos) << said;
    EXPECT_EQ(Run("snapshot 2 " + tif + " 72", &said), kFailure);
    EXPECT_NE(said.find("the document has no page 2"), std::string::npos) << said;
    // Nothing but the files the test made is left in the folder.
    for (const auto& entry : fs::directory_iterator(fRoot)) {
        EXPECT_EQ(entry.path().string().find(".tif."), std::string::npos) << entry.path();
    }
}

TEST_F(PageOutput, AnEPSOfAPageCarriesEachFontItsTextUsesAsAResource) {
    AddText("Times there", "Times", PMRect(36, 136, 300, 200));
    std::string said;
    ASSERT_EQ(Run("export-eps 1 " + File("one.eps"), &said), kSuccess) << said;
    EXPECT_EQ(Count(ReadFile(File("one.eps")), "%%BeginResource: font "), 1u);

    AddText("Helvetica here", "Helvetica", PMRect(36, 36, 300, 100));
    ASSERT_EQ(Run("export-eps 1 " + File("page.eps"), &said), kSuccess) << said;
    EXPECT_NE(said.find("exported page 1 to " + File("page.eps")), std::string::npos) << said;
    const std::string eps = ReadFile(File("page.eps"));
    EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u) << eps.substr(0, 40);
    EXPECT_EQ(Count(eps, "%%BeginResource: font "), 2u);
    EXPECT_EQ(Count(eps, "%%EndResource"), Count(eps, "%%BeginResource"));
    // The page's own size: the sheet is drawn, its edge is not.
    InterfacePtr<IGeometry> pageGeo(LayoutUtils::GetNthPage(fDB, 0), UseDefaultIID());
    const PMRect sheet = pageGeo->GetInnerBounds();
    EXPECT_NE(eps.find("%%BoundingBox: 0 0 " + std::to_string(int(sheet.Width())) + " " +
                       std::to_string(int(sheet.Height())) + "\n"),
              std::string::npos);

    EXPECT_EQ(Run("export-eps 9 " + File("x.eps"), &said), kFailure);
    EXPECT_NE(said.find("the document has no page 9"), std::string::npos) << said;
    EXPECT_EQ(Run("export-eps 1 " + File("no/such/folder/x.eps"), &said), kFailure);
    EXPECT_NE(said.find("cannot write"), std::string::npos) << said;
}

// The application's EPS export settings decide what an export holds: the fonts as resources (the
// default) or the text as outlines with no font in the file, and the language level it may use at
// most (the file names the lowest its content needs). Settings out of range are refused, and the
// settings outlive the session.
TEST_F(PageOutput, TheEPSExportSettingsDecideTheFontsAndLevelOfAnExport) {
    AddText("Times there", "Times", PMRect(36, 136, 300, 200));
    {
        InterfacePtr<IEPSExportPrefs> prefs(GetSessionWorkspace(), UseDefaultIID());
        ASSERT_NE(prefs, nullptr);
        EXPECT_EQ(prefs->Get(), EPSExportSettings());
        const auto exported = [&](const char* name) {
            std::string said;
            EXPECT_EQ(Run(std::string("export-eps 1 ") + File(name), &said), kSuccess) << said;
            return ReadFile(File(name));
        };
        const std::string subset = exported("subset.eps");
        EXPECT_EQ(Count(subset, "%%BeginResource: font "), 1u);

        ASSERT_TRUE(prefs->Set({EPSFonts::kNone, kMinEPSLevel}));
        const std::string outlines = exported("outlines.eps");
        EXPECT_EQ(Count(outlines, "%%BeginResource: font "), 0u);
        EXPECT_NE(outlines.find("%%LanguageLevel: 2"), std::string::npos);

        const EPSExportSettings refused[] = {{static_cast<EPSFonts>(2), 3}, {static_cast<EPSFonts>(-1), 3},
                                             {EPSFonts::kSubset, 1}, {EPSFonts::kSubset, 4}};
        for (const EPSExportSettings& settings : refused) {
            SCOPED_TRACE(std::to_string(static_cast<int32>(settings.fonts)) + " " + std::to_string(settings.level));
            EXPECT_FALSE(prefs->Set(settings));
            EXPECT_EQ(prefs->Get(), (EPSExportSettings{EPSFonts::kNone, kMinEPSLevel}));
        }
    }
    fDoc = nullptr;
    RestartSession();
    InterfacePtr<IEPSExportPrefs> kept(GetSessionWorkspace(), UseDefaultIID());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Get(), (EPSExportSettings{EPSFonts::kNone, kMinEPSLevel}));
}

TEST_F(PageOutput, AClipPathShowsOnlyWhatLiesInsideThePolygon) {
    RecordingPort port;
    port.ClipPath({PMPoint(0, 0), PMPoint(100, 0), PMPoint(0, 100)});
    port.SetColor(1, 0, 0);
    port.Rectangle(PMRect(0, 0, 100, 100), true);
    EXPECT_EQ(port.Describe().front(), "clip-path 0 0 100 0 0 100");
    std::string problem;
    const std::string png = File("clip.png");
    ASSERT_EQ(port.RenderPNG(PMRect(0, 0, 100, 100), 1, png, &problem), kSuccess) << problem;
    EXPECT_EQ(PixelOf(png, 20, 20), kRed);
    EXPECT_EQ(PixelOf(png, 80, 80), kWhite);
    // A polygon without area leaves nothing visible.
    RecordingPort line;
    line.ClipPath({PMPoint(0, 0), PMPoint(100, 100)});
    line.SetColor(1, 0, 0);
    line.Rectangle(PMRect(0, 0, 100, 100), true);
    ASSERT_EQ(line.RenderPNG(PMRect(0, 0, 100, 100), 1, png, &problem), kSuccess) << problem;
    EXPECT_EQ(PixelOf(png, 20, 20), kWhite);
}

}  // namespace

namespace {

// A picture of `size` pixels square in `background`, with squares (left, top, side) painted over
// it in order.
struct Square {
    int left, top, side;
    Rgb colour;
};
void WriteSquares(const std::string& path, int size, const Rgb& background, const std::vector<Square>& squares) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, background.r / 255.0, background.g / 255.0, background.b / 255.0);
    cairo_paint(cr);
    for (const Square& q : squares) {
        cairo_set_source_rgb(cr, q.colour.r / 255.0, q.colour.g / 255.0, q.colour.b / 255.0);
        cairo_rectangle(cr, q.left, q.top, q.side, q.side);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
}

}  // namespace

// A picture with a clipping path shows only what lies inside the path, in the page drawing and in
// a snapshot alike; a hole in the path shows the page through it.
TEST_F(PageOutput, APlacedPictureIsDrawnClippedToItsClippingPath) {
    const Rgb kBlack{0, 0, 0};
    // Red all over, a black square ring from 20 to 80 round a red hole from 40 to 60. Keeping the
    // darkest pixels traces the ring: an outer edge and, kept with `inside`, the hole's.
    WriteSquares(File("ring.png"), 100, kRed, {{20, 20, 60, kBlack}, {40, 40, 20, kRed}});
    struct Case {
        const char* clip;
        Rgb outside, ring, hole;  // page pixels at picture points (10, 10), (30, 30), (50, 50)
    };
    const std::vector<Case> cases = {
        {"none", kRed, kBlack, kRed},
        {"user inset=35", kWhite, kWhite, kRed},
        {"edges threshold=200", kWhite, kBlack, kRed},
        {"edges threshold=200 inside", kWhite, kBlack, kWhite},
    };
    std::string said;
    ASSERT_EQ(Run("frame pic graphic 1 36 36 136 136\nplace-graphic pic " + File("ring.png") + "\n", &said), kSuccess)
        << said;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        ASSERT_EQ(Run(std::string("clip pic ") + c.clip + "\nrender 1 " + File("page.png") + "\n", &said), kSuccess)
            << said;
        EXPECT_EQ(PixelOf(File("page.png"), 36 + 10, 36 + 10), c.outside) << said;
        EXPECT_EQ(PixelOf(File("page.png"), 36 + 30, 36 + 30), c.ring) << said;
        EXPECT_EQ(PixelOf(File("page.png"), 36 + 50, 36 + 50), c.hole) << said;
        // The snapshot of the picture's middle shows its hole as the page does.
        ASSERT_EQ(Run("snapshot 1 " + File("hole.tif") + " 72 76 76 96 96\n", &said), kSuccess) << said;
        EXPECT_EQ(ReadTIFF(File("hole.tif")).centre, c.hole);
    }
}

// A picture's embedded path clips it as a traced one does: red inside the path chosen by its
// index, the page's white outside it.
TEST_F(PageOutput, APlacedPictureIsDrawnClippedToItsEmbeddedPath) {
    using namespace pathfiles;
    // Path 0 a square from 20 to 80 with a curved right side bulging to 90; path 1 the left half
    // (picture points).
    const Knot top{0.2, 0.2, 0.2, 0.2, 0.2, 0.2}, right{0.8, 0.2, 0.8, 0.2, 1.0, 0.3};
    const Knot bottom{1.0, 0.7, 0.8, 0.8, 0.8, 0.8}, left{0.2, 0.8, 0.2, 0.8, 0.2, 0.8};
    const Bytes block = Join({Resource(2000, Path({Subpath({top, right, bottom, left})})),
                              Resource(2001, Path({Subpath({Corner(0, 0), Corner(0.5, 0), Corner(0.5, 1), Corner(0, 1)})}))});
    WriteTiffWithResources(File("paths.tif"), block, 100, 100);
    struct Case {
        const char* clip;
        Rgb outside, inside, bulge, rightHalf;  // at picture points (10, 50), (50, 50), (85, 50), (75, 10)
    };
    const std::vector<Case> cases = {
        {"none", kRed, kRed, kRed, kRed},
        {"embedded index=0", kWhite, kRed, kRed, kWhite},
        {"embedded index=1", kRed, kWhite, kWhite, kWhite},
        {"embedded index=0 inset=15", kWhite, kRed, kWhite, kWhite},
    };
    std::string said;
    ASSERT_EQ(Run("frame pic graphic 1 36 36 136 136\nplace-graphic pic " + File("paths.tif") + "\n", &said), kSuccess)
        << said;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        ASSERT_EQ(Run(std::string("clip pic ") + c.clip + "\nrender 1 " + File("page.png") + "\n", &said), kSuccess)
            << said;
        EXPECT_EQ(PixelOf(File("page.png"), 36 + 10, 36 + 50), c.outside) << said;
        EXPECT_EQ(PixelOf(File("page.png"), 36 + 50, 36 + 50), c.inside) << said;
        EXPECT_EQ(PixelOf(File("page.png"), 36 + 85, 36 + 50), c.bulge) << said;
        EXPECT_EQ(PixelOf(File("page.png"), 36 + 75, 36 + 10), c.rightHalf) << said;
    }
}

// Outlines moved outwards until they overlap clip to what either encloses: the overlap shows.
TEST_F(PageOutput, OverlappingOutlinesOfAClippingPathShowWhatEitherEncloses) {
    const Rgb kBlack{0, 0, 0};
    WriteSquares(File("two.png"), 100, kRed, {{20, 20, 25, kBlack}, {55, 20, 25, kBlack}});
    std::string said;
    ASSERT_EQ(Run("frame pic graphic 1 36 36 136 136\nplace-graphic pic " + File("two.png") + "\n"
                  "clip pic edges threshold=200 inset=-10\nrender 1 " + File("page.png") + "\n",
                  &said),
              kSuccess)
        << said;
    EXPECT_NE(said.find("outlines 2"), std::string::npos) << said;
    EXPECT_EQ(PixelOf(File("page.png"), 36 + 50, 36 + 30), kRed);    // where the two overlap
    EXPECT_EQ(PixelOf(File("page.png"), 36 + 50, 36 + 60), kWhite);  // below both
}

// A frame filled red, snapshotted to the clipboard as a TIFF picture and pasted into another
// frame: the picture is kept in the document, drawn by render, undone and redone as one step,
// saved and read back.
TEST_F(PageOutput, AFrameSnapshottedToTheClipboardShowsWhereItIsPastedAndIsKeptInTheDocument) {
    const std::string doc = File("embedded.pmd");
    const UID red = WorkspaceUtils::CreateProcessSwatch(fDB, CMYKValues{0, 100, 100, 0});
    ASSERT_TRUE(red.IsValid());
    std::string said;
    ASSERT_EQ(Run("frame red graphic 1 36 36 136 86\n"
                  "attributes red fill=" + std::to_string(red.Get()) + "/100\n"
                  "frame target graphic 1 200 36 300 136\n"
                  "snapshot-to-clipboard red\n"
                  "paste-into pic target\n"
                  "links\n"
                  "print-layout\n"
                  "render 1 " + File("pasted.png") + "\n",
                  &said),
              kSuccess)
        << said;
    EXPECT_NE(said.find("clipboard TIFF of red"), std::string::npos) << said;
    EXPECT_NE(said.find("\"\" page 1 embedded"), std::string::npos) << said;
    EXPECT_NE(said.find("image \"\" link embedded"), std::string::npos) << said;

    // The clipboard's picture is the frame at 72 dpi: 100 by 50 pixels, red.
    std::vector<uint8> tiff;
    ASSERT_TRUE(ClipboardUtils::GetTIFF(tiff));
    std::ofstream(File("clip.tif"), std::ios::binary).write(reinterpret_cast<const char*>(tiff.data()), tiff.size());
    const TiffFacts facts = ReadTIFF(File("clip.tif"));
    EXPECT_EQ(facts.width, 100u);
    EXPECT_EQ(facts.height, 50u);
    EXPECT_EQ(facts.xdpi, 72);
    EXPECT_EQ(facts.centre, kRed);
    EXPECT_EQ(facts.corner, kRed);

    // The picture lies at its natural size on the target's top-left corner.
    const std::string pasted = File("pasted.png");
    EXPECT_EQ(PixelOf(pasted, 250, 61), kRed);
    EXPECT_EQ(PixelOf(pasted, 210, 45), kRed);
    EXPECT_EQ(PixelOf(pasted, 250, 110), kWhite);  // in the frame, below the picture
    EXPECT_EQ(PixelOf(pasted, 86, 61), kRed);      // the original frame

    // Snapshots and EPS draw it as render does.
    ASSERT_EQ(Run("snapshot 1 " + File("page.tif") + " 72 200 36 300 136\nexport-eps 1 " + File("page.eps") + "\n", &said),
              kSuccess)
        << said;
    EXPECT_EQ(said.find("not drawn"), std::string::npos) << said;
    const TiffFacts page = ReadTIFF(File("page.tif"));
    EXPECT_EQ(page.corner, kRed);
    EXPECT_EQ(page.centre, kWhite);  // below the picture
    EXPECT_NE(ReadFile(File("page.eps")).find("/ImageType"), std::string::npos);  // the picture, as pixels

    ASSERT_EQ(Run("undo\nrender 1 " + File("undone.png") + "\nredo\nrender 1 " + File("redone.png") + "\n", &said),
              kSuccess)
        << said;
    EXPECT_EQ(PixelOf(File("undone.png"), 250, 61), kWhite);
    EXPECT_EQ(PixelOf(File("redone.png"), 250, 61), kRed);

    ASSERT_EQ(Run("save-as " + doc + "\nclose\nopen " + doc + "\nlinks\nrender 1 " + File("reopened.png") + "\n", &said),
              kSuccess)
        << said;
    fDoc = DocumentManager::GetFrontDocument();
    fDB = fDoc->GetDocDataBase();
    EXPECT_NE(said.find("\"\" page 1 embedded"), std::string::npos) << said;
    EXPECT_EQ(PixelOf(File("reopened.png"), 250, 61), kRed);
    EXPECT_EQ(PixelOf(File("reopened.png"), 250, 110), kWhite);
}
