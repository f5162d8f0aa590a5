/*
 * Supplies the TwistLog plug's type name, a factory that allocates storage before returning the
 * plug, "Double" as its component type, and a text form delegated to the compound base.
 */
#include "graph/PlugTwistLog.h"

const String& PlugTwistLog::staticTypeName()
{
    static const String name("TwistLog");
    return name;
}

Plug* PlugTwistLog::create(DataBlock* block)
{
    PlugTwistLog* plug = new PlugTwistLog(block);
    plug->allocData();
    return plug;
}

const String& PlugTwistLog::elementTypeName() const
{
    static const String name("Double");
    return name;
}

void PlugTwistLog::writeValue(std::ostream& out) const
{
    writeComponents(out, Blanks::Between);
}

bool PlugTwistLog::readValue(std::istream& in)
{
    return readComponents(in);
}
