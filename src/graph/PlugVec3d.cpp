/*
 * Gives the "Vec3d" plug type its name, and builds a plug on a block with its value storage
 * allocated before handing it out.
 */
#include "graph/PlugVec3d.h"

const String& PlugVec3d::staticTypeName()
{
    static const String name("Vec3d");
    return name;
}

Plug* PlugVec3d::create(DataBlock* block)
{
    PlugVec3d* plug = new PlugVec3d(block);
    plug->allocData();
    return plug;
}
