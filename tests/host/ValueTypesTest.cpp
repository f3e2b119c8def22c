// Host value types: strings and their encodings, translation, geometry and object identity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <unordered_set>

#include "PMGeometry.h"
#include "PMString.h"
#include "UIDRef.h"
#include "WideString.h"

namespace {

// Malformed UTF-8 turns into U+FFFD instead of failing, so the two UTF-8 columns differ only in
// the rows with bad input. A truncated but so far valid start counts as one error: E2 82 gives a
// single U+FFFD. Bytes that cannot begin a valid sequence count one by one: C0 AF gives two, ED A0
// 80 three and F4 90 80 80 four.
TEST(ValueTypesTest, UTF8AndUTF16ConvertBothWays) {
    const struct {
        const char* name;
        // Held as std::string with an explicit length where needed, since a plain C string would
        // end at the embedded NUL.
        std::string utf8;
        std::u16string utf16;
        std::string back;  // UTF-8 of the result
    } cases[] = {
        {"ascii", "Ab", u"Ab", "Ab"},
        {"two-byte", "\xC3\xA9", u"\u00E9", "\xC3\xA9"},
        {"three-byte", "\xE2\x82\xAC", u"\u20AC", "\xE2\x82\xAC"},
        {"surrogate pair", "a\xF0\x9F\x98\x80z", u"a\xD83D\xDE00z", "a\xF0\x9F\x98\x80z"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
        {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {"invalid byte", "a\xFF" "b", u"a\uFFFDb", "a\xEF\xBF\xBD" "b"},
        {"stray continuation", "\x80", u"\uFFFD", "\xEF\xBF\xBD"},
        {"truncated sequence", "\xE2\x82", u"\uFFFD", "\xEF\xBF\xBD"},
        {"sequence cut by ASCII", "\xE2\x82" "A", u"\uFFFDA", "\xEF\xBF\xBD" "A"},
        {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PMString s(c.utf8);
        EXPECT_EQ(c.utf16, s.GetUTF16String());
        // The count is in UTF-16 units, not characters: the row with the surrogate pair has three
        // characters but counts 4.
        EXPECT_EQ(static_cast<int32>(c.utf16.size()), s.CharCount());
        EXPECT_EQ(c.back, s.GetUTF8String());
        EXPECT_EQ(c.utf16, WideString(c.utf8).GetUTF16String());
    }
    // Unpaired surrogates on the UTF-16 side become U+FFFD in UTF-8.
    EXPECT_EQ("\xEF\xBF\xBDx\xEF\xBF\xBD", PMString(std::u16string(u"\xDE00x\xD83D")).GetUTF8String());
    // The cast picks the constructor taking a C string; a null pointer gives a null string.
    EXPECT_TRUE(PMString(static_cast<const char*>(nullptr)).IsNull());
}

// All edits act on the same string, so each expectation depends on the steps before it. Positions
// outside the text are harmless: reads give NUL, searches give -1, and cuts and inserts are
// limited to the text.
TEST(ValueTypesTest, StringEditingClampsPositions) {
    PMString s("Hello");
    s.Append(", ");
    s += PMString("world");
    s.AppendNumber(-42);
    EXPECT_EQ(PMString("Hello, world-42"), s);
    EXPECT_EQ(u'H', s[0]);
    EXPECT_EQ(u'\0', s[-1]);
    // The text has 15 units, so index 15 is the first one past the end.
    EXPECT_EQ(u'\0', s[s.CharCount()]);

    EXPECT_EQ(7, s.IndexOf("world"));
    // The only match starts at 7, one before the position where this search begins.
    EXPECT_EQ(-1, s.IndexOf("world", 8));
    EXPECT_EQ(3, s.IndexOf(u'l', 3));
    EXPECT_EQ(-1, s.IndexOf(u'H', 1));
    EXPECT_EQ(-1, s.IndexOf(u'x', 1000));
    // An empty pattern matches right at the start position.
    EXPECT_EQ(0, s.IndexOf(PMString(), 0));

    EXPECT_EQ(PMString("world"), s.Substring(7, 5));
    EXPECT_EQ(PMString("-42"), s.Substring(12));
    // Only two units remain from position 13, so the count of 100 is cut to 2.
    EXPECT_EQ(PMString("42"), s.Substring(13, 100));
    EXPECT_TRUE(s.Substring(100, 2).IsEmpty());

    // The seven units from position 5 are ", world", which joins "Hello" to "-42".
    s.Remove(5, 7);
    EXPECT_EQ(PMString("Hello-42"), s);
    // A negative count removes everything up to the end.
    s.Remove(5, -1);
    EXPECT_EQ(PMString("Hello"), s);
    // Without a position the text goes to the front; the position 1000 below is brought back to
    // the end.
    s.Insert(PMString(">> "));
    s.Insert(u'!', 1000);
    EXPECT_EQ(PMString(">> Hello!"), s);
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());

    // The smallest int32 has no positive counterpart in int32, so negating it before writing the
    // digits would overflow.
    PMString extreme;
    extreme.AppendNumber(std::numeric_limits<int32>::min());
    EXPECT_EQ(PMString("-2147483648"), extreme);
}

// Space around the number and a leading sign are accepted, but the rest must be digits up to the
// end. Values one past either int32 limit fail instead of being clamped, and a failure returns 0.
TEST(ValueTypesTest, AsNumberParsesDecimalIntegers) {
    const struct {
        const char* text;
        bool ok;
        int32 value;
    } cases[] = {
        {"42", true, 42},           {"  -17\t", true, -17},     {"+5", true, 5},
        {"2147483647", true, 2147483647}, {"-2147483648", true, std::numeric_limits<int32>::min()},
        {"2147483648", false, 0},   {"-2147483649", false, 0},  {"", false, 0},
        {"12a", false, 0},          {"-", false, 0},            {"1 2", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from the opposite of the expected flag shows that AsNumber writes it on success
        // and on failure.
        bool ok = !c.ok;
        EXPECT_EQ(c.value, PMString(c.text).AsNumber(&ok));
        EXPECT_EQ(c.ok, ok);
    }
}

// Case-sensitive order follows the unit values: 'a' (0x61) sorts after 'A' (0x41), hence the sign
// 1. Folding also covers accented letters, and a prefix sorts before the longer string.
TEST(ValueTypesTest, CompareOrdersByUnitsWithOptionalCaseFolding) {
    const struct {
        const char* a;
        const char* b;
        bool caseSensitive;
        int32 sign;
    } cases[] = {
        {"abc", "abc", true, 0},      {"abc", "ABC", true, 1},        {"abc", "ABC", false, 0},
        {"abc", "ABD", false, -1},    {"ab", "abc", false, -1},       {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", false, 0},
        {"b", "a", true, 1},          {"", "", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int32 result = PMString(c.a).Compare(c.caseSensitive, PMString(c.b));
        // Only the sign of the result matters, so it is reduced to -1, 0 or 1 before comparing.
        EXPECT_EQ(c.sign, (result > 0) - (result < 0));
    }
    EXPECT_TRUE(PMString("a") < PMString("b"));
    EXPECT_TRUE(PMString("a") != PMString("A"));
    // Equal strings must also hash alike, or the second "x" would stay as a separate entry.
    std::unordered_set<PMString> set{PMString("x"), PMString("x"), PMString("y")};
    EXPECT_EQ(2u, set.size());
}

// The translator is global state, so TearDown removes it after each test, even when an assertion
// has failed; otherwise strings built by later tests could be translated too.
class ValueTypesTranslationTest : public ::testing::Test {
protected:
    // Static, so that its address can be installed as a plain function pointer. On a miss it
    // returns false and leaves the output untouched.
    static bool Lookup(const std::u16string& key, std::u16string& out) {
        static const std::map<std::u16string, std::u16string> table{{u"kHelloKey", u"Hallo"}};
        const auto it = table.find(key);
        if (it == table.end()) return false;
        out = it->second;
        return true;
    }
    void TearDown() override { SetPMStringTranslator(nullptr); }
};

TEST_F(ValueTypesTranslationTest, TranslateUsesTheInstalledTable) {
    // Without a translator nothing happens and the string stays translatable for later.
    PMString early("kHelloKey", PMString::kTranslateDuringCall);
    EXPECT_EQ(PMString("kHelloKey"), early);
    EXPECT_TRUE(early.IsTranslatable());

    // Installing a translator does not change existing strings; the early one keeps its key until
    // Translate is called on it.
    SetPMStringTranslator(&Lookup);
    EXPECT_EQ(&Lookup, GetPMStringTranslator());
    EXPECT_TRUE(early.Translate());
    EXPECT_EQ(PMString("Hallo"), early);
    EXPECT_FALSE(early.IsTranslatable());
    EXPECT_FALSE(early.Translate());  // translated once only

    PMString now("kHelloKey", PMString::kTranslateDuringCall);
    EXPECT_EQ(PMString("Hallo"), now);
    EXPECT_FALSE(now.IsTranslatable());

    PMString later("kHelloKey", PMString::kDontTranslateDuringCall);
    EXPECT_EQ(PMString("kHelloKey"), later);
    EXPECT_TRUE(later.IsTranslatable());

    // A failed lookup keeps the text but still uses up the one attempt, so the string is no longer
    // translatable.
    PMString unknown("no such key");
    EXPECT_FALSE(unknown.Translate());
    EXPECT_EQ(PMString("no such key"), unknown);
    EXPECT_FALSE(unknown.IsTranslatable());

    PMString userData("kHelloKey");
    // The key is in the table, so only the cleared flag keeps this text from becoming "Hallo".
    userData.SetTranslatable(false);
    EXPECT_FALSE(userData.Translate());
    EXPECT_EQ(PMString("kHelloKey"), userData);

    PMString fixed;
    fixed.SetTranslatedString("kHelloKey");
    EXPECT_FALSE(fixed.Translate());
    EXPECT_EQ(PMString("kHelloKey"), fixed);

    // Text that comes as UTF-16 data is not a key.
    PMString fromData(WideString("kHelloKey"));
    EXPECT_FALSE(fromData.IsTranslatable());
}

TEST(ValueTypesTest, WideStringConvertsToAndFromPMString) {
    // The literal is split before "e" because a hex escape would otherwise take that letter as
    // another digit. Six units come before the emoji and its surrogate pair makes 8, so index 7 is
    // the low surrogate.
    const WideString wide("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80");
    EXPECT_EQ(8, wide.CharCount());
    EXPECT_EQ(u'\xDE00', wide[7]);
    EXPECT_EQ(u'\0', wide[8]);
    const PMString text = wide.GetPMString();
    EXPECT_EQ(wide.GetUTF8String(), text.GetUTF8String());
    EXPECT_EQ(wide, WideString(text));
    WideString joined("a");
    joined.Append(WideString("b"));
    joined.Append(u'c');
    EXPECT_EQ(WideString("abc"), joined);
    EXPECT_NE(WideString("abc"), WideString("abC"));
}

// Converting NaN or an out-of-range floating value straight to an integer is undefined in C++, so
// these cases need defined results: the nearest limit for 1e20 and -1e20, and 0 for NaN.
TEST(ValueTypesTest, ToInt32RoundsHalvesAwayFromZeroAndClamps) {
    const struct {
        PMReal value;
        int32 expected;
    } cases[] = {
        {2.5, 3},   {-2.5, -3}, {2.4999, 2}, {-0.4, 0}, {1e20, std::numeric_limits<int32>::max()},
        {-1e20, std::numeric_limits<int32>::min()}, {std::nan(""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.expected, ToInt32(c.value));
    }
}

// Contains counts the edges as inside, while Intersects needs a shared area.
TEST(ValueTypesTest, RectOperations) {
    const PMRect r(10, 20, 110, 70);
    EXPECT_EQ(100, r.Width());
    EXPECT_EQ(50, r.Height());
    EXPECT_TRUE(r.Contains(PMPoint(10, 70)));  // edges are inside
    EXPECT_FALSE(r.Contains(PMPoint(110.01, 30)));

    EXPECT_TRUE(r.Intersects(PMRect(100, 60, 200, 200)));
    EXPECT_FALSE(r.Intersects(PMRect(110, 20, 200, 70)));  // touching only
    EXPECT_FALSE(r.Intersects(PMRect(50, 30, 50, 40)));     // no area
    // The larger left and top and the smaller right and bottom are taken: 100, 60, 110, 70.
    EXPECT_EQ(PMRect(100, 60, 110, 70), r.Intersection(PMRect(100, 60, 200, 200)));

    EXPECT_EQ(PMRect(0, 20, 110, 80), r.Union(PMRect(0, 30, 5, 80)));
    // A default rectangle adds nothing on either side of a union; counted as a point at the
    // origin, it would stretch the result to (0, 0, 110, 70).
    EXPECT_EQ(r, r.Union(PMRect()));
    EXPECT_EQ(r, PMRect().Union(r));

    PMRect moved = r;
    moved.MoveTo(PMPoint(0, 0));
    EXPECT_EQ(PMRect(0, 0, 100, 50), moved);
    moved.MoveRel(-5, 5);
    EXPECT_EQ(PMRect(-5, 5, 95, 55), moved);
    // Left and top grow by the inset while right and bottom shrink by it: -5 + 10 = 5 and 95 - 10
    // = 85. Negative insets reverse this exactly.
    moved.Inset(10, 5);
    EXPECT_EQ(PMRect(5, 10, 85, 50), moved);
    moved.Inset(-10, -5);
    EXPECT_EQ(PMRect(-5, 5, 95, 55), moved);
}

// Each call adds its step after those already in the matrix. Scaling first takes (1, 1) to (2, 3)
// and then (12, 23); moving first takes it to (11, 21) and then (22, 63).
TEST(ValueTypesTest, MatrixConcatAppliesInOrder) {
    PMMatrix scaleThenMove;
    scaleThenMove.Scale(2, 3);
    scaleThenMove.Translate(10, 20);
    EXPECT_EQ(PMPoint(12, 23), scaleThenMove.TransformPoint(PMPoint(1, 1)));

    PMMatrix moveThenScale;
    moveThenScale.Translate(10, 20);
    moveThenScale.Scale(2, 3);
    EXPECT_EQ(PMPoint(22, 63), moveThenScale.TransformPoint(PMPoint(1, 1)));

    PMMatrix quarter;
    quarter.Rotate(90);
    EXPECT_EQ(PMPoint(0, 1), quarter.TransformPoint(PMPoint(1, 0)));  // exact on quarter turns
    PMMatrix back;
    back.Rotate(-270);
    EXPECT_EQ(quarter, back);

    // The left operand is applied first, so the point goes to (12, 23) and the quarter turn then
    // gives (-23, 12).
    const PMMatrix both = scaleThenMove * quarter;
    PMPoint p(1, 1);
    both.Transform(p);
    EXPECT_EQ(quarter.TransformPoint(scaleThenMove.TransformPoint(PMPoint(1, 1))), p);
}

TEST(ValueTypesTest, MatrixInverseUndoesTheTransform) {
    PMMatrix m;
    m.Scale(2, -0.5);
    m.Rotate(30);
    m.Translate(-7, 11);
    bool ok = false;
    const PMMatrix inverse = m.Inverse(&ok);
    ASSERT_TRUE(ok);
    // Rotating by 30 degrees brings rounding errors, so the products are compared with the
    // identity within a tolerance.
    EXPECT_TRUE((m * inverse).ApproxEqual(PMMatrix()));
    EXPECT_TRUE((inverse * m).ApproxEqual(PMMatrix()));
    const PMPoint p(3.25, -8);
    EXPECT_TRUE(inverse.TransformPoint(m.TransformPoint(p)).ApproxEqual(p));
    // Guards against too loose a tolerance: an offset of 0.01 must still count as different.
    EXPECT_FALSE((m * inverse).ApproxEqual(PMMatrix(1, 0, 0, 1, 0.01, 0)));

    // The determinant is 1 * 4 - 2 * 2 = 0, so there is no inverse. The flag is still true from
    // the earlier call and must be overwritten.
    const PMMatrix singular(1, 2, 2, 4, 5, 6);
    singular.Inverse(&ok);
    EXPECT_FALSE(ok);
    PMMatrix unchanged = singular;
    EXPECT_FALSE(unchanged.Invert());
    EXPECT_EQ(singular, unchanged);
}

TEST(ValueTypesTest, TransformRectBoundsTheCorners) {
    PMMatrix m;
    m.Rotate(45);
    const PMRect box = m.TransformRect(PMRect(0, 0, 10, 10));
    // The corners land on (0, 0), (h, h), (0, 2h) and (-h, h), with h about 7.07, which gives the
    // box below.
    const PMReal h = 10 / std::sqrt(2.0);
    EXPECT_TRUE(box.ApproxEqual(PMRect(-h, 0, h, 2 * h)));

    // This maps x to 100 - x, so 10 becomes 90 and 20 becomes 80: left and right swap and must be
    // put back in order.
    PMMatrix flip(-1, 0, 0, 1, 100, 0);
    EXPECT_EQ(PMRect(80, 5, 90, 15), flip.TransformRect(PMRect(10, 5, 20, 15)));
}

TEST(ValueTypesTest, UIDRefAndUIDList) {
    int dbA = 0, dbB = 0;  // stand-ins: only the addresses are used
    IDataBase* a = reinterpret_cast<IDataBase*>(&dbA);
    IDataBase* b = reinterpret_cast<IDataBase*>(&dbB);

    EXPECT_FALSE(UIDRef::gNull.IsValid());
    EXPECT_EQ(kInvalidUIDRef, UIDRef::gNull);
    // A reference is valid only with both a database and a valid UID; the same UID in two
    // databases names two different objects.
    EXPECT_FALSE(UIDRef(a, kInvalidUID).IsValid());
    EXPECT_FALSE(UIDRef(nullptr, UID(5)).IsValid());
    EXPECT_TRUE(UIDRef(a, UID(5)).IsValid());
    EXPECT_NE(UIDRef(a, UID(5)), UIDRef(b, UID(5)));
    std::unordered_set<UIDRef> refs{UIDRef(a, UID(5)), UIDRef(a, UID(5)), UIDRef(b, UID(5))};
    EXPECT_EQ(2u, refs.size());

    UIDList list;
    EXPECT_TRUE(list.Append(UIDRef(a, UID(3))));  // adopts the database
    EXPECT_EQ(a, list.GetDataBase());
    list.Append(UID(9));
    list.Append(UID(4));
    // A list holds UIDs of one database, so a reference from another is refused and the length
    // stays 3.
    EXPECT_FALSE(list.Append(UIDRef(b, UID(8))));
    EXPECT_EQ(3, list.Length());
    EXPECT_EQ(1, list.Location(UID(9)));
    EXPECT_EQ(-1, list.Location(UID(8)));
    // The list stores 3, 9, 4; GetRef joins the UID at that index with the list's database.
    EXPECT_EQ(UIDRef(a, UID(4)), list.GetRef(2));
    EXPECT_EQ(kInvalidUID, list.At(3));
    EXPECT_EQ(kInvalidUID, list.At(-1));

    // Remove takes an index, not a UID: UID 3 goes and UID 9 moves down to index 0.
    list.Remove(0);
    list.Remove(7);  // out of range: ignored
    EXPECT_EQ(2, list.Length());
    EXPECT_EQ(UID(9), list[0]);
    EXPECT_EQ(0, list.Location(UID(9)));
}

}  // namespace
