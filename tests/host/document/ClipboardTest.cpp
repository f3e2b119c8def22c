// The clipboard: page items copied as they are at that moment, pasted onto a layer or into a frame
// as one undo step; one flavour at a time; references to the source document kept safe.
#include "LayoutFixture.h"

#include "ClipboardUtils.h"
#include "CommandFile.h"
#include "FrameFitting.h"
#include "HostSettings.h"
#include "IPageItemData.h"
#include "Links.h"
#include "PlacedFiles.h"
#include "TextUtils.h"

#include <sstream>

namespace {

class Clipboard : public LayoutFixture {
protected:
    UIDRef Layer1() const {
        return LayoutUtils::GetSpreadLayer(Spread(0), LayoutUtils::FindLayer(fDB, PMString("Layer 1")).GetUID());
    }
};

TEST_F(Clipboard, AFramePastedIntoAnotherFrameNestsThereAsOneUndoStep) {
    const UIDRef inner = LayoutUtils::CreateFrame(Page(0), PMRect(20, 30, 60, 50), FrameContent::kGraphic);
    ASSERT_EQ(LayoutUtils::SetGraphicAttributes(List({inner}), GraphicAttributes(), GraphicAttributes::kStrokeWeight),
              kSuccess);
    const UIDRef outer = LayoutUtils::CreateFrame(Page(0), PMRect(200, 200, 300, 300), FrameContent::kUnassigned);
    const UIDRef old = LayoutUtils::CreateFrame(Page(0), PMRect(0, 0, 10, 10));
    ASSERT_EQ(ClipboardUtils::CopyItems(List({old})), kSuccess);
    ASSERT_TRUE(ClipboardUtils::PasteInto(outer).GetUID().IsValid());  // content the next paste replaces
    std::vector<std::string> states{Describe()};

    ASSERT_EQ(ClipboardUtils::CopyItems(List({inner})), kSuccess);
    EXPECT_EQ(Describe(), states[0]);  // copying changes nothing
    EXPECT_TRUE(ClipboardUtils::HasFlavor(ClipboardFlavor::kPageItems));
    EXPECT_EQ(ClipboardUtils::GetPageItemCount(), 1);
    // What was copied is what is pasted, whatever happens to the original afterwards.
    ASSERT_EQ(LayoutUtils::MoveItems(List({inner}), PMPoint(5, 5)), kSuccess);
    states.push_back(Describe());

    const UIDRef pasted = ClipboardUtils::PasteInto(outer);
    ASSERT_TRUE(pasted.GetUID().IsValid());
    EXPECT_NE(pasted.GetUID(), inner.GetUID());
    EXPECT_EQ(ParentOf(pasted), outer.GetUID());
    EXPECT_EQ(ChildrenOf(outer), std::vector<UID>{pasted.GetUID()});  // the old content is gone
    EXPECT_EQ(FrameFittingUtils::GetFrameContent(outer).GetUID(), pasted.GetUID());
    EXPECT_TRUE(InterfacePtr<IGraphicFrameData>(outer, UseDefaultIID())->IsGraphicFrame());
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(pasted), PMRect(20, 30, 60, 50));
    EXPECT_EQ(InterfacePtr<IGraphicStyle>(pasted, UseDefaultIID())->GetAttributes(), GraphicAttributes());
    states.push_back(Describe());
    ExpectUndoRedoRestores(states);

    // The clipboard stays for further pastes, onto a layer with an offset.
    const UIDList again = ClipboardUtils::Paste(Layer1(), PMPoint(100, 0));
    ASSERT_EQ(again.Length(), 1);
    EXPECT_EQ(ParentOf(again.GetRef(0)), Layer1().GetUID());
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(again.GetRef(0)), PMRect(120, 30, 160, 50));

    // The nesting is saved and read back.
    const std::string saved = Describe();
    const std::string path = Root() + "/nested.pmh";
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
    ASSERT_EQ(DocumentManager::CloseDocument(fDoc), kSuccess);
    fDoc = DocumentManager::OpenDocument(path);
    ASSERT_NE(fDoc, nullptr);
    fDB = fDoc->GetDocDataBase();
    EXPECT_EQ(Describe(), saved);
    EXPECT_EQ(ParentOf(Ref(pasted.GetUID())), outer.GetUID());
}

