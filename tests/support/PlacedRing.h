#pragma once

#include "commands/Command.h"
#include "graph/DagNode.h"
#include "math/Pnt2d.h"
#include "math/Pnt3d.h"
#include "math/Vec3d.h"

#include <cmath>

// A ring placed as the user places it, under parentPath (":VortexSet0" or a ring path control
// below it): a circle of radius 0.5 about (0, 0, -1), fully present; null without that parent.
inline DagNode* placeRing(const String& parentPath = String(":VortexSet0")) {
    DagNode* ring = Command::execute(String("new -type VortexRing -path ") + parentPath);
    if (ring == nullptr) return nullptr;
    ring->setPnt3d("center", Pnt3d(0, 0, -1));
    ring->setVec3d("ex", Vec3d(1, 0, 0));
    ring->setVec3d("ey", Vec3d(0, 1, 0));
    ring->setVec3d("ez", Vec3d(0, 0, 1));
    ring->setPnt2dArray("cx", {Pnt2d(0, 0.5), Pnt2d(0, 0)});
    ring->setPnt2dArray("cy", {Pnt2d(std::acos(0.0), 0.5), Pnt2d(0, 0)});
    ring->setDouble("t", 1.0);
    return ring;
}
