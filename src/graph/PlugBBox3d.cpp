/*
 * Names the box plug, creates it with its data allocated, and writes or reads it as six
 * space-separated numbers.
 */
#include "graph/PlugBBox3d.h"

#include "graph/PlugText.h"

#include <ostream>

const String& PlugBBox3d::staticTypeName()
{
    static const String name("PlugBBox3d");
    return name;
}

Plug* PlugBBox3d::create(DataBlock* block)
{
    PlugBBox3d* plug = new PlugBBox3d(block);
    plug->allocData();
    return plug;
}

void PlugBBox3d::writeValue(std::ostream& out) const
{
    for (int i = 0; i < 6; ++i) {
        if (i > 0) out << ' ';
        PlugText::writeNumber(out, value()[i]);
    }
}

bool PlugBBox3d::readValue(std::istream& in)
{
    double n[6];
    // Numbers land in a scratch array first, so a failed read returns false with the stored box
    // unchanged.
    if (!PlugText::readNumbers(in, n, 6)) return false;
    for (int i = 0; i < 6; ++i) value()[i] = n[i];
    return true;
}
