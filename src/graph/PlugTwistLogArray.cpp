#include "graph/PlugTwistLogArray.h"

#include "graph/PlugText.h"

#include <ostream>

const String& PlugTwistLogArray::staticTypeName()
{
    static const String name("TwistLogArray");
    return name;
}

Plug* PlugTwistLogArray::create(DataBlock* block)
{
    PlugTwistLogArray* plug = new PlugTwistLogArray(block);
    plug->allocData();
    return plug;
}

const String& PlugTwistLogArray::elementTypeName() const
{
    static const String name("TwistLog");
    return name;
}

const TwistLog& PlugTwistLogArray::getTwistLogArrayAt(int i)
{
    static const TwistLog zero{};
    return itemAt<TwistLog>(i, &Plug::getTwistLog, zero);
}

void PlugTwistLogArray::setTwistLogArrayAt(int i, const TwistLog& v)
{
    setItemAt<TwistLog>(i, v, &Plug::setTwistLog);
}

void PlugTwistLogArray::writeValue(std::ostream& out) const
{
    const int count = writtenCount();
    const std::vector<TwistLog>& items = value();
    PlugText::writeInteger(out, count);
    out << ' ';
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 6; ++c) {
            PlugText::writeNumber(out, items[i][c]);
            out << ' ';
        }
    }
}

bool PlugTwistLogArray::readValue(std::istream& in)
{
    value().clear();
    elementCount_ = 0;
    int count = 0;
    if (!PlugText::readCount(in, count, 12)) return false;
    // Items are appended as they are read: storage grows only with what the file holds.
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        TwistLog item;
        double n[6];
        if (!PlugText::readNumbers(in, n, 6)) ok = false;
        for (int c = 0; c < 6; ++c) item[c] = n[c];
        if (ok) value().push_back(item);
    }
    elementCount_ = static_cast<int>(value().size());
    return ok;
}