TEST_F(Clipboard, OneFlavourAtATimeAndPastesItCannotTakeAreRefused) {
    const UIDRef a = LayoutUtils::CreateFrame(Page(0), PMRect(20, 30, 60, 50));
    const UIDRef b = LayoutUtils::CreateFrame(Page(0), PMRect(100, 30, 160, 50));
    const UIDRef group = LayoutUtils::CreateGroup(List({a, b}));
    const UIDRef target = LayoutUtils::CreateFrame(Page(0), PMRect(200, 200, 300, 300), FrameContent::kGraphic);
    const UIDRef text = LayoutUtils::CreateFrame(Page(0), PMRect(200, 400, 300, 500));
    ASSERT_TRUE(TextUtils::CreateTextFrame(text, TextUtils::CreateStory(fDB, WideString("x"))).GetUID().IsValid());

    EXPECT_FALSE(ClipboardUtils::HasFlavor(ClipboardFlavor::kPageItems));
    EXPECT_TRUE(ClipboardUtils::Paste(Layer1()).IsEmpty());  // nothing to paste
    EXPECT_NE(ClipboardUtils::CopyItems(UIDList(fDB)), kSuccess);
    EXPECT_NE(ClipboardUtils::CopyItems(List({Page(0)})), kSuccess);

    // Copying a group and one of its items copies the group once.
    ASSERT_EQ(ClipboardUtils::CopyItems(List({group, a})), kSuccess);
    EXPECT_EQ(ClipboardUtils::GetPageItemCount(), 1);
    HostSettings::SetClipboardText("words");
    EXPECT_FALSE(ClipboardUtils::HasFlavor(ClipboardFlavor::kPageItems));
    EXPECT_TRUE(ClipboardUtils::HasFlavor(ClipboardFlavor::kText));
    ASSERT_EQ(ClipboardUtils::CopyItems(List({a, b})), kSuccess);
    EXPECT_FALSE(ClipboardUtils::HasFlavor(ClipboardFlavor::kText));
    EXPECT_EQ(ClipboardUtils::GetPageItemCount(), 2);

    const std::string before = Describe();
    EXPECT_FALSE(ClipboardUtils::PasteInto(target).GetUID().IsValid());  // two items into one frame
    ASSERT_EQ(ClipboardUtils::CopyItems(List({a})), kSuccess);
    EXPECT_FALSE(ClipboardUtils::PasteInto(text).GetUID().IsValid());
    EXPECT_FALSE(ClipboardUtils::PasteInto(Page(0)).GetUID().IsValid());
    EXPECT_TRUE(ClipboardUtils::Paste(LayoutUtils::GetSpreadLayer(Spread(0), kInvalidUID)).IsEmpty());
    ASSERT_EQ(LayoutUtils::SetLocked(List({target}), true), kSuccess);
    EXPECT_FALSE(ClipboardUtils::PasteInto(target).GetUID().IsValid());
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(), before);
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
}

