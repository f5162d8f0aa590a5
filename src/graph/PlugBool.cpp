/*
 * Names the Bool plug, creates it with its data allocated, and writes it as the character '1' or
 * '0'.
 */
#include "graph/PlugBool.h"

#include "graph/PlugText.h"

#include <ostream>

const String& PlugBool::staticTypeName()
{
    static const String name("Bool");
    return name;
}

Plug* PlugBool::create(DataBlock* block)
{
    PlugBool* plug = new PlugBool(block);
    plug->allocData();
    return plug;
}

void PlugBool::writeValue(std::ostream& out) const
{
    out << (value() ? '1' : '0');
}

bool PlugBool::readValue(std::istream& in)
{
    // A failed parse returns false before the assignment, so the stored value is kept.
    bool v = false;
    if (!PlugText::readBool(in, v)) return false;
    value() = v;
    return true;
}
