// Layout views: one per open document, the front view, and the active context.
#include "MenuInternal.h"

#include "IDocument.h"
#include "IHierarchy.h"
#include "ILayoutView.h"
#include "ISelectionManager.h"
#include "ISession.h"
#include "ISpreadList.h"
#include "ISubject.h"
#include "LayoutUtils.h"
#include "TextComposer.h"

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace hostimpl;

namespace {

// One entry ties an open document's database, which is the lookup key, to its view. Copying or
// erasing an entry does not touch the reference count, so code that drops an entry must also call
// Release, as CloseView does.
struct OpenView {
    IDataBase* db;
    IPMUnknown* view;  // the view boss's ILayoutControlData, one reference held
};

// ViewsFollowFrontDocument appends entries and CloseView removes them, so the vector stays in the
// order the views were opened.
struct ViewState {
    std::vector<OpenView> views;
    IDataBase* front = nullptr;  // the last front document told; compared, never used
    std::vector<std::string> log;
};

ViewState& Views() {
    static ViewState state;
    return state;
}

std::string Number(PMReal value) {
    std::ostringstream s;
    s << value;
    return s.str();
}

// The document is looked up by its database on each call. A null database, or one with no
// document, yields "(closed)" instead of failing.
std::string DocName(IDataBase* db) {
    IDocument* doc = db ? DocumentManager::FindDocument(db) : nullptr;
    return doc ? doc->GetName().GetUTF8String() : std::string("(closed)");
}

// The name is resolved when the entry is written, so entries already logged keep the name the
// document had at that moment.
void Log(IDataBase* db, const std::string& what) { Views().log.push_back(DocName(db) + ": " + what); }

UID FirstPageOf(IDataBase* db, UID spread) {
    InterfacePtr<ISpread> s(db, spread, UseDefaultIID());
    return s ? s->GetNthPageUID(0) : kInvalidUID;
}

// Indexes count from zero and the text from one, so index 0 reads "spread 1". A negative index is
// taken to mean a master, which is shown by name.
std::string SpreadText(IDataBase* db, UID spread) {
    const int32 index = LayoutUtils::GetSpreadIndex(UIDRef(db, spread));
    if (index >= 0) return "spread " + std::to_string(index + 1);
    return "master \"" + LayoutUtils::GetMasterName(db, spread).GetUTF8String() + "\"";
}

// The "none" case is settled before any lookup. Index 3 reads "page 4", and a page with a negative
// index is shown by its quoted name.
std::string PageText(IDataBase* db, UID page) {
    if (page == kInvalidUID) return "page none";
    const int32 index = LayoutUtils::GetPageIndex(UIDRef(db, page));
    if (index >= 0) return "page " + std::to_string(index + 1);
    return "page \"" + LayoutUtils::GetPageName(UIDRef(db, page)).GetUTF8String() + "\"";
}

// Remembers which spread and page a view shows, as UIDs rather than pointers. The getters check
// those UIDs again on every call, and both setters validate first and then go through Show.
class LayoutControlData : public CPMUnknown<ILayoutControlData> {
public:
    explicit LayoutControlData(BossObject* boss) : CPMUnknown<ILayoutControlData>(boss) {}

    // Must run right after creation: until fDB is set the getters give null or invalid results and
    // the setters refuse. It writes the fields directly, so no observer is told and nothing is
    // logged.
    void Init(IDataBase* db) {
        fDB = db;
        fSpread = LayoutUtils::GetNthSpread(db, 0).GetUID();
        fPage = FirstPageOf(db, fSpread);
    }

    IDocument* GetDocument() const override { return fDB ? DocumentManager::FindDocument(fDB) : nullptr; }
    IDataBase* GetDataBase() const override { return fDB; }

    // A shown spread or page that was deleted since reads as the first one.
    UIDRef GetSpreadRef() const override {
        if (!fDB) return UIDRef();
        // The fallback below is not stored, so fSpread keeps its old UID until the next successful
        // setter call.
        if (IsSpread(fSpread)) return UIDRef(fDB, fSpread);
        return LayoutUtils::GetNthSpread(fDB, 0);
    }
    UID GetPage() const override {
        if (!fDB) return kInvalidUID;
        if (IsPage(fPage)) return fPage;
        // Going through GetSpreadRef keeps page and spread together: if the page was deleted but
        // its spread remains, this gives the first page of that spread, not of the document.
        return FirstPageOf(fDB, GetSpreadRef().GetUID());
    }

