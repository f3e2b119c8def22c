// Layout views follow the documents: one per open document, the front view, the active context
// and what a view shows, scrolls to and refreshes.
#include "HostFixture.h"
#include "CommandFile.h"
#include "IDocument.h"
#include "ILayoutView.h"
#include "ISelectionManager.h"
#include "ISubject.h"
#include "LayoutUtils.h"

#include <cmath>
#include <sstream>

namespace {

using Lines = std::vector<std::string>;

// Logs the active context's changes with the front document and view it then answers, and the
// shown-spread and -page messages of one view.
class ContextLogger : public IObserver {
public:
    IPMUnknown* QueryInterface(InterfaceID) const override { return nullptr; }
    void AddRef() const override {}
    void Release() const override {}
    void Update(ClassID change, ISubject*, ProtocolID protocol, void*) override {
        if (protocol == IID_ILAYOUTCONTROLDATA_PROTOCOL) {
            fLog.push_back(change == kLayoutSpreadChangedMessage ? "spread changed" : "page changed");
            return;
        }
        if (protocol != IID_IACTIVECONTEXT_PROTOCOL || change != kActiveContextChangedMessage) return;
        IActiveContext* context = GetActiveContext();
        IDocument* doc = context->GetContextDocument();
        InterfacePtr<ILayoutControlData> data(context->GetContextView(), UseDefaultIID());
        const bool viewMatches = doc && data && data->GetDocument() == doc;
        fLog.push_back(doc ? "front " + doc->GetName().GetUTF8String() + (viewMatches ? " with its view" : " without view")
                           : std::string("front none"));
    }
    Lines fLog;
};

class ViewTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        fContextSubject = InterfacePtr<ISubject>(Session(), IID_IACTIVECONTEXTSUBJECT);
        ASSERT_TRUE(fContextSubject);
        fContextSubject->AttachObserver(&fLogger, IID_IACTIVECONTEXT_PROTOCOL, IID_IOBSERVER);
    }
    void TearDown() override {
        fContextSubject->DetachObserver(&fLogger, IID_IACTIVECONTEXT_PROTOCOL, IID_IOBSERVER);
        fContextSubject = InterfacePtr<ISubject>();
        HostFixture::TearDown();
    }
    std::string Run(const std::string& text) {
        std::ostringstream out;
        EXPECT_EQ(CommandFile::RunText(text, out), kSuccess) << out.str();
        return out.str();
    }

    ContextLogger fLogger;
    InterfacePtr<ISubject> fContextSubject;
};

TEST_F(ViewTest, ViewsFollowDocumentsOpeningComingToFrontAndClosing) {
    EXPECT_EQ(LayoutViews::GetFrontView(), nullptr);
    EXPECT_EQ(GetActiveContext()->GetContextDocument(), nullptr);
    EXPECT_EQ(GetActiveContext()->GetContextSelection(), nullptr);

    IDocument* first = DocumentManager::NewDocument(PMString("First"));
    ASSERT_EQ(DocumentManager::SaveAsDocument(first, Root() + "/First.pmd"), kSuccess);
    IDocument* second = DocumentManager::NewDocument(PMString("Second"));
    EXPECT_EQ(LayoutViews::GetViews().size(), 2u);
    EXPECT_EQ(GetActiveContext()->GetContextSelection(), GetSelectionManager());
    DocumentManager::SetFrontDocument(first);
    DocumentManager::SetFrontDocument(first);  // already in front: no change
    ASSERT_EQ(DocumentManager::CloseDocument(first), kSuccess);
    // Opening the closed file gives it a new view; closing a document behind the front one
    // leaves the front as it is.
    IDocument* reopened = DocumentManager::OpenDocument(Root() + "/First.pmd");
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(DocumentManager::CloseDocument(second), kSuccess);
    EXPECT_EQ(Run("views\n"), "view \"First\" front spread 1 page 1 zoom 1 scroll 0 0\n");
    ASSERT_EQ(DocumentManager::CloseDocument(reopened), kSuccess);

    EXPECT_EQ(fLogger.fLog, Lines({"front First with its view", "front Second with its view",
                                   "front First with its view", "front Second with its view",
                                   "front First with its view", "front none"}));
    EXPECT_EQ(LayoutViews::TakeLog(),
              Lines({"First: opened, shows spread 1 page 1", "First: front", "Second: opened, shows spread 1 page 1",
                     "Second: front", "First: front", "First: closed", "Second: front",
                     "First: opened, shows spread 1 page 1", "First: front", "Second: closed", "First: closed"}));
    EXPECT_TRUE(LayoutViews::GetViews().empty());
}

