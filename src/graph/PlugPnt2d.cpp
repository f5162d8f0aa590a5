/*
 * Supplies the Pnt2d plug's type name, a factory that allocates storage before returning the plug,
 * "Double" as its component type, and a text form that hands both components to the compound base.
 */
#include "graph/PlugPnt2d.h"

const String& PlugPnt2d::staticTypeName()
{
    static const String name("Pnt2d");
    return name;
}

Plug* PlugPnt2d::create(DataBlock* block)
{
    PlugPnt2d* plug = new PlugPnt2d(block);
    plug->allocData();
    return plug;
}

const String& PlugPnt2d::elementTypeName() const
{
    static const String name("Double");
    return name;
}

void PlugPnt2d::writeValue(std::ostream& out) const
{
    writeComponents(out, Blanks::Between);
}

bool PlugPnt2d::readValue(std::istream& in)
{
    return readComponents(in);
}