    // Also resets the page to the spread's first one, even if the spread was already showing. True
    // means the UID was accepted, not that something changed.
    bool SetSpread(UID spread) override {
        if (!IsSpread(spread)) return false;
        Show(spread, FirstPageOf(fDB, spread));
        return true;
    }
    bool SetPage(UID page) override {
        if (!IsPage(page)) return false;
        // The spread is derived from the page so the two cannot disagree. IsPage has already
        // established that the page sits on a spread.
        Show(LayoutUtils::GetSpread(UIDRef(fDB, page)).GetUID(), page);
        return true;
    }

private:
    bool IsSpread(UID uid) const {
        if (!fDB || uid == kInvalidUID || !fDB->IsValidUID(uid)) return false;
        InterfacePtr<ISpread> spread(fDB, uid, UseDefaultIID());
        return spread != nullptr;
    }
    bool IsPage(UID uid) const {
        return fDB && uid != kInvalidUID && fDB->IsValidUID(uid) && fDB->GetClass(uid) == kPageBoss &&
               LayoutUtils::GetSpread(UIDRef(fDB, uid)).GetUID() != kInvalidUID;
    }

    void Show(UID spread, UID page) {
        // Both comparisons use the getters and must come before the assignments. If the stored
        // spread and page were deleted and the view already reads as the first spread and its
        // first page, setting those stores the new UIDs but sends no notice.
        const bool spreadChanged = spread != GetSpreadRef().GetUID();
        const bool pageChanged = page != GetPage();
        fSpread = spread;
        fPage = page;
        if (!spreadChanged && !pageChanged) return;
        Log(fDB, "shows " + SpreadText(fDB, spread) + " " + PageText(fDB, page));
        InterfacePtr<ISubject> subject(this, IID_ILAYOUTCONTROLDATASUBJECT);
        if (!subject) return;
        // Both fields are already set, so an observer of the spread message can read the new page
        // too. Moving within one spread sends only the page message.
        if (spreadChanged) subject->Change(kLayoutSpreadChangedMessage, IID_ILAYOUTCONTROLDATA_PROTOCOL, this);
        if (pageChanged) subject->Change(kLayoutPageChangedMessage, IID_ILAYOUTCONTROLDATA_PROTOCOL, this);
    }

    IDataBase* fDB = nullptr;
    UID fSpread = kInvalidUID;
    UID fPage = kInvalidUID;
};

// Keeps a view's zoom, scroll position and refresh count, and logs the changes. It finds its
// document through the ILayoutControlData on the same boss.
class LayoutView : public CPMUnknown<ILayoutView> {
public:
    explicit LayoutView(BossObject* boss) : CPMUnknown<ILayoutView>(boss) {}

