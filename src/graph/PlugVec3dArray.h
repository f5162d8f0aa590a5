/*
 * Declares the array plug whose value is a vector of Vec3d. Whole reads and writes go through the
 * ArrayPlug base's pull and store, and single items through itemAt and setItemAt with the Vec3d
 * getter and setter. evaluate reads the array only so that a dirty value is brought up to date.
 */
#pragma once

#include "graph/ArrayPlug.h"
#include "math/Vec3d.h"

// "Vec3dArray" plug (type id 18): a sequence of Vec3d; item i is a "Vec3d" element plug.
class PlugVec3dArray : public ArrayPlug<Vec3d, 3> {
public:
    static constexpr int id = 18;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugVec3dArray(DataBlock* block) : ArrayPlug(block) {}
    PlugVec3dArray(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : ArrayPlug(block, name, editable, stored, parent) {}

    const std::vector<Vec3d>& getVec3dArray() override { return pull(&Plug::getVec3dArray); }
    void setVec3dArray(const std::vector<Vec3d>& value) override { store(value); }
    const Vec3d& getVec3dArrayAt(int i) override { return itemAt(i, &Plug::getVec3d); }
    void setVec3dArrayAt(int i, const Vec3d& value) override {
        setItemAt(i, value, &Plug::setVec3d);
    }
    // The returned array is dropped; the read is what matters.
    void evaluate() override { getVec3dArray(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    const String& elementTypeName() const override;
};
