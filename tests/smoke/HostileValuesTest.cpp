/*
 * Pushes extreme values through the particle systems and both kinds of emitter and checks that
 * their state stays finite and bounded and still saves and loads. Each of seven rounds writes one
 * extreme double (NaN, infinities, zero, a negative, tiny and huge magnitudes) and one extreme
 * integer into every unlinked scalar or triple plug of the four nodes. It then steps three frames,
 * draws in the three render modes when a GL context exists, and checks both particle lists.
 * Finally it saves, reloads and rewinds to frame 0. Nodes are looked up again after each load,
 * because the load rebuilds the scene under root.
 */
#include "SmokeSceneFixture.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugBool.h"
#include "graph/PlugDouble.h"
#include "graph/PlugInt.h"
#include "graph/PlugPnt3d.h"
#include "graph/PlugRgb3d.h"
#include "graph/PlugVec3d.h"
#include "graph/SceneFile.h"
#include "smoke/SmokeLimits.h"
#include "support/GLTestContext.h"
#include "support/NonFinite.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes one hostile value into every plug of the node that holds a plain number or a triple.
void setEverywhere(DagNode* node, double value, int integer) {
    // Plugs with an input are skipped, so every link in the scene stays in place and its value
    // keeps coming from its source.
    for (Plug* plug : node->dataBlock()->plugs()) {
        if (plug->input()) continue;
        switch (plug->typeId()) {
            case PlugDouble::id: plug->setDouble(value); break;
            case PlugInt::id: plug->setInt(integer); break;
            // The integer's parity decides the flag. In C++, -1 % 2 is -1, so the odd negatives in
            // the table give true, just as 1, 3 and 2147483647 do.
            case PlugBool::id: plug->setBool(integer % 2 != 0); break;
            case PlugPnt3d::id: plug->setPnt3d(Pnt3d(value, -value, value)); break;
            case PlugVec3d::id: plug->setVec3d(Vec3d(value, value, -value)); break;
            case PlugRgb3d::id: plug->setRgb3d(Rgb3d(value, value, value)); break;
            default: break;
        }
    }
}

class HostileValues : public SmokeSceneTest {};

TEST_F(HostileValues, ParticlesAndEmittersKeepFiniteBoundedStateAndSaveAndLoad) {
    // Without a current GL context the render loop below breaks at once, and only stepping,
    // checking and saving are exercised.
    const bool drawing = GLTestContext::makeCurrent();
    DagNode* emitter = run("new -type SmokeGenerator -path :");
    DagNode* gpuEmitter = run("new -type SmokeGPUGenerator -path :");
    ASSERT_TRUE(emitter && gpuEmitter);
    ring(Pnt3d(0, 0, 0), 1.0, Vec3d(0, 0, 1));
    // values[k] and integers[k] are used together in round k, so NaN goes with -2147483647 and
    // 1e300 goes with 2147483647.
    const double values[] = {NaN, Inf, -Inf, 0.0, -1.0, 1e-300, 1e300};
    const int integers[] = {-2147483647, -1, 0, 1, 3, 6, 2147483647};
    int f = 0;
    for (int k = 0; k < 7; ++k) {
        for (DagNode* node : {static_cast<DagNode*>(particles), static_cast<DagNode*>(gpu), emitter, gpuEmitter})
            setEverywhere(node, values[k], integers[k]);
        // Frames forward, then a rewind.
        for (int step = 0; step < 3; ++step) stepTo(++f);
        for (int mode : {0, 1, 2}) {
            if (!drawing) break;
            root->setInt("renderIn", mode);
            root->setSignal("renderIn");
            // Output printed while drawing is captured and thrown away, keeping it out of the test
            // log.
            testing::internal::CaptureStdout();
            root->update("renderOut");
            testing::internal::GetCapturedStdout();
        }
        for (SmokeParticleList* particleList : {&list(), &gpuList()}) {
            // The list size must stay within SmokeLimits::MaxParticles, whatever counts or rates
            // the hostile values set.
            EXPECT_LE(particleList->size(), SmokeLimits::MaxParticles) << values[k];
            for (const SmokeParticle& p : *particleList) {
                ASSERT_TRUE(p.isFinite()) << values[k];
                ASSERT_TRUE(p.transmittance >= 0.0 && p.transmittance <= 1.0) << values[k];
            }
        }
        std::ostringstream saved;
        SceneFile::write(saved, root);
        std::istringstream in(saved.str());
        testing::internal::CaptureStderr();
        // The file just written from these values must read back. stderr is captured so that any
        // load messages appear in the failure text.
        const bool loaded = SceneFile::load(in, root);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(loaded) << values[k] << errors;
        // The load replaces the nodes, so the old pointers are stale. Each emitter sits under its
        // own Transform, which "new" placed above it.
        particles = dynamic_cast<NSmokeParticles*>(node(":SmokeParticles0"));
        gpu = dynamic_cast<NSmokeGPUParticles*>(node(":SmokeGPUParticles0"));
        clock = node(":Clock0");
        emitter = node(":Transform1:SmokeGenerator0");
        gpuEmitter = node(":Transform2:SmokeGPUGenerator0");
        ASSERT_TRUE(particles && gpu && clock && emitter && gpuEmitter);
        stepTo(0);
    }
}

}  // namespace
