// "connect" between single components of the plugs of scene, vortex and flow-source nodes: a
// link closes a cycle exactly when the link between the whole plugs would, through what each
// node type computes from what.
#include "WindSceneFixture.h"

#include "graph/Plug.h"
#include "graph/SceneFile.h"
#include "math/Mat4d.h"
#include "math/Pnt3d.h"
#include "support/SceneText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

class ComponentLinkCycleTest : public WindSceneTest {
protected:
    // "new -type <type> -path :" and the path of the node made.
    std::string make(const char* type) {
        DagNode* made = run(std::string("new -type ") + type + " -path :");
        EXPECT_NE(made, nullptr) << type;
        return made ? made->path().c_str() : "";
    }
    static Plug* plugAt(const std::string& path) {
        const std::size_t dot = path.find('.');
        DagNode* n = DagNode::findNodeByPath(String(path.substr(0, dot).c_str()));
        return n ? n->plug(String(path.substr(dot + 1).c_str())) : nullptr;
    }
    // Runs "connect", returning what it wrote to the error stream.
    static std::string connect(const std::string& source, const std::string& destination) {
        testing::internal::CaptureStderr();
        run("connect -src " + source + " -dst " + destination);
        return testing::internal::GetCapturedStderr();
    }
    struct LinkCase {
        std::string source;
        std::string destination;
        bool refused;
        // Why a refused link is refused.
        const char* why = "would close a cycle";
    };
    // Connects as the case says: a refused link writes one "Error: " line that says why and
    // changes nothing, a link made writes nothing.
    static void connectAndCheck(const LinkCase& k) {
        SCOPED_TRACE(k.source + " -> " + k.destination);
        Plug* destination = plugAt(k.destination);
        ASSERT_NE(destination, nullptr);
        Plug* inputBefore = destination->input();
        const std::vector<Plug*> outputsBefore = plugAt(k.source)->outputs();
        const std::string err = connect(k.source, k.destination);
        if (k.refused) {
            EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
            EXPECT_NE(err.find(k.why), std::string::npos) << err;
            EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
            EXPECT_EQ(destination->input(), inputBefore);
            EXPECT_EQ(plugAt(k.source)->outputs(), outputsBefore);
        } else {
            EXPECT_EQ(err, "");
            EXPECT_EQ(destination->input(), plugAt(k.source));
        }
    }
};

TEST_F(ComponentLinkCycleTest, ALinkBackIntoWhatAComponentIsComputedFromIsRefused) {
    const std::string ring = make("VortexRing");
    const std::string aim = make("ConstraintAim");
    const std::string deformer = make("Deformer");
    const std::string bezier = make("Bezier3d");
    const std::string curve = make("Curve");
    const std::string otherAim = make("ConstraintAim");
    ASSERT_EQ(connect(aim + ".x.x", curve + ".x"), "");  // a link that closes nothing
    const std::vector<LinkCase> cases = {
        // Its step writes its centre: no link may feed it.
        {ring + ".motionSamples.0", ring + ".center", true, "is written by its node's step"},
        {aim + ".x.x", aim + ".up.x", true},
        {deformer + ".y.x", deformer + ".x.x", true},
        // A handle is computed from the points too, as well as moving them.
        {bezier + ".pu.x", bezier + ".front.z", true},
        {curve + ".y", aim + ".up.x", true},  // the circle through the curve
        {curve + ".y", otherAim + ".up.x", false},
        {aim + ".y.z", otherAim + ".pos.y", false},
    };
    for (const LinkCase& k : cases) connectAndCheck(k);
}

// A ring's fade envelope is computed from "t", "ttb", "ttl" and "ttd", its samples from the
// harmonic count and the ripple, its box from "thickness", its field from its strength, twist,
// paddle and envelope; only some of them make what they feed out of date. A link from what is
// computed back into any of them is refused all the same, while links between two rings, which
// close no cycle, are made, until one closes a loop through what their steps write.
TEST_F(ComponentLinkCycleTest, ALinkBackIntoWhatARingReadsWithoutBeingDirtiedIsRefused) {
    const std::string ring = run("new -type VortexRing -path :VortexSet0")->path().c_str();
    const std::string other = run("new -type VortexRing -path :VortexSet0")->path().c_str();
    const std::vector<LinkCase> cases = {
        {ring + ".presence", ring + ".ttd", true},
        {ring + ".presence", ring + ".ttl", true},
        {ring + ".presence", ring + ".ttb", true},
        {ring + ".strangling[0]", ring + ".nbMotionHarmonics", true},
        {ring + ".textureSamples[0].x", ring + ".fakeStrength", true},
        {ring + ".rlog[0]", ring + ".thickness", true},
        {ring + ".rlog[3]", ring + ".strength", true, "is written by its node's step"},
        {other + ".presence", ring + ".ttd", false},
        // Each ring's step writes its age and its samples: with the link above, a link from the
        // one's samples into what the other's step reads closes a loop through both steps.
        {ring + ".textureSamples[0].x", other + ".fakeStrength", true},
    };
    for (const LinkCase& k : cases) connectAndCheck(k);
    // The envelope still waits for the next age: a changed "ttl" alone leaves it as it was.
    DagNode* r = node(other.c_str());
    r->setDouble("t", 7.5);
    EXPECT_EQ(r->getDouble("presence"), 0.5);
    r->setDouble("ttl", 7.25);
    EXPECT_FALSE(r->plug("presence")->isDirty());
    EXPECT_EQ(r->getDouble("presence"), 0.5);
}

