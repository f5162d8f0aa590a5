// The scene-file text of plugs and blocks: value texts of every type (NaN and infinities
// included), the record layout, a write -> read -> write round trip, and damaged records.

#include "TestNode.h"

#include "graph/FixupMap.h"
#include "graph/Plug.h"
#include "graph/PlugBBox3d.h"
#include "graph/PlugNodeList.h"
#include "graph/PointerMap.h"
#include "graph/TPlug.h"
#include "math/Mat2i.h"
#include "math/Mat3d.h"
#include "math/Mat4d.h"
#include "math/Pnt2d.h"
#include "math/Pnt3d.h"
#include "math/Rgb3d.h"
#include "math/TwistLog.h"
#include "math/Vec3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <list>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using plugtest::TestNode;

namespace {

// Quiet NaN and infinity go into the "p3" point so the value texts below show how non-finite
// numbers are written and read back.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Only the value part of a plug's record: writeValue leaves out the type, id, name, flags, index
// and link lists that write adds around it.
std::string valueText(Plug* p)
{
    std::ostringstream out;
    p->writeValue(out);
    return out.str();
}

// Ids are addresses: replace each by the order of its first appearance.
std::string withoutIds(const std::string& text)
{
    // Ids are written as long decimal numbers, so any run of nine or more digits counts as one;
    // for example "123456789 5 123456789 987654321" becomes "#0 5 #0 #1".
    static const std::regex id("[0-9]{9,}");
    std::map<std::string, int> seen;
    std::string out;
    auto begin = std::sregex_iterator(text.begin(), text.end(), id);
    std::size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        // Copies the text between the end of the previous match and the start of this one
        // unchanged.
        out += text.substr(last, static_cast<std::size_t>(it->position()) - last);
        // emplace keeps the number of an id already seen, and seen.size() is read before any
        // insertion, so a new id gets the next number, starting at 0.
        const auto found = seen.emplace(it->str(), static_cast<int>(seen.size()));
        out += "#" + std::to_string(found.first->second);
        last = static_cast<std::size_t>(it->position() + it->length());
    }
    // The text after the last match, or the whole text if there was none.
    return out + text.substr(last);
}

// A node whose block holds one plug of nearly every value type, plus a computed plug, a signal and
// an element plug, shared by all tests below.
class PlugRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataBlock& b = node.block();
        b.addBool(true, "b", true, true);
        b.addInt(-7, -10, 10, "i", true, true);
        b.addDouble(0.123456789, 0, 1, "d", true, true);
        b.addString(String("two words,\n{braces} [x]"), "s", true, true);
        b.addString(String(""), "e", true, true);
        b.addPnt2d(Pnt2d(1.5, -2), "p2", true, true);
        b.addMat2i(Mat2i(1, -2, 3, 4), "vp", true, true);
        b.addPnt3d(Pnt3d(nan, inf, -inf), "p3", true, true);
        b.addVec3d(Vec3d(1e-5, 1e6, 0), "v3", true, true);
        b.addRgb3d(Rgb3d(0.25, 0.5, 1), "c", true, true);
        b.addMat3d(Mat3d::identity(), "m3", true, true);
        b.addTwistLog(TwistLog(1, 2, 3, 4, 5, 6), "t", true, true);
        b.addMat4d(Mat4d::identity(), "m4", true, true);
        b.addIntArray(3, 4, "ia", true, true);
        b.addDoubleArray(2, 0.5, "da", true, true);
        b.addPnt2dArray(1, Pnt2d(1, 2), "p2a", true, true);
        b.addPnt3dArray(2, Pnt3d(1, 2, 3), "p3a", true, true);
        b.addVec3dArray(1, Vec3d(4, 5, 6), "v3a", true, true);
        b.addTwistLogArray(1, TwistLog(1, 2, 3, 4, 5, 6), "ta", true, true);
        b.addPnt2dList("ci", true, true);
        // "out" is the only plug here made with both flags false; "d" affects it, so its record
        // shows a dependency and no value.
        b.addDouble(2, 0, 5, "out", false, false);
        b.addSignal("sig", false, true);
        b.affects("d", "out");
        b.plug("p3a[1].y");  // an element plug, written inside its compound's record
        // Registration lets Plug::creatorFor and the block reader find these two types by name, as
        // the NodeList record in the last test needs.
        Plug::registerType(PlugBBox3d::staticTypeName(), &PlugBBox3d::create);
        Plug::registerType(PlugNodeList::staticTypeName(), &PlugNodeList::create);
    }

    // Reads text into a fresh block, as a load does (fix-up pass, then finishLoad).
    bool load(const std::string& text, TestNode& into, std::string* err = nullptr)
    {
        std::istringstream in(text);
        PointerMap pointers;
        FixupMap fixups;
        std::list<Plug*> unstored;
        // Both streams are captured so a failing load prints nothing. The error text is returned
        // to the caller, and stdout is thrown away.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const bool read = into.block().read(in, pointers, fixups, unstored);
        bool finished = true;
        // Fix-ups and finishLoad run only after a successful read. The capture is still ended
        // below on either path.
        if (read) {
            fixups.apply(pointers, false);
            finished = DataBlock::finishLoad({&into.block()});
        }
        testing::internal::GetCapturedStdout();
        const std::string e = testing::internal::GetCapturedStderr();
        if (err) *err = e;
        // True only when the read and finishLoad both succeed; a read failure leaves finished at
        // its initial true but still yields false.
        return read && finished;
    }

    // The whole block: its counter, then every plug record.
    std::string text(TestNode& n)
    {
        std::ostringstream out;
        n.block().write(out);
        return out.str();
    }

    TestNode node;
};

