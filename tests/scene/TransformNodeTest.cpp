#include "SceneTestSupport.h"

#include "support/GLTestContext.h"
#include "MatrixExpect.h"
#include "graph/Plug.h"
#include "scene/EulerRotation.h"
#include "support/SceneText.h"
#include "support/ScratchPath.h"
#include "support/SmallStack.h"
#include "support/TransformChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

class ClockNode : public SceneTest {};

TEST_F(ClockNode, FreshValuesAndFrameAsDouble) {
    DagNode* clock = node(":Clock0");
    EXPECT_EQ(clock->getInt("sf"), 0);
    EXPECT_EQ(clock->getInt("ef"), 100);
    EXPECT_EQ(clock->getInt("f"), 0);
    EXPECT_EQ(clock->getDouble("fd"), 0.0);
    EXPECT_EQ(clock->getDouble("dt"), 1.0 / 24.0);
    EXPECT_EQ(clock->getDouble("efps"), 24.0);
    clock->setInt("f", 7);
    EXPECT_EQ(clock->getDouble("fd"), 7.0);
    clock->setInt("f", -3);
    EXPECT_EQ(clock->getDouble("fd"), -3.0);
}

TEST_F(ClockNode, SameFrameDirtiesNothing) {
    DagNode* clock = node(":Clock0");
    clock->setInt("f", 4);
    root->update("update");
    clock->getDouble("fd");
    DagNode* camera = node(":Transform0:Camera0");
    camera->getInt("f");
    clock->setInt("f", 4);
    EXPECT_FALSE(clock->plug("fd")->isDirty());
    EXPECT_FALSE(root->plug("update")->isDirty());
    EXPECT_FALSE(camera->plug("f")->isDirty());
    clock->setInt("f", 5);
    EXPECT_TRUE(clock->plug("fd")->isDirty());
    EXPECT_TRUE(root->plug("update")->isDirty());
    EXPECT_TRUE(camera->plug("f")->isDirty());
}

class TransformNode : public SceneTest {
protected:
    DagNode* makeTransform() { return run("new -type Transform -path :"); }

    // Loads text as a scene file with the "load" command; lastErrors holds what it wrote.
    void loadText(const std::string& text) {
        const std::string file = scratch::path("transform_test.crv");
        {
            std::ofstream out(file, std::ios::trunc);
            out << text;
        }
        run("load -file " + file);
        std::remove(file.c_str());
    }

