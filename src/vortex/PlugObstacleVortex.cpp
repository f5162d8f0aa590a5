/*
 * Names the shed-vortex plug type, makes plugs with storage, and lists the vortices' positions as
 * sample sites.
 */
#include "vortex/PlugObstacleVortex.h"

const String& PlugObstacleVortex::staticTypeName() {
    static const String name("PlugObstacleVortex");
    return name;
}

Plug* PlugObstacleVortex::create(DataBlock* block) {
    PlugObstacleVortex* plug = new PlugObstacleVortex(block);
    plug->allocData();
    return plug;
}

void PlugObstacleVortex::appendSites(std::vector<Pnt3d>& sites) const {
    // A plug without storage adds no sites and leaves the vector as it was.
    if (!hasStorage()) return;
    for (const ObstacleVortex& v : value()) sites.push_back(v.position);
}
