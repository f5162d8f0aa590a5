/*
 * Builds the transform node's plugs and their dependencies, and computes its matrices when they
 * are pulled. init declares the per-component doubles and the matrix plugs, then the affects
 * links: components feed "translate", "scale" and "rotate", those three feed "mat", and "mat" with
 * "matParent" feeds "matChild", which is what a child reads. compute dispatches on the pulled
 * plug's name and always ends in NShape::compute. insertTransformAbove is the static helper that
 * puts a node under a new transform.
 */
#include "scene/NTransform.h"

#include "commands/Command.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/NGizmo.h"
#include "scene/PlugBounds.h"
#include "scene/TransformMatrices.h"

namespace {

// Rows are indexed by ComponentGroup, so the order of these rows, of the enum and of
// ComponentDefaults must stay the same; each row holds the x, y and z plug names.
const char* const ComponentPlugs[][3] = {
    {"tx", "ty", "tz"}, {"sx", "sy", "sz"}, {"shx", "shy", "shz"}, {"spx", "spy", "spz"},
    {"rpx", "rpy", "rpz"}, {"rox", "roy", "roz"}, {"rx", "ry", "rz"}};
// One default per group: only the scale factors start at 1.0, and every other component starts at
// 0.0.
const double ComponentDefaults[] = {0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0};

enum ComponentGroup { Translation, ScaleFactors, Shear, ScalePivot, RotatePivot, Orientation, Angles };

// Declares that each of the group's three plugs affects output.
void affectsAll(DataBlock* block, ComponentGroup group, const char* output) {
    for (const char* input : ComponentPlugs[group]) block->affects(input, output);
}

}  // namespace

const String& NTransform::staticTypeName() {
    static const String name("Transform");
    return name;
}

DagNode* NTransform::create() { return new NTransform(); }

void NTransform::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    block->addSignal("signal", false, true);
    // Translation is added here and not in the loop below, so its defaults do not come from
    // ComponentDefaults.
    block->addDouble(0.0, -DoubleBound, DoubleBound, "tx", true, true);
    block->addDouble(0.0, -DoubleBound, DoubleBound, "ty", true, true);
    block->addDouble(0.0, -DoubleBound, DoubleBound, "tz", true, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "t", false, true);
    // Walks the enum as an int from ScaleFactors through Angles, so a new group gets its plugs
    // only if it falls inside that range.
    for (int group = ScaleFactors; group <= Angles; ++group)
        for (const char* name : ComponentPlugs[group])
            block->addDouble(ComponentDefaults[group], -DoubleBound, DoubleBound, name, true, true);
    for (const char* name : {"translate", "rotate", "scale", "matParent", "mat", "matChild"})
        block->addMat4d(Mat4d::identity(), name, false, true);

    // Pulling "renderOut" depends on "mat"; "matParent" and "mat" both feed "matChild", so a moved
    // parent or a changed local matrix dirties what the children receive.
    block->affects("mat", "renderOut");
    block->affects("matParent", "matChild");
    block->affects("mat", "matChild");
    affectsAll(block, Translation, "translate");
    affectsAll(block, Translation, "t");
    affectsAll(block, ScalePivot, "scale");
    affectsAll(block, ScaleFactors, "scale");
    affectsAll(block, RotatePivot, "rotate");
    affectsAll(block, Orientation, "rotate");
    affectsAll(block, Angles, "rotate");
    block->affects("translate", "mat");
    block->affects("rotate", "mat");
    block->affects("scale", "mat");
    // The selection links the manipulator to the transform it moves through this plug.
    block->writtenBy(Plug::Writer::ManipulatorWiring, {"signal"});
}

// True only for "signal" fed by the "transform" plug of an NGizmo node; a null source or any other
// plug gives false.
bool NTransform::isOwnWiring(const Plug* plug, const Plug* source) const {
    const DagNode* from = source != nullptr ? source->node() : nullptr;
    return plug->name() == "signal" && from != nullptr && from->typeId() == NGizmo::id && source->name() == "transform";
}

