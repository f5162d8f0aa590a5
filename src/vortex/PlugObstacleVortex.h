#pragma once

#include "graph/ValuePlug.h"
#include "vortex/ObstacleVortex.h"
#include "vortex/SiteList.h"

#include <list>

// Node-specific plug "PlugObstacleVortex" (type id 75): the vortices an obstacle has shed, a list
// owned by the plug whose elements keep their places while others come and go. The vortex set
// samples its cache where they are (SiteList). They are not kept in scene files: a loaded scene
// starts with none.
class PlugObstacleVortex : public ValuePlug<std::list<ObstacleVortex>>, public SiteList {
public:
    using Vortices = std::list<ObstacleVortex>;

    static constexpr int id = 75;
    static const String& staticTypeName();  // "PlugObstacleVortex"
    static Plug* create(DataBlock* block);

    explicit PlugObstacleVortex(DataBlock* block) : ValuePlug(block) {}

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void writeValue(std::ostream&) const override {}
    bool readValue(std::istream&) override { return true; }
    void appendSites(std::vector<Pnt3d>& sites) const override;
};