    // Saves the scene with the "save" command (which must write nothing to the error stream),
    // lets edit change the file's text and loads that.
    void saveEditAndLoad(const std::function<void(std::string&)>& edit) {
        const std::string file = scratch::path("transform_test.crv");
        run("save -file " + file);
        EXPECT_EQ(lastErrors, "");
        std::string text;
        {
            std::ifstream in(file);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        edit(text);
        loadText(text);
    }
};

TEST_F(TransformNode, DefaultsAndTranslation) {
    DagNode* t = makeTransform();
    expectMatNear(t->getMat4d("mat"), Mat4d::identity(), 0);
    expectMatNear(t->getMat4d("matChild"), Mat4d::identity(), 0);
    t->setDouble("tx", 1);
    t->setDouble("ty", 2);
    t->setDouble("tz", 3);
    const Mat4d& mat = t->getMat4d("mat");
    EXPECT_EQ(mat[12], 1.0);
    EXPECT_EQ(mat[13], 2.0);
    EXPECT_EQ(mat[14], 3.0);
    EXPECT_EQ(t->getPnt3d("t"), Pnt3d(1, 2, 3));
}

TEST_F(TransformNode, RotationLayoutAndPivots) {
    DagNode* t = makeTransform();
    t->setDouble("rz", 90);
    const Mat4d rotate = t->getMat4d("rotate");
    EXPECT_NEAR(rotate[0], 6.123233995736766e-17, 1e-30);
    EXPECT_EQ(rotate[1], -1.0);
    EXPECT_EQ(rotate[4], 1.0);
    EXPECT_NEAR(rotate[5], 6.123233995736766e-17, 1e-30);

    DagNode* s = makeTransform();
    s->setDouble("sx", 2);
    s->setDouble("spx", 1);
    expectPntNear(applied(s->getMat4d("mat"), Pnt3d(1, 0, 0)), Pnt3d(1, 0, 0));
    expectPntNear(applied(s->getMat4d("mat"), Pnt3d(0, 0, 0)), Pnt3d(-1, 0, 0));

    DagNode* o = makeTransform();
    o->setDouble("rox", 90);
    o->setDouble("rx", 90);
    expectMatNear(o->getMat4d("rotate"), Mat4d(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1));
}

TEST_F(TransformNode, MatIsTranslateRotateScaleAndChildGetsParentTimesMat) {
    DagNode* outer = makeTransform();
    DagNode* inner = makeTransform();
    run("parent -child :Transform2 -parent :Transform1");
    ASSERT_EQ(inner->parent(), outer);
    ASSERT_EQ(inner->plug("matParent")->inputNode(), outer);
    outer->setDouble("tx", 5);
    outer->setDouble("ry", 30);
    inner->setDouble("sx", 3);
    inner->setDouble("rz", -20);
    inner->setDouble("ty", 1);
    const Mat4d expectedInner = Mat4d::translation(Vec3d(0, 1, 0)) * eulerRotation(Vec3d(0, 0, -20)) *
                                Mat4d(3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    expectMatNear(inner->getMat4d("mat"), expectedInner);
    expectMatNear(inner->getMat4d("matChild"), outer->getMat4d("matChild") * expectedInner);
}

TEST_F(TransformNode, TheEndOfALongChainOfSiblingsReadsOnASmallStack) {
    // Each transform moves by 1 along x and feeds its matChild to the next one's matParent.
    const int length = 3000;
    std::vector<DagNode*> chain;
    for (int i = 0; i < length; ++i) {
        DagNode* t = makeTransform();
        ASSERT_NE(t, nullptr);
        t->setDouble("tx", 1.0);
        if (!chain.empty()) {
            ASSERT_TRUE(DagNode::connect(chain.back(), "matChild", t, "matParent"));
        }
        chain.push_back(t);
    }
    Pnt3d end;
    ASSERT_TRUE(smallstack::run([&] { end = applied(chain.back()->getMat4d("matChild"), Pnt3d(0, 0, 0)); }));
    expectPntNear(end, Pnt3d(length, 0, 0));
    chain.front()->setDouble("ty", 2.0);
    ASSERT_TRUE(smallstack::run([&] { end = applied(chain.back()->getMat4d("matChild"), Pnt3d(0, 0, 0)); }));
    expectPntNear(end, Pnt3d(length, 2, 0));
}

TEST_F(TransformNode, ShearChangesNoMatrix) {
    DagNode* t = makeTransform();
    t->getMat4d("matChild");
    t->setDouble("shx", 4);
    EXPECT_FALSE(t->plug("mat")->isDirty());
    EXPECT_FALSE(t->plug("matChild")->isDirty());
    expectMatNear(t->getMat4d("matChild"), Mat4d::identity(), 0);
}

TEST_F(TransformNode, InsertTransformAboveUnderRootAndUnderANode) {
    DagNode* locator = run("new -type Locator -path :");
    ASSERT_NE(locator, nullptr);
    DagNode* t = locator->parent();
    EXPECT_EQ(t, root->children().back());
    EXPECT_EQ(std::string(t->typeName().c_str()), "Transform");
    EXPECT_EQ(childNames(t), Names{"Locator0"});
    EXPECT_EQ(t->plug("renderIn")->inputNode(), root);
    EXPECT_EQ(locator->plug("renderIn")->inputNode(), t);
    EXPECT_EQ(locator->plug("matParent")->inputNode(), t);

    // under another node A: A > TransformK > node, appended last among A's children
    DagNode* a = run("new -type Transform -path :");
    run("new -type Recorder -path " + std::string(a->path().c_str()));
    DagNode* camera = run("new -type Camera -path " + std::string(a->path().c_str()));
    EXPECT_EQ(camera->parent()->parent(), a);
    EXPECT_EQ(a->children().back(), camera->parent());
    EXPECT_EQ(camera->plug("f")->inputNode(), node(":Clock0"));
    EXPECT_EQ(camera->plug("dt")->inputNode(), node(":Clock0"));
    a->setDouble("tx", 2);
    DagNode::connect(a, "matChild", camera->parent(), "matParent");
    camera->parent()->setDouble("ty", 3);
    const Mat4d& world = camera->getMat4d("matParent");
    EXPECT_EQ(world[12], 2.0);
    EXPECT_EQ(world[13], 3.0);
}

// A transform computes "matChild" from "matParent": a link from the one back into the other,
// whole or one component at a time, would multiply the matrix into itself at every evaluation,
// so it is refused as a cycle and the scene stays as it was. The links that set the cases up
// close no cycle and are made.
TEST_F(TransformNode, LinksThatFeedTheChildMatrixBackAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        const char* setup;
        const char* closing;
    };
    const Case cases[] = {
        {"own matrix", "", "connect -src :Transform1.matChild -dst :Transform1.matParent"},
        {"parenting", "connect -src :Transform1.matChild -dst :Transform2.matParent",
         "parent -child :Transform1 -parent :Transform2"},
        {"own matrix, one component", "",
         "connect -src :Transform1.matChild.12 -dst :Transform1.matParent.12"},
        {"another component", "", "connect -src :Transform1.matChild.13 -dst :Transform1.matParent.12"},
        {"two transforms in a circle, one component",
         "connect -src :Transform1.matChild.12 -dst :Transform2.matParent.12",
         "connect -src :Transform2.matChild.12 -dst :Transform1.matParent.12"},
        {"a whole link closing a circle of components",
         "connect -src :Transform1.matChild.12 -dst :Transform2.matParent.12",
         "connect -src :Transform2.matChild -dst :Transform1.matParent"},
    };
    for (const Case& k : cases) {
        rebuildScene();
        DagNode* first = makeTransform();
        makeTransform();
        ASSERT_EQ(first->path(), String(":Transform1"));
        if (*k.setup != '\0') {
            run(k.setup);
            EXPECT_EQ(lastErrors.find("Error: "), std::string::npos) << k.name << ": " << lastErrors;
        }
        run("set -path :Transform1.tx -value 1");
        DagNode* parentBefore = first->parent();
        Plug* matrixInput = first->plug("matParent")->input();
        Plug* componentInput = first->plug("matParent.12")->input();
        Plug* renderInput = first->plug("renderIn")->input();
        run(k.closing);
        EXPECT_EQ(lastErrors.rfind("Error: ", 0), 0u) << k.name << ": " << lastErrors;
        EXPECT_NE(lastErrors.find("would close a cycle"), std::string::npos) << k.name;
        EXPECT_EQ(lastErrors.find('\n'), lastErrors.size() - 1) << k.name << ": " << lastErrors;
        EXPECT_EQ(first->parent(), parentBefore) << k.name;
        EXPECT_EQ(first->plug("matParent")->input(), matrixInput) << k.name;
        EXPECT_EQ(first->plug("matParent.12")->input(), componentInput) << k.name;
        EXPECT_EQ(first->plug("renderIn")->input(), renderInput) << k.name;
        for (const char* tx : {"2", "1"}) run(std::string("set -path :Transform1.tx -value ") + tx);
        EXPECT_EQ(first->getMat4d("matChild")[12], 1.0) << k.name;
    }
}

// An element of a plug that its node computes holds what the compute makes: a link into it
// would be overwritten by the compute and overwrite it in turn, the value depending on which
// ran last. Such a link is refused with one "Error: " line (a link into the whole plug holds, as
// every read of a plug with an input reads the input), and one read from a file is dropped.
TEST_F(TransformNode, ALinkIntoAnElementOfAComputedPlugIsRefused) {
    makeTransform();
    DagNode* curve = run("new -type Bezier3d -path :");
    ASSERT_NE(curve, nullptr);
    struct Link {
        const char* source;
        const char* destination;
        const char* named;  // the element as the line names it
        const char* whole;
    };
    const Link links[] = {
        {":Transform1.tx", ":Transform1.matChild.0", ":Transform1.matChild.0", ":Transform1.matChild"},
        {":Transform1.tx", ":Transform1.mat.12", ":Transform1.mat.12", ":Transform1.mat"},
        {":Transform1.tx", ":Transform1.translate.12", ":Transform1.translate.12", ":Transform1.translate"},
        {":Transform1.t", ":Bezier3d0.ci[1]", ":Bezier3d0.ci.1", ":Bezier3d0.ci"},
        {":Transform1.tx", ":Bezier3d0.tu.x", ":Bezier3d0.tu.0", ":Bezier3d0.tu"},
    };
    for (const Link& link : links) {
        SCOPED_TRACE(link.destination);
        const std::string from = link.source;
        Plug* source = node(from.substr(0, from.find('.')).c_str())->plug(from.substr(from.find('.') + 1).c_str());
        ASSERT_NE(source, nullptr);
        run(std::string("connect -src ") + link.source + " -dst " + link.destination);
        EXPECT_EQ(lastErrors, std::string("Error: cannot connect ") + link.source + " to " + link.named + ": " +
                                  link.whole + " is computed by its node.\n");
        EXPECT_TRUE(source->outputs().empty());
    }
    // The child matrix is the transform's own, whatever the order of changes and reads.
    DagNode* t = node(":Transform1");
    for (const char* line : {"set -path :Transform1.tx -value 3", "set -path :Transform1.sx -value 2",
                             "set -path :Transform1.tx -value 4", "set -path :Transform1.sx -value 1"}) {
        run(line);
        t->getMat4d("matChild");
    }
    EXPECT_EQ(t->getMat4d("matChild")[0], 1.0);
    EXPECT_EQ(t->getMat4d("matChild")[12], 4.0);

    // The link as a file holds it.
    Plug* source = t->plug("tx");
    Plug* element = t->plug("matChild.0");
    saveEditAndLoad([&](std::string& text) {
        EXPECT_TRUE(scenetext::relink(text, element, "[" + scenetext::id(source) + "][0][0]"));
        EXPECT_TRUE(scenetext::relink(text, source, "[0][" + scenetext::id(t->plug("translate")) + "][" +
                                                        scenetext::id(element) + "]"));
    });
    EXPECT_EQ(lastErrors, "Error: input of :Transform1.matChild.0 dropped: :Transform1.matChild is computed by its node.\n");
    DagNode* loaded = node(":Transform1");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->plug("matChild.0")->input(), nullptr);
    EXPECT_TRUE(loaded->plug("tx")->outputs().empty());
    EXPECT_EQ(loaded->getMat4d("matChild")[0], 1.0);
}

