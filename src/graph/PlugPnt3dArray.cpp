#include "graph/PlugPnt3dArray.h"

#include "graph/PlugText.h"

#include <ostream>

const String& PlugPnt3dArray::staticTypeName()
{
    static const String name("Pnt3dArray");
    return name;
}

Plug* PlugPnt3dArray::create(DataBlock* block)
{
    PlugPnt3dArray* plug = new PlugPnt3dArray(block);
    plug->allocData();
    return plug;
}

const String& PlugPnt3dArray::elementTypeName() const
{
    static const String name("Pnt3d");
    return name;
}

const Pnt3d& PlugPnt3dArray::getPnt3dArrayAt(int i)
{
    static const Pnt3d zero{};
    return itemAt<Pnt3d>(i, &Plug::getPnt3d, zero);
}

void PlugPnt3dArray::setPnt3dArrayAt(int i, const Pnt3d& v)
{
    setItemAt<Pnt3d>(i, v, &Plug::setPnt3d);
}

void PlugPnt3dArray::writeValue(std::ostream& out) const
{
    const int count = writtenCount();
    const std::vector<Pnt3d>& items = value();
    PlugText::writeInteger(out, count);
    out << ' ';
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            PlugText::writeNumber(out, items[i][c]);
            out << ' ';
        }
    }
}

bool PlugPnt3dArray::readValue(std::istream& in)
{
    value().clear();
    elementCount_ = 0;
    int count = 0;
    if (!PlugText::readCount(in, count, 6)) return false;
    // Items are appended as they are read: storage grows only with what the file holds.
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        Pnt3d item;
        double n[3];
        if (!PlugText::readNumbers(in, n, 3)) ok = false;
        for (int c = 0; c < 3; ++c) item[c] = n[c];
        if (ok) value().push_back(item);
    }
    elementCount_ = static_cast<int>(value().size());
    return ok;
}
