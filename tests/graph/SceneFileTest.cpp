#include "DagNodeTestNodes.h"

#include "graph/FixupMap.h"
#include "graph/PointerMap.h"
#include "graph/SceneFile.h"
#include "graph/SceneTokens.h"
#include "graph/TPlug.h"
#include "support/SceneText.h"
#include "support/ScratchPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>

using namespace testnodes;

namespace {

std::string save(DagNode* root)
{
    std::ostringstream out;
    SceneFile::write(out, root);
    return out.str();
}

// Ids are addresses of the saving process; block counters grow with every load. Both are
// replaced so two saves of one scene compare equal.
std::string normalized(const std::string& text)
{
    static const std::regex id("\\b[0-9]{12,}\\b");
    static const std::regex counter("\\{\\n-?[0-9]+\\n");
    std::map<std::string, int> seen;
    std::string out;
    auto begin = std::sregex_iterator(text.begin(), text.end(), id);
    std::size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        out += text.substr(last, it->position() - last);
        auto found = seen.emplace(it->str(), static_cast<int>(seen.size()));
        out += "#" + std::to_string(found.first->second);
        last = it->position() + it->length();
    }
    out += text.substr(last);
    return std::regex_replace(out, counter, "{\nC\n");
}

// Every plug below node (elements included) has a value storage, Signal plugs aside, and every
// link is mirrored on both of its ends.
void expectSound(DagNode* node)
{
    std::list<DagNode*> nodes;
    node->collectTree(1 << 20, nodes);
    std::function<void(Plug*)> check = [&](Plug* p) {
        if (p->typeId() != 1) {
            EXPECT_NE(*p->dataRef(), nullptr) << p->node()->path() << "." << p->name();
        }
        if (Plug* in = p->input()) {
            int listed = 0;
            for (Plug* o : in->outputs())
                listed += o == p;
            EXPECT_EQ(listed, 1) << p->name();
        }
        for (Plug* o : p->outputs())
            EXPECT_EQ(o->input(), p);
        if (p->isCompound())
            for (auto& e : static_cast<TPlug*>(p)->elements())
                if (e.second)
                    check(e.second);
    };
    for (DagNode* n : nodes)
        for (Plug* p : n->dataBlock()->plugs())
            check(p);
}

class SceneFileTest : public SceneFixture {
protected:
    // :TestShape0 (:TestShape0:TestShape1), :TestPlain0, :TestPlain1, linked across nodes.
    void buildScene()
    {
        shape0 = make("TestShape", root);
        shape1 = make("TestShape", shape0);
        plain0 = make("TestPlain", root);
        plain1 = make("TestPlain", root);
        shape0->setDouble("a", 3.5);
        shape0->setPnt3d("p", Pnt3d(1, 2, 3));
        shape0->setString("label", String("two words,\n{braces} [x]"));
        shape0->setInt("sel", 1);
        Mat4d m = Mat4d::identity();
        m[12] = 0.123456789;
        plain0->setMat4d("m", m);
        plain1->setPnt3dArrayAt("pts", 1, Pnt3d(4, 5, 6));
        plain1->plug(String("pts[1].y"));
        plain1->setPnt2dList("ci", std::list<Pnt2d>{Pnt2d(0, 1), Pnt2d(5, 2)});
        DagNode::connect(root, String("renderIn"), shape0, String("renderIn"));
        DagNode::connect(shape0, String("renderIn"), shape1, String("renderIn"));
        DagNode::connect(shape0, String("a"), plain0, String("in"));
        DagNode::connect(shape0, String("p.y"), shape1, String("a"));
        DagNode::connect(plain0, String("out"), plain1, String("in"));
        DagNode::connect(shape0, String("p"), shape1, String("p"));
    }

    bool load(const std::string& text, std::string* err = nullptr, std::string* out = nullptr)
    {
        std::istringstream in(text);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const bool ok = SceneFile::load(in, root);
        const std::string e = testing::internal::GetCapturedStderr();
        const std::string o = testing::internal::GetCapturedStdout();
        if (err)
            *err = e;
        if (out)
            *out = o;
        return ok;
    }

    DagNode* shape0 = nullptr;
    DagNode* shape1 = nullptr;
    DagNode* plain0 = nullptr;
    DagNode* plain1 = nullptr;
};