// The same links read from a scene file, also when the file no longer lists that "matChild" is
// computed from "matParent": each is dropped with the loader's line, the rest of the file loads,
// and the child matrix is the transform's own.
TEST_F(TransformNode, ASceneFileWhoseMatrixFeedsItselfLoadsWithoutThatLink) {
    struct Case {
        const char* name;
        const char* parentEnd;  // "matParent" or one component of it
        const char* childEnd;
        bool emptiesDependencies;
        const char* dropped;
    };
    const Case cases[] = {
        {"whole matrix", "matParent", "matChild", false, "matParent"},
        {"one component", "matParent.12", "matChild.12", false, "matParent.12"},
        {"dependency list emptied", "matParent", "matChild", true, "matParent"},
    };
    for (const Case& k : cases) {
        rebuildScene();
        DagNode* t = makeTransform();
        t->setDouble("tx", 1);
        Plug* matParent = t->plug("matParent");
        Plug::disconnect(matParent->input(), matParent);
        Plug* destination = t->plug(k.parentEnd);
        Plug* source = t->plug(k.childEnd);
        saveEditAndLoad([&](std::string& text) {
            // The file as it would be had the link been made; "matParent" lists "matChild" among
            // what it affects unless the case empties that list.
            const bool listsChild = destination == matParent && !k.emptiesDependencies;
            const std::string affects = listsChild ? scenetext::id(t->plug("matChild")) : "0";
            EXPECT_TRUE(scenetext::relink(text, destination,
                                          "[" + scenetext::id(source) + "][" + affects + "][0]"))
                << k.name;
            EXPECT_TRUE(scenetext::relink(text, source, "[0][0][" + scenetext::id(destination) + "]")) << k.name;
        });
        EXPECT_EQ(lastErrors, std::string("Error: input of :Transform1.") + k.dropped
                                  + " dropped: its input would close a cycle.\n")
            << k.name;
        DagNode* loaded = node(":Transform1");
        ASSERT_NE(loaded, nullptr) << k.name;
        EXPECT_EQ(loaded->plug(k.parentEnd)->input(), nullptr) << k.name;
        EXPECT_TRUE(loaded->plug(k.childEnd)->outputs().empty()) << k.name;
        for (const char* tx : {"2", "1"}) run(std::string("set -path :Transform1.tx -value ") + tx);
        EXPECT_EQ(loaded->getMat4d("matChild")[12], 1.0) << k.name;
    }
}

