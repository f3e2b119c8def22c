// The criteria of action frames and variable tables: Unicode white space, the frame criteria,
// a row's qualification over its cells and the actions on a run of qualifying rows.
#include <gtest/gtest.h>

#include "ActionFrameCriteria.h"

#include <string>

namespace {

PMString Utf16(const std::u16string& text) { return PMString(text); }

std::vector<AttrItemRec> Criteria(std::initializer_list<std::pair<int32, const char*>> items) {
    std::vector<AttrItemRec> list;
    for (const auto& [code, arg] : items) {
        AttrItemRec rec;
        rec.item = code;
        rec.arg = PMString(std::u16string(arg, arg + std::char_traits<char>::length(arg)));
        list.push_back(rec);
    }
    return list;
}

TEST(ActionFrameCriteriaTest, WhiteSpaceIsTheUnicodeClass) {
    for (const char16_t* text : {u"", u" \t\r\n\v\f", u"\u0085\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000"}) {
        SCOPED_TRACE(PMString(text).GetUTF8String());
        EXPECT_TRUE(IsWhiteSpaceText(Utf16(text)));
    }
    // The neighbours of the class are not white space.
    for (const char16_t* text : {u"x", u" .", u"\u0008", u"\u000E", u"\u001F", u"\u0084", u"\u200B", u"\u1FFF",
                                       u"\u2027", u"\u205E", u"\uFEFF", u"\u3001"}) {
        SCOPED_TRACE(PMString(text).GetUTF8String());
        EXPECT_FALSE(IsWhiteSpaceText(Utf16(text)));
    }
}

TEST(ActionFrameCriteriaTest, AFramePassesWhenAnyCriterionPasses) {
    struct Case {
        std::u16string text;
        std::vector<AttrItemRec> criteria;
        bool passes;
    };
    const Case cases[] = {
        {u"", Criteria({{1, ""}}), true},
        {u" \u00A0\n", Criteria({{3, ""}}), true},
        {u"a", Criteria({{1, ""}}), false},
        {u"Sale today", Criteria({{2, "Sale"}}), true},
        {u"sale today", Criteria({{2, "Sale"}}), false},
        {u"anything", Criteria({{2, ""}}), false},  // an empty compare text never passes
        {u"", Criteria({{0, ""}, {4, ""}, {9, ""}}), false},
        {u"x", Criteria({{1, ""}, {2, "x"}}), true},
        {u"", Criteria({}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PMString(c.text).GetUTF8String());
        EXPECT_EQ(MatchActionFrameText(Utf16(c.text), c.criteria), c.passes);
    }
}

TEST(ActionFrameCriteriaTest, ARowQualifiesByItsCellsAndTheCriterionsMode) {
    struct Case {
        int32 code;
        const char* arg;
        std::vector<std::u16string> cells;
        bool qualifies;
    };
    const Case cases[] = {
        {1, "", {u"", u" "}, true},       // every cell empty
        {1, "", {u"", u"a"}, false},
        {2, "", {u"a", u"\u3000"}, true},  // one cell empty
        {2, "", {u"a", u"b"}, false},
        {3, "x", {u"ax", u"x"}, true},
        {3, "x", {u"ax", u"b"}, false},
        {4, "x", {u"a", u"bxb"}, true},
        {4, "x", {u"a", u"b"}, false},
        {5, "", {u"a", u""}, true},
        {6, "", {u"a", u"b"}, false},
        {0, "", {u"", u""}, false},
        {7, "", {u"", u""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        RowMatchState row;
        for (const std::u16string& cell : c.cells) MatchCellText(Utf16(cell), Criteria({{c.code, c.arg}}), row);
        EXPECT_EQ(row.Qualifies(), c.qualifies);
    }
}

TEST(ActionFrameCriteriaTest, ActionsDeleteRunsByTheirPlaceInTheRowRange) {
    // Rows 0 to 5: runs at the start (0-1), in the middle (2-3) and at the end (4-5), and all (0-5).
    struct Case {
        int32 action;
        bool start, middle, end, all;
    };
    const Case cases[] = {
        {1, true, false, false, true}, {2, false, false, true, true}, {3, true, false, true, true},
        {4, true, true, true, true},   {0, false, false, false, false}, {5, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(RowRunIsDeleted(c.action, 0, 1, 0, 6), c.start);
        EXPECT_EQ(RowRunIsDeleted(c.action, 2, 3, 0, 6), c.middle);
        EXPECT_EQ(RowRunIsDeleted(c.action, 4, 5, 0, 6), c.end);
        EXPECT_EQ(RowRunIsDeleted(c.action, 0, 5, 0, 6), c.all);
        EXPECT_FALSE(RowRunIsDeleted(c.action, -1, -1, 0, 6)) << "an empty run";
    }
    // A row range that starts after header rows: its own first and last rows count.
    EXPECT_TRUE(RowRunIsDeleted(1, 2, 3, 2, 4));
    EXPECT_FALSE(RowRunIsDeleted(1, 0, 1, 2, 4));
    EXPECT_TRUE(RowRunIsDeleted(2, 4, 5, 2, 4));
}

}  // namespace