// The same link stored in a scene file is dropped on loading, with the loader's line, and the
// rest of the file loads.
TEST_F(ComponentLinkCycleTest, AStoredLinkBackIntoWhatARingReadsIsDroppedOnLoading) {
    DagNode* ring = run("new -type VortexRing -path :VortexSet0");
    DagNode* other = run("new -type VortexRing -path :VortexSet0");
    ASSERT_EQ(connect(std::string(other->path().c_str()) + ".presence", std::string(ring->path().c_str()) + ".ttl"), "");
    ring->setDouble("ttd", 9.0);
    std::ostringstream out;
    SceneFile::write(out, root);
    std::string text = out.str();
    Plug* presence = ring->plug("presence");
    Plug* ttd = ring->plug("ttd");
    ASSERT_TRUE(scenetext::relink(text, ttd, "[" + scenetext::id(presence) + "][0][0]"));
    ASSERT_TRUE(scenetext::relink(text, presence, "[0][0][" + scenetext::id(ttd) + "]"));
    std::istringstream in(text);
    testing::internal::CaptureStderr();
    const bool loaded = SceneFile::load(in, root);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << err;
    EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
    EXPECT_NE(err.find("would close a cycle"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    DagNode* read = node(":VortexSet0:VortexRing0");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->plug("ttd")->input(), nullptr);
    EXPECT_TRUE(read->plug("presence")->outputs().empty());
    EXPECT_EQ(read->getDouble("ttd"), 9.0);
    EXPECT_EQ(read->plug("ttl")->input(), node(":VortexSet0:VortexRing1")->plug("presence"));
}

// A curve's handles follow its frame and move its points, a locator's position and a
// checkpoint's centre follow their frames: the user places them too, and keys them by component,
// from the selection ("Insert Key") or by path. Each key is a curve linked into one component,
// which the point then holds; a link into a component of a point its node computes and the user
// does not place is still refused.
TEST_F(ComponentLinkCycleTest, APlacedPointIsKeyedAndLinkedByComponent) {
    DagNode* control = run("new -type CurrentControl -path :");
    ASSERT_NE(control, nullptr);
    const std::string path = std::string(control->path().c_str()) + ":Bezier3d0";
    DagNode* curve = node(path.c_str());
    ASSERT_NE(curve, nullptr);
    const std::string locator = make("Locator");
    const std::string checkpoint = make("RingCheckpoint");
    const std::string transform = make("Transform");
    DagNode* clock = node(":Clock0");
    auto errorsOf = [](const std::string& line) {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        run(line);
        testing::internal::GetCapturedStdout();
        return testing::internal::GetCapturedStderr();
    };
    auto keyedBy = [](const std::string& component) -> DagNode* {
        Plug* p = plugAt(component);
        return p != nullptr ? p->inputNode() : nullptr;
    };

    // "Insert Key" on the selected front handle keys its three components.
    ASSERT_EQ(errorsOf("select -path " + path), "");
    ASSERT_EQ(errorsOf("select -level 1 -path " + path + ".front"), "");
    EXPECT_EQ(errorsOf("setkey"), "");
    for (const char* axis : {".front.0", ".front.1", ".front.2"}) {
        DagNode* key = keyedBy(path + axis);
        ASSERT_NE(key, nullptr) << axis;
        EXPECT_EQ(key->typeName(), "Curve") << axis;
    }
    // By path, one component of every placed point.
    for (const std::string& component : {path + ".back.x", path + ".following.y", path + ".preceding.z",
                                         path + ".extrapolate.x", locator + ".pos.y", checkpoint + ".center.z"}) {
        EXPECT_EQ(errorsOf("setkey -path " + component), "") << component;
        EXPECT_NE(keyedBy(component), nullptr) << component;
    }
    // The keyed handle moves the curve's point: keys at frames 0 and 10 put it halfway at 5.
    curve->setPnt3d("back", Pnt3d(0, 0, 10));
    clock->setInt("f", 10);
    curve->setPnt3d("back", Pnt3d(4, 0, 10));
    ASSERT_EQ(errorsOf("setkey -path " + path + ".back.x"), "");
    clock->setInt("f", 5);
    EXPECT_DOUBLE_EQ(curve->getPnt3d("back").x, 2.0);
    EXPECT_DOUBLE_EQ(curve->getPnt3dArray("ci").back().x, 2.0);

    // A link into a component of a placed point is made; into one of a computed point, refused.
    connectAndCheck({transform + ".tx", path + ".following.x", false});
    node(transform.c_str())->setDouble("tx", 3.0);
    EXPECT_DOUBLE_EQ(curve->getPnt3d("following").x, 3.0);
    EXPECT_DOUBLE_EQ(curve->getPnt3dArray("ci")[1].x, 3.0);
    connectAndCheck({transform + ".ty", locator + ".pos.x", false});
    connectAndCheck({transform + ".tz", path + ".pu.x", true, "is computed by its node"});
    connectAndCheck({transform + ".tz", transform + ".t.x", true, "is computed by its node"});
}

// The vortex set writes the "p" of every source it sums and reads its "rlog"; whatever asks the
// field writes a point plug of the set and reads its twist. A link into such a query point, or
// into one of its components, would be overwritten by every query and would carry the query's
// point into its source: each is refused with one line, and the saved scene stays as it was to
// the byte, with what a query writes landing on the query points only.
TEST_F(ComponentLinkCycleTest, ALinkIntoAQueryPointIsRefused) {
    const std::string wind = make("Wind");
    const std::string noise = make("Noise");
    const std::string turbulence = make("Turbulence");
    const std::string control = make("CurrentControl");
    const std::string ring = run("new -type VortexRing -path :VortexSet0")->path().c_str();
    const std::string transform = make("Transform");
    const std::string t = transform + ".t";
    const std::string tx = transform + ".tx";
    std::ostringstream before;
    SceneFile::write(before, root);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {tx, wind + ".p.0"},
        {t, wind + ".p"},
        {tx, noise + ".p.2"},
        {t, noise + ".p"},
        {tx, turbulence + ".p.1"},
        {t, turbulence + ".p"},
        {tx, control + ".p.0"},
        {t, ring + ".p"},
        {tx, ring + ".p.1"},
        {t, ":VortexSet0.p"},
        {tx, ":VortexSet0.p.0"},
        {t, ":VortexSet0.poctree"},
        {tx, ":VortexSet0.poctree.1"},
        {tx, ":VortexSet0.pnoisy.2"},
        {t, ":VortexSet0.pnoisy"},
        {tx, ":VortexSet0.ptotal.0"},
    };
    // Each line as typed: a lookup that names an element makes it only for the link.
    for (const auto& [source, destination] : cases) {
        const std::string err = connect(source, destination);
        const std::size_t plugName = destination.find('.', destination.rfind(':'));
        const std::string point = destination.substr(0, destination.find('.', plugName + 1));
        EXPECT_EQ(err, "Error: cannot connect " + source + " to " + destination + ": " + point +
                           " is a query point that other nodes write.\n");
    }
    for (const std::string& from : {t, tx}) EXPECT_TRUE(plugAt(from)->outputs().empty());
    std::ostringstream after;
    SceneFile::write(after, root);
    EXPECT_EQ(after.str(), before.str());
    // A key would be a curve linked into it: none is made.
    testing::internal::CaptureStderr();
    run("setkey -path " + wind + ".p.x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: " + wind + ".p.0 cannot be keyed: " + wind +
                                                          ".p is a query point that other nodes write.\n");
    EXPECT_TRUE(node(wind.c_str())->children().empty());

    DagNode* set = node(":VortexSet0");
    set->setPnt3d("p", Pnt3d(5, 6, 7));
    set->getTwistLog("rlog");
    set->setPnt3d("pnoisy", Pnt3d(8, 9, 10));
    set->getTwistLog("rlogNoisy");
    EXPECT_EQ(node(transform.c_str())->getPnt3d("t"), Pnt3d(0, 0, 0));
    EXPECT_EQ(node(wind.c_str())->getPnt3d("p"), Pnt3d(5, 6, 7));
    EXPECT_EQ(node(turbulence.c_str())->getPnt3d("p"), Pnt3d(8, 9, 10));
    // A query point may feed other plugs.
    connectAndCheck({wind + ".p.0", transform + ".tz", false});
}