// A file that lacks a transform's "translate" (an older file, or one whose record was damaged)
// gets it back before its links are checked, with what it is computed from and what it feeds:
// a stored link that closes a cycle through it (tx -> translate -> mat -> matChild -> tx) is
// dropped with the loader's line, whether the record is missing, misspelled or of another type.
TEST_F(TransformNode, ALinkClosingACycleThroughAPlugTheFileLacksIsDropped) {
    struct Case {
        const char* name;
        const char* replacement;  // of the record of "translate"; ID stands for its id
        const char* warning;
    };
    const Case cases[] = {
        {"missing", "", "Warning: plug translate of :Transform1:Transform2 is missing; restored with its default value.\n"},
        {"misspelled", nullptr,
         "Warning: plug translate of :Transform1:Transform2 is missing; restored with its default value.\n"
         "Warning: plug translat of :Transform1:Transform2 is not a plug of Transform; dropped.\n"},
        {"of another type", "Double ID  translate translate 16 999 0 0 1 0 [0][0][0]",
         "Warning: plug translate of :Transform1:Transform2 is of type Double, not Mat4d; restored with its "
         "default value.\n"},
    };
    for (const Case& k : cases) {
        rebuildScene();
        makeTransform();
        DagNode* t = run("new -type Transform -path :Transform1");
        ASSERT_EQ(t->path(), String(":Transform1:Transform2"));
        Plug* tx = t->plug("tx");
        Plug* source = t->plug("matChild.12");
        Plug* translate = t->plug("translate");
        saveEditAndLoad([&](std::string& text) {
            EXPECT_TRUE(scenetext::relink(text, tx, "[" + scenetext::id(source) + "][0][0]")) << k.name;
            EXPECT_TRUE(scenetext::relink(text, source, "[0][0][" + scenetext::id(tx) + "]")) << k.name;
            if (k.replacement == nullptr) {
                const std::string head = " " + scenetext::id(translate) + "  translate translate ";
                const std::size_t at = text.find(head);
                ASSERT_NE(at, std::string::npos) << k.name;
                text.replace(at, head.size(), " " + scenetext::id(translate) + "  translat translat ");
            } else {
                std::string record = k.replacement;
                const std::size_t id = record.find("ID");
                if (id != std::string::npos) record.replace(id, 2, scenetext::id(translate));
                EXPECT_TRUE(scenetext::replaceRecord(text, translate, record)) << k.name;
            }
        });
        // The warnings, and one line for the link dropped.
        std::vector<std::string> lines;
        std::istringstream said(lastErrors);
        for (std::string line; std::getline(said, line);) lines.push_back(line + "\n");
        const auto closing = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("Error: ", 0) == 0 && line.find("would close a cycle") != std::string::npos;
        });
        EXPECT_NE(closing, lines.end()) << k.name << ": " << lastErrors;
        if (closing != lines.end()) lines.erase(closing);
        std::string warnings;
        for (const std::string& line : lines) warnings += line;
        EXPECT_EQ(warnings, k.warning) << k.name;
        DagNode* loaded = node(":Transform1:Transform2");
        ASSERT_NE(loaded, nullptr) << k.name;
        EXPECT_EQ(loaded->plug("tx")->input(), nullptr) << k.name;
        ASSERT_NE(loaded->plug("translate"), nullptr) << k.name;
        run("set -path :Transform1:Transform2.tx -value 3");
        EXPECT_EQ(loaded->getMat4d("matChild")[12], 3.0) << k.name;
        EXPECT_EQ(loaded->getDouble("tx"), 3.0) << k.name;
    }
}

