/*
 * Declares the Int plug, a RangedScalarPlug holding one int: getInt pulls its value through
 * Plug::getInt, setInt stores it, and evaluate only calls getInt.
 */
#pragma once

#include "graph/RangedScalarPlug.h"

// "Int" plug (type id 3): one int.
class PlugInt : public RangedScalarPlug<int> {
public:
    static constexpr int id = 3;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugInt(DataBlock* block) : RangedScalarPlug(block, defaultBound) {}
    PlugInt(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : RangedScalarPlug(block, name, editable, stored, parent, defaultBound) {}

    int rawInt() const override
    {
        // Unlike getInt, this records the read with noteRead and returns the held value without
        // pulling.
        noteRead();
        return value();
    }
    int getInt() override { return pull(&Plug::getInt); }
    void setInt(int v) override { store(v); }
    void evaluate() override { getInt(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }

private:
    // The largest 32-bit int, which both constructors pass to RangedScalarPlug as the bound.
    static constexpr int defaultBound = 2147483647;
};
