/*
 * Registers the commands, the scene types and stub node types once per test program, and gives
 * each test a fresh scene. Each stub takes its id and name from StubTypes by index and logs its
 * update, draw and restart calls into one shared log. It either has a transform inserted above it
 * or links itself to its parent's render mode and the clock's frame. SceneTest builds the root
 * with standard error captured and deletes it after each test.
 */
#include "SceneTestSupport.h"

#include "commands/Command.h"
#include "commands/CommandRegistration.h"
#include "graph/DataBlock.h"
#include "graph/NShape.h"
#include "graph/Plug.h"
#include "scene/NTransform.h"
#include "scene/SceneRegistration.h"

#include <GL/gl.h>

namespace {

// One row per stub type; the row's index is the kind a StubNode is made with, so its id, name and
// placement come from the same row.
struct StubType {
    int id;
    const char* name;
    bool placedUnderTransform;  // as the real emitters and obstacles place themselves
};

// Row order matters: registerStubs pairs each index with its own creator, and typeName indexes a
// name list built in this same order.
const StubType StubTypes[] = {
    {9101, "VortexSet", false},       {9102, "SmokeParticles", false}, {9103, "SmokeGPUParticles", false},
    {9104, "Sky", false},             {9105, "ImageLayer", false},     {9106, "SmokeGenerator", true},
    {9107, "CurrentGenerator", true}, {9108, "Obstacle", true},        {9109, "Noise", true},
    {9110, "Turbulence", true},       {9111, "Water", false},
    {9113, "SmokeGPUGenerator", true}, {9114, "Recorder", false},
};

class StubNode : public NShape {
public:
    explicit StubNode(int kind) : kind_(kind) {}
    int typeId() const override { return StubTypes[kind_].id; }
    const String& typeName() const override {
        // Built once, on the first call, in StubTypes order, so kind_ indexes it directly, and the
        // returned references stay valid because the vector never changes afterwards.
        static std::vector<String> names = [] {
            std::vector<String> all;
            for (const StubType& t : StubTypes) all.emplace_back(t.name);
            return all;
        }();
        return names[kind_];
    }
    void init() override {
        NShape::init();
        DataBlock* block = dataBlock();
        block->addSignal("update", false, true);
        block->addInt(0, -2147483647, 2147483647, "f", false, true);
        block->addInt(0, -2147483647, 2147483647, "sp", false, true);
        block->addInt(0, -2147483647, 2147483647, "spGPU", false, true);
        block->addPnt3d(Pnt3d(0, 0, 0), "eye", false, true);
        block->addDouble(0.0, 0.0, 1.0, "depth", true, true);
        block->affects("f", "update");
        // Emitters and obstacles get a transform inserted above them and return here, skipping the
        // render-mode link and the direct clock link below.
        if (StubTypes[kind_].placedUnderTransform) {
            NTransform::insertTransformAbove(this, NTransform::ClockLinks::Frame);
            return;
        }
        if (parent() != nullptr && parent()->plug("renderIn") != nullptr)
            connect(parent(), "renderIn", this, "renderIn");
        if (DagNode* clock = findNodeByPath(":Clock0")) connect(clock, "f", this, "f");
    }
    void restartAnimation() override { stubLog().push_back(std::string("restart ") + name().c_str()); }
    void compute(Plug* plug) override {
        if (plug->name() == "update") {
            getInt("f");  // as every stepped node reads its frame, so the next change reaches it
            stubLog().push_back(std::string("update ") + name().c_str());
        }
        if (plug->name() == "renderOut") {
            stubLog().push_back(std::string("draw ") + name().c_str());
            if (typeId() == RecorderId) drawMarker();
        }
        NShape::compute(plug);
    }

private:
    static const int RecorderId = 9114;

    // A point at the origin under the node's pick name, so a picking pass sees the draw.
    void drawMarker() {
        pushPickName();
        glBegin(GL_POINTS);
        glVertex3d(0.0, 0.0, 0.0);
        glEnd();
        popPickName();
    }

    int kind_;
};

template <int Kind>
DagNode* createStub() {
    return new StubNode(Kind);
}

// The fold expression registers one creator per index from 0 to N-1, each createStub<K> making a
// StubNode of kind K.
template <int... Kinds>
void registerStubs(std::integer_sequence<int, Kinds...>) {
    (DagNode::registerNode(StubTypes[Kinds].id, StubTypes[Kinds].name, &createStub<Kinds>), ...);
}

}  // namespace

void registerSceneTestTypes() {
    // The static initializer runs the registrations on the first call only, so later SetUp calls
    // register nothing twice.
    static const bool done = [] {
        CommandRegistration::registerAll();
        SceneRegistration::registerAll();
        registerStubs(std::make_integer_sequence<int, sizeof(StubTypes) / sizeof(StubTypes[0])>());
        return true;
    }();
    (void)done;
}

std::vector<std::string>& stubLog() {
    static std::vector<std::string> log;
    return log;
}

// Keeps the entries that start with prefix and strips it: with "draw ", the entry "draw Sky0"
// yields "Sky0" and "update Sky0" is skipped.
std::vector<std::string> logged(const std::string& prefix) {
    std::vector<std::string> entries;
    for (const std::string& e : stubLog())
        if (e.compare(0, prefix.size(), prefix) == 0) entries.push_back(e.substr(prefix.size()));
    return entries;
}

std::vector<std::string> namesOf(const std::vector<DagNode*>& nodes) {
    std::vector<std::string> names;
    for (DagNode* n : nodes) names.emplace_back(n->name().c_str());
    return names;
}

std::vector<std::string> childNames(DagNode* node) {
    return namesOf(std::vector<DagNode*>(node->children().begin(), node->children().end()));
}

// Names missing from the registry are skipped; found entries are saved in hidden_ and then erased,
// so new cannot find them.
HiddenNodeTypes::HiddenNodeTypes(std::initializer_list<const char*> typeNames) {
    auto& ids = DagNode::typeIdRegistry();
    for (const char* name : typeNames) {
        auto found = ids.find(String(name));
        if (found == ids.end()) continue;
        hidden_.insert(*found);
        ids.erase(found);
    }
}

HiddenNodeTypes::~HiddenNodeTypes() {
    // Each saved name goes back with its saved id, replacing anything registered under that name
    // in the meantime.
    for (const auto& entry : hidden_) DagNode::typeIdRegistry()[entry.first] = entry.second;
}

void SceneTest::SetUp() {
    registerSceneTestTypes();
    buildScene();
}

void SceneTest::TearDown() { dropScene(); }

void SceneTest::buildScene() {
    // The log and the name counters are reset first, so default names count from 0 again in every
    // test.
    stubLog().clear();
    DagNode::counterRegistry().clear();
    root = new NScene();
    ::testing::internal::CaptureStderr();
    // Errors printed while the default scene is built, such as those for hidden types, are kept in
    // lastErrors.
    root->init();
    lastErrors = ::testing::internal::GetCapturedStderr();
    DagNode::assignDefaultName(root);
}

void SceneTest::dropScene() {
    delete root;
    root = nullptr;
    DagNode::root() = nullptr;
}

void SceneTest::rebuildScene() {
    dropScene();
    buildScene();
}

DagNode* SceneTest::run(const std::string& line) {
    ::testing::internal::CaptureStderr();
    DagNode* result = Command::execute(String(line.c_str()));
    lastErrors = ::testing::internal::GetCapturedStderr();
    return result;
}
