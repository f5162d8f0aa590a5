#include "VortexSetFixture.h"

#include "commands/Command.h"
#include "commands/CommandRegistration.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/ValuePlug.h"
#include "scene/PlugMesh.h"
#include "scene/SceneRegistration.h"
#include "vortex/SiteList.h"
#include "vortex/VortexRegistration.h"

#include <cstdio>
#include <iostream>
#include <sstream>

namespace {

std::vector<std::string>& sharedLog() {
    static std::vector<std::string> entries;
    return entries;
}

// A particle list as the smoke subsystem will offer it: a vector of positions.
class TestParticlePlug : public ValuePlug<std::vector<Pnt3d>>, public SiteList {
public:
    explicit TestParticlePlug(DataBlock* block) : ValuePlug(block) {}
    static Plug* create(DataBlock* block) {
        auto* plug = new TestParticlePlug(block);
        plug->allocData();
        return plug;
    }
    int typeId() const override { return 9301; }
    const String& typeName() const override {
        static const String name("SmokeParticles");
        return name;
    }
    void writeValue(std::ostream&) const override {}
    bool readValue(std::istream&) override { return true; }
    // Appends after whatever sites already holds rather than replacing it, so several lists can be
    // gathered into one vector in turn.
    void appendSites(std::vector<Pnt3d>& sites) const override {
        sites.insert(sites.end(), value().begin(), value().end());
    }
};

class VortexSetTestRoot : public DagNode {
public:
    static DagNode* create() { return new VortexSetTestRoot; }
    int typeId() const override { return 9310; }
    const String& typeName() const override {
        static const String name("VortexSetTestRoot");
        return name;
    }
    // The set's own "renderIn" is connected to this plug, so the draw test drives the set's
    // rendering by setting it on the root.
    void init() override { dataBlock()->addInt(0, 0, 2147483647, "renderIn", false, true); }
};

// Owns the particle list that the set's "sp" shares by connection.
class TestParticles : public DagNode {
public:
    static DagNode* create() { return new TestParticles; }
    int typeId() const override { return 9311; }
    const String& typeName() const override {
        static const String name("VortexSetTestParticles");
        return name;
    }
    void init() override {
        Plug* plug = TestParticlePlug::create(dataBlock());
        // Named "sp" so SetUp can connect it to the set's plug of the same name.
        dataBlock()->addPlug(plug, "sp", false, false);
    }
};

// Every stand-in source: the affine field, an "update" that logs (and, for a ring, ages by 1
// and may split), a ring's "t", "ttd" and "motionSamples", an obstacle's blending plugs.
template <int Id>
class TestSource : public DagNode {
public:
    static const char* name;
    static DagNode* create() { return new TestSource; }
    int typeId() const override { return Id; }
    const String& typeName() const override {
        static const String n(name);
        return n;
    }
    void init() override {
        DataBlock* block = dataBlock();
        block->addInt(0, 0, 2147483647, "renderIn", false, true);
        block->addSignal("renderOut", false, true);
        block->addPnt3d(Pnt3d(0, 0, 0), "p", false, true);
        block->addTwistLog(TwistLog::zero(), "rlog", false, true);
        block->addVec3d(Vec3d(0, 0, 0), "w", true, true);
        block->addVec3d(Vec3d(0, 0, 0), "v", true, true);
        block->addMat3d(Mat3d(), "grad", true, true);
        block->addSignal("update", false, true);
        block->addDouble(0.0, 0.0, 1e300, "t", true, true);
        block->addDouble(1e300, 0.0, 1e300, "ttd", true, true);
        block->addBool(false, "split", true, true);
        block->addDouble(0.0, -1e300, 1e300, "twist", true, true);
        block->addPnt3dArray(0, Pnt3d(0, 0, 0), "motionSamples", false, true);
        block->addMat4d(Mat4d::identity(), "imatParent", false, true);
        block->addDouble(0.0, 0.0, 1e300, "safeZone", true, true);
        block->addDouble(0.0, 0.0, 1e300, "smoothZone", true, true);
        Plug* mesh = PlugMesh::create(block);
        block->addPlug(mesh, "mesh", false, false);
        block->addInt(0, -2147483647, 2147483647, "f", false, true);
        // Marks "rlog" dirty when the point or any field plug changes, so the next read recomputes
        // it.
        for (const char* in : {"p", "w", "v", "grad"}) block->affects(in, "rlog");
        // A new frame on the connected clock dirties "update", which is what lets setFrame step
        // each source once.
        block->affects("f", "update");
        // Links only when ":Clock0" already exists; SetUp makes the clock before any source, so
        // every source made in a test follows the frame.
        if (DagNode* clock = DagNode::findNodeByPath(":Clock0")) DagNode::connect(clock, "f", this, "f");
    }
    void restartAnimation() override { sharedLog().push_back("restart " + std::string(DagNode::name().c_str())); }
    void compute(Plug* plug) override {
        // The twist is (w, v + grad·x): with w = 0, v = (0,1,0), grad = identity and x = (1,2,3)
        // it is (0,0,0, 1,3,3).
        if (plug->name() == "rlog") {
            sharedLog().push_back("rlog " + std::string(DagNode::name().c_str()));
            const Pnt3d& x = getPnt3d("p");
            const Vec3d& v = getVec3d("v");
            const Mat3d& g = getMat3d("grad");
            const Vec3d gx = g * Vec3d(x.x, x.y, x.z);
            plug->setTwistLog(TwistLog(getVec3d("w"), Vec3d(v.x + gx.x, v.y + gx.y, v.z + gx.z)));
        } else if (plug->name() == "update") {
            getInt("f");
            sharedLog().push_back("update " + std::string(DagNode::name().c_str()));
            // Each step ages the source by exactly 1, so a ring with ttd = 1 reaches t = 1 at its
            // first step and is only past its death at the second.
            setDouble("t", getDouble("t") + 1.0);
            // Creates a new node of the same type as a sibling under this node's parent, which is
            // how the split test finds ":VortexSet0:VortexRing3".
            if (getBool("split")) Command::execute(String("new -type ") + typeName() + " -path " + parent()->path());
            plug->setSignal();
        }
    }
};

template <> const char* TestSource<60>::name = "VortexRing";
template <> const char* TestSource<58>::name = "Wind";
template <> const char* TestSource<62>::name = "Noise";
template <> const char* TestSource<84>::name = "Turbulence";
template <> const char* TestSource<63>::name = "Obstacle";
template <> const char* TestSource<64>::name = "CurrentControl";
template <> const char* TestSource<85>::name = "RingCheckpoint";
template <> const char* TestSource<59>::name = "CurrentGenerator";

struct TypeEntry {
    int id;
    const char* name;
    DagNode::Creator creator;
};

const TypeEntry testTypes[] = {
    {60, "VortexRing", TestSource<60>::create},         {58, "Wind", TestSource<58>::create},
    {62, "Noise", TestSource<62>::create},              {84, "Turbulence", TestSource<84>::create},
    {63, "Obstacle", TestSource<63>::create},           {64, "CurrentControl", TestSource<64>::create},
    {85, "RingCheckpoint", TestSource<85>::create},     {59, "CurrentGenerator", TestSource<59>::create},
    {9310, "VortexSetTestRoot", VortexSetTestRoot::create},
    {9311, "VortexSetTestParticles", TestParticles::create},
};

// The flag keeps registration to once per process; the Clock and VortexSet lookups skip the scene
// and vortex groups when another fixture already registered them.
void registerVortexSetTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    // Another fixture of this program may have registered them already.
    CommandRegistration::registerAll();
    if (DagNode::typeIdOf("Clock") == 0) SceneRegistration::registerAll();
    if (DagNode::typeIdOf("VortexSet") == 0) VortexRegistration::registerAll();
}

}  // namespace

