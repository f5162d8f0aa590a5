#include "commands/CmdSetKey.h"

#include "commands/CurveKeys.h"
#include "commands/KeyTargets.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "math/Pnt2d.h"

#include <iostream>

namespace {

// A new curve between the clock and plug, made under the plug's node; null (with an "Error: "
// line) when none can be made there.
DagNode* newCurveFor(Plug* plug, DagNode* clock) {
    DagNode* owner = plug->node();
    // The root's path is empty, so no line could name it as the curve's parent.
    if (owner == nullptr || owner == DagNode::root()) {
        std::cerr << "Error: " << plug->describe() << " cannot be keyed." << std::endl;
        return nullptr;
    }
    DagNode* curve = Command::execute(String("new -type Curve -path ") + owner->path());
    if (curve == nullptr) return nullptr;
    Plug* output = curve->plug("y");
    if (CurveKeys::keyList(curve) == nullptr || output == nullptr) {
        std::cerr << "Error: " << plug->describe() << " cannot be keyed." << std::endl;
        return nullptr;
    }
    DagNode::connect(clock, "fd", curve, "x");
    Plug::connect(output, plug);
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

void CmdSetKey::applyTo(Plug* plug) const { setKey(plug); }

bool CmdSetKey::setKey(Plug* plug) {
    if (!KeyTargets::checkKeyable(plug)) return false;
    bool refused = false;
    DagNode* curve = KeyTargets::drivingCurve(plug, refused);
    if (refused) return false;
    DagNode* clock = KeyTargets::findClock();
    if (clock == nullptr) return false;
    // A curve on the clock's own time would read its time from its own output: the clock, and
    // with it every animation, would stop.
    if (plug == clock->plug("fd")) {
        std::cerr << "Error: " << plug->describe() << " cannot be keyed." << std::endl;
        return false;
    }
    const double time = clock->getDouble("fd");
    // The value held now, without pulling the curve that may drive the plug.
    const double value = plug->rawDouble();
    if (curve == nullptr) curve = newCurveFor(plug, clock);
    if (curve == nullptr) return false;
    CurveKeys::setKey(curve, Pnt2d(time, value));
    return true;
}
