#include "graph/PlugPnt2d.h"

#include "graph/PlugText.h"

#include <ostream>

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
    Pnt2d& v = const_cast<Pnt2d&>(value());
    for (int i = 0; i < 2; ++i) {
        if (i > 0) out << ' ';
        PlugText::writeNumber(out, *componentOf(v, i));
    }
}

bool PlugPnt2d::readValue(std::istream& in)
{
    double n[2];
    if (!PlugText::readNumbers(in, n, 2)) return false;
    for (int i = 0; i < 2; ++i) *componentOf(value(), i) = n[i];
    return true;
}
