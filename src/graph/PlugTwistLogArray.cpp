/*
 * Gives the "TwistLogArray" plug type its name and its "TwistLog" element type, and builds a new
 * plug on a block with its value storage allocated.
 */
#include "graph/PlugTwistLogArray.h"

const String& PlugTwistLogArray::staticTypeName()
{
    static const String name("TwistLogArray");
    return name;
}

Plug* PlugTwistLogArray::create(DataBlock* block)
{
    PlugTwistLogArray* plug = new PlugTwistLogArray(block);
    plug->allocData();
    return plug;
}

const String& PlugTwistLogArray::elementTypeName() const
{
    static const String name("TwistLog");
    return name;
}
