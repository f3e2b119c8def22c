// Damaged stored forms in document files whose checksum is right: each is refused as a whole with
// a message naming what is damaged, leaves no document open and crashes nothing; a sound document
// still opens and saves byte for byte. The damaged files are real saved documents with one form
// changed and the lengths and checksum made right again (DocumentFile).
#include "TextFixture.h"

#include "ClipboardUtils.h"
#include "CommandFile.h"
#include "IPMStream.h"
#include "IStyleTable.h"
#include "ITextAttributes.h"
#include "ITextFrame.h"
#include "TextComposer.h"
#include "LayoutIDs.h"
#include "DocumentFileForms.h"
#include "TestHelpers.h"
#include "WorkspaceIDs.h"
#include "WorkspaceUtils.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

namespace {

using testing_helpers::DocumentFile;

// Implementation IDs of page-item data that only the host's layout area names.
constexpr ImplementationID kGraphicFrameDataForm{0x7F020210};
constexpr ImplementationID kGraphicStyleForm{0x7F020211};
constexpr ImplementationID kPlacedGraphicForm{0x7F020213};
constexpr ImplementationID kAdornmentListForm{0x7F020214};

// Big-endian fields inside a stored form.
int32 Get32(const std::vector<uint8>& f, size_t at) {
    MemoryReadStream s(f.data() + at, 4);
    int32 v = 0;
    s.XferInt32(v);
    return v;
}
void Put32(std::vector<uint8>& f, size_t at, int32 v) {
    MemoryWriteStream s;
    s.XferInt32(v);
    std::copy(s.GetData().begin(), s.GetData().end(), f.begin() + static_cast<std::ptrdiff_t>(at));
}
void PutReal(std::vector<uint8>& f, size_t at, double v) {
    MemoryWriteStream s;
    s.XferReal(v);
    std::copy(s.GetData().begin(), s.GetData().end(), f.begin() + static_cast<std::ptrdiff_t>(at));
}

// A table's stored row heights: a count, then each row's minimum and maximum.
std::vector<uint8> RowHeightsForm(const std::vector<std::pair<double, double>>& rows) {
    MemoryWriteStream s;
    int32 count = static_cast<int32>(rows.size());
    s.XferInt32(count);
    for (auto [minimum, maximum] : rows) {
        s.XferReal(minimum);
        s.XferReal(maximum);
    }
    return s.GetData();
}

// Where the fields of the text model's form lie: length, text, thread count, threads (span,
// table, key), then the four strands.
struct TextModelForm {
    explicit TextModelForm(const std::vector<uint8>& f) : length(Get32(f, 0)), threads(Get32(f, ThreadCountAt())) {}
    size_t ThreadCountAt() const { return 4 + 2 * static_cast<size_t>(length); }
    size_t SpanAt(int32 n) const { return ThreadCountAt() + 4 + 12 * static_cast<size_t>(n); }
    size_t KeyAt(int32 n) const { return SpanAt(n) + 8; }
    size_t StrandAt(int32 n) const { return SpanAt(threads) + 4 * static_cast<size_t>(n); }
    int32 length, threads;
};

// Where the runs of an attribute strand's form lie, past its table of attribute objects.
struct RunsForm {
    explicit RunsForm(const std::vector<uint8>& f) {
        objects = Get32(f, 0);
        size_t at = 4;
        for (int32 i = 0; i < objects; ++i) at += 8 + static_cast<size_t>(Get32(f, at + 4));
        runs = Get32(f, at);
        at += 4;
        for (int32 r = 0; r < runs; ++r) {
            runAt.push_back(at);
            at += 12 + 4 * static_cast<size_t>(Get32(f, at + 8));
        }
    }
    int32 objects = 0, runs = 0;
    std::vector<size_t> runAt;  // each run's length; its style follows, then its list
};

class StoredFormCheckTest : public TextFixture {
protected:
    std::string Path(const char* name) const { return (fRoot / name).string(); }

