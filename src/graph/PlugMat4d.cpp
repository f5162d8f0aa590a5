/*
 * Implements the Mat4d plug's type name, factory and element type, and its text form, which writes
 * and reads its sixteen Double components through the compound helpers.
 */
#include "graph/PlugMat4d.h"

const String& PlugMat4d::staticTypeName()
{
    static const String name("Mat4d");
    return name;
}

Plug* PlugMat4d::create(DataBlock* block)
{
    PlugMat4d* plug = new PlugMat4d(block);
    plug->allocData();
    return plug;
}

const String& PlugMat4d::elementTypeName() const
{
    static const String name("Double");
    return name;
}

void PlugMat4d::writeValue(std::ostream& out) const
{
    // A blank follows each component, including the last.
    writeComponents(out, Blanks::AfterEach);
}

bool PlugMat4d::readValue(std::istream& in)
{
    return readComponents(in);
}
