/*
 * Declares the plug for one Pnt3d on the three-double base. It overrides neither the component
 * type nor the text form, leaving both to the base. The getter passes Plug::getPnt3d to pull, the
 * setter hands the value to store, and evaluate just reads the value.
 */
#pragma once

#include "graph/Double3Plug.h"

// "Pnt3d" plug (type id 8): one Pnt3d; its 3 components are "Double" element plugs.
class PlugPnt3d : public Double3Plug<Pnt3d> {
public:
    static constexpr int id = 8;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugPnt3d(DataBlock* block) : Double3Plug(block) {}
    PlugPnt3d(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : Double3Plug(block, name, editable, stored, parent) {}

    const Pnt3d& getPnt3d() override { return pull(&Plug::getPnt3d); }
    void setPnt3d(const Pnt3d& value) override { store(value); }
    void evaluate() override { getPnt3d(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
};
