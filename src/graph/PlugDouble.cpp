#include "graph/PlugDouble.h"

#include "graph/PlugText.h"

#include <ostream>

const String& PlugDouble::staticTypeName()
{
    static const String name("Double");
    return name;
}

Plug* PlugDouble::create(DataBlock* block)
{
    PlugDouble* plug = new PlugDouble(block);
    plug->allocData();
    return plug;
}

void PlugDouble::writeValue(std::ostream& out) const
{
    PlugText::writeNumber(out, value());
    out << ' ';
    PlugText::writeNumber(out, min_);
    out << ' ';
    PlugText::writeNumber(out, max_);
}

bool PlugDouble::readValue(std::istream& in)
{
    double n[3];
    if (!PlugText::readNumbers(in, n, 3)) return false;
    value() = n[0];
    min_ = n[1];
    max_ = n[2];
    return true;
}