    // Every kind of stored form: a story in a two-column frame with character and paragraph
    // formatting, an anchored item and a table with a merged cell; a style, a swatch, a placed
    // graphic and an adornment. Built through commands only.
    void Build() {
        fStory = NewStory("Heading\rBody with an item and a table.");
        const UIDRef frame = NewFrame();
        fMultiColumn = TextUtils::CreateTextFrame(frame, fStory, 2, 20).GetUID();
        ASSERT_TRUE(fMultiColumn.IsValid());
        fStyle = WorkspaceUtils::CreateStyle(fDB, StyleKind::kParagraph, PMString("Heading"));
        ASSERT_EQ(TextUtils::ApplyParaStyle(fStory, 0, 1, fStyle), kSuccess);
        ASSERT_EQ(
            TextAttrUtils::ApplyAttribute(fStory, 8, 4, Attr(TextAttrUtils::CreateRealAttr(kTextAttrPointSizeBoss, 9))),
            kSuccess);
        fInline = TextUtils::AnchorItem(fStory, 18, NewFrame(PMRect(0, 0, 12, 12))).GetUID();
        ASSERT_TRUE(fInline.IsValid());
        fTable = TextUtils::InsertTable(fStory, 30, 3, 2, 1, 0).GetUID();
        ASSERT_TRUE(fTable.IsValid());
        ASSERT_EQ(TextUtils::SetCellText(Ref(fTable), 1, 0, WideString("left")), kSuccess);
        ASSERT_EQ(TextUtils::MergeCells(Ref(fTable), 1, 0, 2, 2), kSuccess);
        fSwatch = WorkspaceUtils::CreateProcessSwatch(fDB, CMYKValues{0, 100, 0, 0});
        ASSERT_TRUE(fSwatch.IsValid());
        const UIDRef picture = NewFrame(PMRect(320, 36, 500, 200));
        fPicture = picture.GetUID();
        fImage = LayoutUtils::PlaceGraphic(picture, PMString(Placeable("a.png"))).GetUID();
        ASSERT_TRUE(fImage.IsValid());
        ASSERT_EQ(LayoutUtils::AddAdornment(UIDList(picture), ClassID(0x7E0099)), kSuccess);
        // A picture pasted from the clipboard, kept in the document.
        ASSERT_EQ(ClipboardUtils::CopySnapshot(picture), kSuccess);
        ASSERT_TRUE(ClipboardUtils::GetTIFF(fTIFF));
        fEmbedded = ClipboardUtils::PasteInto(NewFrame(PMRect(320, 220, 400, 300))).GetUID();
        ASSERT_TRUE(fEmbedded.IsValid());
        InterfacePtr<IMultiColumnTextFrame> mc(fDB, fMultiColumn, UseDefaultIID());
        fColumn = mc->GetNthColumnUID(0);
        ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, Path("sound.pmd")), kSuccess);
    }
    UID Strand(ClassID cls) const { return Model(fStory)->GetStrandUID(cls); }

    // Opens a copy of the sound file with one form changed; expects it refused with `words` in
    // the message, and the open documents as they were.
    void ExpectRefused(UID uid, ImplementationID impl, const std::function<void(std::vector<uint8>&)>& damage,
                       const std::string& words) {
        DocumentFile file(Path("sound.pmd"));
        ASSERT_TRUE(file.IsSound());
        damage(file.Form(uid, impl));
        file.Write(Path("damaged.pmd"));
        ErrorCode err = kSuccess;
        EXPECT_EQ(DocumentManager::OpenDocument(Path("damaged.pmd"), &err), nullptr);
        EXPECT_EQ(err, kDocumentDamagedError);
        const std::string message = DocumentManager::GetLastErrorText();
        EXPECT_NE(message.find("damaged.pmd cannot be read"), std::string::npos) << message;
        EXPECT_NE(message.find(words), std::string::npos) << message;
        EXPECT_EQ(DocumentManager::GetDocumentList()->GetDocCount(), 1);
        EXPECT_EQ(DocumentManager::GetFrontDocument(), fDoc);
    }

    UIDRef fStory;
    UID fMultiColumn, fColumn, fStyle, fInline, fTable, fSwatch, fPicture, fImage, fEmbedded;
    std::vector<uint8> fTIFF;  // the embedded picture's bytes
};

// The damage that used to pass: thread spans that do not add up to the text, in a file whose
// checksum is right. The open fails with a message; the command file goes on to edit the story
// and finds no document instead of overrunning the text.
TEST_F(StoredFormCheckTest, ThreadSpansThatDisagreeWithTheTextRefuseTheFile) {
    fStory = NewStory("abc");
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, Path("sound.pmd")), kSuccess);
    ASSERT_EQ(DocumentManager::CloseDocument(fDoc), kSuccess);
    DocumentFile file(Path("sound.pmd"));
    ASSERT_TRUE(file.IsSound());
    std::vector<uint8>& form = file.Form(fStory.GetUID(), kTextModelImpl);
    const TextModelForm text(form);
    ASSERT_EQ(text.length, 4);  // "abc" and the closing return, in one thread
    Put32(form, text.SpanAt(0), 40);
    file.Write(Path("forged.pmd"));

    std::ostringstream out;
    const std::string script = "open \"" + Path("forged.pmd") + "\"\n";
    EXPECT_EQ(CommandFile::RunText(script, out), kDocumentDamagedError);
    EXPECT_NE(out.str().find("the story's thread spans add up to 40, not its text length 4"), std::string::npos)
        << out.str();
    EXPECT_EQ(DocumentManager::GetDocumentList()->GetDocCount(), 0);
    std::ostringstream edit;
    EXPECT_NE(CommandFile::RunText("insert-text " + std::to_string(fStory.GetUID().Get()) + " 1 xyz\n", edit),
              kSuccess);
    fDoc = nullptr;
}

