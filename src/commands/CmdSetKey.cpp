#include "commands/CmdSetKey.h"

#include "commands/CmdNew.h"
#include "commands/CurveKeys.h"
#include "commands/KeyTargets.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "math/Pnt2d.h"

#include <iostream>

namespace {

const char* const curveType = "Curve";

// A new curve between the clock's time and plug, made under the plug's node (canKey has
// checked that it can be made and linked).
DagNode* newCurveFor(Plug* plug, DagNode* clock) {
    DagNode* curve = Command::execute(String("new -type ") + curveType + " -path " + plug->node()->path());
    if (curve == nullptr) return nullptr;
    DagNode::connect(clock, "fd", curve, "x");
    Plug::connect(curve->plug("y"), plug);
    return curve;
}

}  // namespace

const String& CmdSetKey::staticTypeName() {
    static const String name("setkey");
    return name;
}

Command* CmdSetKey::create() { return new CmdSetKey(); }

CmdSetKey::~CmdSetKey() = default;

int CmdSetKey::typeId() const { return id; }

const String& CmdSetKey::typeName() const { return staticTypeName(); }

CmdSetKey::CmdSetKey() = default;

const char* CmdSetKey::announcement() const { return "Setting key to"; }

bool CmdSetKey::accepts(Plug* plug) const { return canKey(plug); }

void CmdSetKey::applyTo(Plug* plug) const { setKey(plug); }

bool CmdSetKey::canKey(Plug* plug) {
    if (!KeyTargets::checkKeyable(plug)) return false;
    bool refused = false;
    DagNode* curve = KeyTargets::drivingCurve(plug, refused);
    if (refused) return false;
    DagNode* clock = KeyTargets::findClock();
    if (clock == nullptr) return false;
    if (curve != nullptr) return true;
    // A new curve reads the clock's time and drives the plug: not when the plug is that time or
    // its value reaches it, since the clock, and every animation with it, would then stop. The
    // root's path is empty, so no line could name it as the curve's parent.
    Plug* time = clock->plug("fd");
    DagNode* owner = plug->node();
    if (time == nullptr || owner == nullptr || owner == DagNode::root() || Plug::wouldCycle(time, plug)) {
        std::cerr << "Error: " << plug->describe() << " cannot be keyed." << std::endl;
        return false;
    }
    // Nor when the plug takes no link at all: the curve would be left driving nothing.
    const Plug* about = nullptr;
    if (const char* why = plug->whyNoInput(about)) {
        std::cerr << "Error: " << plug->describe() << " cannot be keyed: " << about->describe() << " " << why << "."
                  << std::endl;
        return false;
    }
    return DagNode::roomBelow(owner, CmdNew::levelsMadeBy(curveType), "a new curve under " + owner->commandPath());
}

bool CmdSetKey::setKey(Plug* plug) {
    if (!canKey(plug)) return false;
    bool refused = false;
    DagNode* curve = KeyTargets::drivingCurve(plug, refused);
    DagNode* clock = KeyTargets::findClock();
    const double time = clock->getDouble("fd");
    // The value held now, without pulling the curve that may drive the plug.
    const double value = plug->rawDouble();
    if (curve == nullptr) curve = newCurveFor(plug, clock);
    if (curve == nullptr) return false;
    CurveKeys::setKey(curve, Pnt2d(time, value));
    return true;
}
