#include "graph/PlugVec3d.h"

#include "graph/PlugText.h"

#include <ostream>

const String& PlugVec3d::staticTypeName()
{
    static const String name("Vec3d");
    return name;
}

Plug* PlugVec3d::create(DataBlock* block)
{
    PlugVec3d* plug = new PlugVec3d(block);
    plug->allocData();
    return plug;
}

const String& PlugVec3d::elementTypeName() const
{
    static const String name("Double");
    return name;
}

void PlugVec3d::writeValue(std::ostream& out) const
{
    Vec3d& v = const_cast<Vec3d&>(value());
    for (int i = 0; i < 3; ++i) {
        PlugText::writeNumber(out, *componentOf(v, i));
        out << ' ';
    }
    PlugText::writeNumber(out, min_);
    out << ' ';
    PlugText::writeNumber(out, max_);
}

bool PlugVec3d::readValue(std::istream& in)
{
    double n[5];
    if (!PlugText::readNumbers(in, n, 5)) return false;
    for (int i = 0; i < 3; ++i) *componentOf(value(), i) = n[i];
    min_ = n[3];
    max_ = n[4];
    return true;
}
