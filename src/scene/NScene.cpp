/*
 * The root node. init makes this node the root and builds the default scene through commands,
 * wiring the clock, camera, particles and gizmo together. Pulling "update", which "f" dirties,
 * runs one animation step that pulls "update" on each node of the update list, and the step is
 * noted in animation_. Pulling "renderOut" draws the children in a fixed order: sky, back layer,
 * ordinary children, obstacle transform, particles, GPU particles, gizmo, front layer. stepToFrame
 * and startAfreshAt drive a step by setting the clock's frame and pulling "update" on the root.
 */
#include "scene/NScene.h"

#include "commands/Command.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugInt.h"
#include "scene/PlugBounds.h"

#include <list>

namespace {

// The special places of the draw order, each filled by at most one child (the last that
// qualifies).
enum DrawSlot { Particles, GPUParticles, Sky, FrontLayer, BackLayer, Manipulator, ObstacleTransform,
                // Ordinary equals SlotCount, so it lies past the slot array and is never used to
                // index it.
                SlotCount, Ordinary = SlotCount };

bool holdsObstacle(DagNode* transform) {
    std::list<DagNode*> obstacles;
    // Only direct children count.
    transform->findChildrenByType("Obstacle", obstacles);
    return !obstacles.empty();
}

DrawSlot slotOf(DagNode* child) {
    const String& type = child->typeName();
    const String& name = child->name();
    // Type checks come before the name checks; for example, a Sky node named ImageLayer0 still
    // takes the Sky slot.
    if (type == "SmokeParticles") return Particles;
    if (type == "SmokeGPUParticles") return GPUParticles;
    if (type == "Sky") return Sky;
    if (name == "ImageLayer0") return FrontLayer;
    if (name == "ImageLayer1") return BackLayer;
    if (type == "Gizmo") return Manipulator;
    if (type == "Transform" && holdsObstacle(child)) return ObstacleTransform;
    return Ordinary;
}

// Links of the default scene between nodes that may not exist (a type not registered yet).
void connectIfBoth(DagNode* src, const char* srcPlug, DagNode* dst, const char* dstPlug) {
    if (src != nullptr && dst != nullptr) DagNode::connect(src, srcPlug, dst, dstPlug);
}

}  // namespace

const String& NScene::staticTypeName() {
    static const String name("Scene");
    return name;
}

DagNode* NScene::create() { return new NScene(); }

void NScene::init() {
    DataBlock* block = dataBlock();
    block->addInt(0, 0, IntBound, "sel", false, true);
    block->addInt(0, 0, IntBound, "renderIn", false, true);
    block->addSignal("renderOut", false, true);
    block->addBool(false, "renderAll", true, true);
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    block->addSignal("update", false, true);
    block->addDouble(0.0, 0.0, DoubleBound, "shadingTime", false, true);
    block->affects("f", "update");
    block->affects("renderIn", "renderOut");
    // The viewport, its picking and the renderer say how the scene draws; a final render's
    // smoke step times its shading.
    block->writtenBy(Plug::Writer::Drawing, {"renderIn"});
    block->writtenBy(Plug::Writer::OtherSteps, {"shadingTime"});
    // A scene built afresh (the first, or one "newscene" makes in place of the old) has played
    // nothing, whatever the scene before it played.
    animation_.forget();
    // The root is set before buildDefaultScene runs its node-making commands.
    root() = this;
    buildDefaultScene();
}

void NScene::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "renderOut")
        renderPass();
    else if (name == "update")
        step();
}

void NScene::buildDefaultScene() {
    DagNode* clock = Command::execute("new -type Clock -path :");
    DagNode* vortexSet = Command::execute("new -type VortexSet -path :");
    DagNode* particles = Command::execute("new -type SmokeParticles -path :");
    DagNode* gpuParticles = Command::execute("new -type SmokeGPUParticles -path :");
    DagNode* camera = Command::execute("new -type Camera -path :");
    DagNode* gizmo = Command::execute("new -type Gizmo -path :");
    Command::execute("new -type Sky -path :");
    DagNode* frontLayer = Command::execute("new -type ImageLayer -path :");
    DagNode* backLayer = Command::execute("new -type ImageLayer -path :");

    if (backLayer != nullptr) backLayer->setDouble("depth", 0.9999);
    if (frontLayer != nullptr) frontLayer->setDouble("depth", 0.0001);

    connectIfBoth(clock, "f", this, "f");
    connectIfBoth(camera, "eye", particles, "eye");
    connectIfBoth(camera, "eye", gpuParticles, "eye");
    connectIfBoth(camera, "model", gizmo, "model");
    connectIfBoth(particles, "sp", vortexSet, "sp");
    connectIfBoth(gpuParticles, "sp", vortexSet, "spGPU");

    if (camera != nullptr) camera->setBool("rendering", true);
}

const std::vector<const char*>& NScene::updateOrder() {
    static const std::vector<const char*> order = {
        "RingSource", "CurrentGenerator", "SmokeGenerator", "SmokeGPUGenerator",
        "VortexSet",  "SmokeParticles",   "SmokeGPUParticles", "Noise",
        "Obstacle",   "CurveConstraint",  "Water",            "Turbulence"};
    return order;
}

