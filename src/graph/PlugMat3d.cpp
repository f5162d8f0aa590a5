#include "graph/PlugMat3d.h"

#include "graph/PlugText.h"

#include <ostream>

const String& PlugMat3d::staticTypeName()
{
    static const String name("Mat3d");
    return name;
}

Plug* PlugMat3d::create(DataBlock* block)
{
    PlugMat3d* plug = new PlugMat3d(block);
    plug->allocData();
    return plug;
}

const String& PlugMat3d::elementTypeName() const
{
    static const String name("Double");
    return name;
}

void PlugMat3d::writeValue(std::ostream& out) const
{
    Mat3d& v = const_cast<Mat3d&>(value());
    for (int i = 0; i < 9; ++i) {
        PlugText::writeNumber(out, *componentOf(v, i));
        out << ' ';
    }
}

bool PlugMat3d::readValue(std::istream& in)
{
    double n[9];
    if (!PlugText::readNumbers(in, n, 9)) return false;
    for (int i = 0; i < 9; ++i) *componentOf(value(), i) = n[i];
    return true;
}
