// A frame range computed on two machines must give the same smoke. The C library picks its
// versions of sin, exp, pow and the like once per process, by the features of the processor;
// a second run of this program is told to pick those of a processor without fused multiply-add,
// AVX2 or AVX-512, and the frames of the benchmarks' scene in it are compared bit for bit with
// this process's own. Beyond that scene, no part of the core but drawing calls those functions.
//
// Nor may the number of threads change the smoke: the frames of that scene, with both particle
// systems shaded, splitting, fading and dying, and its rings, are compared bit for bit on 1, 3
// and 8 threads. Every pass that shares the particles or the rings out over the worker pool is
// in it.
#include "FrameScene.h"
#include "support/BitDigest.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "math/Pnt2d.h"
#include "math/Random.h"
#include "math/WorkerPool.h"
#include "smoke/SmokeParticleSystem.h"
#include "sources/NNoiseGenerator.h"
#include "vortex/PlugOctree.h"

#include <gtest/gtest.h>

#include <sys/platform/x86.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int Frames = 48;
// Set in the second run: it prints its frames' digests and compares nothing.
constexpr const char* ReportOnlyVariable = "CIRROVANE_FRAME_DIGESTS";
constexpr const char* ReportPrefix = "frame digest: ";
constexpr const char* WithoutFusedMultiplyAdd = "glibc.cpu.hwcaps=-AVX2,-FMA,-AVX512F,-FMA4";

std::string particlesDigest(const SmokeParticleList& particles) {
    BitDigest d;
    for (const SmokeParticle& p : particles) {
        d.add(&p.position.x, 3);
        d.add(&p.velocity.x, 3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) d.add(p.shape(r, c));
        d.add(p.mass);
        d.add(p.age);
        d.add(p.transmittance);
    }
    return std::to_string(particles.size()) + " particles " + d.text();
}

// The vortex set's rings, in order: where they are and their shapes.
std::string ringsDigest() {
    std::list<DagNode*> rings;
    DagNode::findNodeByPath(":VortexSet0")->findChildrenByType("VortexRing", rings);
    BitDigest d;
    for (DagNode* ring : rings) {
        for (const char* samples : {"motionSamples", "textureSamples"})
            for (const Pnt3d& p : ring->getPnt3dArray(samples)) d.add(&p.x, 3);
        for (const char* harmonics : {"cx", "cy", "cz"})
            for (const Pnt2d& h : ring->getPnt2dArray(harmonics)) d.add(&h.x, 2);
        for (const char* axis : {"ex", "ey", "ez", "dir"}) d.add(&ring->getVec3d(axis).x, 3);
        d.add(&ring->getPnt3d("center").x, 3);
        for (const char* value : {"spin", "strength", "t"}) d.add(ring->getDouble(value));
    }
    return std::to_string(rings.size()) + " rings " + d.text();
}

std::string cacheDigest() {
    TwistOctree& cache = *static_cast<PlugOctree*>(DagNode::findNodeByPath(":VortexSet0")->plug("octree"))->octree();
    BitDigest d;
    long leaves = 0;
    cache.forEachLeaf([&](TwistOctree::Leaf& leaf) {
        ++leaves;
        d.add(&leaf.position.x, 3);
        d.add(leaf.value.c, 6);
    });
    return std::to_string(leaves) + " leaves " + d.text();
}

// One line a frame: the particles' count and digest, the cache's leaf count and digest, the rings'.
std::vector<std::string> frameDigests() {
    // Every thread count gives the same bits; the two runs side by side take two processors.
    WorkerPool::shared().setThreadCount(1);
    Random::srand(1);
    NNoiseGenerator::resetNoiseSeed();
    FrameScene scene(100, 10000);
    std::vector<std::string> lines;
    while (scene.frame() < Frames) {
        scene.next();
        lines.push_back(particlesDigest(scene.particles()) + ", " + cacheDigest() + ", " + ringsDigest());
    }
    return lines;
}

std::string thisProgram() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    return std::string(path, std::size_t(length));
}

// This test again, in a process of this program that picks the C library's functions of a
// processor without those features.
std::FILE* startSecondRun() {
    std::string tunables = WithoutFusedMultiplyAdd;
    if (const char* set = std::getenv("GLIBC_TUNABLES")) tunables = std::string(set) + ":" + tunables;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string command = std::string("GLIBC_TUNABLES='") + tunables + "' " + ReportOnlyVariable + "=1 '" +
                                thisProgram() + "' --gtest_filter=" + test->test_suite_name() + "." + test->name();
    return popen(command.c_str(), "r");
}

// The second run's report lines; and whether fused multiply-add was still active in it.
std::vector<std::string> reportOf(std::FILE* run, bool& fusedMultiplyAddActive) {
    std::vector<std::string> lines;
    fusedMultiplyAddActive = true;
    char buffer[512];
    const std::size_t prefix = std::strlen(ReportPrefix);
    while (std::fgets(buffer, sizeof buffer, run)) {
        std::string line(buffer);
        if (line.compare(0, prefix, ReportPrefix) != 0) continue;
        line = line.substr(prefix, line.find_last_not_of('\n') + 1 - prefix);
        if (line == "fused multiply-add inactive")
            fusedMultiplyAddActive = false;
        else
            lines.push_back(line);
    }
    return lines;
}