TEST_F(PlugRecordTest, ValueTextsOfEveryTypeReadBack)
{
    // The expected texts follow the writer's rules. A bounded number is followed by its minimum
    // and maximum. A string is written as its length, 23 here, then its text. Matrices and arrays
    // end each item with a blank. An array starts with its count, so "ia" is 3 then three 4s.
    // Doubles carry six significant digits, so 0.123456789 becomes 0.123457.
    const std::string words = "two words,\n{braces} [x]";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"b", "1"},
        {"i", "-7 -10 10"},
        {"d", "0.123457 0 1"},
        {"s", std::to_string(words.size()) + " " + words},
        {"e", "0 "},
        {"p2", "1.5 -2"},
        {"vp", "1 -2 3 4 "},
        {"p3", "nan inf -inf -1.79769e+308 1.79769e+308"},
        {"v3", "1e-05 1e+06 0 -1.79769e+308 1.79769e+308"},
        {"c", "0.25 0.5 1 0 1"},
        {"m3", "1 0 0 0 1 0 0 0 1 "},
        {"t", "1 2 3 4 5 6"},
        {"m4", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 "},
        {"ia", "3 4 4 4 "},
        {"da", "2 0.5 0.5 "},
        {"p2a", "1 1 2 "},
        {"p3a", "2 1 2 3 1 2 3 "},
        {"v3a", "1 4 5 6 "},
        {"ta", "1 1 2 3 4 5 6 "},
        {"ci", "0 "},
        {"du", "0.25 -3.40282e+38 3.40282e+38"},
    };
    // Added here rather than in SetUp; its texts show the float range written as its bounds.
    node.block().addDoubleUnbounded(0.25, "du", false, true);
    for (const auto& k : cases) {
        Plug* p = node.block().plug(k.first);
        ASSERT_NE(p, nullptr) << k.first;
        EXPECT_EQ(valueText(p), k.second) << k.first;
        // A fresh plug of the type reads the text back to the same text.
        Plug* fresh = Plug::creatorFor(p->typeName().c_str())(&node.block());
        // A trailing blank ends the last token before the stream's end.
        std::istringstream in(k.second + " ");
        EXPECT_TRUE(fresh->readValue(in)) << k.first;
        EXPECT_EQ(valueText(fresh), k.second) << k.first;
        delete fresh;
    }
    // A box reads six numbers and writes them back unchanged, a NaN among them.
    Plug* box = PlugBBox3d::create(&node.block());
    std::istringstream boxIn("1 2 3 4 5 nan");
    EXPECT_TRUE(box->readValue(boxIn));
    EXPECT_EQ(valueText(box), "1 2 3 4 5 nan");
    delete box;
}