std::vector<std::string>& VortexSetTest::log() { return sharedLog(); }

// Returns, in log order, the remainder of each entry that begins with prefix; with prefix "update
// " the entry "update VortexRing0" gives "VortexRing0".
std::vector<std::string> VortexSetTest::logged(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& entry : sharedLog())
        if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry.substr(prefix.size()));
    return out;
}

void VortexSetTest::SetUp() {
    registerVortexSetTypes();
    for (const TypeEntry& t : testTypes) {
        auto& creators = DagNode::creatorRegistry();
        auto& names = DagNode::typeNameRegistry();
        auto found = creators.find(t.id);
        // Records whether the id already had a creator and name, so TearDown can tell restoring
        // from erasing.
        savedNodes_[t.id] = found == creators.end() ? Saved{false, nullptr, String("")}
                                                    : Saved{true, found->second, names[t.id]};
        auto id = DagNode::typeIdRegistry().find(String(t.name));
        if (id != DagNode::typeIdRegistry().end()) savedIds_[id->first] = id->second;
        creators[t.id] = t.creator;
        names[t.id] = String(t.name);
        DagNode::typeIdRegistry()[String(t.name)] = t.id;
    }
    auto& plugTypes = Plug::typeRegistry();
    auto particle = plugTypes.find(String("SmokeParticles"));
    hadParticlePlug_ = particle != plugTypes.end();
    // The creator is held as void* and cast back to Plug::Creator in TearDown.
    if (hadParticlePlug_) savedParticlePlug_ = reinterpret_cast<void*>(particle->second);
    plugTypes[String("SmokeParticles")] = TestParticlePlug::create;

    sharedLog().clear();
    // Paths name the first instances (":Clock0", ":VortexSet0") whatever ran before.
    DagNode::counterRegistry().clear();
    root = DagNode::createByTypeName("VortexSetTestRoot");
    DagNode::root() = root;
    root->init();
    // The clock must exist before any source, since each source connects to ":Clock0" in its init
    // only if the clock is found.
    clock = run("new -type Clock -path :");
    set = static_cast<NVortexSet*>(run("new -type VortexSet -path :"));
    ASSERT_NE(set, nullptr);
    DagNode* particles = run("new -type VortexSetTestParticles -path :");
    // The set reads particle positions through this connection; setParticles writes them on the
    // particle node, not on the set.
    DagNode::connect(particles, "sp", set, "sp");
}