    PMReal GetZoom() const override { return fZoom; }
    bool SetZoom(PMReal scale) override {
        // Both limits are accepted. Testing for "not in range" also refuses a value that fails
        // both comparisons, as NaN does under ordinary floating-point rules.
        if (!(scale >= kMinZoom && scale <= kMaxZoom)) return false;
        fZoom = scale;
        Log(DataBase(), "zoom " + Number(scale));
        return true;
    }
    PMPoint GetScrollPosition() const override { return fScroll; }
    void ScrollTo(const PMPoint& point) override {
        fScroll = point;
        Log(DataBase(), "scroll " + Number(point.X()) + " " + Number(point.Y()));
    }
    // Shows the item's page or spread first and then scrolls, so the log has "shows" before
    // "scroll". Spreads and pages themselves are refused, and a refusal changes nothing.
    bool ScrollToItem(const UIDRef& item) override {
        IDataBase* db = DataBase();
        if (!db || item.GetDataBase() != db || !db->IsValidUID(item.GetUID())) return false;
        InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
        const UIDRef spread = LayoutUtils::GetSpread(item);
        const ClassID cls = db->GetClass(item.GetUID());
        if (!hierarchy || !spread.IsValid() || spread == item || cls == kPageBoss) return false;
        // Needs no null check: DataBase() returned a database above, which it can only get through
        // this same interface.
        InterfacePtr<ILayoutControlData> data(this, UseDefaultIID());
        const UIDRef owner = LayoutUtils::GetOwnerPage(item);
        if (owner.IsValid() && db->GetClass(owner.GetUID()) == kPageBoss) {
            data->SetPage(owner.GetUID());
        } else {
            // With no owner page of class kPageBoss, the item's spread is shown instead, at its
            // first page.
            data->SetSpread(spread.GetUID());
        }
        // The item's top left corner becomes the scroll position: bounds starting at left 72, top
        // 36 scroll to 72 36.
        ScrollTo(LayoutUtils::GetItemBounds(item, CoordinateSpace::kPasteboard).LeftTop());
        return true;
    }
    void Invalidate() override {
        ++fRefreshes;
        Log(DataBase(), "refresh");
    }
    // Counts as one refresh whatever the rectangle's size, the same as Invalidate; the rectangle
    // goes only into the log.
    void InvalidateRect(const PMRect& r) override {
        ++fRefreshes;
        Log(DataBase(), "refresh " + Number(r.Left()) + " " + Number(r.Top()) + " " + Number(r.Right()) + " " +
                            Number(r.Bottom()));
    }
    int32 GetRefreshCount() const override { return fRefreshes; }
    void NoteSelectionScroll(int32 scroll) override {
        fSelectionScroll = scroll;
        Log(DataBase(), "select scroll " + std::to_string(scroll));
    }
    int32 GetLastSelectionScroll() const override { return fSelectionScroll; }

private:
    IDataBase* DataBase() const {
        InterfacePtr<ILayoutControlData> data(this, UseDefaultIID());
        return data ? data->GetDataBase() : nullptr;
    }

    PMReal fZoom = 1.0;
    PMPoint fScroll;
    int32 fRefreshes = 0;
    // Reads -1 until NoteSelectionScroll is first called.
    int32 fSelectionScroll = -1;
};

// Sits on the document boss, so fBoss's database is the key that finds the view. A document
// without a view yet is skipped quietly.
class DocumentViewRefresh : public CPMUnknown<IDocumentViewRefresh> {
public:
    explicit DocumentViewRefresh(BossObject* boss) : CPMUnknown<IDocumentViewRefresh>(boss) {}
    void RefreshViews() override {
        InterfacePtr<ILayoutView> view(LayoutViews::GetView(fBoss->GetDataBase()), UseDefaultIID());
        if (view) view->Invalidate();
    }
    int32 UpdateLayout() override {
        // Text is recomposed before the refresh so that the views are invalidated after the layout
        // has changed. The refresh follows even if the count is 0.
        const int32 stories = TextComposer::RecomposeDocument(fBoss->GetDataBase());
        RefreshViews();
        return stories;
    }
};

class ActiveContext : public CPMUnknown<IActiveContext> {
public:
    explicit ActiveContext(BossObject* boss) : CPMUnknown<IActiveContext>(boss) {}
    IDocument* GetContextDocument() const override { return DocumentManager::GetFrontDocument(); }
    IPMUnknown* GetContextView() const override { return LayoutViews::GetFrontView(); }
    // The selection manager is handed out only while there is a front document.
    ISelectionManager* GetContextSelection() const override {
        return DocumentManager::GetFrontDocument() ? GetSelectionManager() : nullptr;
    }
};

void CloseView(IDataBase* db) {
    ViewState& state = Views();
    auto it = std::find_if(state.views.begin(), state.views.end(), [&](const OpenView& v) { return v.db == db; });
    if (it == state.views.end()) return;
    Log(db, "closed");
    // The pointer is copied out because erase invalidates the iterator. Erasing before Release
    // means that code run by the release no longer finds this view in the list.
    IPMUnknown* view = it->view;
    state.views.erase(it);
    view->Release();
}

}  // namespace