TEST_F(SceneFileTest, RecordLayoutOfAnEmptyNode)
{
    DagNode::clearScene(root);
    const std::string text = save(root);
    const std::string prefix = "4.17a\nTestRoot ";
    ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
    EXPECT_NE(text.find(" TestRoot0 0\n{\n0\n\n}\n{\n}\n"), std::string::npos) << text;
}

TEST_F(SceneFileTest, SaveLoadSaveGivesTheSameTextUpToIdsAndCounters)
{
    buildScene();
    const std::string first = save(root);
    std::string err;
    ASSERT_TRUE(load(first, &err)) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(DagNode::root(), root);
    const std::string second = save(root);
    EXPECT_EQ(normalized(second), normalized(first));
    EXPECT_NE(second, first);  // new objects, new ids
    expectSound(root);

    ASSERT_TRUE(load(second));  // loading twice gives the same scene again
    EXPECT_EQ(normalized(save(root)), normalized(first));
}

TEST_F(SceneFileTest, ABlockCounterAtTheTopOfTheIntRangeStaysThere)
{
    // Every plug record and every element plug made later takes a number from the counter: a
    // file may set it to the largest int, which must not overflow.
    buildScene();
    const std::string text = std::regex_replace(save(root), std::regex("\\{\\n[0-9]+\\n"),
                                                "{\n2147483647\n");
    std::string err;
    ASSERT_TRUE(load(text, &err)) << err;
    DagNode* loaded = DagNode::findNodeByPath(String(":TestShape0"));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->plug(String("p.z")), nullptr);
    EXPECT_EQ(loaded->dataBlock()->plugCounter(), 2147483647);
    expectSound(root);
}

TEST_F(SceneFileTest, LoadedSceneHasValuesLinksAndDirtyComputedPlugs)
{
    buildScene();
    const std::string text = save(root);
    DagNode::clearScene(root);
    root->init();
    ASSERT_TRUE(load(text));

    DagNode* s0 = DagNode::findNodeByPath(String(":TestShape0"));
    DagNode* s1 = DagNode::findNodeByPath(String(":TestShape0:TestShape1"));
    DagNode* p0 = DagNode::findNodeByPath(String(":TestPlain0"));
    DagNode* p1 = DagNode::findNodeByPath(String(":TestPlain1"));
    ASSERT_TRUE(s0 && s1 && p0 && p1);
    EXPECT_STREQ(root->name().c_str(), "TestRoot0");
    EXPECT_DOUBLE_EQ(s0->getDouble("a"), 3.5);
    EXPECT_STREQ(s0->getString("label").c_str(), "two words,\n{braces} [x]");
    EXPECT_EQ(s0->getInt("sel"), 1);
    EXPECT_DOUBLE_EQ(p0->getMat4d("m")[12], 0.123457);  // six significant digits

    // Links and shared storage were rebuilt between the new objects.
    EXPECT_EQ(p0->plug(String("in"))->input(), s0->plug(String("a")));
    s0->setDouble("a", 10.0);
    EXPECT_DOUBLE_EQ(p0->getDouble("in"), 10.0);
    EXPECT_DOUBLE_EQ(p1->getDouble("out"), 12.0);  // through the unstored, recomputed "out"
    s0->setPnt3d("p", Pnt3d(4, 5, 6));
    EXPECT_DOUBLE_EQ(s1->getDouble("a"), 5.0);      // element p.y feeds s1.a
    EXPECT_DOUBLE_EQ(s1->getPnt3d("p").z, 6.0);     // s1.p shares s0.p
    root->setInt("renderIn", 2);
    EXPECT_EQ(s1->getInt("renderIn"), 2);

    // The nodes whose plugs feed others know it from the file.
    EXPECT_TRUE(s0->hasFedAPlug());
    EXPECT_TRUE(p0->hasFedAPlug());
    EXPECT_FALSE(s1->hasFedAPlug());
    EXPECT_FALSE(p1->hasFedAPlug());

    // Unstored plugs come back dirty and are computed on their first read.
    EXPECT_TRUE(s1->plug(String("b"))->isDirty());
    computeCount().clear();
    EXPECT_DOUBLE_EQ(s1->getDouble("b"), 10.0);
    EXPECT_EQ(computeCount()["b"], 1);

    // Counters were raised past the loaded instance numbers.
    EXPECT_STREQ(make("TestShape", root)->name().c_str(), "TestShape2");
    EXPECT_STREQ(make("TestPlain", root)->name().c_str(), "TestPlain2");
    expectSound(root);
}

