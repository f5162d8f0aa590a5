/*
 * Supplies the Pnt3dArray plug's type name, a factory that allocates storage before returning the
 * plug, and "Pnt3d" as the type of its items.
 */
#include "graph/PlugPnt3dArray.h"

const String& PlugPnt3dArray::staticTypeName()
{
    static const String name("Pnt3dArray");
    return name;
}

Plug* PlugPnt3dArray::create(DataBlock* block)
{
    PlugPnt3dArray* plug = new PlugPnt3dArray(block);
    plug->allocData();
    return plug;
}

const String& PlugPnt3dArray::elementTypeName() const
{
    static const String name("Pnt3d");
    return name;
}
