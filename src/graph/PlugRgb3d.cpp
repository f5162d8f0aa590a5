#include "graph/PlugRgb3d.h"

#include "graph/PlugText.h"

#include <ostream>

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

const String& PlugRgb3d::elementTypeName() const
{
    static const String name("Double");
    return name;
}

void PlugRgb3d::writeValue(std::ostream& out) const
{
    Rgb3d& v = const_cast<Rgb3d&>(value());
    for (int i = 0; i < 3; ++i) {
        PlugText::writeNumber(out, *componentOf(v, i));
        out << ' ';
    }
    PlugText::writeNumber(out, min_);
    out << ' ';
    PlugText::writeNumber(out, max_);
}

bool PlugRgb3d::readValue(std::istream& in)
{
    double n[5];
    if (!PlugText::readNumbers(in, n, 5)) return false;
    for (int i = 0; i < 3; ++i) *componentOf(value(), i) = n[i];
    min_ = n[3];
    max_ = n[4];
    return true;
}