// A chain of sibling transforms, each child matrix feeding the next one's parent matrix, whose
// file adds a link from the second back into the first: that link closes a cycle and is
// dropped, and the whole chain loads as it was saved.
TEST_F(TransformNode, AChainWithALinkBackToItsHeadLoadsWithoutThatLink) {
    const int n = 40;
    loadText(transformchain::saved(root, n, true));
    EXPECT_EQ(lastErrors.rfind("Error: ", 0), 0u) << lastErrors;
    EXPECT_NE(lastErrors.find("would close a cycle"), std::string::npos) << lastErrors;
    EXPECT_EQ(lastErrors.find('\n'), lastErrors.size() - 1) << lastErrors;
    std::vector<DagNode*> loaded;
    for (int i = 0; i < n; ++i) loaded.push_back(node((":Transform" + std::to_string(i + 1)).c_str()));
    ASSERT_EQ(std::count(loaded.begin(), loaded.end(), nullptr), 0);
    EXPECT_EQ(loaded[0]->plug("matParent")->input(), nullptr);
    for (int i = 1; i < n; ++i)
        EXPECT_EQ(loaded[i]->plug("matParent")->input(), loaded[i - 1]->plug("matChild")) << i;
    for (int i = 0; i < n; ++i) run("set -path " + std::string(loaded[i]->path().c_str()) + ".tx -value 0.5");
    EXPECT_EQ(loaded[n - 1]->getMat4d("matChild")[12], 0.5 * n);
}