void VortexSetTest::TearDown() {
    delete root;
    DagNode::root() = nullptr;
    DagNode::counterRegistry().clear();
    for (const TypeEntry& t : testTypes) {
        const Saved& s = savedNodes_[t.id];
        DagNode::typeIdRegistry().erase(String(t.name));
        if (s.had) {
            DagNode::creatorRegistry()[t.id] = s.creator;
            DagNode::typeNameRegistry()[t.id] = s.name;
        } else {
            DagNode::creatorRegistry().erase(t.id);
            DagNode::typeNameRegistry().erase(t.id);
        }
    }
    for (const auto& entry : savedIds_) DagNode::typeIdRegistry()[entry.first] = entry.second;
    if (hadParticlePlug_)
        Plug::typeRegistry()[String("SmokeParticles")] = reinterpret_cast<Plug::Creator>(savedParticlePlug_);
    else
        Plug::typeRegistry().erase(String("SmokeParticles"));
}

DagNode* VortexSetTest::run(const std::string& line) {
    // Captures stderr so command warnings go to lastErrors, which source prints when a creation
    // fails.
    testing::internal::CaptureStderr();
    DagNode* result = Command::execute(String(line.c_str()));
    lastErrors = testing::internal::GetCapturedStderr();
    return result;
}

DagNode* VortexSetTest::source(const char* type, const char* parentPath, const Vec3d& w, const Vec3d& v,
                               const Mat3d& grad) {
    DagNode* n = run(std::string("new -type ") + type + " -path " + parentPath);
    EXPECT_NE(n, nullptr) << lastErrors;
    // Returns null after a non-fatal failed expectation; callers assert on the result before using
    // it.
    if (!n) return nullptr;
    n->setVec3d("w", w);
    n->setVec3d("v", v);
    n->setMat3d("grad", grad);
    return n;
}

void VortexSetTest::setParticles(const std::vector<Pnt3d>& positions) {
    DagNode* particles = node(":VortexSetTestParticles0");
    ASSERT_NE(particles, nullptr);
    particles->setData("sp", &positions);
}

// Setting the frame alone steps nothing: it only dirties the plugs, and updating the set's
// "update" signal runs the step for that frame.
void VortexSetTest::setFrame(int f) {
    clock->setInt("f", f);
    set->update("update");
}

TwistLog VortexSetTest::affine(const Vec3d& w, const Vec3d& v, const Mat3d& grad, const Pnt3d& x) {
    const Vec3d gx = grad * Vec3d(x.x, x.y, x.z);
    return TwistLog(w, Vec3d(v.x + gx.x, v.y + gx.y, v.z + gx.z));
}