TEST_F(SceneFileTest, IdsAreReadAsSixtyFourBitNumbers)
{
    buildScene();
    std::string text = normalized(save(root));
    // Give every id a value above 2^32, keeping equal ids equal.
    static const std::regex marker("#([0-9]+)");
    std::string wide;
    std::size_t last = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), marker); it != std::sregex_iterator(); ++it) {
        wide += text.substr(last, it->position() - last);
        wide += std::to_string(0x7f0000000000LL + 16LL * std::stoll((*it)[1].str()));
        last = it->position() + it->length();
    }
    wide += text.substr(last);
    wide = std::regex_replace(wide, std::regex("\\{\\nC\\n"), "{\n100\n");
    std::string err;
    ASSERT_TRUE(load(wide, &err)) << err;
    DagNode* p0 = DagNode::findNodeByPath(String(":TestPlain0"));
    DagNode* s0 = DagNode::findNodeByPath(String(":TestShape0"));
    ASSERT_TRUE(p0 && s0);
    EXPECT_EQ(p0->plug(String("in"))->input(), s0->plug(String("a")));
    expectSound(root);
}

TEST_F(SceneFileTest, ReadingFromMemoryWithTheSplitSteps)
{
    buildScene();
    std::string text = save(root);
    std::istringstream in(text);
    String token, typeName;
    readToken(in, token);
    ASSERT_TRUE(token == SceneFile::version);
    readToken(in, typeName);
    long long rootId = 0;
    ASSERT_TRUE(SceneTokens::readId(in, rootId));
    EXPECT_STREQ(typeName.c_str(), "TestRoot");

    DagNode::clearScene(root);
    SceneFile file;
    ASSERT_TRUE(file.prepare(in, root, rootId));
    EXPECT_TRUE(root->children().empty());  // nothing replaced before commit
    file.commit();
    EXPECT_EQ(root->children().size(), 3u);
    EXPECT_EQ(normalized(save(root)), normalized(text));
}

TEST_F(SceneFileTest, AnUncommittedReadChangesNothing)
{
    buildScene();
    const std::string before = save(root);
    const std::map<int, int> counters = DagNode::counterRegistry();
    {
        std::istringstream in(before);
        String token;
        readToken(in, token);
        readToken(in, token);
        long long rootId = 0;
        SceneTokens::readId(in, rootId);
        SceneFile file;
        ASSERT_TRUE(file.prepare(in, root, rootId));
    }
    EXPECT_EQ(save(root), before);
    EXPECT_EQ(DagNode::counterRegistry(), counters);
}

TEST_F(SceneFileTest, ReadsFromAFileLongerThanItsBuffer)
{
    buildScene();
    shape1->setString("label", String(std::string(20000, 'w').c_str()));
    const std::string text = save(root);
    const std::string path = scratch::path("scene_file_test.crv");
    {
        std::ofstream out(path);
        SceneFile::write(out, root);
    }
    DagNode::clearScene(root);
    {
        std::ifstream in(path);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(SceneFile::load(in, root));
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(normalized(save(root)), normalized(text));
    std::remove(path.c_str());

    std::ifstream missing(path);  // a file that cannot be opened fails the version check
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SceneFile::load(missing, root));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: cannot read version  format.\n");
}

TEST(SceneTokenTest, TokensSplitAtBlanksAndPunctuation)
{
    std::istringstream in("  abc[12,x]{\t}\n,long-name\rtail");
    std::vector<std::string> tokens;
    String t;
    while (readToken(in, t), !t.empty())
        tokens.push_back(t.c_str());
    EXPECT_EQ(tokens, (std::vector<std::string>{"abc", "[", "12", ",", "x", "]", "{", "}", ",",
                                                "long-name\rtail"}));
    readToken(in, t);  // the end stays the end
    EXPECT_TRUE(t.empty());

    std::istringstream bad("x 12");
    int v = 7;
    EXPECT_FALSE(SceneTokens::readInt(bad, v));  // a failed number ends every later token
    readToken(bad, t);
    EXPECT_TRUE(t.empty());
}

