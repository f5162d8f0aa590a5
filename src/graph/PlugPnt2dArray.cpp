#include "graph/PlugPnt2dArray.h"

#include "graph/PlugText.h"

#include <ostream>

const String& PlugPnt2dArray::staticTypeName()
{
    static const String name("Pnt2dArray");
    return name;
}

Plug* PlugPnt2dArray::create(DataBlock* block)
{
    PlugPnt2dArray* plug = new PlugPnt2dArray(block);
    plug->allocData();
    return plug;
}

const String& PlugPnt2dArray::elementTypeName() const
{
    static const String name("Pnt2d");
    return name;
}

const Pnt2d& PlugPnt2dArray::getPnt2dArrayAt(int i)
{
    static const Pnt2d zero{};
    return itemAt<Pnt2d>(i, &Plug::getPnt2d, zero);
}

void PlugPnt2dArray::setPnt2dArrayAt(int i, const Pnt2d& v)
{
    setItemAt<Pnt2d>(i, v, &Plug::setPnt2d);
}

void PlugPnt2dArray::writeValue(std::ostream& out) const
{
    const int count = writtenCount();
    const std::vector<Pnt2d>& items = value();
    PlugText::writeInteger(out, count);
    out << ' ';
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 2; ++c) {
            PlugText::writeNumber(out, items[i][c]);
            out << ' ';
        }
    }
}

bool PlugPnt2dArray::readValue(std::istream& in)
{
    value().clear();
    elementCount_ = 0;
    int count = 0;
    if (!PlugText::readCount(in, count, 4)) return false;
    // Items are appended as they are read: storage grows only with what the file holds.
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        Pnt2d item;
        double n[2];
        if (!PlugText::readNumbers(in, n, 2)) ok = false;
        for (int c = 0; c < 2; ++c) item[c] = n[c];
        if (ok) value().push_back(item);
    }
    elementCount_ = static_cast<int>(value().size());
    return ok;
}
