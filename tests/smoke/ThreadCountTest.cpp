// The smoke of a frame range has the same bits on any number of threads: both particle systems,
// shaded, splitting, fading and dying, in the benchmarks' scene. Every pass that shares the
// particles out over the worker pool is in it; the digests cover what those passes write.
#include "FrameScene.h"

#include "graph/DagNode.h"
#include "math/Random.h"
#include "math/WorkerPool.h"
#include "smoke/SmokeParticleSystem.h"
#include "sources/NNoiseGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Frames = 8;

// FNV-1a over the bits of the numbers added.
class Digest {
public:
    void add(double x) {
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        for (int i = 0; i < 8; ++i, bits >>= 8) value_ = (value_ ^ (bits & 0xFF)) * 0x100000001B3ULL;
    }
    std::string text() const {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(value_));
        return hex;
    }

private:
    std::uint64_t value_ = 0xCBF29CE484222325ULL;
};

std::string digestOf(const SmokeParticleList& particles) {
    Digest d;
    for (const SmokeParticle& p : particles) {
        for (int k = 0; k < 3; ++k) d.add(p.position[k]);
        for (int k = 0; k < 3; ++k) d.add(p.velocity[k]);
        for (double e : p.shape.m) d.add(e);
        d.add(p.transmittance);
        d.add(p.mass);
        d.add(p.age);
    }
    return std::to_string(particles.size()) + " " + d.text();
}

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

std::vector<std::string> frameDigests(int threads) {
    WorkerPool::shared().setThreadCount(threads);
    Random::srand(1);
    NNoiseGenerator::resetNoiseSeed();
    FrameScene scene(10, 2000);
    const SmokeParticleList cloud = scene.particles();
    SmokeParticleSystem* first = prepare(":SmokeParticles0", cloud, Vec3d(0, 0, 0));
    SmokeParticleSystem* second = prepare(":SmokeGPUParticles0", cloud, Vec3d(0.3, -0.2, 0.1));
    std::vector<std::string> lines;
    while (scene.frame() < Frames) {
        scene.next();
        lines.push_back(digestOf(*first->particles()) + ", " + digestOf(*second->particles()));
    }
    return lines;
}

TEST(SameBitsOnAnyThreadCount, ShadedSplittingSmokeOfBothSystems) {
    const std::vector<std::string> alone = frameDigests(1);
    // Not a vacuous comparison: the first cloud splits, then loses its oldest particles.
    ASSERT_EQ(alone.size(), std::size_t(Frames));
    std::vector<long> counts;
    for (const std::string& line : alone) counts.push_back(std::stol(line));
    EXPECT_GT(counts.front(), 2000);
    EXPECT_LT(counts.back(), *std::max_element(counts.begin(), counts.end()));
    for (int threads : {3, 8}) {
        const std::vector<std::string> shared = frameDigests(threads);
        for (int f = 0; f < Frames; ++f)
            ASSERT_EQ(shared[std::size_t(f)], alone[std::size_t(f)]) << threads << " threads, frame " << f + 1;
    }
    WorkerPool::shared().setThreadCount(1);
}

}  // namespace
