// Page names are kept with the document, not worked out from the first page on every call: after
// each change to pages, spreads, layers or sections, after undo and redo, and in a document read
// back, every page's index, name and section marker are those a walk of the spreads and sections
// gives afresh (spreads duplicated last among them, which number their pages on from the last
// page); and a long document answers every page's name.
#include "LayoutFixture.h"

#include "CommandFile.h"
#include "IPageList.h"
#include "ISectionList.h"
#include "ISpreadList.h"

#include <functional>
#include <map>
#include <sstream>

namespace {

class PageNames : public LayoutFixture {
protected:
    // What the host answers for each page, one line a page.
    std::string Answered() const {
        std::ostringstream out;
        const int32 count = LayoutUtils::GetPageCount(fDB);
        for (int32 i = 0; i < count; ++i) {
            const UIDRef page = Page(i);
            out << LayoutUtils::GetPageIndex(page) << " " << page.GetUID().Get() << " "
                << LayoutUtils::GetPageName(page).GetUTF8String() << " "
                << LayoutUtils::GetPageName(page, false).GetUTF8String() << " ["
                << LayoutUtils::GetSectionMarker(page).GetUTF8String() << "]\n";
        }
        return out.str();
    }

    // The same, worked out from the spread list, each spread's pages and the section list.
    std::string Rebuilt() const {
        InterfacePtr<ISpreadList> spreads(fDB, fDB->GetRootUID(), UseDefaultIID());
        InterfacePtr<ISectionList> sections(fDB, fDB->GetRootUID(), UseDefaultIID());
        std::map<uint32, UID> sectionAt;  // start page -> the first section listed there
        for (int32 i = 0; i < sections->GetSectionCount(); ++i) {
            InterfacePtr<ISection> s(fDB, sections->GetNthSectionUID(i), UseDefaultIID());
            sectionAt.emplace(s->GetStartPageUID().Get(), sections->GetNthSectionUID(i));
        }
        std::ostringstream out;
        int32 index = 0, number = 0;
        PMString prefix, marker;
        SectionNumbering style = SectionNumbering::kArabic;
        for (int32 i = 0; i < spreads->GetSpreadCount(); ++i) {
            InterfacePtr<ISpread> spread(fDB, spreads->GetNthSpreadUID(i), UseDefaultIID());
            for (int32 p = 0; p < spread->GetNumPages(); ++p, ++index) {
                const UID page = spread->GetNthPageUID(p);
                auto found = sectionAt.find(page.Get());
                if (found != sectionAt.end()) {
                    InterfacePtr<ISection> s(fDB, found->second, UseDefaultIID());
                    number = s->GetContinueNumbering() ? number + 1 : s->GetStartNumber();
                    prefix = s->GetIncludePrefix() ? s->GetPrefix() : PMString();
                    marker = s->GetMarker();
                    style = s->GetNumbering();
                } else {
                    ++number;
                }
                const std::string bare = LayoutUtils::FormatPageNumber(number, style).GetUTF8String();
                out << index << " " << page.Get() << " " << prefix.GetUTF8String() << bare << " " << bare << " ["
                    << marker.GetUTF8String() << "]\n";
            }
        }
        return out.str();
    }

    // The answers, checked against the fresh walk.
    std::string Checked() const {
        const std::string answered = Answered();
        EXPECT_EQ(answered, Rebuilt());
        return answered;
    }

    void SaveAndReopen() {
        const std::string path = (fRoot / "names.indd").string();
        ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
        RestartSession();
        ErrorCode err = kFailure;
        fDoc = DocumentManager::OpenDocument(path, &err);
        ASSERT_EQ(err, kSuccess) << DocumentManager::GetLastErrorText();
        fDB = fDoc->GetDocDataBase();
    }
};

using Step = std::function<void(IDataBase*)>;

Step Line(const char* line) {
    return [line](IDataBase*) {
        std::ostringstream out;
        ASSERT_EQ(CommandFile::RunLine(line, out), kSuccess) << line << ": " << out.str();
    };
}

// Deletes the section starting at the document page of 0-based `page`.
Step DeleteSectionAt(int32 page) {
    return [page](IDataBase* db) {
        InterfacePtr<ISectionList> sections(db, db->GetRootUID(), UseDefaultIID());
        const UID section = sections->FindSectionStartingAt(LayoutUtils::GetNthPage(db, page).GetUID());
        ASSERT_EQ(LayoutUtils::DeleteSection(UIDRef(db, section)), kSuccess);
    };
}

// Duplicates the spread of 0-based `spread` and puts the copy last, as building a document from
// records does.
Step DuplicateLast(int32 spread) {
    return [spread](IDataBase* db) {
        ASSERT_TRUE(
            LayoutUtils::DuplicateSpread(LayoutUtils::GetNthSpread(db, spread), LayoutUtils::GetSpreadCount(db)).IsValid());
    };
}

struct NamesCase {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> lastNames;  // every page's name after the last step
};
void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.what; }