// A text frame names its story: pasted into its own document it gets a story of its own, as a
// duplicate does; into another document, or once its story is gone, it is refused. A graphic
// frame names nothing outside itself and pastes anywhere.
TEST_F(Clipboard, ItemsNamingObjectsOfTheirDocumentPasteOnlyWhereThoseObjectsAre) {
    const UIDRef text = LayoutUtils::CreateFrame(Page(0), PMRect(20, 30, 120, 80));
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("words"));
    ASSERT_TRUE(TextUtils::CreateTextFrame(text, story).GetUID().IsValid());
    const UIDRef graphic = LayoutUtils::CreateFrame(Page(0), PMRect(200, 30, 300, 80), FrameContent::kGraphic);
    ASSERT_EQ(ClipboardUtils::CopyItems(List({text})), kSuccess);

    const UIDList same = ClipboardUtils::Paste(Layer1(), PMPoint(0, 100));
    ASSERT_EQ(same.Length(), 1);
    const std::string pastedText = TextUtils::GetText(TextUtils::GetStoryOfFrame(same.GetRef(0))).GetUTF8String();
    EXPECT_EQ(pastedText.substr(0, 5), "words");
    EXPECT_NE(TextUtils::GetStoryOfFrame(same.GetRef(0)).GetUID(), story.GetUID());

    IDocument* other = DocumentManager::NewDocument(PMString("Other"));
    ASSERT_NE(other, nullptr);
    IDataBase* otherDB = other->GetDocDataBase();
    const UIDRef otherLayer = LayoutUtils::GetSpreadLayer(LayoutUtils::GetNthSpread(otherDB, 0),
                                                          LayoutUtils::FindLayer(otherDB, PMString("Layer 1")).GetUID());
    const std::string otherBefore = LayoutUtils::DescribeLayout(otherDB);
    EXPECT_TRUE(ClipboardUtils::Paste(otherLayer).IsEmpty());
    EXPECT_EQ(LayoutUtils::DescribeLayout(otherDB), otherBefore);
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);

    ASSERT_EQ(ClipboardUtils::CopyItems(List({graphic})), kSuccess);
    const UIDList across = ClipboardUtils::Paste(otherLayer);
    ASSERT_EQ(across.Length(), 1);
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(across.GetRef(0)), PMRect(200, 30, 300, 80));

    // Once the original is gone, the copy cannot be given a story of its own: refused.
    ASSERT_EQ(ClipboardUtils::CopyItems(List({text})), kSuccess);
    ASSERT_EQ(LayoutUtils::DeleteItems(List({text})), kSuccess);
    const std::string before = Describe();
    EXPECT_TRUE(ClipboardUtils::Paste(Layer1()).IsEmpty());
    EXPECT_EQ(Describe(), before);
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    ASSERT_EQ(DocumentManager::CloseDocument(other), kSuccess);
}

