/*
 * Checks what the startup registration has already done by the time any test runs, since the test
 * main registers everything first. Each listed command name must be in Command's id registry with
 * its listed id. Each listed node type name must create a DagNode whose typeId and typeName match.
 * Each listed plug type must have a creator. Running every module's registerAll again must leave
 * both registries the same size.
 */
#include "ui/StartupRegistration.h"

#include "commands/Command.h"
#include "commands/CommandRegistration.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "scene/SceneRegistration.h"
#include "scenery/SceneryRegistration.h"
#include "smoke/SmokeRegistration.h"
#include "sources/SourcesRegistration.h"
#include "vortex/VortexRegistration.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// TestMain has registered everything, as the editor's main does.

TEST(StartupRegistrationTest, TheCommandsOfTheProgramResolveToTheirIds) {
    // Each name is looked up by find. ASSERT_NE ends the test at the first missing name, before
    // found->second would be read through end().
    const struct {
        const char* name;
        int id;
    } commands[] = {{"deselect", 61}, {"select", 56},  {"new", 59},      {"delete", 64},   {"translate", 58},
                    {"set", 62},      {"connect", 63}, {"save", 65},     {"load", 66},     {"newscene", 67},
                    {"setkey", 68},   {"remkey", 69},  {"edit", 70},     {"editcurve", 82}, {"parent", 71},
                    {"deformer", 72}, {"controlgenerator", 73}, {"bindvortexgenerator", 75}, {"passiton", 76},
                    {"attachcontrol", 80}, {"bakeobstacle", 74}};
    for (const auto& c : commands) {
        const auto found = Command::idRegistry().find(c.name);
        ASSERT_NE(found, Command::idRegistry().end()) << c.name;
        EXPECT_EQ(found->second, c.id) << c.name;
    }
}

TEST(StartupRegistrationTest, NodesCreatedByTypeNameHaveTheListedClassAndId) {
    const struct {
        const char* name;
        int id;
    } types[] = {{"Scene", 43},     {"Sky", 54},           {"ImageLayer", 86},
                 {"Camera", 53},        {"Gizmo", 48},  {"Clock", 45},
                 {"VortexSet", 46}, {"Noise", 62},
                 {"Curve", 51},     {"Transform", 52},     {"ConstraintAim", 78}, {"Locator", 79},
                 {"VortexRing", 60}, {"VelocityPlot", 66},
                 {"Water", 76},     {"Plane", 80}, {"Turbulence", 84}, {"RingCheckpoint", 85},
                 {"Wind", 58},      {"Control", 61}, {"Deformer", 56}, {"SwirlingSweeper", 57},
                 {"CurrentGenerator", 59}, {"CurrentControl", 64}, {"Obstacle", 63},
                 {"SmokeParticles", 49}, {"SmokeGenerator", 50}, {"SmokeGrid", 81}, {"SmokeGPUParticles", 82},
                 {"SmokeGPUGenerator", 83}};
    for (const auto& t : types) {
        // The unique_ptr owns each created node and deletes it before the next iteration, so the
        // loop holds one node at a time.
        std::unique_ptr<DagNode> node(DagNode::createByTypeName(t.name));
        ASSERT_NE(node, nullptr) << t.name;
        EXPECT_EQ(node->typeId(), t.id) << t.name;
        EXPECT_EQ(node->typeName(), t.name);
    }
    // A name with no creator gives nullptr rather than a node.
    EXPECT_EQ(DagNode::createByTypeName("Shape"), nullptr);
    // Some names, such as SmokeParticles, are both node type names and plug type names, so both
    // lookups must succeed.
    for (const char* plugType : {"PlugSky", "PlugFrustum", "PlugBBox3d", "PlugOctree", "NodeList", "PlugWater", "PlugTurbulence", "NoiseVortices", "PlugOctreeNoise", "PlugMatMNd", "PlugOctreeVortex", "PlugObstacleVortex",
                                 "SmokeParticles", "SmokeGPUParticles"})
        EXPECT_NE(Plug::creatorFor(plugType), nullptr) << plugType;
}

TEST(StartupRegistrationTest, NothingTheCoreCanRegisterIsLeftOut) {
    // Sizes are taken before the repeat. A registry that gains entries on a second registerAll
    // shows that something was missed at startup or was added twice.
    const auto nodeTypes = DagNode::typeIdRegistry().size();
    const auto commands = Command::idRegistry().size();
    // Registering the core's own lists again may only repeat what is there.
    SceneRegistration::registerAll();
    SceneryRegistration::registerAll();
    VortexRegistration::registerAll();
    SourcesRegistration::registerAll();
    SmokeRegistration::registerAll();
    CommandRegistration::registerAll();
    EXPECT_EQ(DagNode::typeIdRegistry().size(), nodeTypes);
    EXPECT_EQ(Command::idRegistry().size(), commands);
}

}  // namespace