TEST(SceneTokenTest, CountsAreBoundedByLimitAndByTheRestOfTheInput)
{
    struct Case { const char* text; bool ok; };
    const Case cases[] = {
        {"3 abcdefghijkl", true}, {"-1 abc", false}, {"999999 abc", false},
        {"5000000 x", false}, {"x", false}, {"", false},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        int n = -7;
        testing::internal::CaptureStderr();
        EXPECT_EQ(SceneTokens::readCount(in, n, 1000000, 2, "count"), c.ok) << c.text;
        const std::string err = testing::internal::GetCapturedStderr();
        if (!c.ok) {
            EXPECT_EQ(n, 0) << c.text;
            EXPECT_EQ(err.rfind("Error: ", 0), 0u) << c.text;
        }
    }
}

TEST(FixupMapTest, PlacesReceiveOnlyObjectsOfTheirKind)
{
    PointerMap pointers;
    FixupMap fixups;
    int nodeStandIn = 0;
    Plug* const plugStandIn = reinterpret_cast<Plug*>(&nodeStandIn);
    pointers.addPlug(0x7f0000000010LL, plugStandIn);
    Plug* slotA = nullptr;
    Plug* slotB = reinterpret_cast<Plug*>(&slotA);
    std::vector<Plug*> list(2, nullptr);
    fixups.addPlugPlace(0x7f0000000010LL, &slotA);
    fixups.addPlugPlace(99, &slotB);  // named by nobody
    fixups.addPlugListPlace(0x7f0000000010LL, &list, 1);
    list.resize(100);  // the entry is found by position after the list grew
    testing::internal::CaptureStdout();
    EXPECT_TRUE(fixups.apply(pointers));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING! Assigning a null pointer to vAdress 99\n");
    EXPECT_EQ(slotA, plugStandIn);
    EXPECT_EQ(slotB, nullptr);
    EXPECT_EQ(list[1], plugStandIn);

    pointers.addNode(7, reinterpret_cast<DagNode*>(&nodeStandIn));
    FixupMap wrong;
    Plug* slotC = plugStandIn;
    wrong.addPlugPlace(7, &slotC);  // a node where a plug belongs: a damaged file
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(wrong.apply(pointers));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Error: ", 0), 0u);
    EXPECT_EQ(slotC, nullptr);
}

// ---- damaged files -----------------------------------------------------------------------

// The id written for an object: how tests find the places to damage in a saved text.
std::string idText(const void* object) { return std::to_string(DagNode::fileId(object)); }