// Sibling transforms linked head to tail through one element, the x of each child matrix into
// the x of the next one's parent matrix: the link is followed as a link of the whole matrix is,
// whichever transform is read first, live and after a save and a load.
TEST_F(TransformNode, AChainThroughMatrixElementsIsFollowedLiveAndAfterALoad) {
    const int n = 5;
    for (int i = 1; i <= n; ++i) {
        makeTransform();
        run("set -path :Transform" + std::to_string(i) + ".tx -value 1");
        if (i > 1) {
            run("connect -src :Transform" + std::to_string(i - 1) + ".matChild.12 -dst :Transform" + std::to_string(i)
                + ".matParent.12");
            EXPECT_EQ(lastErrors, "") << i;
        }
    }
    auto tailX = [&] { return node(":Transform5")->getMat4d("matChild")[12]; };
    EXPECT_EQ(tailX(), 5.0);
    run("set -path :Transform1.tx -value 2");
    EXPECT_EQ(node(":Transform3")->getDouble("matChild.12"), 4.0);  // an element read alone
    EXPECT_EQ(tailX(), 6.0);
    run("set -path :Transform1.tx -value 3");
    saveEditAndLoad([](std::string&) {});
    EXPECT_EQ(lastErrors, "");
    EXPECT_EQ(tailX(), 7.0);
    run("set -path :Transform2.tx -value 4");
    EXPECT_EQ(tailX(), 10.0);
}

