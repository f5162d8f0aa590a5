#include "graph/PlugDoubleArray.h"

#include "graph/PlugText.h"

#include <ostream>

const String& PlugDoubleArray::staticTypeName()
{
    static const String name("DoubleArray");
    return name;
}

Plug* PlugDoubleArray::create(DataBlock* block)
{
    PlugDoubleArray* plug = new PlugDoubleArray(block);
    plug->allocData();
    return plug;
}

const String& PlugDoubleArray::elementTypeName() const
{
    static const String name("Double");
    return name;
}

void PlugDoubleArray::writeValue(std::ostream& out) const
{
    const int count = writtenCount();
    const std::vector<double>& items = value();
    PlugText::writeInteger(out, count);
    out << ' ';
    for (int i = 0; i < count; ++i) {
        PlugText::writeNumber(out, items[i]);
        out << ' ';
    }
}

bool PlugDoubleArray::readValue(std::istream& in)
{
    value().clear();
    elementCount_ = 0;
    int count = 0;
    if (!PlugText::readCount(in, count, 2)) return false;
    // Items are appended as they are read: storage grows only with what the file holds.
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        double item = 0.0;
        if (!PlugText::readNumber(in, item)) ok = false;
        if (ok) value().push_back(item);
    }
    elementCount_ = static_cast<int>(value().size());
    return ok;
}