// Forms a fuzzer found to pass a right checksum and break a later edit or listing: thread spans
// that fall short of the text (an insert wrote before the thread table), a grid whose rows times
// columns wrap to the cell count in 32 bits (a cell edit read an empty grid), an empty run after
// the last character (listing the story read a null override list). Each is refused whole.
TEST_F(StoredFormCheckTest, FormsFoundByFuzzingRefuseTheFile) {
    fStory = NewStory("a\rb");  // "a\rb\r": a paragraph return ends the first thread too early
    fTable = TextUtils::InsertTable(NewStory("t"), 0, 2, 2).GetUID();
    ASSERT_TRUE(fTable.IsValid());
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, Path("sound.pmd")), kSuccess);
    const std::string story = std::to_string(fStory.GetUID().Get());
    struct Case {
        const char* name;
        UID uid;
        ImplementationID impl;
        std::function<void(std::vector<uint8>&)> damage;
        std::string words;
    };
    const std::vector<Case> cases = {
        {"thread spans short of the text", fStory.GetUID(), kTextModelImpl,
         [](std::vector<uint8>& f) { Put32(f, TextModelForm(f).SpanAt(0), 2); },
         "the story's thread spans add up to 2, not its text length 4"},
        {"rows times columns wrapping to no cells", fTable, kTableModelImpl,
         [](std::vector<uint8>& f) {
             Put32(f, 4, 65536);  // rows
             Put32(f, 8, 65536);  // columns: 2^32 cells, 0 in 32 bits
             Put32(f, 24, 0);     // cell count, and the four cells' keys gone
             f.erase(f.begin() + 28, f.begin() + 28 + 4 * 4);
         },
         "the table's 0 cells do not fill its 65536 rows and 65536 columns"},
        {"an empty run after the last character", Strand(kCharAttrStrandBoss), kAttributeStrandImpl,
         [](std::vector<uint8>& f) {
             const RunsForm runs(f);
             Put32(f, runs.runAt.front() - 4, runs.runs + 1);
             f.insert(f.end(), 12, 0);  // length 0, no style, no attributes
         },
         "run 1 of the character strand of story " + story + " has no characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.uid, c.impl, c.damage, c.words);
    }
}

// A frame's path story must be a story of its own: one that no other frame runs along and no
// text frame fills.
TEST_F(StoredFormCheckTest, APathStoryThatIsNoStoryOrNotTheFramesOwnRefusesTheFile) {
    fStory = NewStory("abc");
    fMultiColumn = TextUtils::CreateTextFrame(NewFrame(), fStory).GetUID();
    const UIDRef first = NewFrame(PMRect(0, 0, 40, 40)), second = NewFrame(PMRect(50, 0, 90, 40));
    const UIDRef path = TextComposer::CreatePathText(first, WideString("p"));
    ASSERT_TRUE(path.IsValid());
    ASSERT_TRUE(TextComposer::CreatePathText(second, WideString("q")).IsValid());
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, Path("sound.pmd")), kSuccess);
    const auto name = [](UID story) { return [=](std::vector<uint8>& f) { Put32(f, 0, static_cast<int32>(story.Get())); }; };
    const std::string frame = std::to_string(first.GetUID().Get()), mc = std::to_string(fMultiColumn.Get());
    ExpectRefused(first.GetUID(), kTextOnPathImpl, name(fMultiColumn),
                  "frame " + frame + " names " + mc + " as the story along its path, which is not a story");
    ExpectRefused(first.GetUID(), kTextOnPathImpl, name(fStory.GetUID()),
                  "also fills text frames");
    ExpectRefused(second.GetUID(), kTextOnPathImpl, name(path.GetUID()),
                  "story " + std::to_string(path.GetUID().Get()) + " runs along two frames' paths");
}

// A file in which a frame anchored in a story shows that story (edits refuse it: copying the frame
// would never end) is refused; so is a column that no text frame lists.
TEST_F(StoredFormCheckTest, AFrameInsideItsOwnStoryOrAStrayColumnRefusesTheFile) {
    fStory = NewStory("abc");
    const UIDRef other = NewStory("xy");
    const UIDRef frame = NewFrame(PMRect(0, 0, 40, 40));
    fMultiColumn = TextUtils::CreateTextFrame(frame, other).GetUID();
    ASSERT_TRUE(fMultiColumn.IsValid());
    fInline = TextUtils::AnchorItem(fStory, 1, frame).GetUID();
    ASSERT_TRUE(fInline.IsValid());
    InterfacePtr<IMultiColumnTextFrame> mc(fDB, fMultiColumn, UseDefaultIID());
    fColumn = mc->GetNthColumnUID(0);
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, Path("sound.pmd")), kSuccess);
    const auto list = [](UID uid) {
        MemoryWriteStream s;
        int32 count = uid.IsValid() ? 1 : 0;
        s.XferInt32(count);
        if (uid.IsValid()) s.XferUID(uid);
        return s.GetData();
    };
    {
        SCOPED_TRACE("the anchored frame shows the story it sits in");
        DocumentFile file(Path("sound.pmd"));
        Put32(file.Form(fMultiColumn, kMultiColumnTextFrameImpl), 0, static_cast<int32>(fStory.GetUID().Get()));
        file.Form(other.GetUID(), kTextFrameListImpl) = list(kInvalidUID);
        file.Form(fStory.GetUID(), kTextFrameListImpl) = list(fMultiColumn);
        file.Write(Path("damaged.pmd"));
        ErrorCode err = kSuccess;
        EXPECT_EQ(DocumentManager::OpenDocument(Path("damaged.pmd"), &err), nullptr);
        EXPECT_EQ(err, kDocumentDamagedError);
        EXPECT_NE(DocumentManager::GetLastErrorText().find(
                      "inline item " + std::to_string(fInline.Get()) + " holds " + std::to_string(frame.GetUID().Get()) +
                      ", which shows story " + std::to_string(fStory.GetUID().Get()) + " it is anchored in"),
                  std::string::npos)
            << DocumentManager::GetLastErrorText();
    }
    ExpectRefused(fMultiColumn, kMultiColumnTextFrameImpl,
                  [&](std::vector<uint8>& f) { f.resize(4); f.insert(f.end(), 4, 0); },  // no columns
                  "column " + std::to_string(fColumn.Get()) + " is listed by no text frame");
}

