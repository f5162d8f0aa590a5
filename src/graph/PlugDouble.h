/*
 * Declares the Double plug over RangedScalarPlug<double>, with the same raw, pulling and storing
 * accessors as the Bool plug, for doubles.
 */
#pragma once

#include "graph/RangedScalarPlug.h"

// "Double" plug (type id 4): one double.
class PlugDouble : public RangedScalarPlug<double> {
public:
    static constexpr int id = 4;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    // Both constructors pass defaultBound to the ranged base, so every Double plug starts with
    // that same bound.
    explicit PlugDouble(DataBlock* block) : RangedScalarPlug(block, defaultBound) {}
    PlugDouble(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : RangedScalarPlug(block, name, editable, stored, parent, defaultBound) {}

    double rawDouble() const override
    {
        noteRead();
        return value();
    }
    double getDouble() override { return pull(&Plug::getDouble); }
    void setDouble(double v) override { store(v); }
    // Evaluating is just a getDouble whose result is dropped.
    void evaluate() override { getDouble(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }

private:
    static constexpr double defaultBound = 3.4028234663852886e38;
};
