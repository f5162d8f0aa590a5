/*
 * Implements "remkey" through KeyCommand's hooks: accepts filters each plug through canRemoveKey,
 * and applyTo calls removeKey, which repeats that check before deleting the key at the clock's
 * current frame from the plug's driving curve.
 */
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

bool CmdRemKey::accepts(Plug* plug) const { return canRemoveKey(plug); }

void CmdRemKey::applyTo(Plug* plug) const { removeKey(plug); }

// Refuses a plug that is not keyable or whose curve lookup refuses; a plug with no curve passes
// even without a clock, while a keyed plug also needs a clock to give the frame.
bool CmdRemKey::canRemoveKey(Plug* plug) {
    if (!KeyTargets::checkKeyable(plug)) return false;
    bool refused = false;
    DagNode* curve = KeyTargets::drivingCurve(plug, refused);
    if (refused) return false;
    return curve == nullptr || KeyTargets::findClock() != nullptr;  // never keyed: nothing to remove
}

bool CmdRemKey::removeKey(Plug* plug) {
    if (!canRemoveKey(plug)) return false;
    bool refused = false;
    DagNode* curve = KeyTargets::drivingCurve(plug, refused);
    // An unkeyed plug counts as success, since it has no key to remove.
    if (curve == nullptr) return true;
    // The clock's integer frame "f" is the key's time; canRemoveKey has just required a clock
    // whenever a curve exists.
    CurveKeys::removeKey(curve, static_cast<double>(KeyTargets::findClock()->getInt("f")));
    return true;
}
