#include "graph/PlugPnt3d.h"

#include "graph/PlugText.h"

#include <ostream>

const String& PlugPnt3d::staticTypeName()
{
    static const String name("Pnt3d");
    return name;
}

Plug* PlugPnt3d::create(DataBlock* block)
{
    PlugPnt3d* plug = new PlugPnt3d(block);
    plug->allocData();
    return plug;
}

const String& PlugPnt3d::elementTypeName() const
{
    static const String name("Double");
    return name;
}

void PlugPnt3d::writeValue(std::ostream& out) const
{
    Pnt3d& v = const_cast<Pnt3d&>(value());
    for (int i = 0; i < 3; ++i) {
        PlugText::writeNumber(out, *componentOf(v, i));
        out << ' ';
    }
    PlugText::writeNumber(out, min_);
    out << ' ';
    PlugText::writeNumber(out, max_);
}

bool PlugPnt3d::readValue(std::istream& in)
{
    double n[5];
    if (!PlugText::readNumbers(in, n, 5)) return false;
    for (int i = 0; i < 3; ++i) *componentOf(value(), i) = n[i];
    min_ = n[3];
    max_ = n[4];
    return true;
}