TEST_F(PlugRecordTest, RecordLayout)
{
    DataBlock& b = node.block();
    Plug* out = b.plug("out");
    // "out" writes nothing between its index and its value id, hence the two blanks.
    EXPECT_EQ(withoutIds([&] { std::ostringstream o; out->write(o); return o.str(); }()),
              "Double #0  out out 2 " + std::to_string(out->index()) + "  #1 [0][0][0]");
    Plug* d = b.plug("d");
    EXPECT_EQ(withoutIds([&] { std::ostringstream o; d->write(o); return o.str(); }()),
              "Double #0  d d 20 " + std::to_string(d->index()) + " 0.123457 0 1 #1 [0][#2][0]");
    TestNode fresh("F");
    fresh.block().addPnt3d(Pnt3d(0, 0, 0), "p", false, true);
    std::ostringstream o;
    fresh.block().plug("p")->write(o);
    // No element plug of "p" exists yet, so each of its three components is written as 0 inside
    // the braces.
    EXPECT_NE(o.str().find("[0][0][0]{0,\n0,\n0}"), std::string::npos) << o.str();
    // Element 0 writes its compound's value id.
    Plug* x = fresh.block().plug("p.x");
    EXPECT_EQ(Plug::idOf(*x->dataRef()), Plug::idOf(&fresh.block().plug("p")->getPnt3d()));
    TestNode empty("E");
    // An empty block writes a counter of 0 and no records.
    EXPECT_EQ(text(empty), "{\n0\n\n}\n");
}

