#include "scene/NCurveConstraint.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/NBezier3d.h"
#include "scene/PlugBounds.h"
#include "scene/PlugLimits.h"

#include <string>

const String& NCurveConstraint::staticTypeName() {
    static const String name("CurveConstraint");
    return name;
}

DagNode* NCurveConstraint::create() { return new NCurveConstraint(); }

void NCurveConstraint::init() {
    DataBlock* block = dataBlock();
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    block->addSignal("update", false, true);
    block->addSignal("curve0", false, true);
    block->addSignal("curve1", false, true);
    block->addBool(true, "front0", true, true);
    block->addBool(true, "front1", true, true);
    block->affects("f", "update");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"front0", "front1"}, "update");
    connectDefaults();
}

// Without a clock (deleted by the user) the constraint is simply never stepped.
void NCurveConstraint::connectDefaults() {
    if (DagNode* clock = findNodeByPath(":Clock0")) connect(clock, "f", this, "f");
}

void NCurveConstraint::compute(Plug* plug) {
    if (plug->name() != "update") return;
    getInt("f");
    copyEnd();
    plug->setSignal();
}

DagNode* NCurveConstraint::curveOn(const char* input) {
    // A constraint read from a damaged file may lack the input plug.
    Plug* link = plug(input);
    DagNode* node = link != nullptr ? link->inputNode() : nullptr;
    return node != nullptr && node->typeId() == NBezier3d::id ? node : nullptr;
}

void NCurveConstraint::copyEnd() {
    const bool fromFront = getBool("front0");
    const bool toFront = getBool("front1");
    DagNode* following = curveOn("curve1");
    DagNode* source = curveOn("curve0");
    if (following == nullptr || source == nullptr) return;
    const Pnt3d end = source->getPnt3d(fromFront ? "front" : "back");
    Plug* target = following->plug(toFront ? "front" : "back");
    if (target == nullptr) return;
    // A handle the user linked follows its link: written, it would write the link's source.
    if (target->input() != nullptr) {
        PlugLimits::warnOnce(this, "linkedEnd",
                             " copies no end into " + std::string(target->describe().c_str()) +
                                 ", which follows its link.");
        return;
    }
    PlugLimits::forget(this, "linkedEnd");
    target->setPnt3d(end);
}