namespace hostimpl {

void RegisterLayoutViews(Registry& reg) {
    const PluginID host{};
    reg.RegisterImplementation(Impl<LayoutControlData>(kLayoutControlDataImpl), host);
    reg.RegisterImplementation(Impl<LayoutView>(kLayoutViewImpl), host);
    reg.RegisterImplementation(Impl<ActiveContext>(kActiveContextImpl), host);
    reg.RegisterImplementation(Impl<DocumentViewRefresh>(kDocumentViewRefreshImpl), host);
    reg.RegisterAddIn({kDocBoss, {{IID_IDOCUMENTVIEWREFRESH, kDocumentViewRefreshImpl}}});
    reg.RegisterClass({kLayoutViewBoss,
                       kInvalidClass,
                       {{IID_ILAYOUTCONTROLDATA, kLayoutControlDataImpl},
                        {IID_ILAYOUTVIEW, kLayoutViewImpl},
                        {IID_ILAYOUTCONTROLDATASUBJECT, kSubjectImpl}},
                       {}},
                      host);
    // The state is a static that outlives a single registration, so it is emptied here for a fresh
    // start.
    ViewState& state = Views();
    for (OpenView& v : state.views) v.view->Release();  // none: the documents closed first
    state = ViewState();
    AddDocumentCloseHook(&CloseView);
}

// Creates a view the first time a document comes to the front, then announces a change of front.
// Fronts A, B, A create two views but send three notices. A null front creates nothing, yet is
// announced if a document was in front before.
void ViewsFollowFrontDocument(IDataBase* front) {
    ViewState& state = Views();
    if (front && !LayoutViews::GetView(front)) {
        auto* data = CreateObject2<ILayoutControlData>(kLayoutViewBoss);
        if (data) {
            // The cast relies on kLayoutViewBoss being registered with LayoutControlData for this
            // interface; Init is not reached through the interface. Changing that registration
            // means changing this line.
            static_cast<LayoutControlData*>(data)->Init(front);
            // The list takes over the reference from CreateObject2, so there is no Release here.
            state.views.push_back({front, data});
            Log(front, "opened, shows " + SpreadText(front, data->GetSpreadRef().GetUID()) + " " +
                           PageText(front, data->GetPage()));
        }
    }
    if (state.front == front) return;
    // Stored before observers are told, so a nested call with the same front returns at the check
    // above.
    state.front = front;
    if (front) Log(front, "front");
    ISession* session = GetExecutionContextSession();
    InterfacePtr<ISubject> subject(session, IID_IACTIVECONTEXTSUBJECT);
    if (subject) subject->Change(kActiveContextChangedMessage, IID_IACTIVECONTEXT_PROTOCOL, GetActiveContext());
}

}  // namespace hostimpl

IActiveContext* GetActiveContext() { return hostimpl::SessionAddIn<IActiveContext>(IID_IACTIVECONTEXT); }

// The pointer is borrowed: the list keeps the reference, and callers that hold on to the view need
// their own.
IPMUnknown* LayoutViews::GetView(IDataBase* db) {
    for (const OpenView& v : Views().views) {
        if (v.db == db) return v.view;
    }
    return nullptr;
}

IPMUnknown* LayoutViews::GetFrontView() {
    IDocument* front = DocumentManager::GetFrontDocument();
    // Null means either no front document or one whose view has not been created yet.
    return front ? GetView(front->GetDocDataBase()) : nullptr;
}

// The vector is a copy but its pointers are borrowed, so closing a document can leave a stale one
// in it.
std::vector<IPMUnknown*> LayoutViews::GetViews() {
    std::vector<IPMUnknown*> views;
    for (const OpenView& v : Views().views) views.push_back(v.view);
    return views;
}

// The exchange leaves an empty log behind, so each entry is handed out once.
std::vector<std::string> LayoutViews::TakeLog() { return std::exchange(Views().log, {}); }

std::string LayoutViews::Describe() {
    std::vector<IPMUnknown*> views = GetViews();
    IPMUnknown* front = GetFrontView();
    // Moves the front view to the head and keeps the rest in opening order: A, B, C with C in
    // front lists as C, A, B. Only the local copy is reordered.
    std::stable_partition(views.begin(), views.end(), [&](IPMUnknown* v) { return v == front; });
    std::ostringstream out;
    for (IPMUnknown* v : views) {
        InterfacePtr<ILayoutControlData> data(v, UseDefaultIID());
        InterfacePtr<ILayoutView> view(v, UseDefaultIID());
        IDataBase* db = data->GetDataBase();
        const PMPoint scroll = view->GetScrollPosition();
        out << "view \"" << DocName(db) << "\"" << (v == front ? " front" : "") << " "
            << SpreadText(db, data->GetSpreadRef().GetUID()) << " " << PageText(db, data->GetPage()) << " zoom "
            << Number(view->GetZoom()) << " scroll " << Number(scroll.X()) << " " << Number(scroll.Y()) << "\n";
    }
    return out.str();
}