// A fill colour names a swatch of the document: applying another object is refused, and a file
// whose run names one is refused.
TEST_F(StoredFormCheckTest, AFillColourThatIsNoSwatchIsRefused) {
    fStory = NewStory("abc");
    const UID black = WorkspaceUtils::FindSwatch(fDB, PMString("Black"));
    const auto fill = [&](UID swatch) {
        return TextAttrUtils::ApplyAttribute(fStory, 0, 2, Attr(TextAttrUtils::CreateUIDAttr(kTextAttrFillColorBoss, swatch)));
    };
    const std::string before = Describe(fStory);
    EXPECT_NE(fill(fStory.GetUID()), kSuccess);
    EXPECT_NE(fill(UID(999999)), kSuccess);
    EXPECT_EQ(Describe(fStory), before);
    ASSERT_EQ(fill(black), kSuccess);
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, Path("sound.pmd")), kSuccess);
    ExpectRefused(Strand(kCharAttrStrandBoss), kAttributeStrandImpl,
                  [&](std::vector<uint8>& f) {
                      // The fill object's stored value: its implementation, length 4, the UID.
                      const uint8 head[] = {0x7F, 0x03, 0x02, 0x14, 0, 0, 0, 4};
                      const auto at = std::search(f.begin(), f.end(), std::begin(head), std::end(head));
                      ASSERT_NE(at, f.end());
                      Put32(f, static_cast<size_t>(at - f.begin()) + sizeof head, static_cast<int32>(fStory.GetUID().Get()));
                  },
                  "run 0 of the character strand of story " + std::to_string(fStory.GetUID().Get()) +
                      " fills with no swatch of the document");
}

// A font names a font family object of the document: applying another object is refused, and a
// file whose run names one is refused.
TEST_F(StoredFormCheckTest, AFontThatIsNoFamilyOfTheDocumentIsRefused) {
    fStory = NewStory("abc");
    const auto font = [&](UID family) {
        return TextAttrUtils::ApplyAttribute(fStory, 0, 2, Attr(TextAttrUtils::CreateUIDAttr(kTextAttrFontFamilyBoss, family)));
    };
    AttributeBossList times;
    ASSERT_TRUE(TextAttrUtils::AddFontFamily(times, fDB, PMString("Times")));
    ASSERT_EQ(TextAttrUtils::ApplyAttributes(fStory, 2, 1, times), kSuccess);
    const UID family = TextAttrUtils::FindFontFamily(fDB, PMString("Times"));
    ASSERT_TRUE(family.IsValid());
    const std::string before = Describe(fStory);
    EXPECT_NE(font(fStory.GetUID()), kSuccess);
    EXPECT_NE(font(UID(999999)), kSuccess);
    EXPECT_NE(font(kInvalidUID), kSuccess);
    EXPECT_EQ(Describe(fStory), before);
    ASSERT_EQ(font(family), kSuccess);
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, Path("sound.pmd")), kSuccess);
    ExpectRefused(Strand(kCharAttrStrandBoss), kAttributeStrandImpl,
                  [&](std::vector<uint8>& f) {
                      // The font object's stored UID: its implementation, length 4, the UID.
                      const uint8 head[] = {0x7F, 0x03, 0x02, 0x14, 0, 0, 0, 4};
                      const auto at = std::search(f.begin(), f.end(), std::begin(head), std::end(head));
                      ASSERT_NE(at, f.end());
                      Put32(f, static_cast<size_t>(at - f.begin()) + sizeof head, static_cast<int32>(fStory.GetUID().Get()));
                  },
                  "run 0 of the character strand of story " + std::to_string(fStory.GetUID().Get()) +
                      " names no font family of the document");
}