std::vector<DagNode*> NScene::updateList() {
    std::list<DagNode*> found;
    // Nodes are appended type by type, so every RingSource comes before every CurrentGenerator,
    // and so on. Nodes of one type keep the order the search finds them in.
    for (const char* type : updateOrder()) findDescendantsByType(type, found);
    return std::vector<DagNode*>(found.begin(), found.end());
}

const std::vector<DagNode*>& NScene::currentUpdateList() {
    const unsigned long long version = structureVersion();
    // The list is rebuilt on the first call and whenever the structure version changes, which is
    // how nodes deleted by a restart drop out.
    if (!updateListFound_ || version != updateListVersion_) {
        updateList_ = updateList();
        updateListVersion_ = version;
        updateListFound_ = true;
    }
    return updateList_;
}

void NScene::afterReading() { animation_.forget(); }

void NScene::stepToFrame(int frame) { stepTo(frame, false); }

void NScene::startAfreshAt(int frame) { stepTo(frame, true); }

void NScene::stepTo(int frame, bool afresh) {
    DagNode* top = root();
    if (top == nullptr) return;
    DagNode* clock = findNodeByPath(":Clock0");
    Plug* f = clock != nullptr ? clock->plug("f") : nullptr;
    if (f != nullptr && f->typeId() == PlugInt::id) {
        // Setting the value it already holds may leave the plug clean. The plug is forced dirty
        // for a fresh start or frame 0, so stepToFrame(0) with the clock already at 0 still steps.
        if ((afresh || frame == 0) && f->getInt() == frame) f->setDirty();
        f->setInt(frame);
    }
    auto* scene = dynamic_cast<NScene*>(top);
    // The flag holds only for the duration of the pull, during which step reads it.
    if (scene != nullptr) scene->afreshAsked_ = afresh;
    top->update("update");
    if (scene != nullptr) scene->afreshAsked_ = false;
}

int NScene::frameTheNodesSteppedTo(int frame) {
    for (DagNode* node : currentUpdateList()) {
        Plug* previous = node->plug("fPrev");
        // The first updated node that has an integer "fPrev" plug decides; with none, the
        // requested frame is taken as the previous one.
        if (previous != nullptr && previous->typeId() == PlugInt::id) return previous->getInt();
    }
    return frame;
}

namespace {

// The root's record notes the step however the step ends.
class StepInRecord {
public:
    StepInRecord(AnimationStep& record, int frame, bool afresh)
        : record_(record), kind_(record.begin(frame, afresh)) {}
    // Finishing in the destructor closes the record on every way out of step, an early return or
    // an exception included.
    ~StepInRecord() { record_.finish(); }
    StepInRecord(const StepInRecord&) = delete;
    StepInRecord& operator=(const StepInRecord&) = delete;
    bool startsAfresh() const { return kind_ != AnimationStep::Kind::Ordinary; }

private:
    AnimationStep& record_;
    AnimationStep::Kind kind_;
};

}  // namespace

// A node's update that makes or deletes nodes takes effect from the next step on, as the list is
// taken whole before the first update. Restarting deletes nodes (the vortex set's rings), so the
// list is taken again after it.
void NScene::step() {
    const int frame = getInt("f");
    // After a read or a new scene, the previous frame is taken from the nodes themselves.
    if (!animation_.knowsPreviousFrame()) animation_.assumePreviousFrame(frameTheNodesSteppedTo(frame));
    const StepInRecord record(animation_, frame, afreshAsked_);
    if (record.startsAfresh()) {
        const std::vector<DagNode*>& restart = currentUpdateList();
        for (std::size_t i = 0; i < restart.size(); ++i) restart[i]->restartAnimation();
    }
    // Taken again here because the restarts above may have changed the structure.
    const std::vector<DagNode*>& list = currentUpdateList();
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->update("update");
    setSignal("update");
}

std::vector<DagNode*> NScene::drawOrder() {
    // Each slot keeps the last child that qualifies; an earlier child of the same slot is not
    // drawn at all.
    DagNode* slots[SlotCount] = {};
    std::vector<DagNode*> ordinary;
    for (DagNode* child : children()) {
        const DrawSlot slot = slotOf(child);
        if (slot == Ordinary)
            ordinary.push_back(child);
        else
            slots[slot] = child;
    }
    std::vector<DagNode*> order;
    auto place = [&order](DagNode* node) {
        if (node != nullptr) order.push_back(node);
    };
    place(slots[Sky]);
    place(slots[BackLayer]);
    for (DagNode* node : ordinary) order.push_back(node);
    place(slots[ObstacleTransform]);
    place(slots[Particles]);
    place(slots[GPUParticles]);
    place(slots[Manipulator]);
    place(slots[FrontLayer]);
    return order;
}

void NScene::renderPass() {
    getInt("renderIn");
    for (DagNode* node : drawOrder())
        if (node->plug("renderOut") != nullptr) node->update("renderOut");
    setSignal("renderOut");
}
