#include "graph/PlugMat4d.h"

#include "graph/PlugText.h"

#include <ostream>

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
    Mat4d& v = const_cast<Mat4d&>(value());
    for (int i = 0; i < 16; ++i) {
        PlugText::writeNumber(out, *componentOf(v, i));
        out << ' ';
    }
}

bool PlugMat4d::readValue(std::istream& in)
{
    double n[16];
    if (!PlugText::readNumbers(in, n, 16)) return false;
    for (int i = 0; i < 16; ++i) *componentOf(value(), i) = n[i];
    return true;
}
