/*
 * Gives the Rgb3d plug its type name and a factory that allocates storage before returning the
 * plug.
 */
#include "graph/PlugRgb3d.h"

const String& PlugRgb3d::staticTypeName()
{
    static const String name("Rgb3d");
    return name;
}

Plug* PlugRgb3d::create(DataBlock* block)
{
    PlugRgb3d* plug = new PlugRgb3d(block);
    plug->allocData();
    return plug;
}
