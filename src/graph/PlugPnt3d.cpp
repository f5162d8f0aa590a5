/*
 * Gives the Pnt3d plug its type name and a factory that allocates storage before returning the
 * plug.
 */
#include "graph/PlugPnt3d.h"

const String& PlugPnt3d::staticTypeName()
{
    static const String name("Pnt3d");
    return name;
}

Plug* PlugPnt3d::create(DataBlock* block)
{
    PlugPnt3d* plug = new PlugPnt3d(block);
    plug->allocData();
    return plug;
}