class PageNamesAfterChanges : public PageNames, public ::testing::WithParamInterface<NamesCase> {};

// Each step is checked as made, again as undone and redone, and once more in the file read back.
TEST_P(PageNamesAfterChanges, EveryPageAnswersWhatAFreshWalkGives) {
    std::vector<std::string> states{Checked()};
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        GetParam().steps[i](fDB);
        states.push_back(Checked());
    }
    ::ExpectUndoRedoRestores(fDB, states, [this] { return Checked(); });
    std::vector<std::string> names;
    for (int32 i = 0; i < LayoutUtils::GetPageCount(fDB); ++i) {
        names.push_back(LayoutUtils::GetPageName(Page(i)).GetUTF8String());
    }
    EXPECT_EQ(names, GetParam().lastNames);

    const std::string before = Checked();
    SaveAndReopen();
    EXPECT_EQ(Checked(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageNamesAfterChanges,
    ::testing::Values(
        NamesCase{"pages added and deleted before, inside and after sections",
                  {Line("add-spread 3"), Line("section 2 A- 5 style=upper-roman"),
                   Line("section 4 B- continue style=lower-letters prefix=off marker=Back"), Line("add-spread 2 1"),
                   Line("add-page 3 1"), Line("delete-page 2"), Line("delete-page 6")},
                  {"1", "2", "3", "A-V", "A-VI"}},
        NamesCase{"spreads duplicated, deleted and put first",
                  {Line("add-spread 2"), Line("add-spread 1"), Line("section 3 X- 10"), Line("duplicate-spread 2"),
                   Line("delete-spread 1"), Line("add-spread 1 1")},
                  {"1", "2", "X-10", "X-11", "X-12", "X-13"}},
        NamesCase{"sections changed, deleted and lost with their start page",
                  {Line("add-spread 4"), Line("section 2 P- 3"), Line("section 2 Q- continue style=lower-roman"),
                   Line("section 4 R- 1 marker=Tail"), DeleteSectionAt(1), Line("section 3 S- 7"),
                   Line("delete-page 3")},
                  {"1", "2", "R-1", "R-2"}},
        NamesCase{"layers added and deleted around the pages",
                  {Line("add-spread 2"), Line("section 2 L- 9"), Line("layer Top"), Line("add-spread 1 1"),
                   [](IDataBase* db) {
                       ASSERT_EQ(LayoutUtils::DeleteLayer(LayoutUtils::FindLayer(db, PMString("Top"))), kSuccess);
                   }},
                  {"1", "2", "L-9", "L-10"}},
        NamesCase{"spreads duplicated last one after another, with sections and pages among the copies",
                  {Line("add-spread 2"), Line("section 2 D- 4 style=lower-roman marker=Dup"), DuplicateLast(1),
                   DuplicateLast(0), Line("section 6 E- continue"), DuplicateLast(3), Line("add-page 4"),
                   DuplicateLast(2)},
                  {"1", "D-iv", "D-v", "D-vi", "D-vii", "E-8", "E-9", "E-10", "E-11", "E-12"}}));

TEST_F(PageNames, SixteenThousandPagesAnswerEveryName) {
    constexpr int32 kSpreads = 160;
    for (int32 i = 0; i < kSpreads; ++i) ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 100).IsValid());
    ASSERT_TRUE(LayoutUtils::AddSection(Page(8000), PMString("M-"), 1, false, SectionNumbering::kArabic,
                                        PMString("Middle"))
                    .IsValid());
    const int32 count = LayoutUtils::GetPageCount(fDB);
    ASSERT_EQ(count, 16001);
    std::string last;
    int32 marked = 0;
    for (int32 i = 0; i < count; ++i) {
        const UIDRef page = Page(i);
        ASSERT_EQ(LayoutUtils::GetPageIndex(page), i);
        last = LayoutUtils::GetPageName(page).GetUTF8String();
        if (!LayoutUtils::GetSectionMarker(page).IsEmpty()) ++marked;
    }
    EXPECT_EQ(LayoutUtils::GetPageName(Page(7999)), PMString("8000"));
    EXPECT_EQ(last, "M-8001");
    EXPECT_EQ(marked, 8001);
}

}  // namespace
