#include "graph/PlugInt.h"

#include "graph/PlugText.h"

#include <ostream>

const String& PlugInt::staticTypeName()
{
    static const String name("Int");
    return name;
}

Plug* PlugInt::create(DataBlock* block)
{
    PlugInt* plug = new PlugInt(block);
    plug->allocData();
    return plug;
}

void PlugInt::writeValue(std::ostream& out) const
{
    PlugText::writeInteger(out, value());
    out << ' ';
    PlugText::writeInteger(out, min_);
    out << ' ';
    PlugText::writeInteger(out, max_);
}

bool PlugInt::readValue(std::istream& in)
{
    int n[3];
    if (!PlugText::readInts(in, n, 3)) return false;
    value() = n[0];
    min_ = n[1];
    max_ = n[2];
    return true;
}
