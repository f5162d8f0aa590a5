/*
 * Declares the plug for a vector of Pnt2d on the array base, with two components per item.
 * Whole-array access goes through pull and store, and evaluate simply reads the whole array.
 */
#pragma once

#include "graph/ArrayPlug.h"
#include "math/Pnt2d.h"

// "Pnt2dArray" plug (type id 16): a sequence of Pnt2d; item i is a "Pnt2d" element plug.
class PlugPnt2dArray : public ArrayPlug<Pnt2d, 2> {
public:
    static constexpr int id = 16;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugPnt2dArray(DataBlock* block) : ArrayPlug(block) {}
    PlugPnt2dArray(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : ArrayPlug(block, name, editable, stored, parent) {}

    const std::vector<Pnt2d>& getPnt2dArray() override { return pull(&Plug::getPnt2dArray); }
    void setPnt2dArray(const std::vector<Pnt2d>& value) override { store(value); }
    // Single items go through itemAt and setItemAt, which are handed the single-value
    // Plug::getPnt2d and Plug::setPnt2d so that the base can apply them to item i.
    const Pnt2d& getPnt2dArrayAt(int i) override { return itemAt(i, &Plug::getPnt2d); }
    void setPnt2dArrayAt(int i, const Pnt2d& value) override {
        setItemAt(i, value, &Plug::setPnt2d);
    }
    void evaluate() override { getPnt2dArray(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    const String& elementTypeName() const override;
};