// A file damaged behind the document's back cannot be reverted to: the document stays as it was.
TEST_F(StoredFormCheckTest, RevertToAFileWithDamagedRunsKeepsTheDocument) {
    fStory = NewStory("abc");
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, Path("sound.pmd")), kSuccess);
    ASSERT_EQ(TextUtils::InsertText(fStory, 0, WideString("new ")), kSuccess);
    const std::string before = Describe(fStory);
    DocumentFile file(Path("sound.pmd"));
    std::vector<uint8>& runs = file.Form(Strand(kCharAttrStrandBoss), kAttributeStrandImpl);
    Put32(runs, RunsForm(runs).runAt.front(), 3);  // one short of "abc" and its closing return
    file.Write(Path("sound.pmd"));

    EXPECT_EQ(DocumentManager::RevertDocument(fDoc), kDocumentDamagedError);
    EXPECT_NE(DocumentManager::GetLastErrorText().find("cover 3 characters, not its 4"), std::string::npos)
        << DocumentManager::GetLastErrorText();
    EXPECT_EQ(Describe(fStory), before);
    EXPECT_TRUE(fDB->IsModified());
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(TextUtils::GetMainText(fStory), "abc");
}

// A table read with most of its cell keys used opens, and takes new cells while keys are left.
TEST_F(StoredFormCheckTest, ATableNearTheLastCellKeyTakesCellsUntilTheKeysRunOut) {
    fStory = NewStory("t");
    fTable = TextUtils::InsertTable(fStory, 0, 2, 2).GetUID();
    ASSERT_TRUE(fTable.IsValid());
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, Path("sound.pmd")), kSuccess);
    const int32 kLastKey = std::numeric_limits<int32>::max();
    for (int32 next : {kLastKey - 2, kLastKey - 1}) {
        SCOPED_TRACE(next);
        DocumentFile file(Path("sound.pmd"));
        Put32(file.Form(fTable, kTableModelImpl), 20, next);  // the next cell key
        file.Write(Path("keys.pmd"));
        IDocument* doc = DocumentManager::OpenDocument(Path("keys.pmd"));
        ASSERT_NE(doc, nullptr) << DocumentManager::GetLastErrorText();
        const UIDRef table(doc->GetDocDataBase(), fTable);
        // A row of two cells takes two keys: the last two there are, or one more than is left.
        EXPECT_EQ(TextUtils::InsertRows(table, 2, 1), next == kLastKey - 2 ? kSuccess : kFailure);
        ASSERT_EQ(DocumentManager::CloseDocument(doc), kSuccess);
    }
}

