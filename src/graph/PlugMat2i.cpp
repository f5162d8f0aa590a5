/*
 * Implements the Mat2i plug's type name, factory and element type, and its text form, which writes
 * and reads its four Int components through the compound helpers.
 */
#include "graph/PlugMat2i.h"

const String& PlugMat2i::staticTypeName()
{
    static const String name("Mat2i");
    return name;
}

Plug* PlugMat2i::create(DataBlock* block)
{
    PlugMat2i* plug = new PlugMat2i(block);
    plug->allocData();
    return plug;
}

const String& PlugMat2i::elementTypeName() const
{
    static const String name("Int");
    return name;
}

void PlugMat2i::writeValue(std::ostream& out) const
{
    // A blank follows each component, including the last.
    writeComponents(out, Blanks::AfterEach);
}

bool PlugMat2i::readValue(std::istream& in)
{
    return readComponents(in);
}
