/*
 * Implements the Mat3d plug's type name, factory and element type, and its text form, which writes
 * and reads its nine Double components through the compound helpers.
 */
#include "graph/PlugMat3d.h"

const String& PlugMat3d::staticTypeName()
{
    static const String name("Mat3d");
    return name;
}

Plug* PlugMat3d::create(DataBlock* block)
{
    PlugMat3d* plug = new PlugMat3d(block);
    plug->allocData();
    return plug;
}

const String& PlugMat3d::elementTypeName() const
{
    static const String name("Double");
    return name;
}

void PlugMat3d::writeValue(std::ostream& out) const
{
    // A blank follows each component, including the last.
    writeComponents(out, Blanks::AfterEach);
}

bool PlugMat3d::readValue(std::istream& in)
{
    return readComponents(in);
}