TEST(SameBitsEverywhere, FrameSceneOnAProcessorWithoutFusedMultiplyAdd) {
    if (std::getenv(ReportOnlyVariable)) {
        if (!CPU_FEATURE_ACTIVE(FMA)) std::printf("%sfused multiply-add inactive\n", ReportPrefix);
        for (const std::string& line : frameDigests()) std::printf("%s%s\n", ReportPrefix, line.c_str());
        return;
    }
    std::FILE* run = startSecondRun();
    ASSERT_NE(run, nullptr);
    const std::vector<std::string> here = frameDigests();
    bool fusedThere = true;
    const std::vector<std::string> there = reportOf(run, fusedThere);
    EXPECT_EQ(pclose(run), 0);
    EXPECT_FALSE(fusedThere) << "the second run still had fused multiply-add";
    ASSERT_EQ(there.size(), here.size());
    for (std::size_t f = 0; f < here.size(); ++f)
        ASSERT_EQ(there[f], here[f]) << "frame " << f + 1 << ", first of the frames that differ";
}

// The C library's elementary functions, whose results may depend on the processor.
const std::set<std::string>& libraryFunctions() {
    static const std::set<std::string> names = [] {
        std::set<std::string> all;
        for (const char* name : {"sin", "cos", "tan", "sincos", "asin", "acos", "atan", "atan2", "sinh", "cosh",
                                 "tanh", "exp", "exp2", "expm1", "exp10", "log", "log2", "log10", "log1p", "pow",
                                 "cbrt", "hypot"}) {
            const std::string plain(name);
            for (const std::string& form : {plain, plain + "f", "__" + plain + "_finite"}) all.insert(form);
        }
        return all;
    }();
    return names;
}

// The objects of the core's files that only draw: what they compute reaches the screen and
// nothing else. The build names them (CORE_DRAWING_SOURCES) and compiles each on its own; in a
// unity build, another object of a core library is a batch of sources, which the build's
// Unity/unity_N_cxx.cxx of that library lists.
bool onlyDraws(const std::string& object) {
    for (const char* name : {CORE_DRAWING_OBJECTS})
        if (object == name) return true;
    return false;
}

TEST(SameBitsEverywhere, TheCoreCallsNoElementaryFunctionOfTheCLibraryButToDraw) {
    std::vector<std::string> callers;
    int symbols = 0;
    for (const char* library : {CORE_LIBRARIES}) {
        std::FILE* nm = popen(("nm -A -u '" + std::string(library) + "'").c_str(), "r");
        ASSERT_NE(nm, nullptr);
        char line[4096];
        while (std::fgets(line, sizeof line, nm)) {
            // "library:object:   U symbol"
            const std::string text(line);
            const std::size_t objectStart = text.find(".a:") + 3;
            const std::size_t objectEnd = text.find(':', objectStart);
            const std::size_t symbolStart = text.rfind(' ') + 1;
            if (objectStart < 3 || objectEnd == std::string::npos || symbolStart == 0) continue;
            ++symbols;
            const std::string object = text.substr(objectStart, objectEnd - objectStart);
            std::string symbol = text.substr(symbolStart);
            symbol.erase(symbol.find_last_not_of("\n") + 1);
            if (libraryFunctions().count(symbol.substr(0, symbol.find('@'))) && !onlyDraws(object))
                callers.push_back(text.substr(0, objectEnd) + " calls " + symbol);  // library:object
        }
        EXPECT_EQ(pclose(nm), 0) << library;
    }
    EXPECT_GT(symbols, 1000) << "nm read too little of the core";
    EXPECT_EQ(callers, std::vector<std::string>());
}

// ---- thread counts ----------------------------------------------------------------------------

constexpr int ThreadTestFrames = 8;

// Shaded, splitting particles whose ages are spread so that some fade and die in the frames
// played; the second system gets a cloud of its own, shifted.
SmokeParticleSystem* prepare(const char* path, const SmokeParticleList& cloud, const Vec3d& shift) {
    auto* system = static_cast<SmokeParticleSystem*>(DagNode::findNodeByPath(path));
    system->setBool("shaded", true);
    system->setBool("split", true);
    system->setDouble("maxStretch", 1.2);
    system->setDouble("ttl", 1.15);
    system->setDouble("ttd", 1.25);
    SmokeParticleList& list = *system->particles();
    list = cloud;
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].position += shift;
        list[i].age = 1.0 - 0.05 * double(i % 12);
    }
    return system;
}

std::vector<std::string> shadedFrameDigests(int threads) {
    WorkerPool::shared().setThreadCount(threads);
    Random::srand(1);
    NNoiseGenerator::resetNoiseSeed();
    FrameScene scene(10, 2000);
    const SmokeParticleList cloud = scene.particles();
    SmokeParticleSystem* first = prepare(":SmokeParticles0", cloud, Vec3d(0, 0, 0));
    SmokeParticleSystem* second = prepare(":SmokeGPUParticles0", cloud, Vec3d(0.3, -0.2, 0.1));
    std::vector<std::string> lines;
    while (scene.frame() < ThreadTestFrames) {
        scene.next();
        lines.push_back(particlesDigest(*first->particles()) + ", " + particlesDigest(*second->particles()) + ", " +
                        ringsDigest());
    }
    return lines;
}

TEST(SameBitsOnAnyThreadCount, ShadedSplittingSmokeOfBothSystems) {
    const std::vector<std::string> alone = shadedFrameDigests(1);
    // Not a vacuous comparison: the first cloud splits, then loses its oldest particles.
    ASSERT_EQ(alone.size(), std::size_t(ThreadTestFrames));
    std::vector<long> counts;
    for (const std::string& line : alone) counts.push_back(std::stol(line));
    EXPECT_GT(counts.front(), 2000);
    EXPECT_LT(counts.back(), *std::max_element(counts.begin(), counts.end()));
    for (int threads : {3, 8}) {
        const std::vector<std::string> shared = shadedFrameDigests(threads);
        for (int f = 0; f < ThreadTestFrames; ++f)
            ASSERT_EQ(shared[std::size_t(f)], alone[std::size_t(f)]) << threads << " threads, frame " << f + 1;
    }
    WorkerPool::shared().setThreadCount(1);
}

}  // namespace
