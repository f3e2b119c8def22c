// Layout views and the active context.
//
// Every open document has one layout view (its window; the stand-in draws nothing). A view is a
// memory boss (kLayoutViewBoss) that the host makes when the document opens (or is made) and
// releases when it closes; it carries
//   - ILayoutControlData: the document and the spread and page it shows. A new view shows the
//     first spread and its first page. Its subject (IID_ILAYOUTCONTROLDATASUBJECT) broadcasts
//     kLayoutSpreadChangedMessage (1949) and kLayoutPageChangedMessage (1950) on protocol
//     IID_ILAYOUTCONTROLDATA_PROTOCOL (1554) when they change. A shown spread or page that has
//     been deleted reads as the document's first spread (page).
//   - ILayoutView: the zoom (a scale, 1.0 is 100 %; kMinZoom to kMaxZoom), the scroll position
//     (the pasteboard point shown at the view's top-left corner), scrolling to an item and
//     refresh requests. The host records each change and request (`LayoutViews::TakeLog`).
//
// The front view is the view of the front document. The active context (IActiveContext on the
// session) answers the front document, its view and the selection; its subject
// (IID_IACTIVECONTEXTSUBJECT) broadcasts kActiveContextChangedMessage on protocol
// IID_IACTIVECONTEXT_PROTOCOL (290) whenever the front view changes (a document opened, made,
// brought to front or closed), after the views are up to date.
#pragma once

#include "HostAPI.h"
#include "IPMUnknown.h"
#include "PMGeometry.h"
#include "UIDRef.h"

#include <string>
#include <vector>

class IDocument;
class ISelectionManager;

constexpr ClassID kLayoutViewBoss{0x7F080001};
constexpr InterfaceID IID_ILAYOUTCONTROLDATA{0x7F080111};
constexpr InterfaceID IID_ILAYOUTVIEW{0x7F080112};
constexpr InterfaceID IID_ILAYOUTCONTROLDATASUBJECT{0x7F080113};
constexpr InterfaceID IID_IACTIVECONTEXT{0x7F080114};
constexpr InterfaceID IID_IACTIVECONTEXTSUBJECT{0x7F080115};
constexpr InterfaceID IID_IDOCUMENTVIEWREFRESH{0x253};  // on the document boss
constexpr ImplementationID kLayoutControlDataImpl{0x7F080211};
constexpr ImplementationID kLayoutViewImpl{0x7F080212};
constexpr ImplementationID kActiveContextImpl{0x7F080214};
constexpr ImplementationID kDocumentViewRefreshImpl{0x7F080216};

// The numbers the plug-ins listen for.
constexpr ProtocolID IID_ILAYOUTCONTROLDATA_PROTOCOL{1554};
constexpr ClassID kLayoutSpreadChangedMessage{1949};
constexpr ClassID kLayoutPageChangedMessage{1950};
constexpr ProtocolID IID_IACTIVECONTEXT_PROTOCOL{290};
constexpr ClassID kActiveContextChangedMessage{290};

class ILayoutControlData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ILAYOUTCONTROLDATA;
    virtual IDocument* GetDocument() const = 0;
    virtual IDataBase* GetDataBase() const = 0;
    virtual UIDRef GetSpreadRef() const = 0;
    virtual UID GetPage() const = 0;
    // Shows a spread (its first page) or a page (and its spread); master spreads and their pages
    // count. False, and nothing changes, for an object that is not a spread (page) of the
    // view's document.
    virtual bool SetSpread(UID spread) = 0;
    virtual bool SetPage(UID page) = 0;
};

class ILayoutView : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ILAYOUTVIEW;
    static constexpr PMReal kMinZoom = 0.05;
    static constexpr PMReal kMaxZoom = 40.0;

    virtual PMReal GetZoom() const = 0;
    // False, and the zoom stays, outside [kMinZoom, kMaxZoom] (or not a number).
    virtual bool SetZoom(PMReal scale) = 0;
    virtual PMPoint GetScrollPosition() const = 0;
    virtual void ScrollTo(const PMPoint& pasteboardPoint) = 0;
    // Shows the item's spread (and the page that owns it, when one does) and scrolls so that
    // the top-left corner of its bounds comes to the view's origin. False for an item that is
    // not a page item of the view's document.
    virtual bool ScrollToItem(const UIDRef& item) = 0;
    // Refresh requests: the whole view, or a rectangle in pasteboard coordinates.
    virtual void Invalidate() = 0;
    virtual void InvalidateRect(const PMRect& pasteboardRect) = 0;
    virtual int32 GetRefreshCount() const = 0;
    // The scroll option of the newest selection made with one (ISelectionManager's SelectText and
    // SelectPageItems with `scroll`), logged as "select scroll N"; -1 before any.
    virtual void NoteSelectionScroll(int32 scroll) = 0;
    virtual int32 GetLastSelectionScroll() const = 0;
};

// On the document boss (interface 595): asks every layout view of the document to draw itself
// afresh (each view's refresh count goes up by one), as after a change the views cannot follow
// item by item, such as pages leaving their masters. A document without a view has nothing to
// refresh. UpdateLayout updates the document's layout as a whole: every story of the document is
// composed again completely (TextComposer::RecomposeDocument), then the views are refreshed; it
// answers the number of stories composed. Neither is a command: nothing changes that undo would
// restore.
class IDocumentViewRefresh : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IDOCUMENTVIEWREFRESH;
    virtual void RefreshViews() = 0;
    virtual int32 UpdateLayout() = 0;
};

class IActiveContext : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IACTIVECONTEXT;
    // None of these adds a reference; null when no document is open.
    virtual IDocument* GetContextDocument() const = 0;
    // The front view's boss (query ILayoutControlData or ILayoutView from it).
    virtual IPMUnknown* GetContextView() const = 0;
    virtual ISelectionManager* GetContextSelection() const = 0;
};

// The session's active context (no reference added), or null without a session.
HOST_API IActiveContext* GetActiveContext();

class LayoutViews {
public:
    // The view of an open document, or of the front document (null when there is none). No
    // reference is added: the host holds the view while its document is open.
    HOST_API static IPMUnknown* GetView(IDataBase* db);
    HOST_API static IPMUnknown* GetFrontView();
    // The views in the order their documents were opened.
    HOST_API static std::vector<IPMUnknown*> GetViews();
    // What the views did, oldest first, one line each ("NAME: opened spread 1 page 1",
    // "NAME: front", "NAME: zoom 2", "NAME: scroll 10 20", "NAME: refresh", ...). Emptied.
    HOST_API static std::vector<std::string> TakeLog();
    // The views as text, front first: document name, spread and page (1-based; masters by
    // name), zoom and scroll position. What `views` prints.
    HOST_API static std::string Describe();
};
