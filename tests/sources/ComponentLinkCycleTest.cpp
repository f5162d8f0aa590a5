// "connect" between single components of the plugs of scene, vortex and flow-source nodes: a
// link closes a cycle exactly when the link between the whole plugs would, through what each
// node type computes from what.
#include "WindSceneFixture.h"

#include "graph/Plug.h"

#include <gtest/gtest.h>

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
};

TEST_F(ComponentLinkCycleTest, ALinkBackIntoWhatAComponentIsComputedFromIsRefused) {
    const std::string ring = make("VortexRing");
    const std::string aim = make("ConstraintAim");
    const std::string deformer = make("Deformer");
    const std::string bezier = make("Bezier3d");
    const std::string curve = make("Curve");
    const std::string otherAim = make("ConstraintAim");
    ASSERT_EQ(connect(aim + ".x.x", curve + ".x"), "");  // a link that closes nothing
    struct Case {
        std::string source;
        std::string destination;
        bool refused;
    };
    const std::vector<Case> cases = {
        {ring + ".motionSamples.0", ring + ".center", true},
        {aim + ".x.x", aim + ".up.x", true},
        {deformer + ".y.x", deformer + ".x.x", true},
        {bezier + ".pu.x", bezier + ".front.z", true},
        {curve + ".y", aim + ".up.x", true},  // the circle through the curve
        {curve + ".y", otherAim + ".up.x", false},
        {aim + ".y.z", otherAim + ".pos.y", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source + " -> " + k.destination);
        Plug* destination = plugAt(k.destination);
        ASSERT_NE(destination, nullptr);
        Plug* inputBefore = destination->input();
        const std::vector<Plug*> outputsBefore = plugAt(k.source)->outputs();
        const std::string err = connect(k.source, k.destination);
        if (k.refused) {
            EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
            EXPECT_NE(err.find("would close a cycle"), std::string::npos) << err;
            EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
            EXPECT_EQ(destination->input(), inputBefore);
            EXPECT_EQ(plugAt(k.source)->outputs(), outputsBefore);
        } else {
            EXPECT_EQ(err, "");
            EXPECT_EQ(destination->input(), plugAt(k.source));
        }
    }
}

}  // namespace