// A file decides which plugs its nodes hold. Each case tampers with the saved scene's plugs the
// way an older version of a type, or a damaged file, would; the load gives every node exactly the
// plugs its type declares, of the declared types, with one warning per plug, and the scene works.
TEST_F(SceneFileTest, LoadedNodesGetEveryPlugTheirTypeDeclares)
{
    auto replacePlug = [](DagNode* node, const char* name) {
        Plug* plug = node->dataBlock()->plug(name);
        node->dataBlock()->releasePlug(plug);
        delete plug;
    };
    struct Case {
        const char* what;
        std::function<void()> tamper;
        std::string warnings;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a computed plug is missing",
         [&] { replacePlug(shape0, "b"); },
         "Warning: plug b of :TestShape0 is missing; restored with its default value.\n",
         [] {
             DagNode* s0 = DagNode::findNodeByPath(String(":TestShape0"));
             ASSERT_NE(s0->plug(String("b")), nullptr);
             s0->setDouble("a", 5.0);  // the declared dependency came back with the plug
             EXPECT_DOUBLE_EQ(s0->getDouble("b"), 10.0);
         }},
        {"a linked input is of another type",
         [&] {
             replacePlug(plain1, "in");
             plain1->dataBlock()->addInt(7, 0, 10, "in", true, true);
             DagNode::connect(shape0, String("sel"), plain1, String("in"));
         },
         "Warning: plug in of :TestPlain1 is of type Int, not Double; restored with its default value.\n",
         [] {
             DagNode* p1 = DagNode::findNodeByPath(String(":TestPlain1"));
             DagNode* s0 = DagNode::findNodeByPath(String(":TestShape0"));
             Plug* in = p1->plug(String("in"));
             EXPECT_EQ(in->typeId(), p1->plug(String("out"))->typeId());
             EXPECT_EQ(in->input(), nullptr);
             EXPECT_TRUE(s0->plug(String("sel"))->outputs().empty());
             EXPECT_DOUBLE_EQ(p1->getDouble("in"), 0.0);
             p1->setDouble("in", 2.0);
             EXPECT_DOUBLE_EQ(p1->getDouble("out"), 3.0);
         }},
        {"the root lacks a plug, another node holds one its type does not declare",
         [&] {
             replacePlug(root, "time");
             shape1->dataBlock()->addInt(4, 0, 10, "extra", true, true);
             DagNode::connect(shape0, String("sel"), shape1, String("extra"));
         },
         "Warning: plug time of : is missing; restored with its default value.\n"
         "Warning: plug extra of :TestShape0:TestShape1 is not a plug of TestShape; dropped.\n",
         [] {
             EXPECT_NE(DagNode::root()->plug(String("time")), nullptr);
             EXPECT_EQ(DagNode::findNodeByPath(String(":TestShape0:TestShape1"))->plug(String("extra")), nullptr);
             EXPECT_TRUE(DagNode::findNodeByPath(String(":TestShape0"))->plug(String("sel"))->outputs().empty());
         }},
        {"a name is repeated",
         [&] {
             // A second "in" after the first, which shape0.a feeds.
             Plug* second = Plug::creatorFor("Double")(plain0->dataBlock());
             second->setName(String("in"));
             second->setFlags(Plug::Editable | Plug::Stored);
             plain0->dataBlock()->adoptPlug(second);
         },
         "Warning: plug in of :TestPlain0 is repeated; the last one is kept.\n",
         [] {
             DagNode* p0 = DagNode::findNodeByPath(String(":TestPlain0"));
             int named = 0;
             for (Plug* plug : p0->dataBlock()->plugs()) named += plug->name() == String("in");
             EXPECT_EQ(named, 1);
             EXPECT_EQ(p0->plug(String("in"))->input(), nullptr);
             EXPECT_TRUE(DagNode::findNodeByPath(String(":TestShape0"))->plug(String("a"))->outputs().empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DagNode::clearScene(root);
        root->init();
        buildScene();
        c.tamper();
        const std::string text = save(root);
        std::string err;
        ASSERT_TRUE(load(text, &err));
        EXPECT_EQ(err, c.warnings);
        expectSound(root);
        c.check();
        // What was restored is saved like any plug: the next load has nothing to restore.
        ASSERT_TRUE(load(save(root), &err));
        EXPECT_EQ(err, "");
    }
}

// What a node computes from is known from its type, whatever the file lists: a file that
// empties "in"'s dependencies cannot bring in a link from "out", which the type computes from
// "in", back into "in". The link is dropped with its line and the rest of the file loads.
TEST_F(SceneFileTest, DependenciesAreTheTypesAndALinkClosingACycleThroughThemIsDropped)
{
    buildScene();
    Plug* in = plain1->plug(String("in"));
    Plug* out = plain1->plug(String("out"));
    Plug::disconnect(in->input(), in);
    std::string text = save(root);
    ASSERT_TRUE(scenetext::relink(text, in, "[" + scenetext::id(out) + "][0][0]"));
    ASSERT_TRUE(scenetext::relink(text, out, "[0][0][" + scenetext::id(in) + "]"));
    std::string err;
    ASSERT_TRUE(load(text, &err));
    EXPECT_EQ(err, "Error: input of :TestPlain1.in dropped: its input would close a cycle.\n");
    expectSound(root);
    DagNode* loaded = DagNode::findNodeByPath(String(":TestPlain1"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->plug(String("in"))->input(), nullptr);
    EXPECT_TRUE(loaded->plug(String("out"))->outputs().empty());
    loaded->setDouble("in", 2.0);
    EXPECT_DOUBLE_EQ(loaded->getDouble("out"), 3.0);
    // The rest of the file is there, links included.
    DagNode* s0 = DagNode::findNodeByPath(String(":TestShape0"));
    ASSERT_NE(s0, nullptr);
    s0->setDouble("a", 4.0);
    EXPECT_DOUBLE_EQ(DagNode::findNodeByPath(String(":TestPlain0"))->getDouble("out"), 5.0);
    // A dependency the type does not declare is not taken from the file either.
    text = save(root);
    ASSERT_TRUE(scenetext::relink(text, loaded->plug(String("out")),
                                  "[0][" + scenetext::id(loaded->plug(String("in"))) + "][0]"));
    ASSERT_TRUE(load(text, &err));
    EXPECT_EQ(err, "");
    EXPECT_TRUE(DagNode::findNodeByPath(String(":TestPlain1"))->plug(String("out"))->affected().empty());
}

TEST_F(SceneFileTest, DamagedFilesAreRefusedWithAnErrorAndChangeNothing)
{
    buildScene();
    shape0->plug(String("p.x"));  // p has element records
    const std::string good = save(root);
    const std::string inputOfPlain0 = "[" + idText(shape0->plug(String("a"))) + "]";
    ASSERT_NE(good.find(inputOfPlain0), std::string::npos);

    auto replaced = [&](const std::string& what, const std::string& with) {
        std::string text = good;
        const std::size_t at = text.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        if (at != std::string::npos)
            text.replace(at, what.size(), with);
        return text;
    };
    std::string deep = "4.17a\nTestRoot 1 R 0\n{\n0\n\n}\n";
    for (int i = 0; i < 5000; ++i)
        deep += "{\nTestPlain " + std::to_string(100 + i) + " X 0\n{\n0\n\n}\n";

    struct Case { const char* what; std::string text; };
    const Case cases[] = {
        {"empty file", ""},
        {"other version", "4.17b" + good.substr(5)},
        {"unknown node type", replaced("TestPlain ", "NoSuchType ")},
        {"unknown plug type", replaced("Double ", "Dbl ")},
        {"negative text length", replaced(" 23 two words", " -23 two words")},
        {"absurd text length", replaced(" 23 two words", " 2000000000 two words")},
        {"text longer than the file", replaced(" 23 two words", " 900000 two words")},
        {"element index out of range", std::regex_replace(good, std::regex("  0 0 "), "  7 7 ",
                                                          std::regex_constants::format_first_only)},
        {"plug linked to a node", replaced(inputOfPlain0, "[" + idText(root) + "]")},
        {"plug linked to a plug of another type", replaced(inputOfPlain0, "[" + idText(shape0->plug(String("p"))) + "]")},
        {"unreadable number", replaced(" 3.5 ", " x3.5 ")},
        // A signed flag word would be kept and then saved as a number no load reads back.
        {"negative flag word", std::regex_replace(good, std::regex("  a a [0-9]+ "), "  a a -1 ",
                                                  std::regex_constants::format_first_only)},
        {"flag word over 32 bits", std::regex_replace(good, std::regex("  a a [0-9]+ "), "  a a 4294967312 ",
                                                      std::regex_constants::format_first_only)},
        {"too deep", deep},
        {"endless token", "4.17a\nTestRoot 1 " + std::string(100000, 'n') + " 0\n"},
        {"no root record", "4.17a\n"},
    };
    for (const Case& c : cases) {
        const std::string before = save(root);
        const std::map<int, int> counters = DagNode::counterRegistry();
        std::string err;
        EXPECT_FALSE(load(c.text, &err)) << c.what;
        EXPECT_EQ(err.rfind("Error: ", 0), 0u) << c.what << ": " << err;
        EXPECT_EQ(save(root), before) << c.what;
        EXPECT_EQ(DagNode::counterRegistry(), counters) << c.what;
    }
    expectSound(root);
}

TEST_F(SceneFileTest, EveryCutOffFileIsRefused)
{
    buildScene();
    const std::string good = save(root);
    const std::string before = good;
    const std::size_t end = good.rfind('}');
    for (std::size_t length = 0; length < end; length += 3) {
        std::string err;
        ASSERT_FALSE(load(good.substr(0, length), &err)) << length;
        ASSERT_EQ(err.rfind("Error: ", 0), 0u) << length << ": " << err;
    }
    EXPECT_EQ(save(root), before);
}

TEST_F(SceneFileTest, AnInputIdThatNamesNothingIsADamagedLink)
{
    buildScene();
    std::string text = save(root);
    const std::string before = text;
    const std::string input = "[" + idText(shape0->plug(String("a"))) + "]";
    text.replace(text.find(input), input.size(), "[4242]");
    std::string err, out;
    EXPECT_FALSE(load(text, &err, &out));  // a.outputs still lists plain0.in: inconsistent
    EXPECT_EQ(out, "WARNING! Assigning a null pointer to vAdress 4242\n");
    EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
    EXPECT_EQ(save(root), before);
}

// Element plugs of a compound that is not stored have no records: a link from one would
// name an id that the file never defines, and be lost on the next load. It is refused, with one
// line, and the saved text stays as it was; a file that names such an element anyway (edited by
// hand) loads without the link, with the fix-up's warning.
TEST_F(SceneFileTest, ALinkOfAnUnsavedElementIsRefusedAndDroppedOnLoading)
{
    buildScene();
    DagNode* extra = make("TestPlain", root);
    const std::string before = save(root);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DagNode::connect(shape0, String("rlog[3]"), extra, String("in")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: cannot connect :TestShape0.rlog.3 to :TestPlain2.in: :TestShape0.rlog is not stored in scene "
              "files, nor are its components' links.\n");
    EXPECT_EQ(extra->plug(String("in"))->input(), nullptr);
    std::string text = save(root);
    EXPECT_EQ(text, before);

    Plug* element = shape0->plug(String("rlog[3]"));
    ASSERT_NE(element, nullptr);
    ASSERT_TRUE(scenetext::relink(text, extra->plug(String("in")), "[" + scenetext::id(element) + "][0][0]"));
    std::string err, out;
    ASSERT_TRUE(load(text, &err, &out)) << err;
    EXPECT_EQ(out.rfind("WARNING! Assigning a null pointer to vAdress ", 0), 0u) << out;
    DagNode* loaded = DagNode::findNodeByPath(String(":TestPlain2"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->plug(String("in"))->input(), nullptr);
    expectSound(root);
    loaded->setDouble("in", 1.0);
    EXPECT_DOUBLE_EQ(loaded->getDouble("out"), 2.0);
}

// An array linked into another shows its source's items, and the file keeps what it showed.
TEST_F(SceneFileTest, AnArrayLinkedIntoAnotherKeepsItsSourcesItemsThroughASaveAndALoad)
{
    buildScene();
    DagNode* extra = make("TestPlain", root);
    const std::vector<Pnt3d> items{Pnt3d(1, 0, 0), Pnt3d(0, 2, 0), Pnt3d(0, 0, 3), Pnt3d(4, 4, 4)};
    plain0->setPnt3dArray("pts", items);
    ASSERT_TRUE(DagNode::connect(plain0, String("pts"), extra, String("pts")));
    EXPECT_EQ(extra->getPnt3dArray("pts"), items);
    const std::string text = save(root);
    DagNode::clearScene(root);
    root->init();
    std::string err;
    ASSERT_TRUE(load(text, &err)) << err;
    DagNode* loaded = DagNode::findNodeByPath(String(":TestPlain2"));
    DagNode* source = DagNode::findNodeByPath(String(":TestPlain0"));
    ASSERT_TRUE(loaded && source);
    EXPECT_EQ(loaded->plug(String("pts"))->input(), source->plug(String("pts")));
    EXPECT_EQ(loaded->getPnt3dArray("pts"), items);
    EXPECT_EQ(loaded->plug(String("pts"))->numElements(), int(items.size()));
    expectSound(root);
}

// Random damage anywhere: the reader may accept or refuse, but never crashes, and a refused
// file leaves the scene as it was. Meant to run under the sanitizers.
TEST_F(SceneFileTest, RandomlyDamagedFilesNeverBreakTheScene)
{
    buildScene();
    shape0->plug(String("p.z"));
    const std::string good = save(root);
    std::mt19937 random(20261214);
    const std::string alphabet = "0123456789-{}[], \nxe.";
    for (int round = 0; round < 400; ++round) {
        std::string text = good;
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < changes; ++k) {
            const std::size_t at = 6 + random() % (text.size() - 6);
            switch (random() % 3) {
            case 0: text[at] = alphabet[random() % alphabet.size()]; break;
            case 1: text.erase(at, 1 + random() % 8); break;
            default: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            }
        }
        const std::string before = save(root);
        std::string err;
        if (!load(text, &err)) {
            ASSERT_EQ(save(root), before) << "round " << round;
        } else {
            expectSound(root);
            save(root);
        }
    }
}

}  // namespace
