/*
 * Checks how command parameters read their values from an argument line. tokenize splits on blanks
 * only and stops at the first line end. Each parameter type looks for its own flag and takes the
 * first occurrence; when the flag is absent it uses its default, or fails with a "needs to be
 * specified" message, while a flag with an unusable value fails without one. Numbers follow
 * CommandNumber's point form whatever the C locale, and a string parameter may stand for the Nth
 * selected node.
 */
#include "CommandFixture.h"

#include "commands/CommandNumber.h"
#include "commands/ParameterInt.h"
#include "commands/ParameterPnt3d.h"
#include "commands/ParameterSignal.h"
#include "commands/ParameterString.h"
#include "commands/ParameterVec3d.h"

#include <clocale>
#include <climits>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <vector>

namespace {

TEST(ParameterTokens, OnlyBlanksSeparateAndALineEndEndsTheText) {
    using Tokens = Parameter::Tokens;
    EXPECT_EQ(Parameter::tokenize("   -a  b   "), (Tokens{"-a", "b"}));
    // Tabs and carriage returns do not separate and stay inside the tokens.
    EXPECT_EQ(Parameter::tokenize("-a\tb c\rd"), (Tokens{"-a\tb", "c\rd"}));
    // Everything from the first newline on is dropped, so "-c d" is never seen.
    EXPECT_EQ(Parameter::tokenize("-a b\n-c d"), (Tokens{"-a", "b"}));
    EXPECT_EQ(Parameter::tokenize("-a b \n -c"), (Tokens{"-a", "b"}));
    EXPECT_EQ(Parameter::tokenize(""), Tokens{});
    EXPECT_EQ(Parameter::tokenize("\n-a"), Tokens{});
}

// One ParameterInt case: the argument line, whether parse succeeds, and the value expected when it
// does.
struct IntCase {
    const char* args;
    bool ok;
    int value;
};

TEST(ParameterIntTest, DigitsOnlyAndWithin32Bits) {
    // Leading zeros are read (007 is 7); signs, points and a missing value are refused; INT_MAX
    // fits and one more does not; the first -level wins; -Level is no match, so the default 9
    // stands, as it does for an empty line.
    const std::vector<IntCase> cases = {
        {"-level 3", true, 3},         {"-level 007", true, 7},
        {"-level -3", false, 0},       {"-level +3", false, 0},
        {"-level 3.0", false, 0},      {"-level", false, 0},
        {"-level 2147483647", true, INT_MAX},
        {"-level 2147483648", false, 0}, {"-level 99999999999999999999", false, 0},
        {"-level 4 -level 5", true, 4}, {"-Level 4", true, 9},  // flags match case exactly
        {"", true, 9},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.args);
        ParameterInt level(9, "level");
        String message("");
        EXPECT_EQ(level.parse(c.args, message), c.ok);
        EXPECT_TRUE(message == "");  // an unusable value leaves no message
        if (c.ok) {
            EXPECT_EQ(level.getInt(), c.value);
        }
    }
    // With no default the parameter is required, and its absence is the one failure that writes a
    // message.
    ParameterInt required("count");
    String message("");
    EXPECT_FALSE(required.parse("-level 3", message));
    EXPECT_STREQ(message.c_str(), "Parameter \"count\" needs to be specified");
}

TEST(CommandNumberTest, PointNumberForm) {
    // The accepted form is an optional minus, digits, an optional point with digits, and an
    // exponent only after a point; a lone "-" or "." passes.
    for (const char* yes : {"1", "-1", "1.", ".5", "-.5", "1.5e3", "2.E-4", "-", ".", "0.e+12", "12.34"}) {
        EXPECT_TRUE(CommandNumber::isPointNumber(yes)) << yes;
    }
    // Refused: a plus sign, an exponent with no point before it, an exponent without digits, other
    // separators, hex, words and suffixes.
    for (const char* no : {"+1", "1e5", "1.5e", "1,5", "0x10", "1.5e+", "--1", "1..2", "inf", "nan", "1.5f"}) {
        EXPECT_FALSE(CommandNumber::isPointNumber(no)) << no;
    }
}

TEST(ParameterPnt3dTest, ThreeNumbersAfterTheFlag) {
    ParameterPnt3d p0("p0");
    String message("");
    ASSERT_TRUE(p0.parse("-p0 1.e5 -.5 2.E-4", message));
    EXPECT_EQ(p0.getPnt3d(), Pnt3d(100000, -0.5, 0.0002));
    // "-" and "." read as zero.
    ASSERT_TRUE(p0.parse("-p0 - . 7", message));
    EXPECT_EQ(p0.getPnt3d(), Pnt3d(0, 0, 7));
    EXPECT_FALSE(p0.parse("-p0 1e5 0 0", message));
    EXPECT_FALSE(p0.parse("-p0 1 2", message));
    // The flag is present each time, so these failures stay silent and message stays empty.
    EXPECT_FALSE(p0.parse("-p0 1 2 -p1 4 5 6", message));  // "-p1" is its third number
    EXPECT_TRUE(message == "");
    EXPECT_FALSE(p0.parse("-p1 1 2 3", message));
    EXPECT_STREQ(message.c_str(), "Parameter \"p0\" needs to be specified");

    ParameterPnt3d withDefault(Pnt3d(1, 2, 3), "p");
    ASSERT_TRUE(withDefault.parse("", message));
    EXPECT_EQ(withDefault.getPnt3d(), Pnt3d(1, 2, 3));
    // A getter of another type gives a zero value rather than failing.
    EXPECT_EQ(withDefault.getVec3d(), Vec3d(0, 0, 0));  // another type's getter: zero value
}

