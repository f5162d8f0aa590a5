#include "commands/CmdRemKey.h"

#include "commands/CurveKeys.h"
#include "commands/KeyTargets.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"


const String& CmdRemKey::staticTypeName() {
    static const String name("remkey");
    return name;
}

Command* CmdRemKey::create() { return new CmdRemKey(); }

CmdRemKey::~CmdRemKey() = default;

int CmdRemKey::typeId() const { return id; }

const String& CmdRemKey::typeName() const { return staticTypeName(); }

CmdRemKey::CmdRemKey() = default;

const char* CmdRemKey::announcement() const { return "Deleting key to"; }

void CmdRemKey::applyTo(Plug* plug) const { removeKey(plug); }

bool CmdRemKey::removeKey(Plug* plug) {
    if (!KeyTargets::checkKeyable(plug)) return false;
    bool refused = false;
    DagNode* curve = KeyTargets::drivingCurve(plug, refused);
    if (curve == nullptr) return !refused;  // never keyed: nothing to remove
    DagNode* clock = KeyTargets::findClock();
    if (clock == nullptr) return false;
    CurveKeys::removeKey(curve, static_cast<double>(clock->getInt("f")));
    return true;
}
