#include "graph/PlugMat2i.h"

#include "graph/PlugText.h"

#include <ostream>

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
    for (int i = 0; i < 4; ++i) {
        PlugText::writeInteger(out, value().v[i]);
        out << ' ';
    }
}

bool PlugMat2i::readValue(std::istream& in)
{
    Mat2i v;
    if (!PlugText::readInts(in, v.v, 4)) return false;
    value() = v;
    return true;
}