// A TIFF picture is one more flavour: bytes that are no picture are refused and leave the
// clipboard as it was; the picture pastes only into a frame that takes it, as an image kept in
// the document: its link is embedded, it has no file to update, relinking gives it one (one undo
// step), and fitting treats it as any content.
TEST_F(Clipboard, APicturePastesIntoAFrameEmbeddedAndOnlyWhereTheFrameTakesIt) {
    const UIDRef source = LayoutUtils::CreateFrame(Page(0), PMRect(20, 30, 60, 50), FrameContent::kGraphic);
    const UIDRef target = LayoutUtils::CreateFrame(Page(0), PMRect(200, 200, 300, 300), FrameContent::kGraphic);
    const UIDRef text = LayoutUtils::CreateFrame(Page(0), PMRect(200, 400, 300, 500));
    ASSERT_TRUE(TextUtils::CreateTextFrame(text, TextUtils::CreateStory(fDB, WideString("x"))).GetUID().IsValid());
    ASSERT_EQ(ClipboardUtils::CopyItems(List({source})), kSuccess);
    EXPECT_FALSE(ClipboardUtils::HasFlavor(ClipboardFlavor::kTIFF));

    const std::string png = placedfiles::PNG(4, 2);
    struct Bad {
        const char* name;
        std::vector<uint8> bytes;
        const char* why;
    };
    const std::vector<Bad> bad = {
        {"nothing", {}, "no TIFF image"},
        {"a PNG", std::vector<uint8>(png.begin(), png.end()), "no TIFF image"},
        {"a TIFF header alone", {'I', 'I', 42, 0, 8, 0, 0, 0}, "the TIFF header cannot be read"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        std::string problem;
        EXPECT_EQ(ClipboardUtils::SetTIFF(b.bytes, &problem), kFailure);
        EXPECT_NE(problem.find(b.why), std::string::npos) << problem;
        EXPECT_EQ(ClipboardUtils::GetPageItemCount(), 1);
    }
    std::string problem;
    EXPECT_NE(ClipboardUtils::CopySnapshot(Page(0), 72, &problem), kSuccess);
    EXPECT_NE(ClipboardUtils::CopySnapshot(source, 0, &problem), kSuccess);
    EXPECT_NE(problem.find("resolution"), std::string::npos) << problem;
    EXPECT_EQ(ClipboardUtils::GetPageItemCount(), 1);

    ASSERT_EQ(ClipboardUtils::CopySnapshot(source), kSuccess);
    EXPECT_TRUE(ClipboardUtils::HasFlavor(ClipboardFlavor::kTIFF));
    EXPECT_FALSE(ClipboardUtils::HasFlavor(ClipboardFlavor::kPageItems));
    EXPECT_TRUE(ClipboardUtils::CanPasteInto(target));
    EXPECT_FALSE(ClipboardUtils::CanPasteInto(text));
    EXPECT_FALSE(ClipboardUtils::CanPasteInto(Page(0)));
    const std::string before = Describe();
    EXPECT_FALSE(ClipboardUtils::PasteInto(text).GetUID().IsValid());
    EXPECT_EQ(Describe(), before);

    // A picture may take up to 64 MiB: the snapshot padded to exactly that is taken, one byte
    // more refused.
    std::vector<uint8> picture;
    ASSERT_TRUE(ClipboardUtils::GetTIFF(picture));
    std::vector<uint8> padded = picture;
    padded.resize(64 * 1024 * 1024);
    EXPECT_EQ(ClipboardUtils::SetTIFF(padded), kSuccess);
    padded.push_back(0);
    EXPECT_EQ(ClipboardUtils::SetTIFF(padded, &problem), kFailure);
    EXPECT_NE(problem.find("more than 67108864"), std::string::npos) << problem;
    ASSERT_EQ(ClipboardUtils::SetTIFF(picture), kSuccess);

    const UIDRef image = ClipboardUtils::PasteInto(target);
    ASSERT_TRUE(image.GetUID().IsValid());
    // 40 by 20 points at 72 dpi: 40 by 20 pixels, placed at that size on the frame's corner.
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(image), PMRect(200, 200, 240, 220));
    EXPECT_EQ(LinkUtils::GetStatus(image), LinkStatus::kEmbedded);
    const std::vector<LinkEntry> links = LinkUtils::ListLinks(fDB);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].status, LinkStatus::kEmbedded);
    EXPECT_TRUE(links[0].link.path.IsEmpty());
    const std::string embedded = Describe();

    ClipSettings trace;
    trace.type = ClipPathType::kDetectEdges;
    EXPECT_NE(FrameFittingUtils::GetClippingPathProblem(image, trace).find("embedded picture"), std::string::npos)
        << FrameFittingUtils::GetClippingPathProblem(image, trace);
    ASSERT_EQ(FrameFittingUtils::Fit(List({target}), FitMode::kContentToFrame), kSuccess);
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(image), PMRect(200, 200, 300, 300));
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);

    EXPECT_NE(LinkUtils::UpdateLink(image), kSuccess);
    EXPECT_EQ(Describe(), embedded);
    const std::string file = Root() + "/linked.png";
    placedfiles::WriteFile(file, png);
    ASSERT_EQ(LinkUtils::Relink(image, PMString(file.c_str())), kSuccess);
    EXPECT_EQ(LinkUtils::GetStatus(image), LinkStatus::kNormal);
    EXPECT_FALSE(InterfacePtr<IPlacedGraphicData>(image, UseDefaultIID())->IsEmbedded());
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(LinkUtils::GetStatus(image), LinkStatus::kEmbedded);
    EXPECT_EQ(Describe(), embedded);

    // Text replaces the picture: nothing is left to paste into a frame.
    HostSettings::SetClipboardText("words");
    EXPECT_FALSE(ClipboardUtils::HasFlavor(ClipboardFlavor::kTIFF));
    EXPECT_FALSE(ClipboardUtils::CanPasteInto(target));
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
}

}  // namespace