// The same links stored in a scene file are dropped on loading, each with the loader's line, and
// the rest of the file loads.
TEST_F(ComponentLinkCycleTest, AStoredLinkIntoAQueryPointIsDroppedOnLoading) {
    DagNode* wind = run("new -type Wind -path :");
    DagNode* transform = run("new -type Transform -path :");
    ASSERT_EQ(connect(std::string(transform->path().c_str()) + ".tx", std::string(transform->path().c_str()) + ".ty"), "");
    Plug* whole = wind->plug("p");
    Plug* component = wind->plug("p.0");
    Plug* t = transform->plug("t");
    Plug* tx = transform->plug("tx");
    ASSERT_TRUE(whole && component && t && tx);
    std::ostringstream out;
    SceneFile::write(out, root);
    std::string text = out.str();
    // The dependencies a loaded node has come from its type, whatever the file lists.
    ASSERT_TRUE(scenetext::relink(text, whole, "[" + scenetext::id(t) + "][0][0]"));
    ASSERT_TRUE(scenetext::relink(text, component, "[" + scenetext::id(tx) + "][0][0]"));
    ASSERT_TRUE(scenetext::relink(text, t, "[0][0][" + scenetext::id(whole) + "]"));
    ASSERT_TRUE(scenetext::relink(
        text, tx, "[0][0][" + scenetext::id(transform->plug("ty")) + "," + scenetext::id(component) + "]"));
    const std::string w = wind->path().c_str();
    const std::string transformPath = transform->path().c_str();
    std::istringstream in(text);
    testing::internal::CaptureStderr();
    const bool loaded = SceneFile::load(in, root);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << err;
    EXPECT_EQ(err, "Error: input of " + w + ".p dropped: " + w + ".p is a query point that other nodes write.\n"
                   "Error: input of " + w + ".p.0 dropped: " + w + ".p is a query point that other nodes write.\n");
    DagNode* read = node(w.c_str());
    DagNode* readTransform = node(transformPath.c_str());
    ASSERT_TRUE(read && readTransform);
    EXPECT_EQ(read->plug("p")->input(), nullptr);
    EXPECT_EQ(read->plug("p.0")->input(), nullptr);
    EXPECT_TRUE(readTransform->plug("t")->outputs().empty());
    EXPECT_EQ(readTransform->plug("ty")->input(), readTransform->plug("tx"));
}

