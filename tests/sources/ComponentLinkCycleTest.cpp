// "connect" between single components of the plugs of scene, vortex and flow-source nodes: a
// link closes a cycle exactly when the link between the whole plugs would, through what each
// node type computes from what.
#include "WindSceneFixture.h"

#include "graph/Plug.h"
#include "graph/SceneFile.h"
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
        {ring + ".motionSamples.0", ring + ".center", true},
        {aim + ".x.x", aim + ".up.x", true},
        {deformer + ".y.x", deformer + ".x.x", true},
        // A handle is computed from the points too, as well as moving them.
        {bezier + ".pu.x", bezier + ".front.z", true, "is computed by its node"},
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
        {ring + ".rlog[3]", ring + ".strength", true},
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

}  // namespace
