#include "graph/PlugIntArray.h"

#include "graph/PlugText.h"

#include <ostream>

const String& PlugIntArray::staticTypeName()
{
    static const String name("IntArray");
    return name;
}

Plug* PlugIntArray::create(DataBlock* block)
{
    PlugIntArray* plug = new PlugIntArray(block);
    plug->allocData();
    return plug;
}

const String& PlugIntArray::elementTypeName() const
{
    static const String name("Int");
    return name;
}

void PlugIntArray::writeValue(std::ostream& out) const
{
    const int count = writtenCount();
    const std::vector<int>& items = value();
    PlugText::writeInteger(out, count);
    out << ' ';
    for (int i = 0; i < count; ++i) {
        PlugText::writeInteger(out, items[i]);
        out << ' ';
    }
}

bool PlugIntArray::readValue(std::istream& in)
{
    value().clear();
    elementCount_ = 0;
    int count = 0;
    if (!PlugText::readCount(in, count, 2)) return false;
    // Items are appended as they are read: storage grows only with what the file holds.
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        int item = 0;
        if (!PlugText::readInt(in, item)) ok = false;
        if (ok) value().push_back(item);
    }
    elementCount_ = static_cast<int>(value().size());
    return ok;
}
