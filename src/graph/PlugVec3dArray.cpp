#include "graph/PlugVec3dArray.h"

#include "graph/PlugText.h"

#include <ostream>

const String& PlugVec3dArray::staticTypeName()
{
    static const String name("Vec3dArray");
    return name;
}

Plug* PlugVec3dArray::create(DataBlock* block)
{
    PlugVec3dArray* plug = new PlugVec3dArray(block);
    plug->allocData();
    return plug;
}

const String& PlugVec3dArray::elementTypeName() const
{
    static const String name("Vec3d");
    return name;
}

const Vec3d& PlugVec3dArray::getVec3dArrayAt(int i)
{
    static const Vec3d zero{};
    return itemAt<Vec3d>(i, &Plug::getVec3d, zero);
}

void PlugVec3dArray::setVec3dArrayAt(int i, const Vec3d& v)
{
    setItemAt<Vec3d>(i, v, &Plug::setVec3d);
}

void PlugVec3dArray::writeValue(std::ostream& out) const
{
    const int count = writtenCount();
    const std::vector<Vec3d>& items = value();
    PlugText::writeInteger(out, count);
    out << ' ';
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            PlugText::writeNumber(out, items[i][c]);
            out << ' ';
        }
    }
}

bool PlugVec3dArray::readValue(std::istream& in)
{
    value().clear();
    elementCount_ = 0;
    int count = 0;
    if (!PlugText::readCount(in, count, 6)) return false;
    // Items are appended as they are read: storage grows only with what the file holds.
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        Vec3d item;
        double n[3];
        if (!PlugText::readNumbers(in, n, 3)) ok = false;
        for (int c = 0; c < 3; ++c) item[c] = n[c];
        if (ok) value().push_back(item);
    }
    elementCount_ = static_cast<int>(value().size());
    return ok;
}