// A file may hold a link into a plug and one into an element of it, which no command makes: the
// element's link is dropped on loading with the loader's line, as "connect" refuses it, and the
// plug reads its input.
TEST_F(ComponentLinkCycleTest, AStoredLinkIntoAnElementOfALinkedPlugIsDroppedOnLoading) {
    const std::string head = make("Transform");
    const std::string tail = make("Transform");
    const std::string other = make("Transform");
    ASSERT_EQ(connect(other + ".tx", tail + ".matParent.12"), "");
    node(head.c_str())->setDouble("tx", 2.0);
    node(other.c_str())->setDouble("tx", 7.0);
    // Read before saving, as the edited file then holds no out-of-date value downstream of a clean one.
    node(head.c_str())->getMat4d("matChild");
    Plug* matChild = plugAt(head + ".matChild");
    Plug* matParent = plugAt(tail + ".matParent");
    std::ostringstream out;
    SceneFile::write(out, root);
    std::string text = out.str();
    ASSERT_TRUE(scenetext::relink(text, matParent, "[" + scenetext::id(matChild) + "][0][0]"));
    ASSERT_TRUE(scenetext::relink(text, matChild, "[0][0][" + scenetext::id(matParent) + "]"));
    std::istringstream in(text);
    testing::internal::CaptureStderr();
    const bool loaded = SceneFile::load(in, root);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << err;
    EXPECT_EQ(err, "Error: input of " + tail + ".matParent.12 dropped: " + tail + ".matParent is linked as a whole.\n");
    EXPECT_EQ(plugAt(tail + ".matParent")->input(), plugAt(head + ".matChild"));
    EXPECT_EQ(plugAt(tail + ".matParent.12")->input(), nullptr);
    EXPECT_TRUE(plugAt(other + ".tx")->outputs().empty());
    node(head.c_str())->setDouble("tx", 3.0);
    node(other.c_str())->setDouble("tx", 9.0);
    EXPECT_EQ(node(tail.c_str())->getMat4d("matParent")[12], 3.0);
}

}  // namespace
