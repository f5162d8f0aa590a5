/*
 * Supplies the IntArray plug's type name, a factory that allocates storage for each new plug, and
 * Int as its element type name.
 */
#include "graph/PlugIntArray.h"

const String& PlugIntArray::staticTypeName()
{
    static const String name("IntArray");
    return name;
}

Plug* PlugIntArray::create(DataBlock* block)
{
    PlugIntArray* plug = new PlugIntArray(block);
    plug->allocData();
    return plug;
}

const String& PlugIntArray::elementTypeName() const
{
    static const String name("Int");
    return name;
}
