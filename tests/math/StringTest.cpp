/*
 * Tests for String, TableDyn and DTable. A String built from null and one built from empty text
 * compare equal and act as one map key, yet isNull still tells them apart. Concatenating or
 * assigning from a null String yields an empty buffer that is not null, and every copy owns its
 * own buffer. TableDyn lays its records out row by row, and DTable lays them out column by column.
 * A DTable resize keeps its array unless the new size needs more records than the present one,
 * while allocate always replaces the array.
 */
#include "math/DTable.h"
#include "math/Pnt3d.h"
#include "math/String.h"
#include "math/TableDyn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

TEST(String, NullAndEmptyBothReadAsEmpty) {
    const String null(nullptr);
    const String empty("");
    EXPECT_TRUE(null == "");
    EXPECT_TRUE(empty == "");
    EXPECT_TRUE(null.isNull());
    EXPECT_FALSE(empty.isNull());
    EXPECT_STREQ(null.c_str(), "");
    EXPECT_TRUE(String().isNull());
    // Neither sorts before the other, so an ordered container treats null and empty as the same
    // key.
    EXPECT_FALSE(null < empty);
    EXPECT_FALSE(empty < null);
}

TEST(String, EqualityComparesTheWholeText) {
    const String s("abc");
    EXPECT_TRUE(s == "abc");
    EXPECT_FALSE(s == "ab");
    EXPECT_FALSE(s == "abcd");
    EXPECT_FALSE(s == "");
    EXPECT_FALSE(String("") == "a");
}

TEST(String, OrderIsBytewiseWithPrefixFirst) {
    struct Case { const char* a; const char* b; bool less; };
    const Case cases[] = {
        {"ab", "abc", true},    {"abc", "ab", false},  {"abc", "abd", true},
        {"abd", "abc", false},  {"abc", "abc", false}, {"", "a", true},
        {"a", "", false},       {"\xE9t\xE9", "a", true}, {"a", "\xE9", false},
        {"Z", "a", true},       {"\x7F", "\x80", false},
    };
    // By these expectations bytes compare as signed char. 0xE9 and 0x80 are negative as signed
    // chars, so they sort before 'a' and 0x7F, and 'Z' (0x5A) sorts before 'a' (0x61).
    for (const Case& c : cases) EXPECT_EQ(String(c.a) < String(c.b), c.less) << c.a << " < " << c.b;
    EXPECT_TRUE(String(nullptr) < String("a"));
}

TEST(String, MapKeysTreatNullAndEmptyAsOneKey) {
    std::map<String, int> m;
    m[String(nullptr)] = 1;
    // The empty key matches the null key inserted just before, so 2 overwrites 1 and the map ends
    // with three keys.
    m[String("")] = 2;
    m[String("b")] = 3;
    m[String("a")] = 4;
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[String()], 2);
    EXPECT_TRUE(m.begin()->first == "");
    EXPECT_TRUE(std::next(m.begin())->first == "a");
}

TEST(String, ConcatenationAlwaysHasABuffer) {
    EXPECT_TRUE(String("Camera") + String("0") == "Camera0");
    // Concatenating two null operands still allocates, which gives an empty result that is not
    // null.
    const String both = String(nullptr) + String(nullptr);
    EXPECT_FALSE(both.isNull());
    EXPECT_TRUE(both == "");
    EXPECT_TRUE(String(":") + "node" == ":node");
    EXPECT_TRUE("a" + String("b") == "ab");
}

TEST(String, AssignmentCopiesAndNullGivesEmpty) {
    String s("abc");
    s = String(nullptr);
    EXPECT_TRUE(s == "");
    EXPECT_FALSE(s.isNull());

    String t("text");
    const String& same = t;
    // Self-assignment through a reference must not free the text before copying it.
    t = same;
    EXPECT_TRUE(t == "text");
}

TEST(String, CopiesOwnTheirBuffers) {
    String* original = new String("node");
    const String copy(*original);
    EXPECT_NE(copy.buffer(), original->buffer());
    EXPECT_TRUE(copy == *original);
    delete original;
    EXPECT_TRUE(copy == "node");

    String assigned;
    {
        const String source("plug");
        assigned = source;
    }
    EXPECT_TRUE(assigned == "plug");
    EXPECT_TRUE(String(String(nullptr)).isNull());
}

TEST(String, PrintsItsText) {
    std::ostringstream out;
    // A null String writes nothing, so only the separator follows "a b".
    out << String("a b") << String(nullptr) << '|';
    EXPECT_EQ(out.str(), "a b|");
    EXPECT_EQ(String("four").length(), 4);
    EXPECT_EQ(String().length(), 0);
}

TEST(TableDyn, RecordsLieRowByRow) {
    TableDyn<Pnt3d> t(3, 8);
    EXPECT_EQ(t.rows(), 3);
    EXPECT_EQ(t.columns(), 8);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c) t(r, c) = Pnt3d(r, c, 0);
    // Row-major index is r * columns + c, so (1, 5) lies at 1 * 8 + 5 = 13.
    EXPECT_EQ(t.data()[1 * 8 + 5], Pnt3d(1, 5, 0));

    const TableDyn<Pnt3d> copy(t);
    t(1, 5) = Pnt3d(9, 9, 9);
    EXPECT_EQ(copy(1, 5), Pnt3d(1, 5, 0));
}

TEST(DTable, RecordsLieColumnByColumnOfWidth) {
    DTable<int> t;
    EXPECT_EQ(t.width(), 0);
    EXPECT_EQ(t.data(), nullptr);
    t.resize(4, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) t(i, j) = 10 * i + j;
    // Column-major index is i + width * j, so (2, 1) lies at 2 + 4 * 1 = 6 and holds 10 * 2 + 1 =
    // 21.
    EXPECT_EQ(t.data()[2 + 4 * 1], 21);
}

TEST(DTable, ShrinkingKeepsTheArrayGrowingReplacesIt) {
    DTable<double> t;
    t.resize(10, 10);
    const double* big = t.data();
    // Going from 100 records to 25 reuses the array, so the pointer is unchanged.
    t.resize(5, 5);
    EXPECT_EQ(t.data(), big);
    EXPECT_EQ(t.width(), 5);
    EXPECT_EQ(t.height(), 5);
    t.resize(5, 5);
    EXPECT_EQ(t.data(), big);
    t.resize(11, 10);  // more than the 25 records of the present size: a new array
    EXPECT_EQ(t.width(), 11);
    t(10, 9) = 1.0;  // the last record of the new array is addressable

    DTable<double> small;
    small.resize(5, 5);
    // Going from 25 records to 64 needs a new array; writing (7, 7) checks that it is large
    // enough.
    small.resize(8, 8);
    EXPECT_EQ(small.width(), 8);
    small(7, 7) = 2.0;
}

TEST(DTable, AllocateAlwaysTakesAFreshArrayAndCopiesAreDeep) {
    DTable<int> t;
    t.allocate(2, 2);
    t(1, 1) = 7;
    DTable<int> copy(t);
    t(1, 1) = 8;
    EXPECT_EQ(copy(1, 1), 7);
    copy.allocate(1, 1);
    EXPECT_EQ(copy.width(), 1);
    copy = t;
    EXPECT_EQ(copy(1, 1), 8);
    // Allocating zero records leaves no array at all.
    t.allocate(0, 0);
    EXPECT_EQ(t.data(), nullptr);
}