// The locals fix the pull order x, y, z, which the arguments of a single constructor call would
// leave unspecified.
Vec3d NTransform::doubles(const char* x, const char* y, const char* z) {
    const double vx = getDouble(x);
    const double vy = getDouble(y);
    return Vec3d(vx, vy, getDouble(z));
}

Vec3d NTransform::storedDoubles(const char* x, const char* y, const char* z) {
    return Vec3d(rawDouble(x), rawDouble(y), rawDouble(z));
}

void NTransform::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "renderOut") {
        draw();
    } else if (name == "scale") {
        computeScale();
    } else if (name == "rotate") {
        computeRotate();
    } else if (name == "translate") {
        setMat4d("translate", Mat4d::translation(doubles("tx", "ty", "tz")));
    } else if (name == "t") {
        setPnt3d("t", Pnt3d(doubles("tx", "ty", "tz")));
    } else if (name == "mat") {
        // The factors are multiplied as translate * rotate * scale; matrix products do not
        // commute, so swapping them changes the result.
        const Mat4d translate = getMat4d("translate");
        const Mat4d rotate = getMat4d("rotate");
        setMat4d("mat", (translate * rotate) * getMat4d("scale"));
    } else if (name == "matChild") {
        const Mat4d parent = getMat4d("matParent");
        setMat4d("matChild", parent * getMat4d("mat"));
    }
    // Every pulled plug, including those handled above, is also passed on to the base class.
    NShape::compute(plug);
}

// A pivot driven by a connection may have moved since the last pull: its stored value is read
// before it is brought up to date.
void NTransform::computeScale() {
    const Vec3d storedPivot = storedDoubles("spx", "spy", "spz");
    const Vec3d pivot = doubles("spx", "spy", "spz");
    setMat4d("scale", pivotedScale(doubles("sx", "sy", "sz"), pivot, storedPivot));
}

void NTransform::computeRotate() {
    const Vec3d orientation = doubles("rox", "roy", "roz");
    const Vec3d angles = doubles("rx", "ry", "rz");
    // As in computeScale, the stored pivot must be read before doubles pulls the current one.
    const Vec3d storedPivot = storedDoubles("rpx", "rpy", "rpz");
    const Vec3d pivot = doubles("rpx", "rpy", "rpz");
    setMat4d("rotate", pivotedRotation(angles, orientation, pivot, storedPivot));
}

void NTransform::draw() {
    // Pulled only so that the input is brought up to date; the value it returns is dropped.
    getInt("renderIn");
    setSignal("renderOut");
    pushPickName();
    // Children without a "renderOut" plug are skipped; the rest are drawn in child order between
    // the pick-name push and pop.
    for (DagNode* child : children())
        if (child->plug("renderOut") != nullptr) child->update("renderOut");
    popPickName();
}

DagNode* NTransform::insertTransformAbove(DagNode* node, ClockLinks links) {
    DagNode* parent = node->parent();
    if (parent == nullptr) return nullptr;
    // The transform is made under the root and is then moved into the node's parent by adopt.
    DagNode* transform = Command::execute("new -type Transform -path :");
    if (transform == nullptr) return nullptr;
    // The clock is looked up only when a link is asked for; a missing clock leaves the node
    // unlinked, while the reparenting still happens.
    DagNode* clock = links == ClockLinks::None ? nullptr : findNodeByPath(":Clock0");
    parent->adopt(transform);
    transform->adopt(node);
    connect(parent, "renderIn", transform, "renderIn");
    connect(transform, "renderIn", node, "renderIn");
    // The node's world matrix comes from the transform's "matChild".
    connect(transform, "matChild", node, "matParent");
    if (clock != nullptr) {
        connect(clock, "f", node, "f");
        if (links == ClockLinks::FrameAndStep) connect(clock, "dt", node, "dt");
    }
    return transform;
}