TEST(ParameterVec3dTest, SameFormAsPoints) {
    ParameterVec3d v(Vec3d(0, 0, 1), "up");
    String message("");
    ASSERT_TRUE(v.parse("-up 1 -2 3.5", message));
    EXPECT_EQ(v.getVec3d(), Vec3d(1, -2, 3.5));
    EXPECT_FALSE(v.parse("-up 1 2 x", message));
    // "-other" leaves -up absent, so parse succeeds and the default stands.
    ASSERT_TRUE(v.parse("-other", message));
    EXPECT_EQ(v.getVec3d(), Vec3d(0, 0, 1));
    EXPECT_STREQ(v.usageHint().c_str(), "<x, y, z>");
}

TEST(ParameterSignalTest, NeverFails) {
    ParameterSignal multiple("multiple");
    String message("");
    EXPECT_TRUE(multiple.parse("-path :A", message));
    EXPECT_FALSE(multiple.getSignal());
    // A repeated flag is fine: the signal only tells whether the flag appears.
    EXPECT_TRUE(multiple.parse("-multiple -multiple", message));
    EXPECT_TRUE(multiple.getSignal());
    EXPECT_EQ(multiple.getInt(), 0);
    EXPECT_TRUE(multiple.getString() == "");
    EXPECT_STREQ(multiple.usageHint().c_str(), "");
}

TEST(ParameterStringTest, WordsDefaultsAndMissingValues) {
    ParameterString path(":", "path", 0);
    String message("");
    // The word after the flag is taken even when it starts with '-'.
    ASSERT_TRUE(path.parse("-path -type", message));
    EXPECT_STREQ(path.getString().c_str(), "-type");
    ASSERT_TRUE(path.parse("-path :A -path :B", message));
    EXPECT_STREQ(path.getString().c_str(), ":A");
    ASSERT_TRUE(path.parse("-type Clock", message));
    EXPECT_STREQ(path.getString().c_str(), ":");
    // A flag with no value after it fails even though the parameter has a default.
    EXPECT_FALSE(path.parse("-type Clock -path", message));  // the default does not rescue it
    EXPECT_STREQ(message.c_str(), "Parameter \"path\" needs to be specified");
}

using ParameterSelectionTest = CommandFixture;

TEST_F(ParameterSelectionTest, AbsentPathStandsForTheNthSelectedNode) {
    run("new -type Thing");
    run("new -type Thing");
    // The numbers 1 and 2 stand for the first and second selected node when the flag is absent;
    // nothing is selected yet, so child fails.
    ParameterString first("child", 1);
    ParameterString second("parent", 2);
    ParameterString secondWithDefault(":", "parent", 2);
    String message("");
    EXPECT_FALSE(first.parse("", message));
    EXPECT_STREQ(message.c_str(), "Parameter \"child\" needs to be specified");

    run("select -path :Thing1");
    run("select -multiple -path :Thing0");
    ASSERT_TRUE(first.parse("", message));
    // Selection order, not name order: Thing1 was selected first.
    EXPECT_STREQ(first.getString().c_str(), ":Thing1");  // selected first
    ASSERT_TRUE(second.parse("", message));
    EXPECT_STREQ(second.getString().c_str(), ":Thing0");
    ASSERT_TRUE(second.parse("-parent :Gizmo0", message));
    EXPECT_STREQ(second.getString().c_str(), ":Gizmo0");

    // Selecting Thing0 again with -multiple takes it off, leaving one node selected.
    run("select -multiple -path :Thing0");  // one node left selected
    EXPECT_FALSE(second.parse("", message));
    // With too few nodes selected, the default ":" is used where there is one.
    ASSERT_TRUE(secondWithDefault.parse("", message));
    EXPECT_STREQ(secondWithDefault.getString().c_str(), ":");
}

// Numbers mean the same whatever the locale: a decimal comma locale must not change "set" or a
// point parameter.
TEST_F(ParameterSelectionTest, NumbersIgnoreTheLocale) {
    // nullptr where no decimal-comma locale is installed; the checks then run under the default
    // locale.
    const char* chosen = useDecimalCommaLocale();
    if (chosen != nullptr) {
        EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    }
    EXPECT_DOUBLE_EQ(CommandNumber::toDouble("2.5"), 2.5);
    ParameterPnt3d p("p");
    String message("");
    ASSERT_TRUE(p.parse("-p 1.5 2.25 -3.5", message));
    run("new -type Thing");
    run("set -path :Thing0.w -value 0.75");
    const double w = node(":Thing0")->getDouble("w");
    // The C numeric locale is restored before the comparisons and for the tests that follow.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(p.getPnt3d(), Pnt3d(1.5, 2.25, -3.5));
    EXPECT_DOUBLE_EQ(w, 0.75);
    // The skip is reported last, after the checks have run.
    if (chosen == nullptr) GTEST_SKIP() << "no decimal-comma locale installed";
}

}  // namespace
