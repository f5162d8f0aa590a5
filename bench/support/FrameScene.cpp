#include "FrameScene.h"

#include "commands/Command.h"
#include "commands/CommandRegistration.h"
#include "graph/DagNode.h"
#include "math/DeterministicMath.h"
#include "math/EmitterFrame.h"
#include "scene/SceneRegistration.h"
#include "smoke/NSmokeParticles.h"
#include "smoke/SmokeRegistration.h"
#include "sources/SourcesRegistration.h"
#include "vortex/VortexRegistration.h"

#include <cmath>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

namespace {

constexpr unsigned Seed = 20240611;

// A program that registered the node types at start-up keeps its registration.
void registerOnce() {
    if (DagNode::typeIdRegistry().count(String("VortexRing")) != 0) return;
    CommandRegistration::registerAll();
    SceneRegistration::registerAll();
    VortexRegistration::registerAll();
    SourcesRegistration::registerAll();
    SmokeRegistration::registerAll();
}

std::string number(double x) {
    std::ostringstream out;
    out.precision(17);
    out << x;
    return out.str();
}

void set(const std::string& path, double value) {
    Command::execute(String(("set -path " + path + " -value " + number(value)).c_str()));
}

void setVector(const std::string& path, double x, double y, double z) {
    set(path + ".x", x);
    set(path + ".y", y);
    set(path + ".z", z);
}

// A uniform number in [lo, hi) from the generator's raw output, the same on every library.
double uniform(std::mt19937& random, double lo, double hi) {
    return lo + (hi - lo) * (double(random()) / 4294967296.0);
}

void addRing(std::mt19937& random, double side) {
    DagNode* ring = Command::execute("new -type VortexRing -path :VortexSet0");
    const std::string path = ring->path().c_str();
    const double h = side / 2.0;
    setVector(path + ".center", uniform(random, -h, h), uniform(random, -h, h), uniform(random, -h, h));
    const DeterministicMath::SineCosine theta = DeterministicMath::sinCos(uniform(random, 0.0, 6.283185307179586));
    const double z = uniform(random, -1.0, 1.0);
    const double r = std::sqrt(1.0 - z * z);
    const EmitterFrame frame = EmitterFrame::about(Vec3d(r * theta.cos, r * theta.sin, z));
    setVector(path + ".ex", frame.ex.x, frame.ex.y, frame.ex.z);
    setVector(path + ".ey", frame.ey.x, frame.ey.y, frame.ey.z);
    setVector(path + ".ez", frame.ez.x, frame.ez.y, frame.ez.z);
    const double radius = uniform(random, 0.5, 1.0);
    set(path + ".cx[0].y", radius / 2.0);
    set(path + ".cy[0].x", 1.5707963267948966);
    set(path + ".cy[0].y", radius / 2.0);
    set(path + ".thickness", uniform(random, 0.5, 1.5));
    set(path + ".ttl", 1e9);
    set(path + ".ttd", 1e9);
    // "set" takes numbers only: the switch goes through the plug. A ring that splits would
    // change the count being measured.
    ring->setBool("split", false);
}

void addNoise(double side) {
    DagNode* noise = Command::execute("new -type Noise -path :");
    const std::string transform = noise->parent()->path().c_str();
    for (const char* scale : {".sx", ".sy", ".sz"}) set(transform + scale, side);
    set(std::string(noise->path().c_str()) + ".mod", 1);
    set(std::string(noise->path().c_str()) + ".radius", 1.0);
}

void addTurbulence(double side) {
    DagNode* turbulence = Command::execute("new -type Turbulence -path :");
    const std::string transform = turbulence->parent()->path().c_str();
    for (const char* axis : {".tx", ".ty", ".tz"}) set(transform + axis, -side / 2.0);
    for (const char* scale : {".sx", ".sy", ".sz"}) set(transform + scale, side);
}

// The particle list is filled directly: no command makes particles but an emitter's step.
NSmokeParticles* addParticles(std::mt19937& random, double side, int count) {
    auto* particles = static_cast<NSmokeParticles*>(DagNode::findNodeByPath(":SmokeParticles0"));
    const std::string path = particles->path().c_str();
    set(path + ".ttd", 1e9);
    set(path + ".maxStretch", 1e9);
    // Deforming particles ask for the Jacobian of the field too; "set" takes numbers only.
    particles->setBool("split", true);
    SmokeParticleList& list = *particles->particles();
    const double h = side / 2.0;
    for (int i = 0; i < count; ++i) {
        SmokeParticle p;
        p.position = Pnt3d(uniform(random, -h, h), uniform(random, -h, h), uniform(random, -h, h));
        p.shape = Mat3d(0.0121, 0.001, 0, 0.001, 0.01, 0, 0, 0, 0.0081);
        p.mass = 0.001;
        p.age = 1.0;
        list.push_back(p);
    }
    return particles;
}

}  // namespace

FrameScene::FrameScene(int rings, int particles, bool turbulence) {
    registerOnce();
    DagNode::counterRegistry().clear();
    // The default scene names types that a program may not have registered (sky, image layers)
    // and says so on the error stream.
    std::streambuf* saved = std::cerr.rdbuf(nullptr);
    root_ = DagNode::createByTypeName("Scene");
    root_->init();
    DagNode::assignDefaultName(root_);
    std::cerr.rdbuf(saved);

    const double side = 8.0 * DeterministicMath::cbrt(rings / 100.0);
    std::mt19937 random(Seed);
    for (int i = 0; i < rings; ++i) addRing(random, side);
    addNoise(side);
    if (turbulence) addTurbulence(side);
    particles_ = addParticles(random, side, particles);
}

FrameScene::~FrameScene() {
    delete root_;
    DagNode::root() = nullptr;
    DagNode::counterRegistry().clear();
}

void FrameScene::next() {
    ++frame_;
    DagNode::findNodeByPath(":Clock0")->setInt("f", frame_);
    root_->update("update");
}

const SmokeParticleList& FrameScene::particles() const { return *particles_->particles(); }
