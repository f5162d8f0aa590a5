/*
 * Declares the plug for one Rgb3d on the three-double base. It overrides neither the component
 * type nor the text form, leaving both to the base. The getter passes Plug::getRgb3d to pull, the
 * setter hands the value to store, and evaluate just reads the value.
 */
#pragma once

#include "graph/Double3Plug.h"

// "Rgb3d" plug (type id 10): one Rgb3d; its 3 components are "Double" element plugs.
class PlugRgb3d : public Double3Plug<Rgb3d> {
public:
    static constexpr int id = 10;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugRgb3d(DataBlock* block) : Double3Plug(block) {}
    PlugRgb3d(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : Double3Plug(block, name, editable, stored, parent) {}

    const Rgb3d& getRgb3d() override { return pull(&Plug::getRgb3d); }
    void setRgb3d(const Rgb3d& value) override { store(value); }
    void evaluate() override { getRgb3d(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
};
