/*
 * Supplies the Pnt2dArray plug's type name, a factory that allocates storage before returning the
 * plug, and "Pnt2d" as the type of its items.
 */
#include "graph/PlugPnt2dArray.h"

const String& PlugPnt2dArray::staticTypeName()
{
    static const String name("Pnt2dArray");
    return name;
}

Plug* PlugPnt2dArray::create(DataBlock* block)
{
    PlugPnt2dArray* plug = new PlugPnt2dArray(block);
    plug->allocData();
    return plug;
}

const String& PlugPnt2dArray::elementTypeName() const
{
    static const String name("Pnt2d");
    return name;
}
