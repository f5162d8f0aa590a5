/*
 * Names the DoubleArray plug, creates it with its data allocated, and reports Double as the type
 * of its element plugs.
 */
#include "graph/PlugDoubleArray.h"

const String& PlugDoubleArray::staticTypeName()
{
    static const String name("DoubleArray");
    return name;
}

Plug* PlugDoubleArray::create(DataBlock* block)
{
    PlugDoubleArray* plug = new PlugDoubleArray(block);
    plug->allocData();
    return plug;
}

const String& PlugDoubleArray::elementTypeName() const
{
    // Holds the same text as PlugDouble's staticTypeName, but in its own static string.
    static const String name("Double");
    return name;
}
