/*
 * Gives the "Vec3dArray" plug type its name and its "Vec3d" element type, and builds the plug on a
 * block with its storage allocated.
 */
#include "graph/PlugVec3dArray.h"

const String& PlugVec3dArray::staticTypeName()
{
    static const String name("Vec3dArray");
    return name;
}

Plug* PlugVec3dArray::create(DataBlock* block)
{
    PlugVec3dArray* plug = new PlugVec3dArray(block);
    plug->allocData();
    return plug;
}

const String& PlugVec3dArray::elementTypeName() const
{
    static const String name("Vec3d");
    return name;
}
