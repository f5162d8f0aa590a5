/*
 * Declares the plug for a vector of Pnt3d on the array base, with three components per item.
 * Whole-array access goes through pull and store, and evaluate simply reads the whole array.
 */
#pragma once

#include "graph/ArrayPlug.h"
#include "math/Pnt3d.h"

// "Pnt3dArray" plug (type id 17): a sequence of Pnt3d; item i is a "Pnt3d" element plug.
class PlugPnt3dArray : public ArrayPlug<Pnt3d, 3> {
public:
    static constexpr int id = 17;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugPnt3dArray(DataBlock* block) : ArrayPlug(block) {}
    PlugPnt3dArray(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : ArrayPlug(block, name, editable, stored, parent) {}

    const std::vector<Pnt3d>& getPnt3dArray() override { return pull(&Plug::getPnt3dArray); }
    void setPnt3dArray(const std::vector<Pnt3d>& value) override { store(value); }
    // Single items go through itemAt and setItemAt, which are handed the single-value
    // Plug::getPnt3d and Plug::setPnt3d so that the base can apply them to item i.
    const Pnt3d& getPnt3dArrayAt(int i) override { return itemAt(i, &Plug::getPnt3d); }
    void setPnt3dArrayAt(int i, const Pnt3d& value) override {
        setItemAt(i, value, &Plug::setPnt3d);
    }
    void evaluate() override { getPnt3dArray(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    const String& elementTypeName() const override;
};