TEST_F(ViewTest, AViewShowsSpreadsAndPagesScrollsToItemsAndRecordsRefreshes) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Layout"));
    IDataBase* db = doc->GetDocDataBase();
    const UIDRef spread2 = LayoutUtils::AddSpread(db, 2);
    const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(db, 2), PMRect(10, 20, 110, 220));
    ASSERT_TRUE(frame.IsValid());
    IPMUnknown* front = LayoutViews::GetFrontView();
    InterfacePtr<ILayoutControlData> data(front, UseDefaultIID());
    InterfacePtr<ILayoutView> view(front, UseDefaultIID());
    InterfacePtr<ISubject> dataSubject(front, IID_ILAYOUTCONTROLDATASUBJECT);
    dataSubject->AttachObserver(&fLogger, IID_ILAYOUTCONTROLDATA_PROTOCOL, IID_IOBSERVER);
    (void)LayoutViews::TakeLog();
    fLogger.fLog.clear();

    // Scrolling to the frame shows its spread and page and puts its top-left corner at the origin.
    ASSERT_TRUE(view->ScrollToItem(frame));
    EXPECT_EQ(data->GetSpreadRef(), spread2);
    EXPECT_EQ(data->GetPage(), LayoutUtils::GetNthPage(db, 2).GetUID());
    const PMPoint corner = LayoutUtils::GetItemBounds(frame, CoordinateSpace::kPasteboard).LeftTop();
    EXPECT_EQ(view->GetScrollPosition(), corner);
    // Showing a page of the same spread changes the page alone.
    ASSERT_TRUE(data->SetPage(LayoutUtils::GetNthPage(db, 1).GetUID()));
    EXPECT_EQ(fLogger.fLog, Lines({"spread changed", "page changed", "page changed"}));
    // Neither a page, a spread nor a page item: refused, nothing changes.
    EXPECT_FALSE(view->ScrollToItem(spread2));
    EXPECT_FALSE(view->ScrollToItem(LayoutUtils::GetNthPage(db, 0)));
    EXPECT_FALSE(view->ScrollToItem(UIDRef(db, UID(99999))));
    EXPECT_FALSE(data->SetSpread(frame.GetUID()));
    EXPECT_FALSE(data->SetPage(spread2.GetUID()));

    // Zoom bounds at their exact edges.
    struct Case {
        PMReal zoom;
        bool taken;
    };
    for (const Case& c : {Case{ILayoutView::kMinZoom, true}, Case{ILayoutView::kMinZoom - 1e-9, false},
                          Case{ILayoutView::kMaxZoom, true}, Case{ILayoutView::kMaxZoom + 1e-9, false},
                          Case{std::nan(""), false}, Case{2.0, true}}) {
        EXPECT_EQ(view->SetZoom(c.zoom), c.taken) << c.zoom;
    }
    EXPECT_EQ(view->GetZoom(), 2.0);
    view->Invalidate();
    view->InvalidateRect(PMRect(1, 2, 3, 4));
    EXPECT_EQ(view->GetRefreshCount(), 2);

    std::ostringstream scroll;
    scroll << "Layout: scroll " << corner.X() << " " << corner.Y();
    EXPECT_EQ(LayoutViews::TakeLog(),
              Lines({"Layout: shows spread 2 page 3", scroll.str(), "Layout: shows spread 2 page 2", "Layout: zoom 0.05",
                     "Layout: zoom 40", "Layout: zoom 2", "Layout: refresh", "Layout: refresh 1 2 3 4"}));

    // A shown spread that is deleted reads as the first one.
    ASSERT_EQ(LayoutUtils::DeleteSpread(spread2), kSuccess);
    EXPECT_EQ(data->GetSpreadRef(), LayoutUtils::GetNthSpread(db, 0));
    EXPECT_EQ(data->GetPage(), LayoutUtils::GetNthPage(db, 0).GetUID());
    dataSubject->DetachObserver(&fLogger, IID_ILAYOUTCONTROLDATA_PROTOCOL, IID_IOBSERVER);
}

// The views of documents left open go with the session; the fixture checks that no object is
// left alive.
TEST_F(ViewTest, ViewsOfDocumentsLeftOpenAreReleasedAtSessionEnd) {
    DocumentManager::NewDocument(PMString("One"));
    DocumentManager::NewDocument(PMString("Two"));
    EXPECT_EQ(LayoutViews::GetViews().size(), 2u);
    fContextSubject->DetachObserver(&fLogger, IID_IACTIVECONTEXT_PROTOCOL, IID_IOBSERVER);
    fContextSubject = InterfacePtr<ISubject>();  // the session's own subject: let it go
    StopSession();
    EXPECT_EQ(HostSession::GetLiveBossCount(), 0);
    EXPECT_TRUE(LayoutViews::GetViews().empty());
    RestartSession();
    fContextSubject = InterfacePtr<ISubject>(Session(), IID_IACTIVECONTEXTSUBJECT);
    fContextSubject->AttachObserver(&fLogger, IID_IACTIVECONTEXT_PROTOCOL, IID_IOBSERVER);
}

}  // namespace
