// The links that a frame step or a save must not write through: a step writes its state and a
// save its records whatever their inputs, into the storage that a link shares with its source.
#include "SmokeSceneFixture.h"

#include "graph/Plug.h"
#include "graph/SceneFile.h"
#include "smoke/SmokeParticleSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string dataFile(const char* name) {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/")) + "/data/" + name;
}

// The value text of the plug (brought up to date first) that holds path: the top-level plug of
// an element.
std::string valueOf(const std::string& path) {
    Plug* plug = DagNode::findPlugByPath(String(path.c_str()));
    if (plug == nullptr) return "(no plug " + path + ")";
    plug = plug->topPlug();
    plug->evaluate();
    std::ostringstream out;
    plug->writeValue(out);
    return out.str();
}

class LinkedSourceTest : public SmokeSceneTest {
protected:
    void SetUp() override {
        SmokeSceneTest::SetUp();
        DagNode* t = run("new -type Transform -path :");
        ASSERT_NE(t, nullptr);
        transform = t->path().c_str();
        t->setDouble("tx", 7.0);
        t->setDouble("ty", 5.0);
        DagNode* o = run("new -type Obstacle -path :");
        ASSERT_NE(o, nullptr);
        o->setString("meshfile", dataFile("obstacle.obs").c_str());
        o->setString("matrixfile", dataFile("obstacle1.0_4x6.mat").c_str());
        obstacle = o->path().c_str();
        for (const char* name : {"VortexRing0", "VortexRing1"}) {
            ASSERT_NE(ring(Pnt3d(0, 3, 0), 1.0, Vec3d(0, 1, 0)), nullptr) << name;
        }
        stepTo(0);
        for (int k = 0; k < 24; ++k) {
            list().push_back(particle(Pnt3d(0.1 * k, 4, 0), 0.1, 0.001 + 0.0001 * k));
            gpuList().push_back(particle(Pnt3d(0.1 * k, 5, 0), 0.1, 0.002 + 0.0001 * k));
        }
    }

    std::string transform;
    std::string obstacle;
};

// Each link is given as a line would give it, with what is done then and what must hold after
// it besides the source's value: the link is refused with one "Error: " line, and the source
// holds what it held (a record that the save fills aside).
TEST_F(LinkedSourceTest, AStepOrASaveLeavesTheSourceOfALinkAsItWas) {
    const std::string ring0 = ":VortexSet0:VortexRing0";
    const std::string ring1 = ":VortexSet0:VortexRing1";
    enum class Action { Play, Save, SaveAndLoad };
    struct Row {
        std::string source;
        std::string destination;
        Action action;
        std::function<void()> holds;
        // Whether the source must hold what it held: not a record that the save itself fills.
        bool sourceKept = true;
    };
    auto noMore = [] {};
    std::string savedText;
    std::string loadOutput;
    const std::vector<Row> rows = {
        {transform + ".tx", ring0 + ".oldLength", Action::Play, noMore},
        {transform + ".t", ring0 + ".centerPrev", Action::Play, noMore},
        {obstacle + ".bbox", ring0 + ".bbox", Action::Play, noMore},
        {obstacle + ".ccenters", ring0 + ".textureSamples", Action::Play, noMore},
        {ring0 + ".ttd", ring1 + ".oldLength", Action::Play,
         [&] { EXPECT_NE(node(ring0.c_str()), nullptr) << "ring 0 lives"; }},
        {transform + ".tx", obstacle + ".svorticesWorld.5.x", Action::Play,
         [&] {
             // A component linked reads its source.
             Plug* element = DagNode::findPlugByPath(String((obstacle + ".svorticesWorld.5.x").c_str()));
             if (element != nullptr && element->input() != nullptr) EXPECT_EQ(element->getDouble(), 7.0);
         }},
        {obstacle + ".cnormalsWorld", obstacle + ".svorticesWorld", Action::Play,
         [&] {
             const std::vector<Vec3d>& normals = node(obstacle.c_str())->getVec3dArray("cnormalsWorld");
             ASSERT_FALSE(normals.empty());
             EXPECT_NEAR(normals.front().length(), 1.0, 1e-9);
         }},
        {obstacle + ".cnormals", ":SmokeParticles0.spVelocity", Action::Save, noMore},
        {":SmokeGPUParticles0.spMass", ":SmokeParticles0.spMass", Action::Save,
         [&] {
             // The file holds each list's masses.
             std::istringstream in(savedText);
             ASSERT_TRUE(SceneFile::load(in, root));
             for (const char* path : {":SmokeParticles0", ":SmokeGPUParticles0"}) {
                 auto* system = dynamic_cast<SmokeParticleSystem*>(node(path));
                 ASSERT_TRUE(system && system->particles()) << path;
                 const SmokeParticleList& read = *system->particles();
                 ASSERT_EQ(read.size(), 24u) << path;
                 const double first = path == std::string(":SmokeParticles0") ? 0.001 : 0.002;
                 for (std::size_t k = 0; k < read.size(); ++k) EXPECT_DOUBLE_EQ(read[k].mass, first + 0.0001 * k) << path;
             }
         },
         false},
        // A link of a component of a plug that scene files do not store would not come back.
        {obstacle + ".ccentersWorld.3.x", transform + ".tz", Action::SaveAndLoad,
         [&] {
             Plug* tz = DagNode::findPlugByPath(String((transform + ".tz").c_str()));
             ASSERT_NE(tz, nullptr);
             EXPECT_EQ(tz->input(), nullptr);
             EXPECT_EQ(loadOutput, "");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source + " -> " + row.destination);
        TearDown();
        SetUp();
        const std::string before = valueOf(row.source);
        run("connect -src " + row.source + " -dst " + row.destination);
        EXPECT_EQ(lastErrors.rfind("Error: cannot connect ", 0), 0u) << lastErrors;
        EXPECT_EQ(lastErrors.find('\n'), lastErrors.size() - 1) << lastErrors;
        if (row.action == Action::Play) {
            for (int f = 1; f <= 3; ++f) stepTo(f);
        } else {
            std::ostringstream out;
            SceneFile::write(out, root);
            savedText = out.str();
        }
        if (row.sourceKept) EXPECT_EQ(valueOf(row.source), before);
        if (row.action == Action::SaveAndLoad) {
            std::istringstream in(savedText);
            testing::internal::CaptureStdout();
            ASSERT_TRUE(SceneFile::load(in, root));
            loadOutput = testing::internal::GetCapturedStdout();
        }
        row.holds();
    }
}

}  // namespace