TEST_F(PlugRecordTest, BlockRoundTripKeepsValuesLinksAndSharedStorage)
{
    TestNode other("O");
    DataBlock& o = other.block();
    o.addDouble(0, -9, 9, "x", true, true);
    o.addDouble(0, -9, 9, "y", false, false);
    o.addPnt3d(Pnt3d(0, 0, 0), "q", true, true);
    o.affects("x", "y");
    // Three cross-block links: a plain value, a whole point, and an element of an array item.
    ASSERT_TRUE(Plug::connect(node.block().plug("d"), o.plug("x")));
    ASSERT_TRUE(Plug::connect(node.block().plug("p3"), o.plug("q")));
    o.addDouble(0, -9, 9, "z", true, true);
    ASSERT_TRUE(Plug::connect(node.block().plug("p3a[1].y"), o.plug("z")));
    // Both blocks go into one text so they are read in order from a single stream.
    const std::string first = text(node) + text(other);

    TestNode n2("N2");
    TestNode o2("O2");
    std::istringstream in(first);
    PointerMap pointers;
    FixupMap fixups;
    std::list<Plug*> unstored;
    testing::internal::CaptureStderr();
    // Both reads share one PointerMap and FixupMap, so ids that name plugs of the other block
    // resolve. The fix-ups are applied once, after both blocks are read.
    ASSERT_TRUE(n2.block().read(in, pointers, fixups, unstored));
    ASSERT_TRUE(o2.block().read(in, pointers, fixups, unstored));
    ASSERT_TRUE(fixups.apply(pointers, true));
    ASSERT_TRUE(DataBlock::finishLoad({&n2.block(), &o2.block()}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Same text up to ids and the counters (second line of each block).
    auto withoutCounters = [](std::string t) {
        return std::regex_replace(t, std::regex("\\{\n[0-9]+\n"), "{\nN\n");
    };
    EXPECT_EQ(withoutCounters(withoutIds(text(n2) + text(o2))), withoutCounters(withoutIds(first)));
    // Every plug ever made in the block has a record, and each record takes a new index.
    EXPECT_EQ(n2.block().plugCounter(), node.block().plugCounter() * 2);

    // The linked plugs share storage again after the load, not just equal values.
    EXPECT_EQ(*o2.block().plug("x")->dataRef(), *n2.block().plug("d")->dataRef());
    EXPECT_TRUE(std::isnan(o2.getPnt3d("q").x));
    // "y" is computed and not stored, so it returns dirty and is listed once among the unstored
    // plugs.
    EXPECT_TRUE(o2.block().plug("y")->isDirty());
    EXPECT_EQ(std::count(unstored.begin(), unstored.end(), o2.block().plug("y")), 1);
    n2.setDouble("d", 0.5);
    EXPECT_EQ(o2.getDouble("x"), 0.5);
    // Element y of item 1 of Pnt3d(1, 2, 3) is 2, and z reads it through the link.
    EXPECT_EQ(n2.block().plug("p3a[1].y")->getDouble(), 2.0);
    EXPECT_EQ(o2.getDouble("z"), 2.0);
    // Changing the array item reaches z through the element link, so the element still points into
    // the array's storage.
    n2.setPnt3dArrayAt("p3a", 1, Pnt3d(0, 8, 0));
    EXPECT_EQ(o2.getDouble("z"), 8.0);
    EXPECT_EQ(n2.getString("s"), String("two words,\n{braces} [x]"));
}

TEST_F(PlugRecordTest, DamagedRecordsFailWithAnErrorAndNoHarm)
{
    // The texts cover an empty or unterminated block, an unknown type, short values, non-numbers,
    // out-of-range bools, counts and lengths, unterminated or misbracketed link lists, and
    // out-of-range, mistyped, repeated or negative element records.
    const char* cases[] = {
        "",
        "{\n0\n",
        "{\n0\nFoo 1  a a 16 0 [0][0][0]\n}\n",
        "{\n0\nDouble 1  d d 16 0 1.5 0",
        "{\n0\nDouble 1  d d 16 0 abc 0 1 0 [0][0][0]\n}\n",
        "{\n0\nBool 1  b b 16 0 5 0 [0][0][0]\n}\n",
        "{\n0\nIntArray 1  a a 16 0 -3 0 [0][0][0]{}\n}\n",
        "{\n0\nIntArray 1  a a 16 0 2000000000 1 2 0 [0][0][0]{}\n}\n",
        "{\n0\nString 1  s s 16 0 999999999 abc 0 [0][0][0]\n}\n",
        "{\n0\nString 1  s s 16 0 -5 abc 0 [0][0][0]\n}\n",
        "{\n0\nDouble 1  d d 16 0 1 0 1 0 [0][1,2",
        "{\n0\nDouble 1  d d 16 0 1 0 1 0 (0)[0][0]\n}\n",
        "{\n0\nPnt3d 1  p p 16 0 1 2 3 -1 1 5 [0][0][0]{Double 2  7 7 16 1 0 0 1 6 [0][0][0]}\n}\n",
        "{\n0\nPnt3d 1  p p 16 0 1 2 3 -1 1 5 [0][0][0]{Int 2  0 0 16 1 0 0 1 6 [0][0][0]}\n}\n",
        "{\n0\nPnt3d 1  p p 16 0 1 2 3 -1 1 5 [0][0][0]{Double 2  0 0 16 1 0 0 1 6 [0][0][0],\n"
        "Double 3  0 0 16 1 0 0 1 6 [0][0][0]}\n}\n",
        "{\n0\nPnt3dArray 1  a a 16 0 1 1 2 3 5 [0][0][0]{Pnt3d 2  -1 -1 16 1 1 2 3 0 1 6 [0][0][0]{}}\n}\n",
        // Links that only a damaged file holds: type mismatch, foreign dependency.
        "{\n0\nDouble 1  d d 16 0 1 0 1 5 [0][0][2],\nInt 2  i i 16 1 1 0 1 6 [1][0][0]\n}\n",
        "{\n0\nDouble 1  d d 16 0 1 0 1 5 [0][0][2],\nDouble 2  e e 16 1 1 0 1 6 [0][0][0]\n}\n",
    };
    for (const char* k : cases) {
        TestNode into("L");
        // A plug that exists before the load, so the checks below also cover the block's prior
        // contents.
        into.block().addDouble(0, 0, 1, "old", false, false);
        std::string err;
        EXPECT_FALSE(load(k, into, &err)) << k;
        EXPECT_EQ(err.rfind("Error: ", 0), 0u) << k << "\n" << err;
        // Whatever was read is consistent: every plug has storage and sound links.
        for (Plug* p : into.block().plugs()) {
            // Plugs of type id 1 are exempt from the storage check.
            if (p->typeId() != 1) {
                EXPECT_NE(*p->dataRef(), nullptr) << k;
            }
            if (p->input()) {
                // Any input that survived has the same type as its output.
                EXPECT_EQ(p->input()->typeId(), p->typeId()) << k;
            }
        }
    }
}

// A link that would close a cycle is one no command makes: it is dropped with the line that
// names it, as "connect" refuses it, and the rest of the record loads.
TEST_F(PlugRecordTest, ALinkThatWouldCloseACycleIsDroppedAndTheRestLoads)
{
    struct Case {
        const char* what;
        const char* text;
        const char* dropped;  // the plug whose input goes
        const char* kept;     // a plug whose input stays, or null
    };
    // In each text the bracket lists are input, affected plugs and outputs. The first case makes d
    // and e each other's input. The second makes d read e while d affects e. The third makes p.x
    // (id 3) read q.x (id 4) while p affects q.
    const Case cases[] = {
        {"two plugs read each other", "{\n0\nDouble 1  d d 16 0 1 0 1 5 [2][0][2],\nDouble 2  e e 16 1 1 0 1 6 [1][0][1]\n}\n",
         "d", "e"},
        {"d reads e, which the node computes from d",
         "{\n0\nDouble 1  d d 16 0 1 0 1 5 [2][2][0],\nDouble 2  e e 16 1 1 0 1 6 [0][0][1]\n}\n", "d", nullptr},
        {"a component of p reads q, which the node computes from p",
         "{\n0\nPnt3d 1  p p 16 0 1 2 3 -1 1 5 [0][2][0]{Double 3  0 0 16 2 1 0 0 5 [4][0][0],\n0,\n0},\n"
         "Pnt3d 2  q q 16 1 1 2 3 -1 1 6 [0][0][0]{Double 4  0 0 16 3 7 0 0 6 [0][0][3],\n0,\n0}\n}\n",
         "p.x", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestNode into("L");
        std::string err;
        ASSERT_TRUE(load(k.text, into, &err)) << err;
        // Named by its whole path: the node "L" has no parent, so its path is empty.
        const std::string named = std::string(".") + (std::string(k.dropped) == "p.x" ? "p.0" : k.dropped);
        EXPECT_EQ(err, "Error: input of " + named + " dropped: its input would close a cycle.\n");
        EXPECT_EQ(into.block().plug(k.dropped)->input(), nullptr);
        for (Plug* p : into.block().plugs()) {
            EXPECT_NE(*p->dataRef(), nullptr) << p->name();
            // After a link is dropped, every remaining output still names its source as its input.
            for (Plug* o : p->outputs()) EXPECT_EQ(o->input(), p) << p->name();
        }
        if (k.kept) {
            Plug* kept = into.block().plug(k.kept);
            ASSERT_NE(kept->input(), nullptr);
            // A kept link still shares its source's storage.
            EXPECT_EQ(*kept->dataRef(), *kept->input()->dataRef());
        }
    }
}

TEST_F(PlugRecordTest, UnresolvedIdsAreDroppedWithoutFailingTheLoad)
{
    TestNode into("L");
    // Ids 99 and 98 are defined nowhere, so d's input and output fix-ups find nothing. The
    // NodeList "n" holds an empty list.
    const char* t = "{\n3\nDouble 1  d d 16 0 1 0 1 5 [99][0][98],\nNodeList 2  n n 0 1  0 [0][0][0]\n}\n";
    std::string err;
    EXPECT_TRUE(load(t, into, &err)) << err;
    EXPECT_EQ(into.block().plug("d")->input(), nullptr);
    EXPECT_TRUE(into.block().plug("d")->outputs().empty());
    // The file sets the counter to 3, and each of the two records takes a new number: 3 + 2 = 5.
    EXPECT_EQ(into.block().plugCounter(), 5);
    EXPECT_TRUE(static_cast<std::list<DagNode*>*>(into.block().plug("n")->data())->empty());
    // The value read from the record survives the dropped links.
    EXPECT_EQ(into.getDouble("d"), 1.0);
}

}  // namespace