// An element of one transform's child matrix drives another's "tx", keyed the way an animation
// is: the driven transform, read alone each frame as the viewport reads it, stands where its
// source is computed to be that frame, not where it was when last read.
TEST_F(TransformNode, AnElementDrivingATranslationIsReadAsComputedThisFrame) {
    for (int i = 0; i < 3; ++i) makeTransform();
    run("connect -src :Transform1.matChild.12 -dst :Transform3.tx");
    run("connect -src :Transform1.matChild.12 -dst :Transform2.matParent.12");
    EXPECT_EQ(lastErrors, "");
    DagNode* clock = node(":Clock0");
    ::testing::internal::CaptureStdout();  // the key lines
    clock->setInt("f", 0);
    run("setkey -path :Transform1.tx");
    clock->setInt("f", 100);
    node(":Transform1")->setDouble("tx", 100);
    run("setkey -path :Transform1.tx");
    ::testing::internal::GetCapturedStdout();
    double before = -1.0;
    for (int frame : {50, 51, 75, 100, 20}) {
        clock->setInt("f", frame);
        const double third = node(":Transform3")->getMat4d("matChild")[12];
        const double second = node(":Transform2")->getMat4d("matChild")[12];
        const double source = node(":Transform1")->getDouble("tx");  // read last
        EXPECT_NE(source, before) << frame;
        EXPECT_EQ(third, source) << frame;
        EXPECT_EQ(second, source) << frame;
        before = source;
    }
}

// A long chain through elements, read from a file: the tail is evaluated on a small stack.
TEST_F(TransformNode, ALongChainThroughElementsLoadsAndEvaluatesOnASmallStack) {
    const int n = 2000;
    loadText(transformchain::savedThroughElements(root, n));
    EXPECT_EQ(lastErrors, "");
    DagNode* tail = node((":Transform" + std::to_string(n)).c_str());
    ASSERT_NE(tail, nullptr);
    double x = 0.0;
    ASSERT_TRUE(smallstack::run([&] { x = tail->getMat4d("matChild")[12]; }));
    EXPECT_EQ(x, n);
    run("set -path :Transform1.tx -value 2");
    ASSERT_TRUE(smallstack::run([&] { x = tail->getMat4d("matChild")[12]; }));
    EXPECT_EQ(x, n + 1.0);
}

TEST_F(TransformNode, WithoutClockTheOtherLinksAreStillMade) {
    run("delete -path :Clock0");
    DagNode* camera = run("new -type Camera -path :");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->plug("f")->input(), nullptr);
    EXPECT_EQ(camera->plug("matParent")->inputNode(), camera->parent());
}

TEST_F(TransformNode, DrawPullsChildrenUnderItsPickName) {
    SKIP_WITHOUT_GL();
    DagNode* t = makeTransform();
    run("new -type Recorder -path :Transform1");
    run("new -type Recorder -path :Transform1");
    stubLog().clear();
    GLTestContext::resetMatrices();
    root->setSignal("renderIn");
    const auto hits = GLTestContext::pickHits([&] { t->update("renderOut"); });
    EXPECT_EQ(logged("draw "), (Names{"Recorder0", "Recorder1"}));
    // the transform draws nothing itself; its children draw inside its pick name
    const std::vector<std::vector<unsigned>> expected = {{0, 52, 1, 0, 9114, 0}, {0, 52, 1, 0, 9114, 1}};
    EXPECT_EQ(hits, expected);
}

}  // namespace
