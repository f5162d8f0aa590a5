#include "graph/PlugTwistLog.h"

#include "graph/PlugText.h"

#include <ostream>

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
    TwistLog& v = const_cast<TwistLog&>(value());
    for (int i = 0; i < 6; ++i) {
        if (i > 0) out << ' ';
        PlugText::writeNumber(out, *componentOf(v, i));
    }
}

bool PlugTwistLog::readValue(std::istream& in)
{
    double n[6];
    if (!PlugText::readNumbers(in, n, 6)) return false;
    for (int i = 0; i < 6; ++i) *componentOf(value(), i) = n[i];
    return true;
}
