#include "commands/CmdRemKey.h"

#include "commands/CurveKeys.h"
#include "commands/KeyTargets.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"

#include <iostream>

const String& CmdRemKey::staticTypeName() {
    static const String name("remkey");
    return name;
}

Command* CmdRemKey::create() { return new CmdRemKey(); }

CmdRemKey::~CmdRemKey() = default;

int CmdRemKey::typeId() const { return id; }

const String& CmdRemKey::typeName() const { return staticTypeName(); }

CmdRemKey::CmdRemKey() { addStringParameter("path", 0); }

DagNode* CmdRemKey::run(const String& args) {
    String message("");
    if (!parseParameters(args, message)) {
        for (Plug* plug : KeyTargets::fromSelection()) removeKey(plug);
        return nullptr;
    }
    const String path = stringParameter("path");
    std::vector<Plug*> targets;
    if (!KeyTargets::fromPath(path, targets)) return nullptr;
    std::cout << "Deleting key to " << path << std::endl;
    for (Plug* plug : targets) removeKey(plug);
    return nullptr;
}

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
