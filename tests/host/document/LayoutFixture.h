// Fixture of the layout tests: a session with a new document (one spread, one page, "Layer 1",
// master "A-Parent") and short ways to reach its objects.
#pragma once

#include "ErrorUtils.h"
#include "HostFixture.h"
#include "ICommand.h"
#include "IDocument.h"
#include "IHierarchy.h"
#include "LayoutUtils.h"
#include "UndoRedoCheck.h"

#include <string>
#include <vector>

class LayoutFixture : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        NewDoc();
    }

    void NewDoc() {
        fDoc = DocumentManager::NewDocument(PMString("Layout"));
        ASSERT_NE(fDoc, nullptr);
        fDB = fDoc->GetDocDataBase();
    }

    UIDRef Ref(UID uid) const { return UIDRef(fDB, uid); }
    UIDRef Page(int32 index) const { return LayoutUtils::GetNthPage(fDB, index); }
    UIDRef Spread(int32 index) const { return LayoutUtils::GetNthSpread(fDB, index); }
    UIDRef LayerNamed(const char* name) const { return LayoutUtils::FindLayer(fDB, PMString(name)); }
    UIDList List(std::initializer_list<UIDRef> refs) const {
        UIDList list(fDB);
        for (const UIDRef& r : refs) list.Append(r.GetUID());
        return list;
    }
    std::string Describe() const { return LayoutUtils::DescribeLayout(fDB); }
    std::vector<std::string> PageNames() const {
        std::vector<std::string> names;
        for (int32 i = 0; i < LayoutUtils::GetPageCount(fDB); ++i) {
            names.push_back(LayoutUtils::GetPageName(Page(i)).GetUTF8String());
        }
        return names;
    }
    template <class T>
    InterfacePtr<T> Query(const UIDRef& ref) const {
        return InterfacePtr<T>(ref, UseDefaultIID());
    }
    UID ParentOf(const UIDRef& ref) const {
        InterfacePtr<IHierarchy> h = Query<IHierarchy>(ref);
        return h ? h->GetParentUID() : kInvalidUID;
    }
    std::vector<UID> ChildrenOf(const UIDRef& ref) const {
        std::vector<UID> children;
        InterfacePtr<IHierarchy> h = Query<IHierarchy>(ref);
        for (int32 i = 0; h && i < h->GetChildCount(); ++i) children.push_back(h->GetChildUID(i));
        return children;
    }
    // Undo, then redo, every step back to the start of the test and forward again, checking the
    // layout at each step against what it was when the step was first made.
    void ExpectUndoRedoRestores(const std::vector<std::string>& states) {
        ::ExpectUndoRedoRestores(fDB, states, [this] { return Describe(); });
    }

    IDocument* fDoc = nullptr;
    IDataBase* fDB = nullptr;
};