TEST_F(StoredFormCheckTest, EachDamagedFormRefusesTheFileNamingWhatIsDamaged) {
    Build();
    const UID story = fStory.GetUID();
    const UID root = fDB->GetRootUID();
    const UID workspace = WorkspaceUtils::GetDocWorkspace(fDB).GetUID();
    const auto set32 = [](size_t at, int32 value) { return [=](std::vector<uint8>& f) { Put32(f, at, value); }; };
    struct Case {
        const char* name;
        UID uid;
        ImplementationID impl;
        std::function<void(std::vector<uint8>&)> damage;
        std::string words;
    };
    DocumentFile sound(Path("sound.pmd"));
    const TextModelForm text(sound.Form(story, kTextModelImpl));
    const int32 length = text.length;
    const std::vector<Case> cases = {
        // The text model: threads tile the text, each ending in its closing return.
        {"last thread one past the text", story, kTextModelImpl,
         [&](std::vector<uint8>& f) { Put32(f, text.SpanAt(text.threads - 1), Get32(f, text.SpanAt(text.threads - 1)) + 1); },
         "thread spans add up to " + std::to_string(length + 1) + ", not its text length " + std::to_string(length)},
        {"main thread one short", story, kTextModelImpl,
         [&](std::vector<uint8>& f) { Put32(f, text.SpanAt(0), Get32(f, text.SpanAt(0)) - 1); },
         "thread 0 of the story does not end in its closing return"},
        {"thread of no length", story, kTextModelImpl, set32(text.SpanAt(1), 0), "thread 1 of the story has a span of 0"},
        {"cell thread without its cell", story, kTextModelImpl, set32(text.KeyAt(1), 0),
         "thread 1 of the story names no table cell"},
        {"thread count one too big", story, kTextModelImpl,
         [&](std::vector<uint8>& f) { Put32(f, text.ThreadCountAt(), text.threads + 1); },
         "the story's text model is cut short"},
        {"text count one past the data", story, kTextModelImpl,
         [&](std::vector<uint8>& f) { Put32(f, 0, static_cast<int32>((f.size() - 4) / 2 + 1)); },
         "the story's text holds a count"},
        {"cell threads out of order", story, kTextModelImpl,
         [&](std::vector<uint8>& f) {
             const int32 first = Get32(f, text.KeyAt(1));
             Put32(f, text.KeyAt(1), Get32(f, text.KeyAt(2)));
             Put32(f, text.KeyAt(2), first);
         },
         "thread 1 of story " + std::to_string(story.Get()) + " belongs to cell"},
        {"story without its closing return", story, kTextModelImpl,
         [&](std::vector<uint8>& f) {
             std::vector<uint8> empty(8, 0);  // no text, no threads, then the same strands
             empty.insert(empty.end(), f.begin() + static_cast<std::ptrdiff_t>(text.StrandAt(0)), f.end());
             f = empty;
         },
         "story " + std::to_string(story.Get()) + " has no text, not even its closing return"},
        {"a paragraph strand in the character strand's place", story, kTextModelImpl,
         [&](std::vector<uint8>& f) { Put32(f, text.StrandAt(0), static_cast<int32>(Strand(kParaAttrStrandBoss).Get())); },
         "as its character strand, which is not one"},
        {"a paragraph strand that names another story as its own", Strand(kParaAttrStrandBoss), kTextRunStrandImpl,
         set32(0, static_cast<int32>(root.Get())),
         "the paragraph strand " + std::to_string(Strand(kParaAttrStrandBoss).Get()) + " of story " +
             std::to_string(story.Get()) + " names story " + std::to_string(root.Get()) + " as its own"},
        // Character runs: they cover the text exactly and name objects of their own table.
        {"last run one past the text", Strand(kCharAttrStrandBoss), kAttributeStrandImpl,
         [&](std::vector<uint8>& f) {
             const RunsForm runs(f);
             Put32(f, runs.runAt.back(), Get32(f, runs.runAt.back()) + 1);
         },
         "the character runs of story " + std::to_string(story.Get()) + " cover " + std::to_string(length + 1) +
             " characters, not its " + std::to_string(length)},
        {"run of negative length", Strand(kCharAttrStrandBoss), kAttributeStrandImpl,
         [&](std::vector<uint8>& f) { Put32(f, RunsForm(f).runAt.front(), -1); },
         "run 0 of the strand has a negative length (-1)"},
        {"attribute one past the table", Strand(kCharAttrStrandBoss), kAttributeStrandImpl,
         [&](std::vector<uint8>& f) {
             const RunsForm runs(f);
             for (size_t at : runs.runAt) {
                 if (Get32(f, at + 8) > 0) return Put32(f, at + 12, runs.objects);
             }
         },
         "an attribute list names object 1 of a table of 1"},
        {"attribute object without a class", Strand(kCharAttrStrandBoss), kAttributeStrandImpl, set32(4, 0),
         "attribute object 0 (class 0x0) is damaged: it has no class"},
        {"style that is a swatch", Strand(kParaAttrStrandBoss), kAttributeStrandImpl,
         [&](std::vector<uint8>& f) { Put32(f, RunsForm(f).runAt.front() + 4, static_cast<int32>(fSwatch.Get())); },
         "names " + std::to_string(fSwatch.Get()) + " as its style, which is not a style"},
        // Owned items sit on a U+FFFC of the text and are inline items of the story.
        {"owned item one past the text", Strand(kOwnedItemStrandBoss), kAnchorStrandImpl, set32(4, length),
         "sits at " + std::to_string(length) + ", which is not a U+FFFC of its text"},
        {"owned item on a letter", Strand(kOwnedItemStrandBoss), kAnchorStrandImpl, set32(4, 17),
         "sits at 17, which is not a U+FFFC"},
        {"owned item that is a story", Strand(kOwnedItemStrandBoss), kAnchorStrandImpl,
         set32(8, static_cast<int32>(story.Get())), "which is not an inline item"},
        {"inline item of another story", fInline, kInlineDataImpl, set32(0, static_cast<int32>(fTable.Get())),
         "inline item " + std::to_string(fInline.Get()) + " is anchored in story " + std::to_string(story.Get()) +
             " but names story " + std::to_string(fTable.Get())},
        // Tables: a grid of cells that fill it, merged cells as rectangles, header and footer
        // rows that leave a body row.
        {"table of another story", fTable, kTableModelImpl, set32(0, static_cast<int32>(fInline.Get())),
         "table " + std::to_string(fTable.Get()) + " is anchored in story " + std::to_string(story.Get()) +
             " but names story " + std::to_string(fInline.Get())},
        {"grid count one too big", fTable, kTableModelImpl, [](std::vector<uint8>& f) { Put32(f, 24, Get32(f, 24) + 1); },
         "the table's 7 cells do not fill its 3 rows and 2 columns"},
        {"key one past the keys made", fTable, kTableModelImpl,
         [](std::vector<uint8>& f) { Put32(f, 28, Get32(f, 20)); }, "holds key 7, not one of 1..6"},
        {"merged cell that is no rectangle", fTable, kTableModelImpl,
         [](std::vector<uint8>& f) { Put32(f, 28 + 4 * 5, Get32(f, 28 + 4 * 1)); },
         "do not form a rectangle of the table"},
        {"header and footer rows leave no body row", fTable, kTableModelImpl, set32(16, 2),
         "has 3 rows (1 header, 2 footer)"},
        // Row heights: none, or one per row, each 0 <= minimum <= maximum <= 8640.
        {"a row's maximum just over 8640", fTable, kTableRowHeightsImpl,
         [](std::vector<uint8>& f) { f = RowHeightsForm({{0, 600}, {0, std::nextafter(8640.0, 9000.0)}, {0, 600}}); },
         "row 1 of the table has a height other than 0 <= minimum <= maximum <= 8640"},
        {"a row's minimum above its maximum", fTable, kTableRowHeightsImpl,
         [](std::vector<uint8>& f) { f = RowHeightsForm({{0, 600}, {0, 600}, {std::nextafter(20.0, 30.0), 20}}); },
         "row 2 of the table has a height"},
        {"heights for one row too few", fTable, kTableRowHeightsImpl,
         [](std::vector<uint8>& f) { f = RowHeightsForm({{0, 600}, {0, 600}}); },
         "table " + std::to_string(fTable.Get()) + " has 3 rows but heights for 2"},
        {"a text frame's inset side just over 8640", fMultiColumn, kTextInsetImpl,
         [](std::vector<uint8>& f) { PutReal(f, 8, std::nextafter(8640.0, 9000.0)); },
         "the text frame's inset has a side that is not a number from 0 to 8640 points"},
        // Text frames: capacities, frame and column lists of the right classes.
        {"capacity below composed", fColumn, kTextFrameColumnImpl, set32(4, -3),
         "the column's capacity -3 is neither a number of characters, unlimited (-1) nor composed (-2)"},
        {"frame list names a column", story, kTextFrameListImpl, set32(4, static_cast<int32>(fColumn.Get())),
         "names " + std::to_string(fColumn.Get()) + ", which is not a text frame"},
        {"text frame showing another story", fMultiColumn, kMultiColumnTextFrameImpl,
         set32(0, static_cast<int32>(fTable.Get())),
         "text frame " + std::to_string(fMultiColumn.Get()) + " is in the frame list of story " +
             std::to_string(story.Get()) + " but shows story " + std::to_string(fTable.Get())},
        {"column count one too big", fMultiColumn, kMultiColumnTextFrameImpl,
         [](std::vector<uint8>& f) { Put32(f, 4, Get32(f, 4) + 1); },
         "the text frame's column list is cut short or holds a count larger than its data"},
        {"story list names a strand", root, kStoryListImpl,
         set32(4, static_cast<int32>(Strand(kTableStrandBoss).Get())), "which is not a story"},
        // The workspace: styles, swatches and preferences within their ranges.
        {"swatch value just over 100", fSwatch, kSwatchInfoImpl,
         [](std::vector<uint8>& f) { PutReal(f, f.size() - 24, std::nextafter(100.0, 200.0)); },
         "the swatch's colour values do not all lie in 0..100"},
        {"swatch name count one past the data", fSwatch, kSwatchInfoImpl,
         [](std::vector<uint8>& f) { Put32(f, 0, static_cast<int32>((f.size() - 4) / 2 + 1)); },
         "a string holds a count"},
        {"default text size just over 1296", workspace, kWorkspacePrefsImpl,
         [](std::vector<uint8>& f) { PutReal(f, 4, std::nextafter(1296.0, 2000.0)); },
         "default text size is not a size of 0.1 to 1296 points"},
        {"style of a third kind", fStyle, kStyleInfoImpl, set32(0, 2),
         "the style's kind 2 is neither character (0) nor paragraph (1)"},
        {"style based on itself", fStyle, kStyleInfoImpl,
         [&](std::vector<uint8>& f) {
             Put32(f, 4 + 4 + 2 * static_cast<size_t>(Get32(f, 4)), static_cast<int32>(fStyle.Get()));
         },
         "paragraph style " + std::to_string(fStyle.Get()) + " is based on " + std::to_string(fStyle.Get())},
        // Page-item data and geometry.
        {"frame content of a fourth kind", fPicture, kGraphicFrameDataForm, set32(0, 3),
         "the frame's content type 3 is none of 0..2"},
        {"tint that is not a number", fPicture, kGraphicStyleForm,
         [](std::vector<uint8>& f) { PutReal(f, 4, std::numeric_limits<double>::quiet_NaN()); },
         "tints or stroke weight are not finite numbers"},
        // The stroke type's class is the form's last four bytes.
        {"stroke type of a class that strokes nothing", fPicture, kGraphicStyleForm,
         [](std::vector<uint8>& f) { Put32(f, f.size() - 4, 0x5A30); }, "the item's stroke type is no stroke type"},
        // The link ends: page (4 bytes), modification time (8), size (8), an empty asset name
        // (its count, 4), PDF box (4), transparent background (1), no embedded picture (its
        // count, 4).
        {"placed page 0", fImage, kPlacedGraphicForm, [](std::vector<uint8>& f) { Put32(f, f.size() - 33, 0); },
         "page number 0 is below 1"},
        {"placed file size below 0", fImage, kPlacedGraphicForm,
         [](std::vector<uint8>& f) { Put32(f, f.size() - 21, 0xFFFFFFFFu); }, "file size -"},
        {"placed PDF box past the last", fImage, kPlacedGraphicForm,
         [](std::vector<uint8>& f) { Put32(f, f.size() - 9, 8); }, "PDF box 8 is none of 0..7"},
        // An embedded picture: its count, then its TIFF bytes, and no file named.
        {"embedded picture beside a file", fImage, kPlacedGraphicForm,
         [&](std::vector<uint8>& f) {
             Put32(f, f.size() - 4, static_cast<int32>(fTIFF.size()));
             f.insert(f.end(), fTIFF.begin(), fTIFF.end());
         },
         "has an embedded picture and a file"},
        {"embedded count one past the data", fEmbedded, kPlacedGraphicForm,
         [&](std::vector<uint8>& f) { Put32(f, f.size() - fTIFF.size() - 4, static_cast<int32>(fTIFF.size() + 1)); },
         "the embedded picture holds a count"},
        {"embedded count one past the most (64 MiB)", fEmbedded, kPlacedGraphicForm,
         [&](std::vector<uint8>& f) { Put32(f, f.size() - fTIFF.size() - 4, 64 * 1024 * 1024 + 1); },
         "bytes are more than 67108864"},
        {"embedded picture cut after its header's first 8 bytes", fEmbedded, kPlacedGraphicForm,
         [&](std::vector<uint8>& f) {
             f.resize(f.size() - fTIFF.size() + 8);
             Put32(f, f.size() - 12, 8);
         },
         "the embedded picture is damaged: the TIFF header cannot be read"},
        {"embedded bytes that are no TIFF", fEmbedded, kPlacedGraphicForm,
         [&](std::vector<uint8>& f) { f[f.size() - fTIFF.size()] = 'X'; },
         "the embedded picture is damaged: the picture is no TIFF image"},
        {"adornment listed twice", fPicture, kAdornmentListForm,
         [](std::vector<uint8>& f) {
             const std::vector<uint8> entry(f.begin() + 4, f.begin() + 12);
             f.insert(f.end(), entry.begin(), entry.end());
             Put32(f, 0, 2);
         },
         "the adornment list holds class 0x7E0099 twice"},
        {"bounds of infinite width", fPicture, kPageItemGeometryImpl,
         [](std::vector<uint8>& f) { PutReal(f, 16, std::numeric_limits<double>::infinity()); },
         "a rectangle holds a value that is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.uid, c.impl, c.damage, c.words);
    }
}

// Each form a placed picture keeps, cut short anywhere, refuses the file: every field is read or
// the file is damaged. The embedded picture's bytes are cut at their first, middle and last byte
// (the count before them says more than is left).
TEST_F(StoredFormCheckTest, PlacedPictureFormsCutShortAnywhereRefuseTheFile) {
    Build();
    constexpr ImplementationID kClippingPathForm{0x7F0206C2};
    constexpr ImplementationID kPlacedContentForm{0x7F02021C};
    struct Form {
        const char* name;
        UID uid;
        ImplementationID impl;
        size_t keptTail;  // bytes at the end of the form whose cuts are taken only at a few places
    };
    const Form forms[] = {
        {"placed graphic", fImage, kPlacedGraphicForm, 0},
        {"placed content attributes", fImage, kPlacedContentForm, 0},
        {"clipping path", fImage, kClippingPathForm, 0},
        {"embedded picture", fEmbedded, kPlacedGraphicForm, fTIFF.size()},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        DocumentFile sound(Path("sound.pmd"));
        const size_t size = sound.Form(form.uid, form.impl).size();
        ASSERT_GT(size, form.keptTail);
        std::vector<size_t> cuts;
        for (size_t cut = 0; cut + form.keptTail <= size && cut < size; ++cut) cuts.push_back(cut);
        if (form.keptTail) cuts.insert(cuts.end(), {size - form.keptTail / 2, size - 1});
        for (size_t cut : cuts) {
            SCOPED_TRACE("cut to " + std::to_string(cut) + " of " + std::to_string(size) + " bytes");
            ExpectRefused(form.uid, form.impl, [cut](std::vector<uint8>& f) { f.resize(cut); }, "");
        }
    }
}

// The same story saved again after reading: nothing the checks look at is changed by them, and
// the reopened document still edits.
TEST_F(StoredFormCheckTest, ASoundDocumentReopensAndSavesByteForByte) {
    Build();
    const std::string story = Describe(fStory);
    Reopen();
    ASSERT_EQ(DocumentManager::SaveACopy(fDoc, Path("again.pmd")), kSuccess);
    EXPECT_EQ(testing_helpers::ReadFile(Path("again.pmd")), testing_helpers::ReadFile(fRoot / "reopen.doc"));
    fStory = TextUtils::GetNthStory(fDB, 0);
    EXPECT_EQ(Describe(fStory), story);
    ASSERT_EQ(TextUtils::InsertText(fStory, 0, WideString("New ")), kSuccess);
    EXPECT_EQ(TextUtils::GetMainText(fStory).substr(0, 11), "New Heading");
}

}  // namespace
