/*
 * Supplies the Double plug's type name and a factory that allocates its data.
 */
#include "graph/PlugDouble.h"

const String& PlugDouble::staticTypeName()
{
    static const String name("Double");
    return name;
}

Plug* PlugDouble::create(DataBlock* block)
{
    PlugDouble* plug = new PlugDouble(block);
    plug->allocData();
    return plug;
}
